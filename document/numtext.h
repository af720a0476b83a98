// How the editors read numbers out of their text boxes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvane {

// The decimal number at the start of the text: leading blanks skipped, an
// optional sign, digits, an optional decimal point with digits and an optional
// exponent. 0 when the text does not start with a number.
double LeadingNumber(std::string_view text);

// Nearest integer, halves to even, clamped to the range of int so that a huge
// exponent cannot overflow.
long long RoundHalfEven(double v);

// LeadingNumber, rounded halves to even.
long long LeadingInteger(std::string_view text);

// Hexadecimal digits at the start of the text up to the first other character
// (none: 0), as the 16-bit value with the same low 16 bits: "FFFF" is -1.
std::int16_t LeadingHex16(std::string_view text);

// A whole decimal number 0..255 and nothing else (no sign, blanks or fraction).
std::optional<std::uint8_t> StrictByte(std::string_view text);

} // namespace korvane
