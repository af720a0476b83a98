// What every korvane-cli command shares (options, "--", standard output
// that is an input, files named in messages), and what scripts read from
// it: the JSON forms, the levels of an image, and a check that finds what
// apply would refuse.
#include "document/patchfile.h"
#include "rom/levelcheck.h"
#include "support/clifixture.h"
#include "support/clitest.h"
#include "support/leveltest.h"
#include "support/romtest.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace korvane;
using namespace romtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Parses text as JSON and returns the document. A parse error fails the current test and shows the
// text, but the document is still returned, so the caller's checks go on and fail on their own.
QJsonDocument Json(const std::string& text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return doc;
}

// Builds the fixture from the game image. The tests compare the file rom with GameRom() at the end
// to show that no command wrote into it.
class CliConventions : public CliFixture {
protected:
    CliConventions() : CliFixture(GameRom()) {}
};

} // namespace

TEST_F(CliConventions, EveryCommandTakesOptionsAlikeAndRefusesUnknownOnes)
{
    // The patch is sound, so the unknown option is the only reason any command fails, and no
    // command ever creates out.
    const QString orl = SavePatch("p.orl", MakePatch({MakeRes(LevelLayout, 1, Bytes(576, 2))}));
    const QString out = dir.filePath("out.x");
    // Each command as it would run but for the unknown option, put first.
    const std::vector<QStringList> commands = {
        {"info", orl},          {"apply", orl, rom},         {"export-ips", orl, rom, out},
        {"export-bps", orl, rom, out}, {"render", orl, "1", out}, {"render-rom", rom, "1", out},
        {"extract", rom, out, "1"},    {"diff", rom, rom, out},   {"check", orl},
        {"check-rom", rom},            {"levels", rom},
    };
    for (const QStringList& c : commands) {
        SCOPED_TRACE(c.join(' ').toStdString());
        // c.mid(1) keeps the rest of each command as listed, so a run differs from a working one
        // only by the option.
        const CliRun r = Cli(QStringList{c[0], "--bogus"} + c.mid(1));
        // Status 2, with nothing on standard output and the command's own usage after the message.
        // Only the start of that usage is checked, up to the space after the command name.
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.starts_with("korvane-cli: unknown option '--bogus'\nUsage: korvane-cli " + c[0].toStdString()
                                      + " "))
            << r.err;
        // out is shared by every command, so its absence after each run shows that none of them
        // wrote before checking its options.
        EXPECT_FALSE(QFile::exists(out));
    }
    // apply is in the list, so comparing the image once at the end shows it was never patched.
    EXPECT_EQ(ReadFile(rom), GameRom());

    // "--" ends the options: a file whose name starts with '-' is read.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    SavePatch("-p.orl", MakePatch({MakeRes(LevelPassword, 2, {'W', 'X', 'Y', 'Z'})}));
    const CliRun dashed = Cli({"info", "--", "-p.orl"});
    EXPECT_EQ(dashed.exitCode, 0) << dashed.err;
    // One resource, given as its number, label and length: 4 bytes for the four password letters.
    EXPECT_EQ(dashed.out, "1\tlevel password #2\t4\n");
    // Without "--", -p.orl is taken as an unknown option, and the run gives the usage status.
    EXPECT_EQ(Cli({"info", "-p.orl"}).exitCode, 2);
    // Options may follow the names, and "--help" after "--" is a name.
    EXPECT_EQ(Cli({"info", "-p.orl", "--"}).exitCode, 2);
    // Status 1, not 2 and not a help text: --help is taken as a patch file to open, and no such
    // file exists.
    EXPECT_EQ(Cli({"info", "--", "--help"}).exitCode, 1);
}

