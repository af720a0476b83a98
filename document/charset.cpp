/*
 * Converts between the single-byte set of patch files and Unicode. Bytes 0x80 to 0x9F go through
 * the kHigh table, and every other byte is its own code point. The string conversions and the
 * password helpers apply this one character at a time.
 */
#include "document/charset.h"

#include <QList>
#include <array>

namespace korvane {
namespace {

// 0x80..0x9F; the rest of the set is Latin-1.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

char32_t AnsiToUnicode(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return kHigh[byte - 0x80];
    return byte;
}

unsigned char UnicodeToAnsi(char32_t ch)
{
    // Only characters outside these two ranges need the table search.
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return static_cast<unsigned char>(ch);
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == ch)
            return static_cast<unsigned char>(0x80 + i);
    // '?' is returned both for itself and for unknown characters, so HasAnsiCode has to test it
    // apart.
    return '?';
}

QString FromAnsi(std::string_view bytes)
{
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    for (char c : bytes)
        out.append(QChar(static_cast<char16_t>(AnsiToUnicode(static_cast<unsigned char>(c)))));
    return out;
}

std::string ToAnsi(const QString& text)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (char32_t ch : text.toUcs4())
        out.push_back(static_cast<char>(UnicodeToAnsi(ch)));
    return out;
}

bool HasAnsiCode(char32_t ch) { return ch == U'?' || UnicodeToAnsi(ch) != '?'; }

QString PasswordUpper(const QString& text)
{
    QString out;
    for (char32_t ch : text.toUcs4()) {
        // When the upper-case form has no byte in the set, the character is kept as typed.
        const char32_t up = QChar::toUpper(ch);
        out.append(QString::fromUcs4(HasAnsiCode(up) ? &up : &ch, 1));
    }
    return out;
}

std::string PasswordBytes(QString typed)
{
    // Padding comes before upper-casing, so "ab" gives "ABXX". A longer text is not cut.
    while (typed.size() < PasswordLength)
        typed += QLatin1Char('X');
    return ToAnsi(PasswordUpper(typed));
}

} // namespace korvane
