/*
 * Tests the .orl patch file format and the Windows-1252 text conversion. SerializePatch and
 * ParsePatch are checked against exact bytes and against each other. ParsePatch returns a status,
 * the patch and a list of steps for the window (messages, added rows, a reset), which Replay
 * flattens into strings to compare. LoadPatchFile and SavePatchFile add the disk's failures, and
 * the charset tests check that each byte maps to one character and back.
 */
#include "document/charset.h"
#include "document/patchfile.h"
#include "support/romtest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korvane;
using romtest::ReadFile;
using romtest::WriteFile;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Each int is narrowed to a byte, so files can be written as plain numbers.
Bytes B(std::initializer_list<int> v)
{
    Bytes out;
    for (int x : v)
        out.push_back(static_cast<std::uint8_t>(x));
    return out;
}

// The first argument is taken by value and returned with the second appended, so calls can nest.
Bytes Cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What the main window would show, step by step, in a compact form.
std::vector<std::string> Replay(const LoadedPatch& r)
{
    std::vector<std::string> out;
    for (const LoadStep& s : r.steps) {
        switch (s.kind) {
        case LoadStep::ShowMessage: out.push_back("msg " + s.message.title + ": " + s.message.text); break;
        case LoadStep::AddRow: out.push_back("row " + s.label); break;
        case LoadStep::Reset: out.push_back("reset"); break;
        }
    }
    return out;
}

// Formats a message the way Replay does, so expected step lists can be built from the msg
// constants.
std::string M(const Message& m) { return "msg " + m.title + ": " + m.text; }

} // namespace

TEST(PatchFile, WritesTheExactBytes)
{
    Patch empty;
    // Magic, version 0, a two-byte description length of 0, then a one-byte resource count of 0.
    EXPECT_EQ(SerializePatch(empty), B({'O', 'R', 'L', 0, 0, 0, 0}));

    Patch p;
    p.Description = "ab\r\nc";
    const int n = p.AddResource(MusicSelection);
    p.Res(n).Index = 12;
    p.AddResource(IpsPatch);
    // Description length 5 as two bytes, then the description raw with CR LF, then count 2. The
    // music record is kind 5, index 12, length 2, then its default data 254, 0. The IPS record is
    // kind 3, index 0, length 0, and its one held byte is not written.
    EXPECT_EQ(SerializePatch(p), B({'O', 'R', 'L', 0, 5, 0, 'a', 'b', 13, 10, 'c', 2, //
                                    5, 12, 2, 0, 254, 0,                              //
                                    3, 0, 0, 0}));
}

TEST(PatchFile, RoundTripsEveryKindAndEveryByte)
{
    // Every description byte from 0 to 255, an unknown kind and a record of the greatest length
    // must all survive the round trip.
    Patch p = romtest::OneOfEveryKind();
    for (int c = 0; c < 256; ++c)
        p.Description.push_back(static_cast<char>(c));
    Resource odd;
    odd.Kind = 200;
    odd.Index = 255;
    odd.Length = 3;
    odd.Data = {9, 8, 7};
    p.AppendRaw(odd);
    Resource big;
    big.Kind = IpsPatch;
    big.Length = MaxResourceLength;
    big.Data.assign(MaxResourceLength, 0xAB);
    p.AppendRaw(big);

    const LoadedPatch r = ParsePatch(SerializePatch(p));
    ASSERT_TRUE(r.status.ok());
    EXPECT_EQ(r.patch, p);
    EXPECT_EQ(Replay(r).front(), "row level layout #0");
    // Writing the parsed patch again gives the same bytes.
    EXPECT_EQ(SerializePatch(r.patch), SerializePatch(p));
}