TEST_F(CliConventions, AReportIntoOneOfTheInputsIsRefusedAndTheFileKept)
{
    // q.orl and rom are the two inputs; each case sends standard output into one of them.
    const QString orl = SavePatch("q.orl", MakePatch({MakeRes(LevelLayout, 1, Bytes(576, 2))}));
    const Bytes orlBefore = ReadFile(orl);
    struct Case {
        QStringList args;
        QString stdoutFile;
        int exitCode;
    };
    // check and check-rom expect status 3 and the other commands expect 1. apply appears twice,
    // once for each of its inputs.
    const std::vector<Case> cases = {
        {{"info", orl}, orl, 1},
        {{"info", "--json", orl}, orl, 1},
        {{"check", orl}, orl, 3},
        {{"check", orl, rom}, rom, 3},
        {{"check-rom", rom}, rom, 3},
        {{"levels", rom, "3"}, rom, 1},
        {{"apply", orl, rom}, orl, 1},
        {{"apply", orl, rom}, rom, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.args.join(' ') + " >> " + c.stdoutFile).toStdString());
        // Standard output is opened for appending, so opening it does not empty the input. The
        // file stays as it was only because the command refuses.
        const CliRun r = Cli(c.args, c.stdoutFile, {}, QIODevice::Append);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.err, "Can't write output: Standard output is " + c.stdoutFile.toStdString()
                             + ", which this command reads: its output would replace the file it is made from. "
                               "Nothing was written.\n");
        // Both inputs are compared after each case, not only the one used as standard output.
        EXPECT_EQ(ReadFile(orl), orlBefore);
        EXPECT_EQ(ReadFile(rom), GameRom());
    }
    // Into another file, the same report is written.
    const QString other = dir.filePath("report.txt");
    // Appending into a file that is not an input succeeds with status 0, so each refusal above
    // comes from the match with an input.
    EXPECT_EQ(Cli({"info", orl}, other, {}, QIODevice::Append).exitCode, 0);
    const Bytes report = ReadFile(other);
    // The file was new, so after the append it holds exactly one line: number, label and length.
    EXPECT_EQ(std::string(report.begin(), report.end()), "1\tlevel layout #1\t576\n");
}

TEST_F(CliConventions, CheckFindsEveryRefusalOfApplyInItsWords)
{
    // Two lists of 8191 monsters: the second runs past the monster area.
    Bytes longList(1 + 4 * 8191, 0);
    longList[0] = 2;
    // Each patch is one that apply refuses, for the reason its name gives. Levels 46 and 255 lie
    // past the last level, which is 45.
    const std::vector<std::pair<const char*, Patch>> damaged = {
        {"layout of level 46", MakePatch({MakeRes(LevelLayout, 46, Bytes(576, 2))})},
        {"layout of level 255", MakePatch({MakeRes(LevelLayout, 255, Bytes(576, 2))})},
        {"password of level 46", MakePatch({MakeRes(LevelPassword, 46, {'A', 'B', 'C', 'D'})})},
        {"2-byte password", MakePatch({MakeRes(LevelPassword, 3, {'A', 'B'})})},
        {"short layout", MakePatch({MakeRes(LevelLayout, 3, Bytes(10, 2))})},
        {"1-byte start", MakePatch({MakeRes(StartingPosition, 3, {4})})},
        {"empty monsters", MakePatch({MakeRes(LevelMonsters, 3, {})})},
        {"cut-short IPS header", MakePatch({MakeRes(IpsPatch, 0, {0x00, 0x01})})},
        {"cut-short IPS data", MakePatch({MakeRes(IpsPatch, 0, Cat({PlainRec(0x100, {1, 2, 3}), {0, 2, 0, 0, 9, 1}}))})},
        {"lists past the monster area",
         MakePatch({MakeRes(LevelMonsters, 1, longList), MakeRes(LevelMonsters, 2, longList)})},
        {"two faults", MakePatch({MakeRes(LevelTimes, 60, {1, 2, 3, 4}), MakeRes(MusicSelection, 2, {1})})},
    };
    // apply's message is made of this title, one refusal, a space or a newline, then this closing.
    const std::string applyTitle = "Can't patch ROM: ", closing = "Nothing was written.\n";
    for (const auto& [name, patch] : damaged) {
        SCOPED_TRACE(name);
        const QString orl = SavePatch("damaged.orl", patch);
        const CliRun apply = Cli({"apply", orl, rom});
        ASSERT_EQ(apply.exitCode, 1);
        ASSERT_TRUE(apply.err.starts_with(applyTitle) && apply.err.ends_with(closing)) << apply.err;
        // The closing follows on its own line or after a space.
        const std::string refusal = apply.err.substr(applyTitle.size(), apply.err.size() - applyTitle.size()
                                                                             - closing.size() - 1);
        // Check is run both without and with the image, and each form must print apply's refusal
        // as its first whole line.
        for (const QStringList& check : {QStringList{"check", orl}, QStringList{"check", orl, rom}}) {
            const CliRun r = Cli(check);
            // Status 1 is check's answer when it has findings to report.
            EXPECT_EQ(r.exitCode, 1) << r.err;
            EXPECT_TRUE(r.out.starts_with(refusal + "\n")) << r.out;
        }
    }
    // None of the apply runs touched the image.
    EXPECT_EQ(ReadFile(rom), GameRom());
    // Every refusal, not only the first apply meets.
    const CliRun both = Cli({"check", SavePatch("two.orl", damaged.back().second)});
    EXPECT_EQ(both.out, "Resource 1 (level times #60) is for level 60, but the game's levels are numbered 0 to 45.\n"
                        "Resource 2 (music selection #2) holds 1 byte, but this kind of resource needs 2.\n");

    // A refusal only the image shows: a new list over level 0's.
    const QString overList = SavePatch("list.orl", MakePatch({MakeRes(LevelMonsters, 10, {1, 0, 0, 1, 1})}));
    const CliRun apply = Cli({"apply", overList, rom});
    ASSERT_EQ(apply.exitCode, 1);
    const CliRun check = Cli({"check", overList, rom});
    EXPECT_EQ(check.exitCode, 1);
    // Check may report more than one thing; only its first line has to be what apply refused.
    const std::string firstLine = check.out.substr(0, check.out.find('\n'));
    // So apply's whole message is the title, that line, a newline and the closing.
    EXPECT_EQ(apply.err, applyTitle + firstLine + "\n" + closing);
    // Without the image the overlap cannot be seen, so the patch passes with status 0.
    EXPECT_EQ(Cli({"check", overList}).exitCode, 0);
}

