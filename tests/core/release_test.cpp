// korvane-cli release, checked file by file: the patches applied by the
// tests' own readers, the readme's hashes recomputed by the system's own
// hash tools, the pictures, and the refusals that leave the folder alone.
#include "rom/romimage.h"
#include "rom/rompatcher.h"
#include "support/clifixture.h"
#include "support/clitest.h"
#include "support/leveltest.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace korvane;
using namespace romtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// By the test support's own CRC32, which shares nothing with zlib.
std::string Crc32Hex(std::span<const std::uint8_t> bytes)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", ReferenceCrc32(bytes));
    return text;
}

// The hash of a file by coreutils' own tool (md5sum, sha1sum, sha256sum).
std::string ToolHash(const char* tool, const QString& path)
{
    const CliRun r = RunProcess(tool, {path});
    EXPECT_EQ(r.exitCode, 0) << tool;
    return r.out.substr(0, r.out.find(' '));
}

std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

class Release : public CliFixture {
protected:
    Release() : CliFixture(GameRom()) {}

    // Level 3 with a changed layout and password; `walled` makes it all walls,
    // which the level check finds fault with.
    QString PackFile(bool walled)
    {
        Patch p;
        Bytes cells(576, 1);
        if (!walled) {
            const Bytes game = GameRom();
            cells.assign(game.begin() + 0xD5268 + 576 * 3, game.begin() + 0xD5268 + 576 * 4);
            cells[100] ^= 1;
        }
        p.AppendRaw(MakeRes(LevelLayout, 3, cells));
        p.AppendRaw(MakeRes(LevelPassword, 3, {'M', 'A', 'Z', 'E'}));
        p.Description = "Forty mazes.\r\nBy the team.";
        return SavePatch("mazes.orl", p);
    }

    Bytes Patched(const QString& patchPath)
    {
        const LoadedPatch loaded = LoadPatchFile(patchPath);
        EXPECT_TRUE(loaded.status.ok());
        Bytes image = GameRom();
        EXPECT_TRUE(PatchImage(loaded.patch, image).ok());
        return image;
    }
};

} // namespace

