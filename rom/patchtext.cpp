/*
 * Converts a Patch to a line-based text and back, either as one text or split over several files.
 * Writing starts with a fixed first line, then the description as "| " lines, then each resource
 * under a "[N] kind, level L" heading. Each body is in its kind's own form (a cell grid, key =
 * value lines, IPS records), or in hex "data =" lines when the bytes don't fit that form. Reading
 * goes the other way: ParseFile checks the first line and reads the description, hands each
 * heading's non-blank lines to BodyParser, and Assemble orders the resources by number and
 * requires them to run 1..count. The split form puts each level's resources in a file of its own
 * and the rest, with the description, in one more; reading it back pools every file's resources
 * before Assemble.
 */
#include "rom/patchtext.h"

#include "document/bytes.h"
#include "document/charset.h"
#include "document/level.h"
#include "rom/ips.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <map>
#include <optional>

namespace korvane {

namespace {

// ParseFile compares the whole first line to this, after dropping a trailing '\r', and refuses the
// text when they differ.
constexpr std::string_view kFirstLine = "korvane-patch 1";

// The characters of a layout's cells. A value with none is written '?' and
// named on a line of its own after the grid.
struct CellChar {
    std::uint8_t value;
    char ch;
};
// Only the values listed here get a grid character of their own, and the list is searched in both
// directions. A value and a character may each appear once.
constexpr CellChar kCellChars[] = {{1, '#'}, {2, '.'}, {3, 'D'}, {4, 'E'}, {5, 'M'}};
// This checks only the count of the two lists. A new cell value still needs its character added
// here by hand.
static_assert(std::size(kCellChars) == std::size(CellValues), "each cell value the tools offer has its character");
// Written for any value the table lacks. The reader then fills that cell from a "cell X, Y = V"
// line after the grid.
constexpr char kOtherCell = '?';

// Builds a 256-entry lookup at compile time in which every byte maps to '?' except the table's
// values. For example, index 2 gives '.' and index 0 gives '?'.
constexpr std::array<char, 256> MakeCharOfValue()
{
    std::array<char, 256> out{};
    out.fill(kOtherCell);
    for (const CellChar& c : kCellChars)
        out[c.value] = c.ch;
    return out;
}
constexpr std::array<char, 256> kCharOfValue = MakeCharOfValue();

// This is the table read backwards by linear search. '?' and every other unknown character give
// nothing, and Layout uses that to tell a placeholder from a mistake.
std::optional<std::uint8_t> ValueOfChar(char ch)
{
    for (const CellChar& c : kCellChars)
        if (c.ch == ch)
            return c.value;
    return std::nullopt;
}

// --- writing -------------------------------------------------------------

void AppendUtf8(std::string& out, char32_t c)
{
    // One to three bytes of UTF-8. There is no four-byte branch, so callers pass code points below
    // 0x10000. For example, U+20AC becomes E2 82 AC.
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// A number's digits straight into the text: a layout of values without a
// character of their own is hundreds of "cell" lines, and a string made and
// thrown away for each number was most of the dump's time.
void AppendNumber(std::string& out, int v)
{
    // Twelve bytes hold any 32-bit int in decimal: ten digits and a sign.
    char buf[12];
    const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    out.append(buf, static_cast<std::size_t>(end - buf));
}

// Two uppercase digits, high nibble first, so 0x3F becomes "3F".
void AppendHexByte(std::string& out, std::uint8_t b)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
}

// Bytes of the patch's character set as text: controls, the backslash and
// `quote` escaped, and a space at the end too, so that no tool that trims
// lines can change the bytes unseen.
void AppendText(std::string& out, std::string_view bytes, char quote)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        const char32_t c = AnsiToUnicode(b);
        // The backslash and the quote byte become a backslash followed by the byte, so `"` is
        // written `\"`. TextBytes reverses exactly this.
        if (b == '\\' || (quote && b == static_cast<std::uint8_t>(quote))) {
            out.push_back('\\');
            out.push_back(static_cast<char>(b));
        } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || (b == ' ' && i + 1 == bytes.size())) {
            out += "\\x";
            AppendHexByte(out, b);
        } else {
            AppendUtf8(out, c);
        }
    }
}

// Sixteen bytes per line, each line repeating the key. For example, 40 bytes give lines of 16, 16
// and 8. Zero bytes still give one bare "key =" line, so every body has a line for the reader to
// look at.
void AppendBytesLines(std::string& out, std::string_view key, const std::uint8_t* data, std::size_t n)
{
    if (n == 0) {
        out.append(key).append(" =\n");
        return;
    }
    for (std::size_t at = 0; at < n; at += 16) {
        out.append(key).append(" =");
        for (std::size_t i = at; i < std::min(n, at + 16); ++i) {
            out.push_back(' ');
            AppendHexByte(out, data[i]);
        }
        out.push_back('\n');
    }
}

// The word is "level" for level kinds and "index" for others; Heading demands the same word for
// the kind it reads.
void AppendHeading(std::string& out, int number, const Resource& r)
{
    out.push_back('[');
    AppendNumber(out, number);
    out.append("] ").append(KindText(r.Kind));
    out.append(IsLevelKind(r.Kind) ? ", level " : ", index ");
    AppendNumber(out, r.Index);
    out.push_back('\n');
}

// "0x" and at least `digits` zero-padded uppercase digits, so Hex(0x1234, 6) gives "0x001234".
std::string Hex(unsigned v, int digits)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
    return buf;
}

