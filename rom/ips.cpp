#include "rom/ips.h"

#include "document/bytes.h"
#include "document/savefile.h"
#include "rom/changedranges.h"

#include <QIODevice>
#include <algorithm>
#include <cstring>

namespace korvane::ips {

bool RecordReader::Next(Record& record)
{
    const std::size_t left = body_.size() - pos_;
    if (left == 0)
        return false;
    const std::uint8_t* p = body_.data() + pos_;
    headerWhole_ = left >= 5;
    if (!headerWhole_) {
        cutShort_ = true;
        return false;
    }
    const std::size_t size = bytes::GetBe16(p + 3);
    // A run record's header is 8 bytes; a plain record's data follows its 5.
    headerWhole_ = size != 0 || left >= 8;
    const std::size_t length = size != 0 ? 5 + size : 8;
    if (left < length) {
        cutShort_ = true;
        return false;
    }
    record.at = pos_;
    record.offset = bytes::GetBe24(p);
    record.count = size != 0 ? size : bytes::GetBe16(p + 5);
    record.data = size != 0 ? p + 5 : nullptr;
    record.value = size != 0 ? 0 : p[7];
    pos_ += length;
    return true;
}

void AppendRecord(std::vector<std::uint8_t>& out, std::size_t offset, std::span<const std::uint8_t> data)
{
    bytes::AppendBe24(out, static_cast<std::uint32_t>(offset));
    bytes::AppendBe16(out, static_cast<std::uint16_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

namespace {

void AppendRun(std::vector<std::uint8_t>& out, std::size_t offset, std::size_t count, std::uint8_t value)
{
    bytes::AppendBe24(out, static_cast<std::uint32_t>(offset));
    bytes::AppendBe16(out, 0);
    bytes::AppendBe16(out, static_cast<std::uint16_t>(count));
    out.push_back(value);
}

// How many records it takes to write `n` bytes.
std::uint64_t Records(std::size_t n) { return (n + MaxRecordSize - 1) / MaxRecordSize; }

// The planner's unit of choice: a stretch of one value (or, for
// LiteralOnly, several short ones) that is written whole or not at all.
struct Unit {
    std::uint32_t begin; // from the start of the range
    std::uint8_t kind;
    std::uint8_t choice; // the dynamic programme's back pointers, then its decision
};
enum UnitKind : std::uint8_t {
    Skippable,   // nothing in it needs writing
    Any,         // a plain or a run record, as is shorter
    LiteralOnly, // stretches of 1 to 3 bytes: a run of them never beats plain bytes
};
// Back pointers, per state after the unit.
constexpr std::uint8_t kClosedFromLiteral = 1; // else from Closed
constexpr std::uint8_t kClosedByRun = 2;       // else the unit was skipped
constexpr std::uint8_t kLiteralExtends = 4;    // else a new plain record starts here
// The decision, once traced back.
constexpr std::uint8_t kTakeLiteral = 16, kTakeRun = 32;

class Planner {
public:
    Planner(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after, Growth growth)
        : before_(before), after_(after), growth_(growth)
    {
    }

    // Chooses the records for the changed stretch [b, e), which starts and
    // ends with a byte that needs writing.
    //
    // Every byte of a unit goes the same way, and the choice over units is
    // exact: a shortest plan per state ("no plain record open" and "a plain
    // record open, ready to take the next bytes at no header cost") is
    // carried from unit to unit, O(units). Nothing shorter is missed beyond
    // a few bytes per change, because
    // - cutting a unit between plain bytes and a run never helps: a run
    //   costs 8 however long, so the plain part is better given to it, or
    //   the whole unit to the plain record;
    // - units of 1 to 3 bytes can be taken as plain bytes only: as a run
    //   they would cost 8, no less than a new plain record of them (5 + 3);
    // - the unchanged bytes inside a stretch are at most 5 in a row (the
    //   stretches are joined across no longer gaps), and only those at the
    //   edge of a unit that also holds changed bytes are written needlessly;
    // - stretches more than 5 unchanged bytes apart are planned apart,
    //   which loses at most a run record (8) that could have spanned both;
    // - records that overlap (a run under a later plain byte) are not used,
    //   as some patchers apply records out of order; each would save at
    //   most 8 bytes at an interruption of a run;
    // - a record moved off EofOffset costs at most 3 bytes once.
    void Plan(std::size_t b, std::size_t e, std::vector<Planned>& out)
    {
        units_.clear();
        for (std::size_t i = b; i < e;) {
            const std::size_t j = RunEnd(i, e);
            const bool must = MustWrite(i, j);
            const std::uint8_t kind = !must ? Skippable : j - i <= 3 ? LiteralOnly : Any;
            if (!(kind == LiteralOnly && !units_.empty() && units_.back().kind == LiteralOnly))
                units_.push_back({static_cast<std::uint32_t>(i - b), kind, 0});
            i = j;
        }
        constexpr std::uint64_t kNever = UINT64_MAX / 4;
        std::uint64_t closed = 0, literal = kNever;
        std::size_t literalLength = 0;
        for (std::size_t u = 0; u < units_.size(); ++u) {
            Unit& unit = units_[u];
            const std::size_t n = End(u, b, e) - unit.begin;
            std::uint8_t choice = 0;
            const std::uint64_t anyEnd = std::min(closed, literal);
            if (literal < closed)
                choice |= kClosedFromLiteral;
            std::uint64_t nextClosed = kNever;
            if (unit.kind == Skippable)
                nextClosed = anyEnd;
            else if (unit.kind == Any) {
                nextClosed = anyEnd + 8 * Records(n);
                choice |= kClosedByRun;
            }
            const std::uint64_t extend = literal + n + 5 * (Records(literalLength + n) - Records(literalLength));
            const std::uint64_t start = closed + n + 5 * Records(n);
            std::uint64_t nextLiteral = start;
            if (extend < start) {
                nextLiteral = extend;
                choice |= kLiteralExtends;
                literalLength += n;
            } else {
                literalLength = n;
            }
            unit.choice = choice;
            closed = nextClosed;
            literal = nextLiteral;
        }
        // Back from the cheaper end, writing each unit's decision.
        bool inLiteral = literal < closed;
        for (std::size_t u = units_.size(); u-- > 0;) {
            Unit& unit = units_[u];
            const std::uint8_t choice = unit.choice;
            if (inLiteral) {
                unit.choice = kTakeLiteral | (choice & kLiteralExtends);
                inLiteral = (choice & kLiteralExtends) != 0;
            } else {
                unit.choice = (choice & kClosedByRun) ? kTakeRun : 0;
                inLiteral = (choice & kClosedFromLiteral) != 0;
            }
        }
        std::size_t literalFrom = 0;
        for (std::size_t u = 0; u < units_.size(); ++u) {
            const Unit& unit = units_[u];
            const std::size_t from = b + unit.begin, to = b + End(u, b, e);
            if (unit.choice & kTakeRun) {
                Run(from, to, after_[from], out);
            } else if (unit.choice & kTakeLiteral) {
                if (!(unit.choice & kLiteralExtends))
                    literalFrom = from;
                const bool lastOfIt = u + 1 == units_.size() || !(units_[u + 1].choice & kLiteralExtends);
                if (lastOfIt)
                    Literal(literalFrom, to, out);
            }
        }
    }

private:
    std::size_t End(std::size_t u, std::size_t b, std::size_t e) const
    {
        return u + 1 < units_.size() ? units_[u + 1].begin : e - b;
    }

    // The end of the run of after_[i]'s value from i, before e. Eight bytes
    // at a time: a stretch of a large patch is mostly long runs, and byte by
    // byte their scan was most of the planning.
    std::size_t RunEnd(std::size_t i, std::size_t e) const
    {
        const std::uint8_t value = after_[i];
        const std::uint64_t eight = 0x0101010101010101ull * value;
        std::size_t j = i + 1;
        for (std::uint64_t word; j + 8 <= e; j += 8) {
            std::memcpy(&word, after_.data() + j, 8);
            if (word != eight)
                break;
        }
        while (j < e && after_[j] == value)
            ++j;
        return j;
    }

    // Whether any byte of the run [i, j) needs writing: inside the old
    // image one that differs from it, past its end (where the run is all one
    // value) any byte when the growth is written, else a byte that is not
    // zero or the image's last.
    bool MustWrite(std::size_t i, std::size_t j) const
    {
        const std::size_t old = std::min(j, before_.size());
        if (i < old && std::memcmp(before_.data() + i, after_.data() + i, old - i) != 0)
            return true;
        if (j <= before_.size())
            return false;
        return growth_ == Growth::Written || after_[i] != 0 || j == after_.size();
    }

    // Plain records for [s, e): none may start at EofOffset (it starts a
    // byte earlier, rewriting that byte with its new value) or past
    // MaxOffset (the tail beyond is reached from MaxOffset).
    void Literal(std::size_t s, std::size_t e, std::vector<Planned>& out) const
    {
        while (s < e) {
            std::size_t cs = std::min(s, MaxOffset);
            if (cs == EofOffset)
                --cs;
            const std::size_t ce = std::min(cs + MaxRecordSize, e);
            out.push_back({cs, ce - cs, false, 0});
            s = ce;
        }
    }

    void Run(std::size_t s, std::size_t e, std::uint8_t value, std::vector<Planned>& out) const
    {
        while (s < e) {
            if (s > MaxOffset)
                return Literal(s, e, out);
            std::size_t cs = s;
            if (cs == EofOffset) {
                if (after_[cs - 1] != value) {
                    out.push_back({cs - 1, 2, false, 0});
                    s = cs + 1;
                    continue;
                }
                --cs;
            }
            const std::size_t ce = std::min(cs + MaxRecordSize, e);
            out.push_back({cs, ce - cs, true, value});
            s = ce;
        }
    }

    std::span<const std::uint8_t> before_, after_;
    Growth growth_;
    std::vector<Unit> units_;
};

} // namespace

std::vector<Planned> PlanRecords(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after,
                                 Growth growth)
{
    std::vector<Planned> out;
    Planner planner(before, after, growth);
    // Joining stretches up to 5 bytes apart: a record header costs 5 bytes.
    for (const ByteRange& range : ChangedRanges(before, after, 5)) {
        std::size_t b = range.begin, e = range.end;
        if (growth == Growth::ZeroFilled) {
            // The zeros the growth leaves out do not start or end a stretch.
            while (b < e && !(b < before.size() || after[b] != 0 || b + 1 == after.size()))
                ++b;
        }
        if (b < e)
            planner.Plan(b, e, out);
    }
    return out;
}

void AppendPlanned(std::vector<std::uint8_t>& out, const Planned& record, std::span<const std::uint8_t> after)
{
    if (record.run)
        AppendRun(out, record.offset, record.count, record.value);
    else
        AppendRecord(out, record.offset, after.subspan(record.offset, record.count));
}

std::size_t CutPoint(std::size_t offset, std::size_t count, std::size_t most)
{
    const std::size_t cut = std::min(count, most);
    return offset + cut == EofOffset && cut < count ? cut - 1 : cut;
}

std::vector<std::uint8_t> FileFromBody(std::span<const std::uint8_t> body)
{
    std::vector<std::uint8_t> out(Header, Header + HeaderSize);
    out.reserve(body.size() + FrameSize + 8);
    RecordReader reader(body);
    Record rec;
    std::size_t done = 0;
    std::uint8_t beforeEof = 0; // the byte at EofOffset - 1 as the records so far leave it
    while (reader.Next(rec)) {
        const std::size_t length = rec.data ? 5 + rec.count : 8;
        if (rec.offset == EofOffset && rec.count == 0) {
            // A run of nothing writes nothing: dropped rather than moved.
        } else if (rec.offset == EofOffset) {
            const std::uint8_t first = rec.data ? rec.data[0] : rec.value;
            if (!rec.data && rec.value == beforeEof && rec.count < MaxRecordSize) {
                AppendRun(out, EofOffset - 1, rec.count + 1, rec.value);
            } else if (rec.data && rec.count < MaxRecordSize) {
                std::vector<std::uint8_t> data{beforeEof};
                data.insert(data.end(), rec.data, rec.data + rec.count);
                AppendRecord(out, EofOffset - 1, data);
            } else {
                const std::uint8_t two[] = {beforeEof, first};
                AppendRecord(out, EofOffset - 1, two);
                if (rec.count > 1 && rec.data)
                    AppendRecord(out, EofOffset + 1, {rec.data + 1, rec.count - 1});
                else if (rec.count > 1)
                    AppendRun(out, EofOffset + 1, rec.count - 1, rec.value);
            }
        } else {
            out.insert(out.end(), body.begin() + static_cast<std::ptrdiff_t>(rec.at),
                       body.begin() + static_cast<std::ptrdiff_t>(rec.at + length));
        }
        if (rec.offset < EofOffset && EofOffset - 1 - rec.offset < rec.count)
            beforeEof = rec.data ? rec.data[EofOffset - 1 - rec.offset] : rec.value;
        done = rec.at + length;
    }
    // A record cut short by the end of the body goes as it stands.
    out.insert(out.end(), body.begin() + static_cast<std::ptrdiff_t>(done), body.end());
    out.insert(out.end(), Trailer, Trailer + 3);
    return out;
}

BodyRead ReadBody(QIODevice& device, std::size_t maxFileSize)
{
    BodyRead r;
    char head[HeaderSize] = {};
    const qint64 got = device.read(head, HeaderSize);
    if (got < 0) {
        r.reason = device.errorString();
        return r;
    }
    if (got != static_cast<qint64>(HeaderSize) || std::memcmp(head, Header, HeaderSize) != 0) {
        r.outcome = BodyRead::NotIps;
        return r;
    }
    const qint64 size = device.size();
    if (size > static_cast<qint64>(maxFileSize)) {
        r.outcome = BodyRead::TooLarge;
        return r;
    }
    // "PATCH" with no room for a trailer has no body to speak of.
    if (size < static_cast<qint64>(FrameSize)) {
        r.outcome = BodyRead::NotIps;
        return r;
    }
    r.body.resize(static_cast<std::size_t>(size) - FrameSize);
    std::size_t done = 0;
    while (done < r.body.size()) {
        const qint64 k = device.read(reinterpret_cast<char*>(r.body.data()) + done,
                                     static_cast<qint64>(r.body.size() - done));
        if (k <= 0) {
            r.reason = k < 0 ? device.errorString() : QStringLiteral("The file became shorter while it was read.");
            r.body.clear();
            return r;
        }
        done += static_cast<std::size_t>(k);
    }
    r.outcome = BodyRead::Read;
    return r;
}

BodyRead ReadBodyFile(const QString& path, std::size_t maxFileSize)
{
    const OpenedFile opened = OpenOrdinaryFile(path, QIODevice::ReadOnly);
    if (!opened.file) {
        BodyRead r;
        r.reason = opened.error;
        return r;
    }
    return ReadBody(*opened.file, maxFileSize);
}

} // namespace korvane::ips

namespace korvane {

std::vector<std::uint8_t> BuildIps(std::span<const std::uint8_t> original, std::span<const std::uint8_t> patched)
{
    if (patched.size() < original.size() || patched.size() > ips::MaxOffset + ips::MaxRecordSize)
        return {};
    const std::vector<ips::Planned> plan = ips::PlanRecords(original, patched, ips::Growth::Written);
    std::size_t total = ips::FrameSize;
    for (const ips::Planned& record : plan)
        total += record.Size();
    std::vector<std::uint8_t> out(ips::Header, ips::Header + ips::HeaderSize);
    out.reserve(total);
    for (const ips::Planned& record : plan)
        ips::AppendPlanned(out, record, patched);
    out.insert(out.end(), ips::Trailer, ips::Trailer + 3);
    return out;
}

} // namespace korvane
