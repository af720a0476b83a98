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

} // namespace korvane
