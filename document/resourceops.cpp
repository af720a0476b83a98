/*
 * Carries out the byte edits of the resource editors, each built on Resource::at, set and
 * SetLength. Layout shifts move the cells of a 24-by-24 grid one place and wall in the row or
 * column that opens up. Adding and removing a monster moves the later bytes, spare trailing ones
 * included, so that nothing is lost. The value stores grow a resource only as far as the bytes
 * they write.
 */
#include "document/resourceops.h"

#include "document/bytes.h"
#include "document/numtext.h"

#include <algorithm>
#include <cmath>

namespace korvane {

void SetLength(Resource& r, int len) { r.SetLength(len); }

void ShiftRows(Resource& r, int first, int last, int step, int offset, int row)
{
    // A positive step counts up to last and a negative one counts down to it; the copying ends
    // before the row is filled.
    for (int i = first; step > 0 ? i <= last : i >= last; i += step)
        r.set(i, r.at(i + offset));
    FillRow(r, row);
}

void FillRow(Resource& r, int row)
{
    for (int x = 0; x < LayoutSide; ++x)
        r.set(LayoutSide * row + x, 1);
}

void ShiftColumns(Resource& r, int first, int last, int step, int offset, int column)
{
    for (int y = 0; y < LayoutSide; ++y)
        for (int i = first; step > 0 ? i <= last : i >= last; i += step)
            r.set(LayoutSide * y + i, r.at(LayoutSide * y + i + offset));
    FillColumn(r, column);
}

void FillColumn(Resource& r, int column)
{
    for (int y = 0; y < LayoutSide; ++y)
        r.set(column + LayoutSide * y, 1);
}

void ShiftLayout(Resource& r, Shift direction)
{
    // Each copy runs the way that reads a cell before it is overwritten.
    switch (direction) {
    case Shift::Left: ShiftColumns(r, 0, 22, +1, +1, 23); break;
    case Shift::Right: ShiftColumns(r, 23, 1, -1, -1, 0); break;
    // Up: cell 0 takes cell 24, and so on until cell 551 takes cell 575, the last cell of row 23.
    // Row 23, cells 552 to 575, then becomes walls. Down mirrors this from cell 575 downward, so
    // each cell is read before it is overwritten.
    case Shift::Up: ShiftRows(r, 0, 551, +1, +24, 23); break;
    case Shift::Down: ShiftRows(r, 575, 24, -1, -24, 0); break;
    }
}

void SetMonsterField(Resource& r, int m, int f, std::uint8_t v) { r.set(MonsterFieldOffset(m, f), v); }

int AddMonster(Resource& r, int count, std::uint8_t x, std::uint8_t y, std::uint8_t sizeShade)
{
    // A resource with Length 0 first grows to one byte, so the kind byte is in place before the
    // first monster's slot.
    if (r.Length < 1)
        r.SetLength(1);
    const int oldLength = r.Length;
    r.SetLength(oldLength + MonsterFieldCount);
    const int slot = MonsterFieldOffset(count, 0);
    // Counts down from the end so that each byte at or after the new slot, spare bytes included,
    // is read before the one above it is overwritten.
    for (int i = oldLength - 1; i >= slot; --i)
        r.set(i + MonsterFieldCount, r.at(i));
    SetMonsterField(r, count, 0, sizeShade);
    SetMonsterField(r, count, 1, 0);
    SetMonsterField(r, count, 2, x);
    SetMonsterField(r, count, 3, y);
    return count;
}

void RemoveMonster(Resource& r, int m, int count)
{
    if (m < 0 || m >= count)
        return;
    // Each later monster moves down one slot, field by field, which overwrites monster m.
    for (int i = m; i <= count - 2; ++i)
        for (int f = 0; f < MonsterFieldCount; ++f)
            SetMonsterField(r, i, f, r.at(MonsterFieldOffset(i + 1, f)));
    const int length = r.Length;
    // Bytes past the last listed monster move back by one monster's size before the length drops,
    // so they stay at the end.
    for (int i = MonsterFieldOffset(count, 0); i < length; ++i)
        r.set(i - MonsterFieldCount, r.at(i));
    r.SetLength(length - MonsterFieldCount);
}

std::optional<std::int16_t> TypedTime(std::string_view text)
{
    // A leading number of -2.5 gives 2, and 32767.5 rounds to 32768, so it gives nothing.
    const long long v = RoundHalfEven(std::fabs(LeadingNumber(text)));
    if (v > 32767)
        return std::nullopt;
    return static_cast<std::int16_t>(v);
}

void StoreBody(Resource& r, std::span<const std::uint8_t> body)
{
    // Longer bodies are cut at MaxResourceLength, and the copy takes r.Length bytes after that
    // clamp.
    r.SetLength(static_cast<int>(std::min<std::size_t>(body.size(), MaxResourceLength)));
    std::copy_n(body.begin(), r.Length, r.Data.begin());
}

namespace {

// Never shrinks the resource, so bytes after the ones a store writes stay as they were.
void GrowTo(Resource& r, int len)
{
    if (r.Length < len)
        SetLength(r, len);
}

void PutWordLE(Resource& r, int offset, std::int16_t value)
{
    std::uint8_t b[2];
    // The value is cast to unsigned, so a negative time is stored in two's complement; 60 gives
    // the bytes 0x3C and 0x00.
    bytes::PutLe16(b, static_cast<std::uint16_t>(value));
    r.set(offset, b[0]);
    r.set(offset + 1, b[1]);
}

} // namespace

void StorePassword(Resource& r, std::string_view ansiText)
{
    GrowTo(r, 4);
    // Text shorter than four characters leaves the remaining password bytes unchanged.
    for (std::size_t i = 0; i < ansiText.size() && i < 4; ++i)
        r.set(static_cast<int>(i), static_cast<std::uint8_t>(ansiText[i]));
}

void StoreStartingPosition(Resource& r, std::uint8_t x, std::uint8_t y, std::uint8_t direction)
{
    GrowTo(r, 3);
    r.set(0, x);
    r.set(1, y);
    r.set(2, direction);
}

void StoreLevelTimes(Resource& r, std::int16_t start, std::int16_t intense)
{
    GrowTo(r, 4);
    PutWordLE(r, 0, start);
    PutWordLE(r, 2, intense);
}

void StoreMusic(Resource& r, std::int16_t value)
{
    GrowTo(r, 2);
    PutWordLE(r, 0, value);
}

} // namespace korvane
