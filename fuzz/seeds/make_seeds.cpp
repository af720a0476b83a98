// Writes the seed inputs of the fuzz targets that read levels and images,
// one folder per target under the folder given: the game-like image's own
// monster tables and lists (so the first inputs already walk lists that
// read, and the round trip and the diff start from levels they can write),
// and whole mazes for the level check, which random bytes almost never make.
// They follow the fixtures of the tests, so they are made at build time
// rather than kept as files that would go stale.
#include "document/patchfile.h"
#include "fuzzed_rom.h"
#include "rom/levelreader.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace korvane;

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

bool Write(const fs::path& dir, const std::string& name, const Bytes& bytes)
{
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bool(out);
}

Bytes Slice(const Bytes& from, std::size_t at, std::size_t count)
{
    return Bytes(from.begin() + static_cast<std::ptrdiff_t>(at), from.begin() + static_cast<std::ptrdiff_t>(at + count));
}

// The game's kind words and list pointers, as fuzz/fuzzed_rom.h takes them.
Bytes Tables()
{
    Bytes head = Slice(fuzzrom::Game(), romaddr::MonsterKinds, 2 * LevelCount);
    const Bytes pointers = Slice(fuzzrom::Game(), romaddr::MonsterPointers, 4 * LevelCount);
    head.insert(head.end(), pointers.begin(), pointers.end());
    return head;
}

// The tables, then the game's lists over the start of the monster area (the
// input's first byte even), as long as they run.
Bytes TablesAndLists(std::size_t listBytes)
{
    Bytes in = Tables();
    in[0] &= 0xFE;
    const Bytes lists = Slice(fuzzrom::Game(), romaddr::MonsterArea, listBytes);
    in.insert(in.end(), lists.begin(), lists.end());
    return in;
}

// A level for the level check's input: which kinds are there, the lengths,
// the start, the list and the layout.
Bytes CheckInput(const Bytes& start, const Bytes& monsters, const Bytes& layout, bool wholeLayout = true)
{
    Bytes in{static_cast<std::uint8_t>(1 | 2 | 4 | (wholeLayout ? 8 : 0)), static_cast<std::uint8_t>(start.size()),
             static_cast<std::uint8_t>(monsters.size())};
    in.insert(in.end(), start.begin(), start.end());
    in.insert(in.end(), monsters.begin(), monsters.end());
    in.insert(in.end(), layout.begin(), layout.end());
    return in;
}

Bytes Cells(std::uint8_t fill) { return Bytes(LayoutCells, fill); }
void Put(Bytes& cells, int x, int y, std::uint8_t v) { cells[static_cast<std::size_t>(x + LayoutSide * y)] = v; }

// Walls on every other row with one door, alternating sides, the exit at
// the far end: the longest way out the check walks.
Bytes Serpentine()
{
    Bytes cells = Cells(FloorCell);
    for (int y = 1; y < LayoutSide; y += 2) {
        for (int x = 0; x < LayoutSide; ++x)
            Put(cells, x, y, WallCell);
        Put(cells, (y / 2) % 2 == 0 ? LayoutSide - 1 : 0, y, 3);
    }
    Put(cells, LayoutSide - 1, LayoutSide - 1, ExitCell);
    return cells;
}

// A room walled round, its exit inside or, when `closed`, behind walls.
Bytes Room(bool closed)
{
    Bytes cells = Cells(FloorCell);
    for (int k = 0; k < LayoutSide; ++k) {
        Put(cells, k, 0, WallCell);
        Put(cells, k, LayoutSide - 1, WallCell);
        Put(cells, 0, k, WallCell);
        Put(cells, LayoutSide - 1, k, WallCell);
    }
    for (int k = 5; k < 12; ++k)
        Put(cells, k, 9, MovingWallCell);
    Put(cells, 18, 18, ExitCell);
    if (closed)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx || dy)
                    Put(cells, 18 + dx, 18 + dy, WallCell);
    return cells;
}