// The IPS body as records, or nothing when a record is cut short by its end.
std::optional<std::string> IpsRecords(const std::uint8_t* data, std::size_t n)
{
    std::string out;
    ips::RecordReader reader({data, n});
    ips::Record rec;
    // A record with no data pointer is written as a run of `count` copies of `value`, for example
    // "run 0x000010 = 5 x 0xFF". Any other record lists its bytes.
    while (reader.Next(rec)) {
        if (rec.data) {
            out.append("record ").append(Hex(static_cast<unsigned>(rec.offset), 6)).append(" =");
            for (std::size_t i = 0; i < rec.count; ++i) {
                out.push_back(' ');
                AppendHexByte(out, rec.data[i]);
            }
            out.push_back('\n');
        } else {
            out.append("run ").append(Hex(static_cast<unsigned>(rec.offset), 6)).append(" = ");
            out.append(std::to_string(rec.count)).append(" x ").append(Hex(rec.value, 2)).append("\n");
        }
    }
    if (reader.CutShort())
        return std::nullopt;
    return out;
}

void AppendBody(std::string& out, const Resource& r)
{
    // n is the resource's content length, which is what every case tests and what the hex fallback
    // writes.
    const std::size_t n = ContentLength(r);
    const std::uint8_t* d = r.Data.data();
    // A signed little-endian 16-bit value at byte offset `at`, matching the range LevelTimes
    // accepts when read back.
    auto word = [d](int at) { return static_cast<std::int16_t>(bytes::GetLe16(d + at)); };
    // An empty body is switched on 0xFF rather than its kind, and falling out of the switch it
    // becomes a lone "data =" line.
    switch (n == 0 ? 0xFF : r.Kind) {
    case LevelLayout:
        // Each kind's form is used only for its exact length. Any other length breaks out to hex
        // data lines, so the bytes still come back unchanged.
        if (n != LayoutCells)
            break;
        // Row-major: cell index y * LayoutSide + x. Each row is LayoutSide characters and a
        // newline, appended as one piece.
        for (int y = 0; y < LayoutSide; ++y) {
            char line[LayoutSide + 1];
            for (int x = 0; x < LayoutSide; ++x)
                line[x] = kCharOfValue[d[y * LayoutSide + x]];
            line[LayoutSide] = '\n';
            out.append(line, sizeof line);
        }
        // After the grid comes one "cell X, Y = V" line per '?' cell, in index order. For example,
        // value 9 at index 2 * LayoutSide + 5 gives "cell 5, 2 = 9".
        for (int i = 0; i < LayoutCells; ++i)
            if (kCharOfValue[d[i]] == kOtherCell)
            {
                // Built whole and appended once: these lines are most of
                // such a layout's text.
                char line[32] = "cell ";
                // "cell " is five characters, so the first number starts at line + 5.
                char* at = std::to_chars(line + 5, line + sizeof line, i % LayoutSide).ptr;
                *at++ = ',';
                *at++ = ' ';
                at = std::to_chars(at, line + sizeof line, i / LayoutSide).ptr;
                at = std::copy_n(" = ", 3, at);
                at = std::to_chars(at, line + sizeof line, d[i]).ptr;
                *at++ = '\n';
                out.append(line, static_cast<std::size_t>(at - line));
            }
        return;
    case LevelPassword:
        if (n != PasswordLength)
            break;
        // Quoted, with `"` and backslashes escaped so the closing quote is the only bare one.
        out += "password = \"";
        AppendText(out, {reinterpret_cast<const char*>(d), n}, '"');
        out += "\"\n";
        return;
    case StartingPosition:
        if (n != 3)
            break;
        // Three bytes in decimal, in the order x, y, direction, which is the order Structured
        // reads them back.
        out.append("x = ").append(std::to_string(d[0])).append("\ny = ").append(std::to_string(d[1]));
        out.append("\ndirection = ").append(std::to_string(d[2])).append("\n");
        return;
    case LevelTimes:
        if (n != 4)
            break;
        // Two signed words: start from bytes 0 and 1, intense from bytes 2 and 3.
        out.append("start = ").append(std::to_string(word(0))).append("\nintense = ");
        out.append(std::to_string(word(2))).append("\n");
        return;
    case MusicSelection:
        if (n != 2)
            break;
        // The little-endian word written as "0x" and four hex digits.
        out.append("music = ").append(Hex(bytes::GetLe16(d), 4)).append("\n");
        return;
    case LevelMonsters:
        // One kind byte followed by whole monster records. A remainder that fits no whole record
        // sends the body to hex data lines.
        if ((n - 1) % MonsterFieldCount != 0)
            break;
        out.append("kind = ").append(std::to_string(d[0])).append("\n");
        // Record m is written while a list of m + 1 records fits in n bytes. Only the four named
        // fields of each record appear in the text.
        for (int m = 0; MonsterListLength(m + 1) <= static_cast<int>(n); ++m) {
            const std::uint8_t* f = d + MonsterFieldOffset(m, 0);
            out.append("monster = ");
            AppendNumber(out, f[MonsterX]);
            out.append(", ");
            AppendNumber(out, f[MonsterY]);
            out.append(", ");
            AppendNumber(out, f[MonsterSizeShade]);
            out.append(", ");
            AppendNumber(out, f[MonsterSpare]);
            out.push_back('\n');
        }
        return;
    case IpsPatch:
        // When the reader finds a record cut short, the body is written as hex data lines instead
        // of records.
        if (std::optional<std::string> records = IpsRecords(d, n)) {
            out += *records;
            return;
        }
        break;
    default:
        break;
    }
    // Every break and every unknown kind ends here, writing the n content bytes as hex.
    AppendBytesLines(out, "data", d, n);
}

