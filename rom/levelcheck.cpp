/*
 * Checks each level's data for what would make it unplayable, and checks a patch as a whole for
 * resources hidden by later ones and for passwords shared between levels. CheckPatch and CheckRom
 * first gather one LevelData per level, from the patch alone, from the patch over an image, or
 * from the image alone. They run CheckLevel on it and add the patch-wide findings. The result is
 * sorted by SortFindings, and FindSharedPasswords relies on the level list it gets being
 * ascending.
 */
#include "rom/levelcheck.h"

#include "document/charset.h"
#include "rom/levelreader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>

namespace korvane {

namespace {

bool Inside(int x, int y) { return x >= 0 && x < LayoutSide && y >= 0 && y < LayoutSide; }

// Row-major: with 576 cells in a 24-cell side, (3, 2) is 3 + 24 * 2 = 51.
int CellIndex(int x, int y) { return x + LayoutSide * y; }

// The 576 cells as every view shows them: cells past a short layout's end
// are walls, and the check must not call a level finishable through cells it
// does not know.
std::array<std::uint8_t, LayoutCells> Cells(const std::vector<std::uint8_t>& layout)
{
    std::array<std::uint8_t, LayoutCells> cells;
    // Filling before the copy makes every cell the layout lacks a MissingCell, and copy_n drops
    // any bytes past LayoutCells.
    cells.fill(MissingCell);
    std::copy_n(layout.begin(), std::min<std::size_t>(layout.size(), LayoutCells), cells.begin());
    return cells;
}

// Doors and moving walls count as passable: the finding must be certain, so
// anything that can ever be walked through is.
bool ExitReachable(const std::array<std::uint8_t, LayoutCells>& cells, int startX, int startY)
{
    // A cell is marked when it is queued, not when it is taken out, so each cell enters the queue
    // at most once. A queue of LayoutCells entries therefore cannot overflow, and 16 bits hold any
    // index below 576.
    std::array<bool, LayoutCells> seen{};
    std::array<std::uint16_t, LayoutCells> queue;
    std::size_t head = 0, tail = 0;
    // The caller must pass a start inside the maze. The start cell itself is never tested with
    // BlocksTheWay; CheckLevel has already done that.
    const int first = CellIndex(startX, startY);
    seen[first] = true;
    queue[tail++] = static_cast<std::uint16_t>(first);
    while (head < tail) {
        const int at = queue[head++];
        if (cells[at] == ExitCell)
            return true;
        const int x = at % LayoutSide, y = at / LayoutSide;
        // Only the four side neighbours are tried; a diagonal step never counts.
        const int next[4][2] = {{x, y - 1}, {x, y + 1}, {x - 1, y}, {x + 1, y}};
        for (const auto& n : next) {
            if (!Inside(n[0], n[1]))
                continue;
            const int c = CellIndex(n[0], n[1]);
            if (!seen[c] && !BlocksTheWay(cells[c])) {
                seen[c] = true;
                queue[tail++] = static_cast<std::uint16_t>(c);
            }
        }
    }
    return false;
}

bool IsLevelResource(const Resource& r)
{
    return IsLevelKind(r.Kind) && r.Index < LevelCount;
}

LevelFinding CannotBeRead(int level, const Message& why)
{
    return LevelFinding{level, CannotBeReadRule, false, 0, 0, "cannot be read: " + why.text};
}

// A resource that a later one of its kind and level hides never reaches
// the game: Patch ROM writes over it.
void FindHidden(const Patch& patch, std::vector<LevelFinding>& out)
{
    // Resources are numbered from 1, so a zero left in this zero-filled table means that level and
    // kind have no resource.
    std::array<LevelResources, LevelCount> last{};
    for (int n = 1; n <= patch.ResourceCount(); ++n)
        if (const Resource& r = patch.Res(n); IsLevelResource(r))
            last[r.Index][r.Kind] = n;
    // Each level resource that is not the last of its level and kind gets a finding: resources 2
    // and 5 both of one kind for level 3 put "resource 2 … is hidden by resource 5" on level 3.
    for (int n = 1; n <= patch.ResourceCount(); ++n) {
        const Resource& r = patch.Res(n);
        if (!IsLevelResource(r) || last[r.Index][r.Kind] == n)
            continue;
        out.push_back(LevelFinding{r.Index, HiddenResourceRule, false, 0, 0,
                                   "resource " + std::to_string(n) + ", " + patch.ResourceLabel(n) +
                                       ", is hidden by resource " + std::to_string(last[r.Index][r.Kind])});
    }
}

// The game takes the first level whose password was typed: a later level
// with the same one cannot be reached by its password. `passwords` holds
// every level's password as the game will have it, nothing where unknown;
// only a pair with a level of `ours` is named, on the later level.
void FindSharedPasswords(const std::array<std::optional<std::vector<std::uint8_t>>, LevelCount>& passwords,
                         const std::vector<int>& ours, std::vector<LevelFinding>& out)
{
    // Two passwords count as the same when their first 4 bytes match, or all their bytes when they
    // are shorter.
    const auto placed = [](const std::vector<std::uint8_t>& p) {
        return std::string(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(p.size(), 4)));
    };
    for (int b = 0; b < LevelCount; ++b) {
        if (!passwords[b])
            continue;
        // Only earlier levels are compared, so the finding always lands on the later level of a
        // pair.
        for (int a = 0; a < b; ++a) {
            if (!passwords[a] || placed(*passwords[a]) != placed(*passwords[b]))
                continue;
            // The binary search needs `ours` ascending, which PatchLevels gives. A pair where
            // neither level is the patch's is skipped.
            if (!std::binary_search(ours.begin(), ours.end(), a) && !std::binary_search(ours.begin(), ours.end(), b))
                continue;
            out.push_back(LevelFinding{b, SharedPasswordRule, false, 0, 0,
                                       "the password \"" + FromAnsi(placed(*passwords[b])).toStdString() +
                                           "\" is also level " + std::to_string(a) + "'s"});
            // Stopping at the first match gives one finding per level. If levels 2, 7 and 9 share
            // a password, 7 and 9 each name level 2.
            break;
        }
    }
}

} // namespace

