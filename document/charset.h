// The single-byte character set of patch files and passwords: Windows-1252,
// with the five bytes it leaves undefined mapped to the C1 control characters
// of the same number, so every byte reads back as itself.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace korvane {

char32_t AnsiToUnicode(unsigned char byte);
// The byte for a character, or '?' when the set has none.
unsigned char UnicodeToAnsi(char32_t ch);

QString FromAnsi(std::string_view bytes);
// One byte per character; characters outside the set become '?'.
std::string ToAnsi(const QString& text);

// The character has a byte of its own in the set ('?' included).
bool HasAnsiCode(char32_t ch);

// --- passwords ---------------------------------------------------------------
inline constexpr int PasswordLength = 4;
// Upper case, one character for one: "ß" has no single upper-case letter and
// "µ" none in the set, so they stay as typed rather than becoming "?".
QString PasswordUpper(const QString& text);
// What a typed password stores: padded with X to four characters, upper-cased
// by PasswordUpper, one byte each. The password editor and the Level window
// both store exactly this.
std::string PasswordBytes(QString typed);

} // namespace korvane