void AppendResource(std::string& out, int number, const Resource& r)
{
    // A blank line before each heading, for readability. ParseFile skips blank lines.
    out.push_back('\n');
    AppendHeading(out, number, r);
    AppendBody(out, r);
}

// The description is split at "\r\n" and each piece is written as "| TEXT", or as a bare "|" when
// empty so no line ends in a space. For example, "a\r\n\r\nb" gives "| a", "|", "| b". An empty
// description writes nothing, so reading it back sets hasDescription false.
void AppendDescription(std::string& out, std::string_view d)
{
    if (d.empty())
        return;
    std::size_t at = 0;
    while (true) {
        const std::size_t end = d.find("\r\n", at);
        const std::string_view line = d.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        out += line.empty() ? "|" : "| ";
        AppendText(out, line, 0);
        out.push_back('\n');
        if (end == std::string_view::npos)
            break;
        at = end + 2;
    }
}

// Cut to MaxDescriptionLength bytes, the most ParseFile accepts back.
std::string_view DescriptionOf(const Patch& patch)
{
    return std::string_view(patch.Description).substr(0, MaxDescriptionLength);
}

// A resource the split form keeps in a level's own file.
int LevelFileOf(const Resource& r) { return IsLevelKind(r.Kind) && r.Index < LevelCount ? r.Index : -1; }

// --- reading -------------------------------------------------------------

struct Line {
    // The line without its line ending, and its 1-based number in its own file for messages.
    std::string_view text;
    int number;
};

// Holds the name that starts every refusal from one file. The name is a view, so the string behind
// it must outlive the Reader.
class Reader {
public:
    explicit Reader(std::string_view name) : name_(name) {}

    // Gives "NAME, line N: expected WHAT." for a mistake tied to a line.
    Message Error(int line, std::string_view expected) const
    {
        return Refusal(title::CantBuild,
                       std::string(name_) + ", line " + std::to_string(line) + ": expected " + std::string(expected)
                           + ".",
                       Icon::Warning, Closing::SameLine);
    }
    // Gives "NAME: WHAT" for a mistake about the file as a whole.
    Message Error(std::string what) const
    {
        return Refusal(title::CantBuild, std::string(name_) + ": " + what, Icon::Warning, Closing::SameLine);
    }
    std::string_view name() const { return name_; }

private:
    std::string_view name_;
};

// Trims spaces and tabs only.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// "KEY = VALUE": the value, trimmed, when the line's key is `key`.
std::optional<std::string_view> ValueOf(std::string_view line, std::string_view key)
{
    // Splits at the first '=' and compares the trimmed key, so "x=3" and "  x = 3 " both give "3".
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || Trim(line.substr(0, eq)) != key)
        return std::nullopt;
    return Trim(line.substr(eq + 1));
}

// A whole number in decimal (with an optional '-') or hexadecimal ("0x…").
std::optional<long> Number(std::string_view s, long lo, long hi)
{
    // The sign is taken off first, then the "0x" prefix, and the range is checked after the sign
    // is applied. So "-0x10" is -16, and Number("256", 0, 255) gives nothing.
    int base = 10;
    bool negative = false;
    if (s.starts_with('-')) {
        negative = true;
        s.remove_prefix(1);
    }
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    // from_chars would take a '-' after the prefix, so "--5" and "0x-5" are refused here. An empty
    // number such as "-" is refused here too.
    if (s.empty() || s.front() == '-' || s.front() == '+')
        return std::nullopt;
    long v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (ec != std::errc{} || end != s.data() + s.size())
        return std::nullopt;
    if (negative)
        v = -v;
    if (v < lo || v > hi)
        return std::nullopt;
    return v;
}

// Hexadecimal bytes separated by blanks; nothing on a mistake.
std::optional<std::vector<std::uint8_t>> HexBytes(std::string_view s, std::vector<std::uint8_t> out = {})
{
    // Exactly two hex digits per byte, followed by a space or the end. "01 FF" passes, while "1
    // FF", "01FF" and a tab between bytes fail. The bytes are appended to `out`, which callers
    // move in to gather several lines.
    s = Trim(s);
    while (!s.empty()) {
        std::uint8_t b = 0;
        if (s.size() < 2 || std::from_chars(s.data(), s.data() + 2, b, 16).ptr != s.data() + 2)
            return std::nullopt;
        out.push_back(b);
        s.remove_prefix(2);
        if (!s.empty() && s.front() != ' ')
            return std::nullopt;
        s = Trim(s);
    }
    return out;
}

// One character of UTF-8 at the front of `s`, taken off it; nothing when the
// bytes are no UTF-8.
std::optional<char32_t> TakeUtf8(std::string_view& s)
{
    // `s` must not be empty. The lead byte gives the length; then each continuation byte must
    // start with bits 10. For example, C3 A9 gives U+00E9.
    const auto b0 = static_cast<std::uint8_t>(s[0]);
    int n = b0 < 0x80 ? 1 : (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || s.size() < static_cast<std::size_t>(n))
        return std::nullopt;
    char32_t c = n == 1 ? b0 : n == 2 ? (b0 & 0x1F) : n == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (int i = 1; i < n; ++i) {
        const auto b = static_cast<std::uint8_t>(s[static_cast<std::size_t>(i)]);
        if ((b & 0xC0) != 0x80)
            return std::nullopt;
        c = (c << 6) | (b & 0x3F);
    }
    s.remove_prefix(static_cast<std::size_t>(n));
    return c;
}

