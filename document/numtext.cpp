/*
 * Parses numbers from editor text without depending on the desktop locale. LeadingNumber scans a
 * decimal prefix by hand into a plain string and converts it with strtod_l under the C locale.
 * RoundHalfEven and LeadingInteger reduce the result to an integer clamped to int. LeadingHex16
 * and StrictByte read hex words and exact bytes. Every function returns a fallback value on bad
 * input instead of failing.
 */
#include "document/numtext.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>

namespace korvane {
namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The program runs in the desktop's locale, whose decimal separator may be a
// comma; the number in a box always uses a point.
double ParseWithDecimalPoint(const std::string& num)
{
    // Created once on first use and kept for the program's life. The C locale's decimal separator
    // is always a point.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
    return strtod_l(num.c_str(), nullptr, c);
}
} // namespace

double LeadingNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    std::string num;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        num.push_back(text[i++]);
    std::size_t mantissaDigits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        num.push_back(text[i++]);
        ++mantissaDigits;
    }
    if (i < text.size() && text[i] == '.') {
        num.push_back(text[i++]);
        while (i < text.size() && IsDigit(text[i])) {
            num.push_back(text[i++]);
            ++mantissaDigits;
        }
    }
    // Without a single mantissa digit, as in "-", "." or "e5", the text is no number and gives 0.
    if (mantissaDigits == 0)
        return 0.0;
    // "d" and "D" exponents are accepted and rewritten as "e". A marker with no digits after it,
    // as in "12e", is left off, giving 12.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
        std::size_t j = i + 1;
        std::string exp = "e";
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            exp.push_back(text[j++]);
        const std::size_t expStart = j;
        while (j < text.size() && IsDigit(text[j]))
            exp.push_back(text[j++]);
        if (j > expStart)
            num += exp;
    }
    const double v = ParseWithDecimalPoint(num);
    // Overflow such as "1e999" comes back infinite and is clamped to the largest finite double of
    // the same sign.
    return std::isfinite(v) ? v : (v > 0 ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max());
}

long long RoundHalfEven(double v)
{
    // nearbyint uses the current rounding mode, which by default sends halves to even: 2.5 gives 2
    // and 3.5 gives 4.
    const double r = std::nearbyint(v);
    constexpr double lo = static_cast<double>(std::numeric_limits<int>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<int>::max());
    // Written as !(r >= lo) so that NaN also lands here and gives the int minimum.
    if (!(r >= lo))
        return std::numeric_limits<int>::min();
    if (r > hi)
        return std::numeric_limits<int>::max();
    return static_cast<long long>(r);
}

long long LeadingInteger(std::string_view text) { return RoundHalfEven(LeadingNumber(text)); }

std::int16_t LeadingHex16(std::string_view text)
{
    std::uint32_t v = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        // The mask keeps only the last four digits' worth: "12345" gives 0x2345.
        v = ((v << 4) | static_cast<std::uint32_t>(d)) & 0xFFFFu;
    }
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
}

std::optional<std::uint8_t> StrictByte(std::string_view text)
{
    // More than three characters are refused outright, even "0012". Three digits cannot overflow
    // v.
    if (text.empty() || text.size() > 3)
        return std::nullopt;
    int v = 0;
    for (char c : text) {
        if (!IsDigit(c))
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(v);
}

} // namespace korvane