TEST(PatchFile, ReaderMessagesAndFinalStates)
{
    const Bytes head = B({'O', 'R', 'L', 0, 0, 0});
    // Kind 0, index 4, length 0x0240 = 576 little-endian, then the 576 cells.
    const Bytes layoutRec = Cat(B({0, 4, 0x40, 0x02}), Bytes(576, 1));
    struct Case {
        const char* name;
        Bytes file;
        bool ok;
        std::vector<std::string> steps;
    };
    // The records part starts after the count byte. There a failure ends with a reset, which drops
    // rows already shown even if none were. A failure in the header gives only the message. Three
    // unknown kinds give one notice, placed before the rows. The length 0x8000 (32768) is refused
    // as too large, and bytes after the last record are ignored.
    const std::vector<Case> cases = {
        {"empty file", {}, false, {M(msg::NotAPatch)}},
        {"two bytes", B({'O', 'R'}), false, {M(msg::NotAPatch)}},
        {"lower-case magic", B({'o', 'r', 'l', 0, 0, 0, 0}), false, {M(msg::NotAPatch)}},
        {"version 1", B({'O', 'R', 'L', 1, 0, 0, 0}), false, {M(msg::NewerVersion)}},
        {"version 255", B({'O', 'R', 'L', 255}), false, {M(msg::NewerVersion)}},
        {"three unknown kinds, one notice",
         Cat(head, B({3, 9, 3, 0, 0, 7, 1, 1, 0, 42, 200, 2, 0, 0})),
         true,
         {M(msg::UnknownKind), "row unknown resource (kind 9) #3", "row unknown resource (kind 7) #1",
          "row unknown resource (kind 200) #2"}},
        {"second record too large",
         Cat(Cat(head, B({2})), Cat(layoutRec, B({1, 0, 0x00, 0x80}))),
         false,
         {"row level layout #4", M(msg::TooLarge), "reset"}},
        {"trailing bytes ignored", Cat(Cat(head, B({1})), Cat(layoutRec, B({1, 2, 3}))), true, {"row level layout #4"}},
        {"ends inside the description", B({'O', 'R', 'L', 0, 5, 0, 'a'}), false, {M(msg::Damaged)}},
        {"no resource count", B({'O', 'R', 'L', 0, 0, 0}), false, {M(msg::Damaged)}},
        {"negative description length", B({'O', 'R', 'L', 0, 0xFF, 0xFF, 0}), false, {M(msg::Damaged)}},
        {"ends inside a record header", Cat(head, B({1, 0, 4})), false, {M(msg::Damaged), "reset"}},
        {"ends inside a record's data",
         Cat(Cat(head, B({2})), Cat(layoutRec, B({1, 0, 4, 0, 'Q'}))),
         false,
         {"row level layout #4", M(msg::Damaged), "reset"}},
        {"more records promised than present", Cat(Cat(head, B({2})), layoutRec), false,
         {"row level layout #4", M(msg::Damaged), "reset"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LoadedPatch r = ParsePatch(c.file);
        EXPECT_EQ(r.status.ok(), c.ok);
        EXPECT_EQ(Replay(r), c.steps);
        // A failed parse yields an empty patch even after rows were reported.
        if (!c.ok) {
            EXPECT_EQ(r.patch, Patch{});
        }
    }
}

TEST(PatchFile, LoadingFromDisk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath("missing.orl");
    // A missing file in an existing folder gives the same message as an empty file.
    LoadedPatch r = LoadPatchFile(missing);
    EXPECT_EQ(Replay(r), std::vector<std::string>{M(msg::NotAPatch)});
    EXPECT_FALSE(QFile::exists(missing)) << "opening must never create a file";

    // A missing folder gives the open-failure title with the system's own text.
    r = LoadPatchFile(dir.filePath("no-such-folder/x.orl"));
    ASSERT_EQ(r.steps.size(), 1u);
    EXPECT_EQ(r.steps[0].message.title, "Can't open file");
    EXPECT_NE(r.steps[0].message.text, msg::NotAPatch.text); // the system's reason instead
    EXPECT_FALSE(r.status.ok());

    r = LoadPatchFile(dir.path()); // a folder is no file
    EXPECT_FALSE(r.status.ok());
    EXPECT_EQ(r.steps.at(0).message.title, "Can't open file");
}

TEST(PatchFile, SavingReplacesTheFileExactlyAndNeverHalfway)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("pack.orl");
    // The old file is longer than the new patch, so a save that only overwrote its start would
    // leave a tail.
    WriteFile(path, Bytes(5000, 0x55));
    Patch p;
    p.AddResource(LevelTimes);
    EXPECT_TRUE(SavePatchFile(p, path).ok());
    EXPECT_EQ(ReadFile(path), SerializePatch(p)); // no tail of the longer file remains

    // A path whose folder is a plain file cannot be written: a message, and the
    // file that stands in the way is left alone.
    const auto failure = SavePatchFile(p, path + "/inside.orl");
    ASSERT_TRUE(failure.failed());
    EXPECT_EQ(failure.message().title, "Can't save file");
    EXPECT_EQ(failure.message().icon, Icon::Error);
    // The file blocking the path keeps the bytes of the earlier save.
    EXPECT_EQ(ReadFile(path), SerializePatch(p));
}

TEST(Charset, EveryByteReadsBackAsItself)
{
    std::string all;
    for (int c = 0; c < 256; ++c)
        all.push_back(static_cast<char>(c));
    // Every byte becomes exactly one character, and ToAnsi gives the original 256 bytes back.
    const QString text = FromAnsi(all);
    EXPECT_EQ(text.size(), 256);
    EXPECT_EQ(ToAnsi(text), all);
    EXPECT_EQ(text[0x80], QChar(0x20AC)); // euro sign
    EXPECT_EQ(text[0xE9], QChar(0xE9));
    EXPECT_EQ(ToAnsi(QString::fromUtf8("a\u4e2d\U0001F600b")), "a??b"); // one '?' per character
}

// 0x80 to 0x9F are where Windows-1252 leaves Latin-1: each byte is its own
// character there, and the five it leaves undefined are the C1 controls of
// their number. The C1 controls the set replaces have no byte.
TEST(Charset, TheBytes80To9FAreWindows1252)
{
    const QString expected = QString::fromUtf8("€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008DŽ\u008F\u0090‘’“”•–—˜™š›œ\u009DžŸ");
    ASSERT_EQ(expected.size(), 32);
    for (int b = 0x80; b <= 0x9F; ++b) {
        // The character for byte b is at position b − 0x80 in the expected string. The five
        // escaped ones are the undefined bytes, each standing for itself.
        const QChar ch = expected[b - 0x80];
        EXPECT_EQ(AnsiToUnicode(static_cast<unsigned char>(b)), ch.unicode()) << std::hex << b;
        EXPECT_EQ(UnicodeToAnsi(ch.unicode()), b) << std::hex << b;
        EXPECT_TRUE(HasAnsiCode(ch.unicode()));
    }
    // These C1 controls are replaced in the set by other characters, so they encode as '?' and
    // have no code.
    for (char32_t c1 : {0x80, 0x82, 0x8A, 0x9C, 0x9F}) {
        EXPECT_EQ(UnicodeToAnsi(c1), '?') << std::hex << int(c1);
        EXPECT_FALSE(HasAnsiCode(c1));
    }
    // Characters of the 0x80 to 0x9F range encode as their single Windows-1252 byte.
    EXPECT_EQ(ToAnsi(QString::fromUtf8("Ÿ€™")), "\x9F\x80\x99");
}