// Text written by AppendText back to its bytes; nothing on a mistake, with
// what was expected in `why`.
std::optional<std::string> TextBytes(std::string_view s, char quote, std::string& why)
{
    // Reverses AppendText. "\\" and an escaped quote give the character, "\xHH" (lowercase x)
    // gives any byte, and other text is read as UTF-8 and mapped back into the patch's set. For
    // example, "ab\x20" gives three bytes ending in a space.
    std::string out;
    while (!s.empty()) {
        if (s.front() == '\\') {
            if (s.size() >= 2 && (s[1] == '\\' || (quote && s[1] == quote))) {
                out.push_back(s[1]);
                s.remove_prefix(2);
                continue;
            }
            std::uint8_t b = 0;
            if (s.size() < 4 || s[1] != 'x' || std::from_chars(s.data() + 2, s.data() + 4, b, 16).ptr != s.data() + 4) {
                why = "'\\\\', '\\x' and two hexadecimal digits" + std::string(quote ? " or '\\\"'" : "")
                      + " after a backslash";
                return std::nullopt;
            }
            out.push_back(static_cast<char>(b));
            s.remove_prefix(4);
            continue;
        }
        // Inside quotes a bare quote can only be a mistake, since the outer quotes were already
        // taken off.
        if (quote && s.front() == quote) {
            why = "'\\\"' for a quotation mark inside the quotes";
            return std::nullopt;
        }
        const std::optional<char32_t> c = TakeUtf8(s);
        if (!c) {
            why = "text in UTF-8";
            return std::nullopt;
        }
        // A character the set can't hold is refused and named by its code point, not dropped.
        if (!HasAnsiCode(*c)) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(*c));
            why = std::string("characters of the patch's character set (Windows-1252), not ") + buf;
            return std::nullopt;
        }
        out.push_back(static_cast<char>(UnicodeToAnsi(*c)));
    }
    return out;
}

// The number from the heading, and the heading's line, which Assemble uses when it reports a
// number out of order.
struct ParsedResource {
    int number = 0;
    int line = 0;
    Resource resource;
};

// hasDescription is set when at least one description line was read. The split reader uses it to
// refuse a description outside the rest file.
struct ParsedFile {
    std::string description;
    bool hasDescription = false;
    std::vector<ParsedResource> resources;
};

// "[N] KIND TEXT, level L" or "…, index I".
std::optional<ParsedResource> Heading(std::string_view s)
{
    // The number (1..MaxResources) sits between '[' and the first "] ", and the kind text between
    // that and the last ", ". For example, "[2] level password, level 0" gives number 2 and Index
    // 0.
    if (!s.starts_with('['))
        return std::nullopt;
    const std::size_t close = s.find("] ");
    const std::size_t comma = s.rfind(", ");
    if (close == std::string_view::npos || comma == std::string_view::npos || comma < close)
        return std::nullopt;
    ParsedResource out;
    const std::optional<long> number = Number(s.substr(1, close - 1), 1, MaxResources);
    const std::string_view kindText = s.substr(close + 2, comma - close - 2);
    std::optional<int> kind;
    // Tries every byte code against KindText, and the first code whose text matches wins.
    for (int k = 0; k < 256 && !kind; ++k)
        if (KindText(static_cast<std::uint8_t>(k)) == kindText)
            kind = k;
    if (!number || !kind)
        return std::nullopt;
    // The word after the comma must match the kind: "level " for a level kind, otherwise "index ".
    const std::string_view word = IsLevelKind(static_cast<std::uint8_t>(*kind)) ? "level " : "index ";
    const std::string_view rest = s.substr(comma + 2);
    if (!rest.starts_with(word))
        return std::nullopt;
    const std::optional<long> index = Number(rest.substr(word.size()), 0, 255);
    if (!index)
        return std::nullopt;
    out.number = static_cast<int>(*number);
    out.resource.Kind = static_cast<std::uint8_t>(*kind);
    out.resource.Index = static_cast<std::uint8_t>(*index);
    return out;
}

class BodyParser {
public:
    BodyParser(const Reader& reader, std::span<const Line> lines, int headingLine)
        : reader_(reader), lines_(lines), headingLine_(headingLine)
    {}