Bytes Monsters(int count, int x0)
{
    Bytes list{2};
    for (int m = 0; m < count; ++m)
        list.insert(list.end(), {std::uint8_t(m % 4), 0, std::uint8_t((x0 + 3 * m) % LayoutSide), std::uint8_t(m % LayoutSide)});
    return list;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("Usage: make_seeds FOLDER\n", stderr);
        return 2;
    }
    const fs::path root = argv[1];
    bool ok = true;
    // The game's lists take about a kilobyte from the start of the area.
    const std::size_t lists = 1200;

    for (const char* target : {"fuzz_levelreader_fuzz", "fuzz_levelroundtrip_fuzz"}) {
        ok &= Write(root / target, "tables", Tables());
        // The last byte picks the level the round trip writes.
        for (std::uint8_t level : {0, 4, 23, 45}) {
            Bytes in = TablesAndLists(lists);
            in.push_back(level);
            ok &= Write(root / target, "lists_level" + std::to_string(level), in);
        }
    }

    const fs::path diff = root / "fuzz_diff_fuzz";
    ok &= Write(diff, "tables", Tables());
    ok &= Write(diff, "tables_and_lists", TablesAndLists(lists));
    {
        // The first byte also says how many levels' layout entries change.
        Bytes in = TablesAndLists(lists);
        in[0] = static_cast<std::uint8_t>(2 * 23);
        ok &= Write(diff, "lists_and_23_layouts", in);
        // Odd: the rest goes over the end of the image instead.
        Bytes end = Tables();
        end[0] |= 1;
        end.insert(end.end(), 4096, 0x5A);
        ok &= Write(diff, "end_of_image", end);
    }

    const fs::path check = root / "fuzz_levelcheck_fuzz";
    ok &= Write(check, "serpentine", CheckInput({0, 0, 2}, Monsters(12, 1), Serpentine()));
    ok &= Write(check, "room", CheckInput({2, 2, 3}, Monsters(6, 4), Room(false)));
    ok &= Write(check, "closed_room", CheckInput({2, 2, 1}, Monsters(3, 8), Room(true)));
    ok &= Write(check, "start_on_a_wall", CheckInput({0, 1, 4}, Monsters(2, 0), Serpentine()));
    ok &= Write(check, "short_layout", CheckInput({1, 1}, Bytes{2}, Slice(Room(false), 0, 300), false));

    for (const char* target : {"fuzz_patchfile_fuzz", "fuzz_rom_fuzz"})
        ok &= Write(root / target, "one_of_every_kind.orl", SerializePatch(romtest::OneOfEveryKind()));

    // The play copy: the level, whether to start from a cell, the cell, then
    // a patch of a whole level (the one played, and one for another level).
    {
        const fs::path play = root / "fuzz_playcopy_fuzz";
        Patch level7;
        for (std::uint8_t kind : LevelKinds) {
            std::vector<Resource> six;
            if (ReadLevel(fuzzrom::Game(), 7, six).failed())
                return 1;
            for (Resource r : six)
                if (r.Kind == kind)
                    level7.AppendRaw(std::move(r));
        }
        level7.AppendRaw(romtest::MakeRes(LevelLayout, 7, Serpentine()));
        for (const auto& [name, head] : {std::pair{"level7", Bytes{7, 0, 0}}, std::pair{"level7_from_here", Bytes{7, 1, 0x5B}},
                                         std::pair{"level12_beside", Bytes{12, 0, 0}}}) {
            Bytes in = head;
            const Bytes file = SerializePatch(level7);
            in.insert(in.end(), file.begin(), file.end());
            ok &= Write(play, name, in);
        }
        Bytes every{0, 1, 0x21};
        const Bytes file = SerializePatch(romtest::OneOfEveryKind());
        every.insert(every.end(), file.begin(), file.end());
        ok &= Write(play, "one_of_every_kind", every);
    }

    // The merge: edits of ours (high bit clear) and theirs (set) to the
    // same layout, to other resources, and to the description.
    {
        const fs::path merge = root / "fuzz_merge_fuzz";
        ok &= Write(merge, "both_edit_one_cell", Bytes{0, 10, 5, 1, 0x80, 10, 5, 4});
        ok &= Write(merge, "cells_apart", Bytes{0, 10, 5, 1, 0x80, 10, 200, 4, 1, 11, 7, 3});
        ok &= Write(merge, "remove_and_edit", Bytes{60, 2, 0, 0, 0x80, 2, 1, 9});
        ok &= Write(merge, "descriptions", Bytes{120, 0, 3, 1, 0x80 | 121, 0, 20, 4, 122, 0, 9, 3});
    }

    if (!ok) {
        std::fputs("make_seeds: a seed could not be written\n", stderr);
        return 1;
    }
    return 0;
}
