#include "document/patch.h"
#include "document/patchfile.h"
#include "document/sharedbytes.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

using namespace korvane;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Every way of writing through a buffer: each must leave a copy taken
// before it as it was, and change the buffer written to.
TEST(SharedBytes, EveryWriteLeavesACopyAsItWas)
{
    const std::uint8_t more[] = {7, 8};
    const struct {
        const char* name;
        std::function<void(SharedBytes&)> write;
        Bytes after;
    } cases[] = {
        {"operator[]", [](SharedBytes& s) { s[1] = 9; }, {1, 9, 3, 4}},
        {"data()", [](SharedBytes& s) { s.data()[2] = 9; }, {1, 2, 9, 4}},
        {"begin()", [](SharedBytes& s) { *s.begin() = 9; }, {9, 2, 3, 4}},
        {"end()", [](SharedBytes& s) { *(s.end() - 1) = 9; }, {1, 2, 3, 9}},
        {"std::fill", [](SharedBytes& s) { std::fill(s.begin(), s.end(), 0); }, {0, 0, 0, 0}},
        {"resize smaller", [](SharedBytes& s) { s.resize(2); }, {1, 2}},
        {"resize larger", [](SharedBytes& s) { s.resize(6, 5); }, {1, 2, 3, 4, 5, 5}},
        {"assign count", [](SharedBytes& s) { s.assign(3, 6); }, {6, 6, 6}},
        {"assign range", [&](SharedBytes& s) { s.assign(std::begin(more), std::end(more)); }, {7, 8}},
        {"assign from itself", [](SharedBytes& s) { s.assign(s.cbegin() + 1, s.cend()); }, {2, 3, 4}},
        {"insert", [&](SharedBytes& s) { s.insert(s.cbegin() + 1, std::begin(more), std::end(more)); },
         {1, 7, 8, 2, 3, 4}},
        {"push_back", [](SharedBytes& s) { s.push_back(5); }, {1, 2, 3, 4, 5}},
        {"clear", [](SharedBytes& s) { s.clear(); }, {}},
        {"assign a vector", [](SharedBytes& s) { s = Bytes{3}; }, {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SharedBytes written{1, 2, 3, 4};
        const SharedBytes kept = written;
        ASSERT_TRUE(kept.IsShared());
        c.write(written);
        EXPECT_EQ(kept.ToVector(), (Bytes{1, 2, 3, 4}));
        EXPECT_EQ(written.ToVector(), c.after);
        EXPECT_FALSE(kept.IsShared());
    }
}

TEST(SharedBytes, ReadsShareAndAnUnsharedBufferIsWrittenInPlace)
{
    SharedBytes a(32767, 1);
    SharedBytes b = a;
    const SharedBytes& readOnly = a;
    EXPECT_EQ(readOnly.data(), b.cbegin()) << "a copy shares the bytes";
    EXPECT_EQ(readOnly[5], 1);
    EXPECT_EQ(readOnly.size(), 32767u);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a.IsShared()) << "reading through const access never copies";

    b = SharedBytes{};
    EXPECT_FALSE(a.IsShared());
    const std::uint8_t* before = readOnly.data();
    a[0] = 2;
    EXPECT_EQ(readOnly.data(), before) << "the only owner writes without copying";

    SharedBytes moved = std::move(a);
    EXPECT_EQ(moved.cdata(), before);
    EXPECT_FALSE(moved.IsShared());
}

// A resource copy is what history and the recovery snapshot keep: the
// patch's own setters must not reach it.
TEST(SharedBytes, EditsOfAPatchLeaveAnEarlierCopyOfItAsItWas)
{
    Patch p;
    const int a = p.AddResource(0);
    const int b = p.AddResource(2);
    p.StoreMusic(b, 0x1234);
    const Patch snapshot = p;
    const Bytes saved = SerializePatch(snapshot);

    p.Res(a).set(0, 0xEE);
    p.StoreMusic(b, 0x4321);
    p.SetResourceLength(a, 40);
    p.Res(b).SetLength(0);
    p.RemoveResource(a);

    EXPECT_EQ(SerializePatch(snapshot), saved);
    EXPECT_NE(SerializePatch(p), saved);
}

// The recovery writer reads a snapshot on its thread while this one goes on
// editing the patch it came from. Under ThreadSanitizer this shows any
// shared byte written in place.
TEST(SharedBytes, ASnapshotReadOnAnotherThreadIsUntouchedByEditsMeanwhile)
{
    Patch p;
    for (int i = 0; i < 16; ++i) {
        const int n = p.AddResource(0);
        p.SetResourceLength(n, 4096);
    }
    auto snapshot = std::make_shared<const Patch>(p);
    const Bytes expected = SerializePatch(*snapshot);

    std::atomic<bool> done = false;
    std::atomic<int> mismatches = 0;
    std::atomic<int> reads = 0;
    std::thread reader([&] {
        while (!done.load()) {
            if (SerializePatch(*snapshot) != expected)
                ++mismatches;
            ++reads;
        }
    });
    // Edits go on until the reader has read the snapshot a number of times.
    for (int round = 1; round <= 5 || reads.load() < 20; ++round)
        for (int n = 1; n <= p.ResourceCount(); ++n) {
            p.Res(n).set(round % 4096, static_cast<std::uint8_t>(0x80 | round));
            // A copy dropped at once, as a history step or an older snapshot may be.
            Patch passing = p;
            passing.Res(n).set(0, 1);
        }
    done = true;
    reader.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_NE(SerializePatch(p), expected);
}

} // namespace