    // A body whose first line is "data = ..." is read wholly as hex lines, whatever its kind, so
    // bodies written by the fallback round-trip. Any other body is read in its kind's own form.
    Status Parse(Resource& r)
    {
        std::vector<std::uint8_t> out;
        // Every resource's body has at least one line: an empty one is "data =".
        if (!lines_.empty() && ValueOf(lines_[0].text, "data")) {
            for (const Line& l : lines_) {
                const std::optional<std::string_view> v = ValueOf(l.text, "data");
                std::optional<std::vector<std::uint8_t>> b = v ? HexBytes(*v, std::move(out)) : std::nullopt;
                if (!b)
                    return reader_.Error(l.number, "'data = ' and bytes in hexadecimal, such as 'data = 01 FF'");
                out = std::move(*b);
            }
        } else {
            Status s = Structured(r.Kind, out);
            if (s.failed())
                return s;
        }
        // Checked once for both forms, and reported at the heading.
        if (out.size() > static_cast<std::size_t>(MaxResourceLength))
            return reader_.Error(headingLine_, "at most " + std::to_string(MaxResourceLength)
                                                   + " bytes in a resource, not " + std::to_string(out.size()));
        r.Length = static_cast<std::int16_t>(out.size());
        // At least one byte is allocated even for an empty body; Length stays 0.
        r.Data = SharedBytes(std::max<std::size_t>(out.size(), 1), 0);
        std::copy(out.begin(), out.end(), r.Data.data());
        return {};
    }

private:
    // The next line, which must be "KEY = NUMBER" in lo..hi.
    Result<long> Value(std::string_view key, long lo, long hi, std::string_view what = "a number")
    {
        // The message names the key, the kind of value and the range, such as "'x = a number' (0
        // to 255)".
        const std::string expected = "'" + std::string(key) + " = " + std::string(what) + "' ("
                                     + std::to_string(lo) + " to " + std::to_string(hi) + ")";
        // Running out of lines is reported at the line just after the body.
        if (at_ >= lines_.size())
            return reader_.Error(End(), expected);
        // The line is used up whether it matches or not; a mismatch refuses the whole body anyway.
        const Line& l = lines_[at_++];
        const std::optional<std::string_view> v = ValueOf(l.text, key);
        const std::optional<long> n = v ? Number(*v, lo, hi) : std::nullopt;
        if (!n)
            return reader_.Error(l.number, expected);
        return *n;
    }
    // The line after the last body line, or after the heading when the body is empty.
    int End() const { return lines_.empty() ? headingLine_ + 1 : lines_.back().number + 1; }
    // A form with a fixed number of lines refuses any line left over.
    Status Done()
    {
        if (at_ < lines_.size())
            return reader_.Error(lines_[at_].number, "the next resource's heading, such as '[2] level password, level 0'");
        return {};
    }

    Status Structured(std::uint8_t kind, std::vector<std::uint8_t>& out)
    {
        // Appends little-endian, low byte first, so 0x1234 gives 34 12 and -1 gives FF FF.
        auto word = [&out](long v) {
            out.push_back(static_cast<std::uint8_t>(v & 0xFF));
            out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
        };
        switch (kind) {
        case LevelLayout:
            return Layout(out);
        case LevelPassword: {
            const std::string expected = "'password = \"TEXT\"', four characters in quotation marks";
            if (lines_.empty())
                return reader_.Error(End(), expected);
            // Only the first body line is read; Done refuses any line after it.
            const Line& l = lines_[at_++];
            const std::optional<std::string_view> v = ValueOf(l.text, "password");
            if (!v || v->size() < 2 || v->front() != '"' || v->back() != '"')
                return reader_.Error(l.number, expected);
            std::string why;
            const std::optional<std::string> text = TextBytes(v->substr(1, v->size() - 2), '"', why);
            if (!text)
                return reader_.Error(l.number, why);
            // Counted in bytes after unescaping, so "\x41BCD" is four.
            if (text->size() != PasswordLength)
                return reader_.Error(l.number, expected + ", not " + std::to_string(text->size()));
            out.assign(text->begin(), text->end());
            return Done();
        }
        case StartingPosition:
            // Three lines in this order, each 0..255 and one byte each, matching what AppendBody
            // writes.
            for (std::string_view key : {"x", "y", "direction"}) {
                const Result<long> v = Value(key, 0, 255);
                if (v.failed())
                    return v.status();
                out.push_back(static_cast<std::uint8_t>(v.value()));
            }
            return Done();
        case LevelTimes:
            for (std::string_view key : {"start", "intense"}) {
                // Signed 16-bit range, the same range AppendBody's signed read produces.
                const Result<long> v = Value(key, -32768, 32767);
                if (v.failed())
                    return v.status();
                word(v.value());
            }
            return Done();
        case MusicSelection: {
            const Result<long> v = Value("music", 0, 0xFFFF);
            if (v.failed())
                return v.status();
            word(v.value());
            return Done();
        }
        // A kind byte, then zero or more monster lines running to the end of the body, so no Done
        // check is needed.
        case LevelMonsters: {
            const Result<long> v = Value("kind", 0, 255);
            if (v.failed())
                return v.status();
            out.push_back(static_cast<std::uint8_t>(v.value()));
            const std::string expected = "'monster = X, Y, SIZE AND SHADE, SPARE', four numbers 0 to 255";
            for (; at_ < lines_.size(); ++at_) {
                const Line& l = lines_[at_];
                const std::optional<std::string_view> m = ValueOf(l.text, "monster");
                if (!m)
                    return reader_.Error(l.number, expected);
                std::array<std::uint8_t, 4> f{};
                std::string_view rest = *m;
                for (std::size_t i = 0; i < f.size(); ++i) {
                    // The first three numbers end at a comma and the fourth takes the rest of the
                    // line. So "1, 2, 3, 4" gives {1, 2, 3, 4}, "1, 2, 3" fails at the third, and
                    // "1,2,3,4,5" fails at the fourth.
                    const std::size_t comma = i + 1 < f.size() ? rest.find(',') : rest.size();
                    const std::optional<long> n =
                        comma == std::string_view::npos ? std::nullopt : Number(Trim(rest.substr(0, comma)), 0, 255);
                    if (!n)
                        return reader_.Error(l.number, expected);
                    f[i] = static_cast<std::uint8_t>(*n);
                    rest = rest.substr(std::min(rest.size(), comma + 1));
                }
                // Grows by one whole record. Fields other than the four named ones stay zero from
                // the resize.
                out.resize(out.size() + MonsterFieldCount);
                std::uint8_t* rec = out.data() + out.size() - MonsterFieldCount;
                rec[MonsterX] = f[0];
                rec[MonsterY] = f[1];
                rec[MonsterSizeShade] = f[2];
                rec[MonsterSpare] = f[3];
            }
            return {};
        }
        case IpsPatch:
            return Ips(out);
        default:
            // A kind with no form of its own is read only from "data =" lines, which the check in
            // Parse has already tried.
            return reader_.Error(lines_.empty() ? End() : lines_[0].number, "'data = ' and bytes in hexadecimal: a resource of a kind "
                                                   "this version does not know is written as its bytes");
        }
    }