std::vector<LevelFinding> CheckLevel(int level, const LevelData& data)
{
    std::vector<LevelFinding> out;
    auto cellFinding = [&](int rule, int x, int y, const char* text) {
        out.push_back(LevelFinding{level, rule, true, x, y, text});
    };
    auto levelFinding = [&](int rule, std::string text) {
        out.push_back(LevelFinding{level, rule, false, 0, 0, std::move(text)});
    };

    // Zeros stand in when there is no layout; every later use of `cells` is guarded by `layout`.
    std::array<std::uint8_t, LayoutCells> cells{};
    bool hasExit = false;
    const auto& layout = data[LevelLayout];
    const auto& start = data[StartingPosition];
    const auto& monsters = data[LevelMonsters];
    if (layout) {
        cells = Cells(*layout);
        // One search of the library's, not a comparison a cell: under the
        // fuzzer's instrumentation each of those 576 was a call.
        hasExit = std::memchr(cells.data(), ExitCell, cells.size()) != nullptr;
        // A layout of the wrong size is still checked, as padded or cut to 576 cells by Cells.
        if (layout->size() != static_cast<std::size_t>(LayoutCells))
            levelFinding(12, "the layout has " + std::to_string(layout->size()) + " cells, not 576");
        if (!hasExit)
            levelFinding(5, "the layout has no exit");
    }

    // A starting position of fewer than 2 bytes has no cell, of fewer than 3
    // no direction.
    const bool hasStart = start && start->size() >= 2;
    // The bytes are taken unsigned, so a coordinate is never negative, and Inside only has to
    // catch values of LayoutSide or more.
    const int startX = hasStart ? (*start)[0] : 0;
    const int startY = hasStart ? (*start)[1] : 0;
    if (hasStart) {
        if (!Inside(startX, startY)) {
            cellFinding(1, startX, startY, "the starting position is outside the maze");
        } else if (layout) {
            // The index is only computed after Inside passed, so it lies within `cells`.
            const std::uint8_t cell = cells[CellIndex(startX, startY)];
            if (cell == WallCell)
                cellFinding(2, startX, startY, "the starting position is in a wall");
            else if (cell == MovingWallCell)
                cellFinding(3, startX, startY, "the starting position is on a moving wall");
            // The search runs only from a cell that does not block. When there is no exit, rule 5
            // already says so, so no rule 6 is added on top of it.
            if (!BlocksTheWay(cell) && hasExit && !ExitReachable(cells, startX, startY))
                levelFinding(6, "no exit can be reached from the starting position");
        }
        if (start->size() >= 3) {
            const int direction = (*start)[2];
            // Only directions 1 to 4 are accepted; 0 and anything above 4 are reported.
            if (direction < 1 || direction > 4)
                cellFinding(4, startX, startY, "the starting position faces no known direction");
        }
    }

    if (monsters && !monsters->empty()) {
        const int count = MonsterCount(*monsters);
        std::array<std::uint32_t, LayoutCells> standing{};
        for (int m = 0; m < count; ++m) {
            const MonsterRecord monster = ReadMonster(*monsters, m);
            const int x = monster.x;
            const int y = monster.y;
            // A monster off the maze skips the remaining checks, so `at` never indexes past
            // `cells` or `standing`.
            if (!Inside(x, y)) {
                cellFinding(7, x, y, "a monster is outside the maze");
                continue;
            }
            const int at = CellIndex(x, y);
            if (layout && cells[at] == WallCell)
                cellFinding(8, x, y, "a monster is in a wall");
            else if (layout && cells[at] == MovingWallCell)
                cellFinding(9, x, y, "a monster is on a moving wall");
            // The finding is made only when the count reaches exactly 2, so three monsters on one
            // cell give one finding.
            if (++standing[at] == 2)
                cellFinding(10, x, y, "two or more monsters share this cell");
            if (hasStart && x == startX && y == startY)
                cellFinding(11, x, y, "a monster stands on the starting position");
        }
    }

    // Every finding has the same level here, so the sort orders them by rule, then Y, then X.
    SortFindings(out);
    return out;
}

