#include "rom/bps.h"

#include "document/bytes.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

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

// The target's bytes [begin, end) as they are, when there are any.
void PutTargetRead(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> target, std::size_t begin,
                   std::size_t end)
{
    if (begin >= end)
        return;
    PutAction(out, TargetRead, end - begin);
    out.insert(out.end(), target.begin() + static_cast<std::ptrdiff_t>(begin),
               target.begin() + static_cast<std::ptrdiff_t>(end));
}

// Below this a run is cheaper as plain target bytes than as a target copy,
// whose action and offset take about three bytes.
constexpr std::size_t kMinRun = 8;

// How sparsely the source is indexed for source copies.
constexpr std::size_t kSourceStride = 2;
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
    void Literal(std::size_t begin, std::size_t end) { PutTargetRead(out_, target_, begin, end); }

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

// The number of bytes PutNumber writes for `value`.
std::size_t NumberSize(std::uint64_t value)
{
    std::size_t n = 1;
    while (value >>= 7) {
        --value;
        ++n;
    }
    return n;
}

std::uint64_t Signed(std::int64_t distance)
{
    return (static_cast<std::uint64_t>(distance < 0 ? -distance : distance) << 1) | (distance < 0);
}

// How many bytes from a and b agree, up to `most`.
std::size_t MatchLength(const std::uint8_t* a, const std::uint8_t* b, std::size_t most)
{
    std::size_t n = 0;
    while (n + 8 <= most) {
        std::uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y)
            return n + static_cast<std::size_t>(__builtin_ctzll(x ^ y) / 8);
        n += 8;
    }
    while (n < most && a[n] == b[n])
        ++n;
    return n;
}

// Positions of an image by the hash of the 6 bytes at each, newest first.
// Neither table is cleared: the heads come zeroed from calloc (which gets
// fresh pages of a large block from the system without writing them), a
// position stored as its number plus one, and a position's link is written
// when it is added, before anything can follow it. Clearing 10 MiB for two
// 1 MiB images cost more than the search itself, and the links of a target
// that mostly matches its source are never touched at all.
class Index {
public:
    static constexpr std::size_t kKey = 6;

    explicit Index(std::size_t size)
        : head_(static_cast<std::uint32_t*>(std::calloc(std::size_t{1} << kBits, sizeof(std::uint32_t)))),
          prev_(new std::uint32_t[std::max<std::size_t>(size, 1)])
    {
        if (!head_)
            throw std::bad_alloc();
    }

    static std::uint32_t Hash(const std::uint8_t* p)
    {
        std::uint64_t v = 0;
        std::memcpy(&v, p, kKey);
        return static_cast<std::uint32_t>((v * 0x9E3779B97F4A7C15ull) >> (64 - kBits));
    }
    void Add(std::uint32_t pos, std::uint32_t hash)
    {
        prev_[pos] = head_.get()[hash];
        head_.get()[hash] = pos + 1;
    }
    std::uint32_t First(std::uint32_t hash) const { return head_.get()[hash] - 1; }
    std::uint32_t Next(std::uint32_t pos) const { return prev_[pos] - 1; }

    static constexpr std::uint32_t kNone = UINT32_MAX;

private:
    struct Free {
        void operator()(std::uint32_t* p) const { std::free(p); }
    };
    static constexpr int kBits = 18;
    std::unique_ptr<std::uint32_t, Free> head_;
    std::unique_ptr<std::uint32_t[]> prev_;
};

// The actions of a patch found as the standard BPS creators find them: at
// each position the longest of a source read (the same place), a source copy
// (from anywhere in the source) and a target copy (from anything written
// already, runs included), each weighed by what its action and offset cost;
// where none pays, target bytes. Hash chains of 6-byte keys find the copies,
// a few dozen candidates deep.
class CopyingWriter {
public:
    CopyingWriter(std::span<const std::uint8_t> source, std::span<const std::uint8_t> target,
                  std::vector<std::uint8_t>& out)
        : source_(source), target_(target), out_(out), sources_(source.size()), targets_(target.size())
    {
        // Every kSourceStride-th position: a copy from anywhere else is met a
        // byte into it and stretched back to where it starts, and half the
        // keys is half the time, which hashing the whole megabyte had been
        // most of. Every fourth was quicker still, but missed the short
        // stretches between a maze's edits: 3% larger on a 42-level pack.
        for (std::size_t i = 0; i + Index::kKey <= source.size(); i += kSourceStride)
            sources_.Add(static_cast<std::uint32_t>(i), Index::Hash(source.data() + i));
    }