    // The grid must be LayoutSide rows of exactly LayoutSide characters, untrimmed. Next come
    // "cell" lines, one per '?', each naming a value that has no character. Every '?' must be
    // named.
    Status Layout(std::vector<std::uint8_t>& out)
    {
        out.resize(LayoutCells);
        const std::string row = "a row of " + std::to_string(LayoutSide)
                                + " cells, each one of '#' wall, '.' floor, 'D' door, 'E' exit, 'M' moving wall "
                                  "or '?' another value";
        for (int y = 0; y < LayoutSide; ++y) {
            if (at_ >= lines_.size())
                return reader_.Error(End(), row);
            const Line& l = lines_[at_++];
            if (l.text.size() != static_cast<std::size_t>(LayoutSide))
                return reader_.Error(l.number, row);
            for (int x = 0; x < LayoutSide; ++x) {
                const char ch = l.text[static_cast<std::size_t>(x)];
                const std::optional<std::uint8_t> v = ValueOfChar(ch);
                if (!v && ch != kOtherCell)
                    return reader_.Error(l.number, row);
                // A '?' holds 0 until its line names its value.
                out[static_cast<std::size_t>(y * LayoutSide + x)] = v.value_or(0);
            }
        }
        // Marks which '?' cells a "cell" line has filled, so a cell named twice is refused.
        std::vector<bool> named(LayoutCells, false);
        // The line where the "cell" lines begin, or the end of the body; a '?' left unnamed is
        // reported here.
        const int gridEnd = at_ < lines_.size() ? lines_[at_].number : End();
        for (; at_ < lines_.size(); ++at_) {
            const Line& l = lines_[at_];
            const std::string expected = "'cell X, Y = VALUE' for a cell written '?', its value one without a character";
            if (!l.text.starts_with("cell "))
                return reader_.Error(l.number, expected);
            const std::string_view s = l.text.substr(5);
            const std::size_t comma = s.find(',');
            const std::size_t eq = s.find('=');
            if (comma == std::string_view::npos || eq == std::string_view::npos || eq < comma)
                return reader_.Error(l.number, expected);
            const auto x = Number(Trim(s.substr(0, comma)), 0, LayoutSide - 1);
            const auto y = Number(Trim(s.substr(comma + 1, eq - comma - 1)), 0, LayoutSide - 1);
            const auto v = Number(Trim(s.substr(eq + 1)), 0, 255);
            // The value must itself lack a character. "cell 0, 0 = 1" is refused because value 1
            // is written '#'.
            if (!x || !y || !v || kCharOfValue[static_cast<std::size_t>(*v)] != kOtherCell)
                return reader_.Error(l.number, expected);
            const std::size_t i = static_cast<std::size_t>(*y * LayoutSide + *x);
            // The grid rows are the body's first LayoutSide lines, so row y is lines_[y]; the
            // named cell must have been written '?' there.
            const Line& rowLine = lines_[static_cast<std::size_t>(*y)];
            if (rowLine.text[static_cast<std::size_t>(*x)] != kOtherCell || named[i])
                return reader_.Error(l.number, "a cell written '?' that no line named yet");
            named[i] = true;
            out[i] = static_cast<std::uint8_t>(v.value());
        }
        // The first unnamed '?' in index order is reported, with the exact line it needs.
        for (int i = 0; i < LayoutCells; ++i)
            if (lines_[static_cast<std::size_t>(i / LayoutSide)].text[static_cast<std::size_t>(i % LayoutSide)]
                    == kOtherCell
                && !named[static_cast<std::size_t>(i)])
                return reader_.Error(gridEnd, "'cell " + std::to_string(i % LayoutSide) + ", "
                                                  + std::to_string(i / LayoutSide)
                                                  + " = VALUE' for that cell written '?'");
        return {};
    }