TEST_F(Release, EveryFileCheckedOnItsOwn)
{
    const QString orl = PackFile(true);
    const QString out = dir.filePath("out");
    const CliRun refused = Cli({"release", orl, rom, out});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("Level check: level 3"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("--even-with-findings"), std::string::npos) << refused.err;
    EXPECT_FALSE(QFileInfo::exists(out));

    const CliRun r = Cli({"release", orl, rom, out, "--even-with-findings"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(QDir(out).entryList(QDir::Files, QDir::Name),
              QStringList({"level-03.png", "mazes.bps", "mazes.ips", "overview.png", "readme.txt"}));

    const Bytes clean = GameRom();
    const Bytes patched = Patched(orl);
    ASSERT_NE(patched, clean);
    const auto viaIps = ApplyIpsFile(clean, ReadFile(out + "/mazes.ips"));
    ASSERT_TRUE(viaIps.has_value());
    EXPECT_TRUE(*viaIps == patched);
    // The BPS names both images by their CRC32 in its last 12 bytes.
    const Bytes bps = ReadFile(out + "/mazes.bps");
    ASSERT_GT(bps.size(), 16u);
    EXPECT_EQ(Text(Bytes(bps.begin(), bps.begin() + 4)), "BPS1");
    char crcs[18];
    std::snprintf(crcs, sizeof crcs, "%02x%02x%02x%02x/%02x%02x%02x%02x", bps[bps.size() - 9], bps[bps.size() - 10],
                  bps[bps.size() - 11], bps[bps.size() - 12], bps[bps.size() - 5], bps[bps.size() - 6],
                  bps[bps.size() - 7], bps[bps.size() - 8]);
    EXPECT_EQ(std::string(crcs), Crc32Hex(clean) + "/" + Crc32Hex(patched));

    const std::string readme = Text(ReadFile(out + "/readme.txt"));
    const QString patchedFile = FileIn("patched.vb", patched);
    for (const std::string& line :
         {std::string("Forty mazes.\nBy the team."), std::string("level 3, password MAZE (picture: level-03.png)"),
          std::string("the levels it changes framed: overview.png"),
          std::string("game.vb.ips"), std::string("File:    game.vb"), std::string("Size:    1048576 bytes"),
          "CRC32:   " + Crc32Hex(clean), "MD5:     " + ToolHash("md5sum", rom), "SHA-1:   " + ToolHash("sha1sum", rom),
          "SHA-256: " + ToolHash("sha256sum", rom), "CRC32:   " + Crc32Hex(patched),
          "MD5:     " + ToolHash("md5sum", patchedFile), "SHA-1:   " + ToolHash("sha1sum", patchedFile),
          "SHA-256: " + ToolHash("sha256sum", patchedFile)})
        EXPECT_NE(readme.find(line), std::string::npos) << line << "\n" << readme;
    EXPECT_EQ(readme.find('\r'), std::string::npos);
    // The patched image's facts come after the base's.
    EXPECT_LT(readme.find(Crc32Hex(clean)), readme.find(Crc32Hex(patched)));

    const Bytes png = ReadFile(out + "/level-03.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(Text(Bytes(png.begin() + 1, png.begin() + 4)), "PNG");
    EXPECT_EQ((png[16] << 24 | png[17] << 16 | png[18] << 8 | png[19]), 384); // width, from IHDR

    // The overview is the pack's sheet over the same ROM.
    const QString sheet = dir.filePath("sheet.png");
    ASSERT_EQ(Cli({"render-pack", orl, rom, sheet}).exitCode, 0);
    EXPECT_TRUE(ReadFile(out + "/overview.png") == ReadFile(sheet));

    // A second release into the same folder replaces nothing unless forced.
    WriteFile(out + "/readme.txt", Bytes{'x'});
    const CliRun again = Cli({"release", orl, rom, out, "--even-with-findings"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("mazes.bps, mazes.ips, readme.txt, level-03.png, overview.png"), std::string::npos) << again.err;
    EXPECT_EQ(ReadFile(out + "/readme.txt"), Bytes{'x'});
    const CliRun forced = Cli({"release", orl, rom, out, "--even-with-findings", "--force"});
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_EQ(Text(ReadFile(out + "/readme.txt")), readme);
}

TEST_F(Release, RefusedRomsSayWhatTheyAre)
{
    const QString orl = PackFile(false);
    const Bytes game = GameRom();
    Bytes foreign = game;
    foreign[0xFFDF9] = 'x';
    struct Case {
        const char* file;
        Bytes image;
        std::string why;
    };
    const std::vector<Case> cases = {
        {"mirror.vb", Cat({game, game}),
         "This image is 2 MiB: the same 1 MiB twice, a mirrored dump; its first 1 MiB is the game."},
        {"other.vb", foreign, "This image is 1 MiB, but its header does not name Ombrelane."},
        {"grown.vb", Cat({game, Bytes(4096, 0xFF)}),
         "the game with more after it, a padded or patched image; the game is 1 MiB."},
        {"short.vb", Bytes(1000, 0), "This image is 1000 bytes, too short for the game, which is 1 MiB."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = FileIn(c.file, c.image);
        const QString out = dir.filePath(QString("out-") + c.file);
        const CliRun r = Cli({"release", orl, path, out, "--even-with-findings"});
        EXPECT_EQ(r.exitCode, 1);
        const std::string head = std::string("Can't export release: ") + c.file + " ("
                                 + std::to_string(c.image.size()) + " bytes, CRC32 ";
        EXPECT_EQ(r.err.rfind(head, 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
        EXPECT_FALSE(QFileInfo::exists(out));

        // The commands that only read the image keep their refusal's words as
        // the first line and say what the file is on the second.
        const QString crc = QString::fromStdString(Crc32Hex(c.image)).toUpper();
        const std::string second = std::string(c.file) + ", CRC32 " + crc.toStdString() + ". ";
        // check-rom keeps 1 for findings and gives 3 when it could not check.
        for (const auto& [args, status] : {std::pair{QStringList{"check-rom", path}, 3},
                                           std::pair{QStringList{"levels", path}, 1},
                                           std::pair{QStringList{"extract", path, out + ".orl", "1"}, 1},
                                           std::pair{QStringList{"render-rom", path, "1", out + ".png"}, 1}}) {
            SCOPED_TRACE(args.first().toStdString());
            const CliRun read = Cli(args);
            EXPECT_EQ(read.exitCode, status);
            const std::size_t lineBreak = read.err.find('\n');
            ASSERT_NE(lineBreak, std::string::npos) << read.err;
            EXPECT_EQ(read.err.rfind("Can't read ROM: " + path.toStdString() + ": ", 0), 0u) << read.err;
            EXPECT_EQ(read.err.compare(lineBreak + 1, second.size(), second), 0) << read.err;
            EXPECT_NE(read.err.find(c.why, lineBreak), std::string::npos) << read.err;
        }
    }
}
