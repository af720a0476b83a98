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

std::vector<std::uint8_t> FileFromBody(std::span<const std::uint8_t> body)
{
    std::vector<std::uint8_t> out(Header, Header + HeaderSize);
    out.reserve(body.size() + FrameSize);
    out.insert(out.end(), body.begin(), body.end());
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
    // A run record costs 8 bytes, and cutting a literal record for it 5 more.
    constexpr std::size_t kWorthARun = 16;
    if (patched.size() < original.size() || patched.size() > ips::MaxOffset + ips::MaxRecordSize)
        return {};
    // Joining stretches up to 5 bytes apart never makes the file longer: a
    // record header costs 5 bytes.
    const std::vector<ByteRange> ranges = ChangedRanges(original, patched, 5);
    std::size_t total = 8;
    for (const ByteRange& range : ranges)
        total += range.end - range.begin + 6 * ((range.end - range.begin) / ips::MaxRecordSize + 1);
    std::vector<std::uint8_t> out(ips::Header, ips::Header + ips::HeaderSize);
    out.reserve(total);
    // Past the end of the clean image a grown one is mostly a gap of zeros
    // before the bytes that grew it: runs of one value there go as run
    // records, eight bytes for up to 64 KiB, not as the bytes themselves.
    auto runAt = [&](std::size_t pos, std::size_t end) {
        std::size_t n = 1;
        while (pos + n < end && n < ips::MaxRecordSize && patched[pos + n] == patched[pos])
            ++n;
        return n;
    };
    // Where the first run worth a record begins in [from, end), or `end`.
    auto nextRun = [&](std::size_t from, std::size_t end) {
        std::size_t runStart = from;
        for (std::size_t q = from; q < end; ++q) {
            if (patched[q] != patched[runStart])
                runStart = q;
            if (q + 1 - runStart >= kWorthARun)
                return runStart;
        }
        return end;
    };
    for (const ByteRange& range : ranges) {
        std::size_t pos = range.begin;
        while (pos < range.end) {
            const bool inGap = pos >= original.size() && pos <= ips::MaxOffset;
            if (inGap && pos != ips::EofOffset) {
                if (const std::size_t run = runAt(pos, range.end); run >= kWorthARun) {
                    bytes::AppendBe24(out, static_cast<std::uint32_t>(pos));
                    bytes::AppendBe16(out, 0);
                    bytes::AppendBe16(out, static_cast<std::uint16_t>(run));
                    out.push_back(patched[pos]);
                    pos += run;
                    continue;
                }
            }
            std::size_t start = pos;
            if (start > ips::MaxOffset) // only the tail past 16 MiB: reach it from an earlier offset
                start = range.end - ips::MaxRecordSize;
            if (start == ips::EofOffset)
                --start; // rewriting one byte with its patched value is harmless
            std::size_t end = std::min(range.end, start + ips::MaxRecordSize);
            if (inGap) {
                const std::size_t from = std::max(pos + 1, std::size_t(original.size()));
                end = std::min(end, nextRun(from, end));
            }
            ips::AppendRecord(out, start, patched.subspan(start, end - start));
            pos = end;
        }
    }
    out.insert(out.end(), ips::Trailer, ips::Trailer + 3);
    return out;
}

} // namespace korvane