    // Each line becomes one IPS record with a 3-byte big-endian offset and a 2-byte big-endian
    // size. For example, "record 0x000010 = AA BB" gives 00 00 10 00 02 AA BB, and "run 0x000010 =
    // 5 x 0xFF" gives 00 00 10 00 00 00 05 FF. Only the records are written.
    Status Ips(std::vector<std::uint8_t>& out)
    {
        const std::string expected = "'record 0xOFFSET = BYTES' or 'run 0xOFFSET = COUNT x 0xVALUE'";
        if (lines_.empty())
            return reader_.Error(End(), expected + " (or 'data =' for an empty body)");
        for (; at_ < lines_.size(); ++at_) {
            const Line& l = lines_[at_];
            const bool run = l.text.starts_with("run ");
            if (!run && !l.text.starts_with("record "))
                return reader_.Error(l.number, expected);
            const std::string_view s = l.text.substr(run ? 4 : 7);
            const std::size_t eq = s.find('=');
            const std::optional<long> offset =
                eq == std::string_view::npos ? std::nullopt : Number(Trim(s.substr(0, eq)), 0, ips::MaxOffset);
            if (!offset)
                return reader_.Error(l.number, expected + ", the offset at most 0xFFFFFF");
            const std::size_t head = out.size();
            // Reserves the offset and size bytes. For a run the size stays zero, which marks the
            // record as a run, followed by the count and the value.
            out.resize(head + 5);
            out[head] = static_cast<std::uint8_t>(*offset >> 16);
            out[head + 1] = static_cast<std::uint8_t>(*offset >> 8);
            out[head + 2] = static_cast<std::uint8_t>(*offset);
            const std::string_view value = Trim(s.substr(eq + 1));
            if (run) {
                const std::size_t x = value.find(" x ");
                const auto count = x == std::string_view::npos ? std::nullopt : Number(Trim(value.substr(0, x)), 0, 0xFFFF);
                const auto b = x == std::string_view::npos ? std::nullopt : Number(Trim(value.substr(x + 3)), 0, 255);
                if (!count || !b)
                    return reader_.Error(l.number, "'run 0xOFFSET = COUNT x 0xVALUE', COUNT 0 to 65535");
                out.push_back(static_cast<std::uint8_t>(*count >> 8));
                out.push_back(static_cast<std::uint8_t>(*count));
                out.push_back(static_cast<std::uint8_t>(*b));
                continue;
            }
            // HexBytes appends the bytes after this record's five header bytes; how far `out` grew
            // is the record's size.
            std::optional<std::vector<std::uint8_t>> data = HexBytes(value, std::move(out));
            // One byte at least, since a size of zero would read back as a run.
            if (!data || data->size() - head - 5 < 1 || data->size() - head - 5 > ips::MaxRecordSize)
                return reader_.Error(l.number, "'record 0xOFFSET = BYTES', 1 to 65535 bytes in hexadecimal");
            out = std::move(*data);
            const std::size_t size = out.size() - head - 5;
            out[head + 3] = static_cast<std::uint8_t>(size >> 8);
            out[head + 4] = static_cast<std::uint8_t>(size);
        }
        return {};
    }

    // Only a reference: a BodyParser must not outlive the Reader it reports through.
    const Reader& reader_;
    std::span<const Line> lines_;
    int headingLine_;
    std::size_t at_ = 0;
};

// Splits on '\n' and drops one '\r' per line, so CRLF and LF texts read the same. Lines are
// numbered from 1.
Result<ParsedFile> ParseFile(std::string_view text, const Reader& reader)
{
    std::vector<Line> lines;
    int number = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view l = text.substr(at, end - at);
        if (l.ends_with('\r'))
            l.remove_suffix(1);
        lines.push_back({l, ++number});
        at = end + 1;
    }
    if (lines.empty() || lines[0].text != kFirstLine)
        return reader.Error(1, "the first line to read '" + std::string(kFirstLine) + "'");

    ParsedFile out;
    std::size_t i = 1;
    std::vector<std::string> description;
    // Everything up to the first line starting with '[' is the description. Blank lines are
    // skipped, while "|" lines give empty description lines.
    for (; i < lines.size() && !lines[i].text.starts_with('['); ++i) {
        const Line& l = lines[i];
        if (Trim(l.text).empty())
            continue;
        // Accepts "|" alone or "| TEXT", and refuses "|TEXT".
        if (!l.text.starts_with('|') || (l.text.size() > 1 && l.text[1] != ' '))
            return reader.Error(l.number, "a line of the description ('| TEXT') or a resource's heading "
                                          "('[1] level layout, level 0')");
        std::string why;
        std::optional<std::string> b = TextBytes(l.text.substr(std::min<std::size_t>(2, l.text.size())), 0, why);
        if (!b)
            return reader.Error(l.number, why);
        description.push_back(std::move(*b));
    }
    // Joined with "\r\n", the separator AppendDescription splits on.
    for (std::size_t k = 0; k < description.size(); ++k) {
        if (k > 0)
            out.description += "\r\n";
        out.description += description[k];
    }
    out.hasDescription = !description.empty();
    // Checked after joining, so the line breaks count toward the limit.
    if (out.description.size() > static_cast<std::size_t>(MaxDescriptionLength))
        return reader.Error("the description holds " + std::to_string(out.description.size())
                            + " bytes; a patch holds at most " + std::to_string(MaxDescriptionLength) + ".");

    std::vector<Line> body;
    // A body is every non-blank line up to the next line starting with '['. The body vector is
    // reused, and the parser is done with it before it is cleared.
    while (i < lines.size()) {
        const Line& headingLine = lines[i];
        std::optional<ParsedResource> heading = Heading(headingLine.text);
        if (!heading)
            return reader.Error(headingLine.number,
                                "a resource's heading: '[NUMBER] KIND, level LEVEL' (or ', index INDEX' for a "
                                "kind that is no level kind), such as '[1] level layout, level 0'");
        heading->line = headingLine.number;
        body.clear();
        for (++i; i < lines.size() && !lines[i].text.starts_with('['); ++i)
            if (!Trim(lines[i].text).empty())
                body.push_back(lines[i]);
        BodyParser parser(reader, body, headingLine.number);
        if (Status s = parser.Parse(heading->resource); s.failed())
            return s;
        out.resources.push_back(std::move(*heading));
    }
    return out;
}