    void Write()
    {
        const std::size_t n = target_.size();
        std::size_t literal = 0;
        std::size_t pos = 0;
        while (pos < n) {
            const std::size_t read = pos < source_.size() ? MatchLength(source_.data() + pos, target_.data() + pos,
                                                                        std::min(source_.size(), n) - pos)
                                                          : 0;
            // A long stretch in place is the cheapest action there is.
            if (read >= 32) {
                Literal(literal, pos);
                PutAction(out_, SourceRead, read);
                pos += read;
                literal = pos;
                continue;
            }
            Choice best{SourceRead, read, 0, 0, read >= 2 ? static_cast<std::int64_t>(read) - 1 : 0};
            if (pos + Index::kKey <= n) {
                const std::uint32_t hash = Index::Hash(target_.data() + pos);
                Search(sources_, hash, source_, pos, pos - literal, SourceCopy, best);
                Search(targets_, hash, target_, pos, 0, TargetCopy, best);
                targets_.Add(static_cast<std::uint32_t>(pos), hash);
            }
            // Paid for only when it saves more than the literal action it
            // may cut in two would cost again.
            if (best.gain < 3) {
                ++pos;
                continue;
            }
            // A copy stretched back takes those bytes from the literal.
            pos -= best.back;
            Literal(literal, pos);
            Put(best);
            for (std::size_t k = pos + best.back + 1; k < pos + best.length && k + Index::kKey <= n; ++k)
                targets_.Add(static_cast<std::uint32_t>(k), Index::Hash(target_.data() + k));
            pos += best.length;
            literal = pos;
        }
        Literal(literal, n);
    }

private:
    struct Choice {
        Action action;
        std::size_t length;
        std::size_t from; // for copies
        std::size_t back; // bytes before the position the copy starts at
        std::int64_t gain; // bytes saved against sending them as target bytes
    };

    // `backMost`: how far a match may reach back before `pos` (into the
    // literal bytes not yet written).
    void Search(const Index& index, std::uint32_t hash, std::span<const std::uint8_t> image, std::size_t pos,
                std::size_t backMost, Action action, Choice& best) const
    {
        constexpr int kDepth = 48;
        constexpr std::size_t kGoodEnough = 256;
        const std::size_t rel = action == SourceCopy ? sourceRel_ : targetRel_;
        int depth = 0;
        for (std::uint32_t at = index.First(hash); at != Index::kNone && depth < kDepth;
             at = index.Next(at), ++depth) {
            // A target copy may run on into the bytes it writes itself.
            const std::size_t most = action == SourceCopy ? std::min(image.size() - at, target_.size() - pos)
                                                          : target_.size() - pos;
            std::size_t length = MatchLength(image.data() + at, target_.data() + pos, most);
            if (length < 4)
                continue;
            std::size_t back = 0;
            while (back < backMost && back < at && image[at - back - 1] == target_[pos - back - 1])
                ++back;
            length += back;
            const std::size_t from = at - back;
            const std::int64_t cost =
                static_cast<std::int64_t>(NumberSize((std::uint64_t(length) - 1) << 2)
                                          + NumberSize(Signed(static_cast<std::int64_t>(from) - static_cast<std::int64_t>(rel))));
            const std::int64_t gain = static_cast<std::int64_t>(length) - cost;
            if (gain > best.gain) {
                best = {action, length, from, back, gain};
                if (length >= kGoodEnough)
                    return;
            }
        }
    }

    void Put(const Choice& c)
    {
        PutAction(out_, c.action, c.length);
        if (c.action == SourceRead)
            return;
        std::size_t& rel = c.action == SourceCopy ? sourceRel_ : targetRel_;
        PutNumber(out_, Signed(static_cast<std::int64_t>(c.from) - static_cast<std::int64_t>(rel)));
        rel = c.from + c.length;
    }

    void Literal(std::size_t begin, std::size_t end) { PutTargetRead(out_, target_, begin, end); }

    std::span<const std::uint8_t> source_, target_;
    std::vector<std::uint8_t>& out_;
    Index sources_, targets_;
    std::size_t sourceRel_ = 0, targetRel_ = 0; // the decoder's copy offsets
};

std::vector<std::uint8_t> Header(std::size_t sourceSize, std::size_t targetSize)
{
    std::vector<std::uint8_t> out{'B', 'P', 'S', '1'};
    PutNumber(out, sourceSize);
    PutNumber(out, targetSize);
    PutNumber(out, 0); // no metadata: some patchers choke on it
    return out;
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

namespace {

// Source reads where the images agree, target bytes where they differ and
// runs as copies of the byte just written: what an IPS file does, in BPS.
void WriteInPlace(std::span<const std::uint8_t> source, std::span<const std::uint8_t> target,
                  std::vector<std::uint8_t>& out)
{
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
}

void Footer(std::vector<std::uint8_t>& out, std::uint32_t sourceCrc, std::uint32_t targetCrc)
{
    bytes::AppendLe32(out, sourceCrc);
    bytes::AppendLe32(out, targetCrc);
    bytes::AppendLe32(out, Crc32(out));
}

} // namespace

std::vector<std::uint8_t> BuildBps(std::span<const std::uint8_t> source, std::span<const std::uint8_t> target)
{
    // Both ways, the shorter kept: the copies' search is greedy, and where
    // nothing moved the plain one is never longer than the IPS of the change.
    std::vector<std::uint8_t> copying = Header(source.size(), target.size());
    CopyingWriter(source, target, copying).Write();
    std::vector<std::uint8_t> inPlace = Header(source.size(), target.size());
    WriteInPlace(source, target, inPlace);
    std::vector<std::uint8_t>& out = copying.size() <= inPlace.size() ? copying : inPlace;
    Footer(out, Crc32(source), Crc32(target));
    return std::move(out);
}

} // namespace korvane