TEST_F(CliConventions, JsonFormsGiveWhatTheLinesGive)
{
    // Kind 9 has no name, so its label gives the number. The starting position resource has three
    // bytes.
    Patch p = MakePatch({MakeRes(LevelLayout, 3, Bytes(576, 2)), MakeRes(9, 7, {1, 2}), MakeRes(StartingPosition, 3, {0, 0, 1})});
    // The description holds one-byte é characters and a CR LF line end. Both forms below show it
    // as UTF-8 with a bare LF.
    p.Description = "Pack \xE9t\xE9\r\nline 2";
    const QString orl = SavePatch("p.orl", p);

    const CliRun info = Cli({"info", orl, "--json"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    // resources[1] is resource number 2, because resource numbers start at 1 and the array starts
    // at 0.
    const QJsonObject o = Json(info.out).object();
    EXPECT_EQ(o["description"].toString(), QString::fromUtf8("Pack \u00E9t\u00E9\nline 2"));
    const QJsonArray resources = o["resources"].toArray();
    ASSERT_EQ(resources.size(), 3);
    EXPECT_EQ(resources[1].toObject(), (QJsonObject{{"number", 2}, {"kind", 9}, {"kind_text", "unknown resource (kind 9)"},
                                                    {"index", 7}, {"length", 2}, {"label", "unknown resource (kind 9) #7"}}));
    // -l adds columns for kind and index, then prints a blank line and the description.
    const CliRun longForm = Cli({"info", "-l", orl});
    EXPECT_EQ(longForm.out, "1\tlevel layout #3\t576\t0\t3\n2\tunknown resource (kind 9) #7\t2\t9\t7\n"
                            "3\tstarting position #3\t3\t2\t3\n\nPack \xC3\xA9t\xC3\xA9\nline 2\n");

    // A start in a wall, a layout without an exit and a resource apply
    // refuses: a finding with a cell, one without, and one of no level.
    Bytes walled(576, 2);
    // Only the first cell differs from the rest of the layout, and the start {0, 0, 1} lies on it,
    // which the check reports as a wall.
    walled[0] = 1;
    const QString faulty = SavePatch("f.orl", MakePatch({MakeRes(LevelLayout, 3, walled), MakeRes(StartingPosition, 3, {0, 0, 1}),
                                                         MakeRes(LevelPassword, 50, {'A', 'B', 'C', 'D'})}));
    // The same patch is checked in both forms; the JSON must give the same findings in the same
    // order, with the same status.
    const CliRun lines = Cli({"check", faulty});
    const CliRun json = Cli({"check", faulty, "--json"});
    EXPECT_EQ(json.exitCode, lines.exitCode);
    // The finding of no level comes first. The two findings of level 3 follow, the one at a cell
    // before the one about the whole layout.
    EXPECT_EQ(lines.out, "Resource 3 (level password #50) is for level 50, but the game's levels are numbered 0 to 45.\n"
                         "level 3, 0, 0: the starting position is in a wall\n"
                         "level 3: the layout has no exit\n");
    const QJsonArray findings = Json(json.out).array();
    ASSERT_EQ(findings.size(), 3);
    // A finding of no level has null level, position and rule, and names its resource. Its text is
    // the line as printed.
    EXPECT_EQ(findings[0].toObject(),
              (QJsonObject{{"level", QJsonValue::Null}, {"x", QJsonValue::Null}, {"y", QJsonValue::Null},
                           {"rule", QJsonValue::Null}, {"resource", 3},
                           {"text", "Resource 3 (level password #50) is for level 50, but the game's levels are numbered 0 to 45."}}));
    // A finding at a cell has a level, x, y and a rule number, and no resource. Its text leaves
    // out the prefix the line adds.
    EXPECT_EQ(findings[1].toObject(), (QJsonObject{{"level", 3}, {"x", 0}, {"y", 0}, {"rule", 2}, {"resource", QJsonValue::Null},
                                                   {"text", "the starting position is in a wall"}}));
    // The no-exit finding has a level but no cell: its x is null and its rule is 5.
    EXPECT_EQ(findings[2].toObject()["x"], QJsonValue(QJsonValue::Null));
    EXPECT_EQ(findings[2].toObject()["rule"], QJsonValue(5));

    // --json may come between the image and the level number.
    const CliRun romJson = Cli({"check-rom", rom, "--json", "4"});
    const CliRun romLines = Cli({"check-rom", rom, "4"});
    EXPECT_EQ(romJson.exitCode, romLines.exitCode);
    std::string fromJson;
    // Rebuilds each JSON finding as the line "level L: text", with ", x, y" after L when the
    // finding has a cell. The result must equal check-rom's line output exactly.
    for (const QJsonValue& f : Json(romJson.out).array()) {
        const QJsonObject fo = f.toObject();
        fromJson += "level " + std::to_string(fo["level"].toInt())
                    + (fo["x"].isNull() ? "" : ", " + std::to_string(fo["x"].toInt()) + ", " + std::to_string(fo["y"].toInt()))
                    + ": " + fo["text"].toString().toStdString() + "\n";
    }
    EXPECT_EQ(fromJson, romLines.out);
    // Level 4 of the game image has findings, so the comparison above is not between two empty
    // outputs.
    EXPECT_FALSE(fromJson.empty());
}

TEST_F(CliConventions, LevelsListsTheImagesValues)
{
    Bytes image = GameRom();
    // Each value below goes into level 3's slot of its table, and the expected line shows how the
    // bytes are read. copy_n takes the four letters and leaves out the terminating zero.
    std::copy_n("WXYZ", 4, image.begin() + 0x415C0 + 4 * 3);
    image[0xD51B0 + 2 * 3] = 5;
    image[0xD51B0 + 2 * 3 + 1] = 7;
    image[0xD520C + 2 * 3] = 3;
    // These are two-byte little-endian values: 90,0 reads as 90, 45,0 as 45, and 0xFE,0x03 as
    // music 0x03FE.
    const std::uint8_t timesMusic[6] = {90, 0, 45, 0, 0xFE, 0x03};
    std::copy_n(timesMusic, 6, image.begin() + 0xDBCE0 + 6 * 3);
    image[0x41B1C + 2 * 3] = 1;
    // Level 5's monster list pointer is set to one that the message below rejects. Level 5 is
    // still listed, with its monsters marked as unreadable.
    PutLong(image, 0x42450 + 4 * 5, 0x08000000);
    const QString game = FileIn("levels.vb", image);

    const CliRun r = Cli({"levels", game, "3", "5"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string level3 = "level 3: password WXYZ; start 5, 7 facing right; times 90 and 45; music 03FE - level "
                               "music A; monster kind 1 (Big-eyed); 3 monsters: 3, 0 tall, dark; 3, 3 tall, bright; "
                               "3, 6 short, dark\n";
    ASSERT_TRUE(r.out.starts_with(level3)) << r.out;
    // What follows level 3's line is level 5's line.
    const std::string level5 = r.out.substr(level3.size());
    EXPECT_TRUE(level5.starts_with("level 5: password ")) << level5;
    EXPECT_NE(level5.find("; level monsters cannot be read: Level 5 cannot be read from the ROM"), std::string::npos)
        << level5;

    const CliRun json = Cli({"levels", "--json", game, "3", "5"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const QJsonArray levels = Json(json.out).array();
    ASSERT_EQ(levels.size(), 2);
    const QJsonObject l3 = levels[0].toObject();
    EXPECT_EQ(l3["password"], QJsonValue("WXYZ"));
    // The direction is given as its number and as its text.
    EXPECT_EQ(l3["start"].toObject(), (QJsonObject{{"x", 5}, {"y", 7}, {"direction", 3}, {"direction_text", "right"}}));
    EXPECT_EQ(l3["times"].toObject(), (QJsonObject{{"starting", 90}, {"intense", 45}}));
    EXPECT_EQ(l3["music"].toObject()["value"], QJsonValue(0x3FE));
    EXPECT_EQ(l3["monster_kind"].toObject()["value"], QJsonValue(1));
    EXPECT_EQ(l3["monsters"].toArray().size(), 3);
    EXPECT_EQ(l3["monsters"].toArray()[1].toObject(),
              (QJsonObject{{"x", 3}, {"y", 3}, {"size_shade", 1}, {"size_shade_text", "tall, bright"}}));
    // Each part that can be read is true; a part that cannot be read holds the reason as text
    // instead.
    EXPECT_EQ(l3["readable"].toObject(), (QJsonObject{{"layout", true}, {"start", true}, {"monsters", true}}));
    const QJsonObject l5 = levels[1].toObject();
    // Level 5 has no monsters key; the reason appears only under readable.
    EXPECT_FALSE(l5.contains("monsters"));
    EXPECT_TRUE(l5["readable"].toObject()["monsters"].toString().startsWith("Level 5 cannot be read"));

    // With no level numbers given, every level is listed.
    EXPECT_EQ(Cli({"levels", game}).out.size() > 0, true);
    // 46 is past the last level, 45, so it is a usage error with status 2.
    EXPECT_EQ(Cli({"levels", game, "46"}).exitCode, 2);
    // One byte of padding is enough to have the image refused.
    Bytes padded = image;
    padded.push_back(0);
    const QString paddedRom = FileIn("padded.vb", padded);
    const CliRun refused = Cli({"levels", paddedRom});
    EXPECT_EQ(refused.exitCode, 1);
    // The refusal's words, then what the file is (checked in full with the release's).
    EXPECT_EQ(refused.err.rfind("Can't read ROM: " + paddedRom.toStdString() + ": Only unpadded ROMs can be read.\n"
                                "padded.vb, CRC32 ",
                                0),
              0u)
        << refused.err;
}

TEST_F(CliConventions, CheckThatCannotWriteItsFindingsIsStatusThree)
{
    // Writes to /dev/full fail with no space left; where the device does not exist, the test is
    // skipped.
    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const QString orl = SavePatch("p.orl", MakePatch({MakeRes(LevelLayout, 2, Bytes(576, 2))}));
    // Each command has a report to write, and writing it into /dev/full fails once the check is
    // done.
    for (const QStringList& args : {QStringList{"check", orl}, QStringList{"check-rom", rom}, QStringList{"check", orl, "--json"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CliRun r = Cli(args, "/dev/full");
        // Status 3 means a failed write, which is apart from findings (status 1) and usage errors
        // (status 2).
        EXPECT_EQ(r.exitCode, 3);
        EXPECT_NE(r.err.find("Can't write output: standard output: "), std::string::npos) << r.err;
    }
}