// A parsed resource and the Reader of its file, so a numbering mistake names the right file. Both
// pointers must stay valid until Assemble returns.
struct Named {
    const ParsedResource* parsed;
    const Reader* reader;
};

// A stable sort pools resources from every file by number. The numbers must then be exactly
// 1..count. For 1, 2, 2, the third is reported as "taken already". For 1, 3, the message says
// resource 2 must come before resource 3.
Result<Patch> Assemble(std::string description, std::vector<Named> all)
{
    std::stable_sort(all.begin(), all.end(),
                     [](const Named& a, const Named& b) { return a.parsed->number < b.parsed->number; });
    if (all.size() > static_cast<std::size_t>(MaxResources))
        return Message(Refusal(title::CantBuild, "The text holds " + std::to_string(all.size())
                                                     + " resources; a patch holds at most "
                                                     + std::to_string(MaxResources) + ".",
                               Icon::Warning, Closing::SameLine));
    Patch patch;
    patch.Description = std::move(description);
    for (std::size_t k = 0; k < all.size(); ++k) {
        const ParsedResource& p = *all[k].parsed;
        const int expected = static_cast<int>(k) + 1;
        if (p.number != expected)
            return Message(all[k].reader->Error(
                p.line, p.number < expected
                            ? "a resource number other than " + std::to_string(p.number) + ", which is taken already"
                            : "resource " + std::to_string(expected) + " before resource " + std::to_string(p.number)
                                  + ": the numbers run from 1 without a gap"));
        patch.AppendRaw(p.resource);
    }
    return patch;
}

} // namespace

std::string PatchToText(const Patch& patch)
{
    std::string out;
    // Enough for most packs without growing: a layout with many values that
    // have no character of their own runs past a thousand bytes.
    out.reserve(64 + patch.Description.size() * 2 + static_cast<std::size_t>(patch.ResourceCount()) * 1024);
    out.append(kFirstLine).append("\n");
    AppendDescription(out, DescriptionOf(patch));
    // Resources are numbered from 1, matching Res(n) and the numbers Assemble requires back.
    for (int n = 1; n <= patch.ResourceCount(); ++n)
        AppendResource(out, n, patch.Res(n));
    return out;
}

Result<Patch> PatchFromText(std::string_view text, std::string_view name)
{
    // The Reader and file->resources must live until Assemble returns, because `all` points into
    // both; only the description is moved out.
    const Reader reader(name);
    Result<ParsedFile> file = ParseFile(text, reader);
    if (file.failed())
        return file.status();
    std::vector<Named> all;
    for (const ParsedResource& p : file->resources)
        all.push_back({&p, &reader});
    return Assemble(std::move(file->description), std::move(all));
}

// At least two digits, so level 7 gives "level-07.txt".
std::string LevelTextFileName(int level)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "level-%02d.txt", level);
    return buf;
}

// The first file is the rest file, with the description and every resource that isn't filed under
// a level. A level's file is created at its first resource, so files come in order of first
// appearance. Every resource keeps its patch-wide number, which is how reading interleaves them
// back.
std::vector<PatchTextFile> PatchToSplitText(const Patch& patch)
{
    std::vector<PatchTextFile> out;
    std::map<int, std::size_t> fileOf;
    out.push_back({std::string(RestTextFileName), std::string(kFirstLine) + "\n"});
    AppendDescription(out[0].text, DescriptionOf(patch));
    for (int n = 1; n <= patch.ResourceCount(); ++n) {
        const int level = LevelFileOf(patch.Res(n));
        std::size_t f = 0;
        if (level >= 0) {
            // fileOf maps a level to its file's place in `out`, which is the size `out` had when
            // the file was added.
            auto [it, added] = fileOf.try_emplace(level, out.size());
            if (added)
                out.push_back({LevelTextFileName(level), std::string(kFirstLine) + "\n"});
            f = it->second;
        }
        AppendResource(out[f].text, n, patch.Res(n));
    }
    return out;
}

namespace {
// Matches the rest file's name exactly, or a path ending in '/' and that name.
bool IsRestFile(std::string_view name)
{
    return name == RestTextFileName
           || (name.ends_with(RestTextFileName) && name[name.size() - RestTextFileName.size() - 1] == '/');
}
} // namespace

Result<Patch> PatchFromSplitText(const std::vector<PatchTextFile>& files)
{
    std::vector<Reader> readers;
    // Named pointers into these vectors are taken only after every file has been parsed, once
    // neither vector grows again.
    readers.reserve(files.size());
    std::vector<ParsedFile> parsed;
    parsed.reserve(files.size());
    std::string description;
    std::vector<Named> all;
    for (const PatchTextFile& f : files) {
        readers.emplace_back(f.name);
        Result<ParsedFile> file = ParseFile(f.text, readers.back());
        if (file.failed())
            return file.status();
        // Only the rest file may hold a description; a description anywhere else is refused.
        if (file->hasDescription && !IsRestFile(f.name))
            return readers.back().Error("only " + std::string(RestTextFileName) + " holds the description.");
        // With no rest file the description is empty. With several, the last one read wins.
        if (IsRestFile(f.name))
            description = file->description;
        parsed.push_back(std::move(file).value());
    }
    for (std::size_t k = 0; k < parsed.size(); ++k)
        for (const ParsedResource& p : parsed[k].resources)
            all.push_back({&p, &readers[k]});
    return Assemble(std::move(description), std::move(all));
}

} // namespace korvane
