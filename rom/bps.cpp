#include "rom/bps.h"

#include "document/bytes.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace korvane {

namespace {

enum Action : std::uint64_t { SourceRead = 0, TargetRead = 1, SourceCopy = 2, TargetCopy = 3 };

// BPS numbers: seven bits at a time, low first, the last byte flagged with
// 0x80; each continuation subtracts one so that every number has exactly
// one encoding.
void PutNumber(std::vector<std::uint8_t>& out, std::uint64_t value)
{
    for (;;) {
        const auto low = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
        if (value == 0) {
            out.push_back(0x80 | low);
            return;
        }
        out.push_back(low);
        --value;
    }
}

void PutAction(std::vector<std::uint8_t>& out, Action action, std::size_t length)
{
    PutNumber(out, (static_cast<std::uint64_t>(length - 1) << 2) | action);
}

// Below this a run is cheaper as plain target bytes than as a target copy,
// whose action and offset take about three bytes.
constexpr std::size_t kMinRun = 8;
// Unchanged gaps this short are sent as target bytes: a source read and the
// next target read's header cost about as much.
constexpr std::size_t kMaxJoinedGap = 2;

class Writer {
public:
    Writer(std::span<const std::uint8_t> target, std::vector<std::uint8_t>& out) : target_(target), out_(out) {}

    void SourceBytes(std::size_t length)
    {
        if (length == 0)
            return;
        PutAction(out_, SourceRead, length);
        pos_ += length;
    }

    // Changed bytes [pos_, end): plain bytes, with runs of one value sent as
    // the run's first byte and a copy of the byte just written.
    void TargetBytes(std::size_t end)
    {
        std::size_t literal = pos_;
        while (pos_ < end) {
            std::size_t run = pos_ + 1;
            while (run < end && target_[run] == target_[pos_])
                ++run;
            if (run - pos_ < kMinRun) {
                pos_ = run;
                continue;
            }
            // Literal bytes up to and including the run's first byte.
            Literal(literal, pos_ + 1);
            PutAction(out_, TargetCopy, run - pos_ - 1);
            // The copy reads from the byte just written: one back from the
            // last target copy's end, as a signed distance.
            const std::int64_t distance = static_cast<std::int64_t>(pos_) - static_cast<std::int64_t>(copyFrom_);
            PutNumber(out_, (static_cast<std::uint64_t>(distance < 0 ? -distance : distance) << 1) | (distance < 0));
            copyFrom_ = run - 1;
            pos_ = run;
            literal = run;
        }
        Literal(literal, end);
    }

private:
    void Literal(std::size_t begin, std::size_t end)
    {
        if (begin >= end)
            return;
        PutAction(out_, TargetRead, end - begin);
        out_.insert(out_.end(), target_.begin() + static_cast<std::ptrdiff_t>(begin),
                    target_.begin() + static_cast<std::ptrdiff_t>(end));
    }

    std::span<const std::uint8_t> target_;
    std::vector<std::uint8_t>& out_;
    std::size_t pos_ = 0;      // output position: bytes of target already described
    std::size_t copyFrom_ = 0; // the decoder's target-copy offset
};

// The first position at or after `from` where the images differ, or `n`.
std::size_t NextDifference(const std::uint8_t* a, const std::uint8_t* b, std::size_t from, std::size_t n)
{
    constexpr std::size_t kBlock = 64;
    while (from < n) {
        const std::size_t len = std::min(kBlock, n - from);
        if (std::memcmp(a + from, b + from, len) != 0)
            break;
        from += len;
    }
    while (from < n && a[from] == b[from])
        ++from;
    return from;
}

} // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> bytes)
{
    // zlib takes lengths as uInt: feed large spans in pieces.
    uLong crc = crc32(0L, Z_NULL, 0);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t piece = std::min<std::size_t>(bytes.size() - done, 1u << 30);
        crc = crc32(crc, bytes.data() + done, static_cast<uInt>(piece));
        done += piece;
    }
    return static_cast<std::uint32_t>(crc);
}

std::vector<std::uint8_t> BuildBps(std::span<const std::uint8_t> source, std::span<const std::uint8_t> target)
{
    std::vector<std::uint8_t> out{'B', 'P', 'S', '1'};
    PutNumber(out, source.size());
    PutNumber(out, target.size());
    PutNumber(out, 0); // no metadata

    Writer writer(target, out);
    const std::size_t common = std::min(source.size(), target.size());
    std::size_t pos = 0;
    while (pos < common) {
        const std::size_t diff = NextDifference(source.data(), target.data(), pos, common);
        writer.SourceBytes(diff - pos);
        if (diff == common) {
            pos = diff;
            break;
        }
        // The changed stretch, with short unchanged gaps taken into it.
        std::size_t end = diff;
        for (;;) {
            while (end < common && source[end] != target[end])
                ++end;
            std::size_t gapEnd = end;
            while (gapEnd < common && gapEnd - end <= kMaxJoinedGap && source[gapEnd] == target[gapEnd])
                ++gapEnd;
            if (gapEnd < common && gapEnd - end <= kMaxJoinedGap && gapEnd > end) {
                end = gapEnd;
                continue;
            }
            break;
        }
        writer.TargetBytes(end);
        pos = end;
    }
    // Bytes past the end of the source can only be the target's own.
    writer.TargetBytes(target.size());

    bytes::AppendLe32(out, Crc32(source));
    bytes::AppendLe32(out, Crc32(target));
    bytes::AppendLe32(out, Crc32(out));
    return out;
}

} // namespace korvane