void SortFindings(std::vector<LevelFinding>& findings)
{
    std::stable_sort(findings.begin(), findings.end(), [](const LevelFinding& a, const LevelFinding& b) {
        // std::tie compares the keys in turn, so (3, 8, y 2, x 5) sorts before (3, 8, y 4, x 0).
        return std::tie(a.level, a.rule, a.y, a.x) < std::tie(b.level, b.rule, b.y, b.x);
    });
}

std::string FindingLine(const LevelFinding& f)
{
    // For example: "level 3, 5, 2: a monster is in a wall", or "level 3: the layout has no exit".
    std::string line = "level " + std::to_string(f.level);
    if (f.hasCell)
        line += ", " + std::to_string(f.x) + ", " + std::to_string(f.y);
    return line + ": " + f.text;
}

std::vector<int> PatchLevels(const Patch& patch)
{
    // Marking levels in a flag table and then walking it removes duplicates and yields the levels
    // ascending.
    std::array<bool, LevelCount> has{};
    for (const Resource& r : patch.Resources())
        if (IsLevelResource(r))
            has[r.Index] = true;
    std::vector<int> levels;
    for (int level = 0; level < LevelCount; ++level)
        if (has[static_cast<std::size_t>(level)])
            levels.push_back(level);
    return levels;
}

AssembledLevel LevelFromPatch(const Patch& patch, int level, std::span<const std::uint8_t> image)
{
    // This calls the patch-only overload, so `data` starts with just what the patch gives.
    AssembledLevel result{LevelFromPatch(patch, level), {}};
    LevelData fromImage;
    // The image's kinds are collected apart from the patch's. A failed read returns before any of
    // them are merged, so `data` never mixes in part of the image.
    for (std::uint8_t kind : LevelKinds) {
        if (result.data[kind])
            continue;
        Result<Resource> read = ReadLevelResource(image, level, kind);
        if (read.failed()) {
            // Half a level from the image would be checked as a level that is
            // never played; what the patch has is still worth checking.
            result.read = std::move(read).status();
            return result;
        }
        fromImage[kind] = Content(read.value());
    }
    for (std::uint8_t kind : LevelKinds)
        if (fromImage[kind])
            result.data[kind] = std::move(fromImage[kind]);
    return result;
}

std::vector<LevelFinding> CheckPatch(const Patch& patch)
{
    std::vector<LevelFinding> out;
    // Levels that are not in the patch stay empty here, so without an image only the patch's own
    // passwords are compared.
    std::array<std::optional<std::vector<std::uint8_t>>, LevelCount> passwords;
    const std::vector<int> levels = PatchLevels(patch);
    for (int level : levels) {
        LevelData data = LevelFromPatch(patch, level);
        std::vector<LevelFinding> found = CheckLevel(level, data);
        out.insert(out.end(), found.begin(), found.end());
        // The password is moved out only after CheckLevel has used `data`.
        passwords[level] = std::move(data[LevelPassword]);
    }
    FindHidden(patch, out);
    FindSharedPasswords(passwords, levels, out);
    SortFindings(out);
    return out;
}

std::vector<LevelFinding> CheckPatch(const Patch& patch, std::span<const std::uint8_t> image)
{
    std::vector<LevelFinding> out;
    std::array<std::optional<std::vector<std::uint8_t>>, LevelCount> passwords;
    const std::vector<int> levels = PatchLevels(patch);
    for (int level : levels) {
        AssembledLevel assembled = LevelFromPatch(patch, level, image);
        // A level that cannot be read still gets checked on what the patch gives, after its rule-0
        // finding.
        if (assembled.read.failed())
            out.push_back(CannotBeRead(level, assembled.read.message()));
        std::vector<LevelFinding> found = CheckLevel(level, assembled.data);
        out.insert(out.end(), found.begin(), found.end());
        passwords[level] = std::move(assembled.data[LevelPassword]);
    }
    // The levels the patch leaves alone keep the game's passwords, which a
    // patch's password may repeat.
    for (int level = 0; level < LevelCount; ++level)
        if (!passwords[level])
            if (Result<Resource> read = ReadLevelResource(image, level, LevelPassword); read.ok())
                passwords[level] = Content(read.value());
    FindHidden(patch, out);
    FindSharedPasswords(passwords, levels, out);
    SortFindings(out);
    return out;
}

std::vector<LevelFinding> CheckRom(std::span<const std::uint8_t> image, std::vector<int> levels)
{
    // Sorting and removing duplicates checks each level once. Because the levels are ascending and
    // each CheckLevel result is sorted, `out` already has SortFindings' order.
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    std::vector<LevelFinding> out;
    for (int level : levels) {
        LevelData data;
        // A level the reader refuses gets only this finding and is not checked.
        if (Status why = ReadLevelData(image, level, data); why.failed()) {
            out.push_back(CannotBeRead(level, why.message()));
            continue;
        }
        std::vector<LevelFinding> found = CheckLevel(level, data);
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

} // namespace korvane
