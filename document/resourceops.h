// Byte operations on one resource that the editor windows apply: shifting a
// layout, adding and removing a monster, storing an IPS body. They live here,
// away from the windows, so that they can be tested on their own and so that
// the undo history sees one resource change per user action.
#pragma once

#include "document/patch.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace korvane {

// Length becomes len (clamped to 0..32767); Data keeps its first bytes, grows
// with zeros or drops its end, and always holds at least one byte.
void SetLength(Resource& r, int len);

// --- layouts: cell (X, Y) is byte X + 24·Y --------------------------------

// For each cell number i from first to last (both included) in steps of step
// (+1 or -1): cell i takes cell i + offset; then row `row` becomes walls.
void ShiftRows(Resource& r, int first, int last, int step, int offset, int row);
void FillRow(Resource& r, int row);
// The same across the columns of every row; then column `column` becomes walls.
void ShiftColumns(Resource& r, int first, int last, int step, int offset, int column);
void FillColumn(Resource& r, int column);

enum class Shift { Left = 0, Right = 1, Up = 2, Down = 3 };
// One cell in the direction, the row or column pushed off the edge lost and
// the one that opens up filled with walls (1).
void ShiftLayout(Resource& r, Shift direction);

// --- monsters: Data(0) the kind, then four bytes per monster --------------

// Field f (0..3) of monster m.
void SetMonsterField(Resource& r, int m, int f, std::uint8_t v);
// Appends monster number `count` (the number of monsters listed) with field 1
// zero. Bytes past the last whole monster belong to none: they stay at the
// end rather than being overwritten. An empty resource first gets its kind
// byte. Returns the new monster's number.
int AddMonster(Resource& r, int count, std::uint8_t x, std::uint8_t y, std::uint8_t sizeShade);
// Removes monster m of `count`: later monsters and the spare bytes at the end
// move up one place and Length drops by 4.
void RemoveMonster(Resource& r, int m, int count);

// --- typed values ---------------------------------------------------------

// A time typed into a level times box: the leading number's absolute value,
// rounded halves to even; nothing when it does not fit 0..32767.
std::optional<std::int16_t> TypedTime(std::string_view text);

// --- IPS ------------------------------------------------------------------

// The resource holds exactly these bytes (at most 32767 are kept).
void StoreBody(Resource& r, std::span<const std::uint8_t> body);

// --- the value editors' stores: each grows the resource to the bytes it
// writes, and leaves the bytes after them as they were --------------------
void StorePassword(Resource& r, std::string_view ansiText);
void StoreStartingPosition(Resource& r, std::uint8_t x, std::uint8_t y, std::uint8_t direction);
void StoreLevelTimes(Resource& r, std::int16_t start, std::int16_t intense);
void StoreMusic(Resource& r, std::int16_t value);

} // namespace korvane
