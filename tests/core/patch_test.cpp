/*
 * Tests the in-memory Patch model: resources added with their kind's default data, labels from
 * kind and index, stores that only grow, little-endian two's-complement words, accessors outside
 * the data, removal and length setting. Resources are addressed by the numbers AddResource and
 * AppendRaw return. Those numbers start at 1 and shift down when an earlier resource is removed.
 * Data always holds at least one byte, even when Length is 0.
 */
#include "document/patch.h"

#include <gtest/gtest.h>

using namespace korvane;

TEST(PatchModel, AddedResourcesCarryTheirKindsDefaults)
{
    struct Case {
        std::uint8_t kind;
        std::vector<std::uint8_t> data;
        const char* label;
    };
    // Each kind's default data and label. A layout defaults to 576 cells of 1, and a new
    // resource's index is 0.
    const std::vector<Case> cases = {
        {LevelLayout, std::vector<std::uint8_t>(576, 1), "level layout #0"},
        {LevelPassword, {'Q', 'A', 'M', 'B'}, "level password #0"},
        {StartingPosition, {1, 1, 1}, "starting position #0"},
        {IpsPatch, {}, "IPS patch #0"},
        {LevelTimes, {60, 0, 30, 0}, "level times #0"},
        {MusicSelection, {254, 0}, "music selection #0"},
        {LevelMonsters, {2}, "level monsters #0"},
    };
    Patch p;
    for (const Case& c : cases) {
        const int n = p.AddResource(c.kind);
        const Resource& r = p.Res(n);
        SCOPED_TRACE(c.label);
        EXPECT_EQ(r.Kind, c.kind);
        EXPECT_EQ(r.Index, 0);
        EXPECT_EQ(r.Length, static_cast<int>(c.data.size()));
        const auto expected = c.data.empty() ? std::vector<std::uint8_t>{0} : c.data; // one byte is always held
        EXPECT_EQ(r.Data, expected);
        EXPECT_EQ(p.ResourceLabel(n), c.label);
    }
    // One resource was added per case, so the count is seven.
    EXPECT_EQ(p.ResourceCount(), 7);
}

TEST(PatchModel, LabelsOfUnknownKindsAndHighIndexes)
{
    Patch p;
    Resource r;
    r.Kind = 200;
    r.Index = 7;
    // AppendRaw stores the resource as given, without defaults. The same Resource is then reused
    // with a new kind and index for the second append.
    p.AppendRaw(r);
    r.Kind = IpsPatch;
    r.Index = 255;
    p.AppendRaw(r);
    EXPECT_EQ(p.ResourceLabel(1), "unknown resource (kind 200) #7");
    EXPECT_EQ(p.ResourceLabel(2), "IPS patch #255");
}

TEST(PatchModel, StoresGrowButNeverShrink)
{
    Patch p;
    const int layout = p.AddResource(LevelLayout);
    // Asking for 4 bytes on a 576-byte layout leaves it at 576.
    p.EnsureResourceLength(layout, 4);
    EXPECT_EQ(p.Res(layout).Length, 576);

    Resource start;
    start.Kind = StartingPosition;
    start.Length = 2;
    start.Data = {5, 6};
    const int sp = p.AppendRaw(start);
    // The two-byte start grows to three to hold three values, and the old bytes are overwritten.
    p.StoreStartingPosition(sp, 7, 8, 3);
    EXPECT_EQ(p.Res(sp).Length, 3);
    EXPECT_EQ(p.Res(sp).Data, (std::vector<std::uint8_t>{7, 8, 3}));

    Resource pw;
    pw.Kind = LevelPassword;
    pw.Length = 8;
    pw.Data = {1, 2, 3, 4, 5, 6, 7, 8};
    const int n = p.AppendRaw(pw);
    // Only the four letters are written; bytes 5 to 8 of the longer store stay as they were.
    p.StorePassword(n, "ABCD");
    EXPECT_EQ(p.Res(n).Data, (std::vector<std::uint8_t>{'A', 'B', 'C', 'D', 5, 6, 7, 8}));
}

TEST(PatchModel, WordsAreTwosComplementLowByteFirst)
{
    Patch p;
    const int m = p.AddResource(MusicSelection);
    // −1 is stored as 0xFFFF, low byte first. The same two bytes read big-endian come back
    // unsigned as 65535.
    p.StoreMusic(m, -1);
    EXPECT_EQ(p.Res(m).Data, (std::vector<std::uint8_t>{255, 255}));
    EXPECT_EQ(p.GetWordLE(m, 0), -1);
    EXPECT_EQ(p.GetWordBE(m, 0), 65535);
    p.Res(m).Data = {0, 128};
    // The bytes {0, 128} read low byte first make 0x8000, which is −32768 as a signed word.
    EXPECT_EQ(p.GetWordLE(m, 0), -32768);

    const int t = p.AddResource(LevelTimes);
    p.StoreLevelTimes(t, 60, 30);
    // 60 and 30 are each stored as a two-byte little-endian word.
    EXPECT_EQ(p.Res(t).Data, (std::vector<std::uint8_t>{60, 0, 30, 0}));
}

TEST(PatchModel, AccessorsOutsideDataNeitherCrashNorWrite)
{
    Patch p;
    const int n = p.AddResource(LevelMonsters);
    // A new monster resource holds one byte, so any field beyond it reads 0.
    EXPECT_EQ(p.GetMonsterField(n, 3, 2), 0);
    EXPECT_EQ(p.GetWordLE(n, 0), 2); // the second byte lies outside and reads as 0
    // This write at offset 5 falls outside the one held byte and is dropped.
    p.PutWordLE(n, 5, 0x1234);
    EXPECT_EQ(p.Res(n).Data, std::vector<std::uint8_t>{2});
}

TEST(PatchModel, RemovingMovesLaterResourcesDown)
{
    Patch p;
    p.AddResource(LevelLayout);
    p.AddResource(LevelPassword);
    const int third = p.AddResource(LevelTimes);
    p.Res(third).Index = 9;
    p.StoreLevelTimes(third, 1, 2);
    const Resource before = p.Res(third);
    // Removing resource 2 moves the third down to number 2, and all its content, Index 9 included,
    // stays the same.
    p.RemoveResource(2);
    ASSERT_EQ(p.ResourceCount(), 2);
    EXPECT_EQ(p.Res(2), before);

    p.RemoveResource(1);
    p.RemoveResource(1);
    EXPECT_EQ(p.ResourceCount(), 0);
    // With every resource removed, AddResource again gives the kind's defaults.
    const int n = p.AddResource(LevelPassword);
    EXPECT_EQ(p.Res(n).Data, (std::vector<std::uint8_t>{'Q', 'A', 'M', 'B'}));
}

TEST(PatchModel, SetResourceLengthKeepsTheInvariant)
{
    Patch p;
    const int n = p.AddResource(LevelTimes);
    p.SetResourceLength(n, 0);
    EXPECT_EQ(p.Res(n).Length, 0);
    EXPECT_EQ(p.Res(n).Data, std::vector<std::uint8_t>{60}); // first byte kept, one byte always held
    // Growing the length pads with zeros after the kept first byte.
    p.SetResourceLength(n, 3);
    EXPECT_EQ(p.Res(n).Data, (std::vector<std::uint8_t>{60, 0, 0}));
}
