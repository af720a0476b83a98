// The IPS patch format, once for the whole program: the file frame ("PATCH",
// body, "EOF"), its limits, the records of a body, and a whole file made
// from two images.
//
// An IPS resource holds a body without its frame; the IPS editor adds and
// strips the frame, the patcher checks and applies the records, and the
// exports write their files, all through this header.
#pragma once

#include <QString>
#include <cstdint>
#include <span>
#include <vector>

class QIODevice;

namespace korvane::ips {

inline constexpr char Header[] = "PATCH";
inline constexpr char Trailer[] = "EOF";
inline constexpr std::size_t HeaderSize = 5;
inline constexpr std::size_t FrameSize = 8; // header and trailer
// A record's offset has 3 bytes and its size 2.
inline constexpr std::size_t MaxOffset = 0xFFFFFF;
inline constexpr std::size_t MaxRecordSize = 0xFFFF;
// Readers take a record at this offset for the trailer: its bytes are "EOF".
inline constexpr std::size_t EofOffset = 0x454F46;

// One record of a body. A plain record copies `count` bytes from `data`; a
// run record (data == nullptr) writes `value` `count` times.
struct Record {
    std::size_t at = 0;     // where the record starts in the body
    std::size_t offset = 0; // where in the image it writes
    std::size_t count = 0;  // how many bytes it writes
    const std::uint8_t* data = nullptr;
    std::uint8_t value = 0;
};

// Walks the records of a body as it stands in a resource: no trailer, the
// body ends where its bytes end.
class RecordReader {
public:
    explicit RecordReader(std::span<const std::uint8_t> body) : body_(body) {}

    // The next record; false at the end of the body, or at a record cut
    // short by it, which is then reported by CutShort.
    bool Next(Record& record);

    // After Next returned false: whether a record ran past the end, where
    // it starts, and whether its header was whole (so its data ran over).
    bool CutShort() const { return cutShort_; }
    std::size_t CutShortAt() const { return pos_; }
    bool HeaderWhole() const { return headerWhole_; }

private:
    std::span<const std::uint8_t> body_;
    std::size_t pos_ = 0;
    bool cutShort_ = false;
    bool headerWhole_ = false;
};

// A record the planner below chose; a plain one's bytes are the target's
// own from `offset` on, a run writes `value`.
struct Planned {
    std::size_t offset = 0;
    std::size_t count = 0;
    bool run = false;
    std::uint8_t value = 0;
    std::size_t Size() const { return run ? 8 : 5 + count; }
};

// How bytes past the end of the image a body is applied to are taken.
enum class Growth {
    Written,   // every one is written, as a file for any patcher needs
    ZeroFilled // zeros may be left out but the last byte: Patch ROM fills a gap before a record with zeros
};

// The records that turn `before` into `after` (at least as long), plain and
// run records chosen so that the sum of their sizes is least, none starting
// at EofOffset and none past MaxOffset. `after` may be at most MaxOffset +
// MaxRecordSize bytes long.
std::vector<Planned> PlanRecords(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after,
                                 Growth growth);

// Appends a planned record, taking a plain record's bytes from `after`.
void AppendPlanned(std::vector<std::uint8_t>& out, const Planned& record, std::span<const std::uint8_t> after);

// Where a plain record [offset, offset + count) may be cut so that its first
// part holds at most `most` bytes (at least 2) and the second does not start
// at EofOffset: `most`, or one less.
std::size_t CutPoint(std::size_t offset, std::size_t count, std::size_t most);

// Appends a plain record. Precondition: offset <= MaxOffset and
// bytes.size() is 1 to MaxRecordSize.
void AppendRecord(std::vector<std::uint8_t>& out, std::size_t offset, std::span<const std::uint8_t> bytes);

// The file: "PATCH", the body, "EOF", nothing before or after. A record of
// the body at EofOffset, which every reader would take for the end, starts
// one byte earlier instead, rewriting that byte with the value it holds at
// that point (what an earlier record of the body wrote there, else the zero
// of the growth: the game's image ends long before).
std::vector<std::uint8_t> FileFromBody(std::span<const std::uint8_t> body);

// What reading an IPS file for a resource gives.
struct BodyRead {
    enum Outcome {
        Read,        // `body` holds the bytes between the header and the last 3 bytes
        NotIps,      // does not begin with "PATCH", or has no room for a trailer
        TooLarge,    // the file is longer than `maxFileSize`
        CannotRead,  // the system's `reason` says why
    } outcome = CannotRead;
    std::vector<std::uint8_t> body;
    QString reason;
};

// Reads a file framed as above from a device open for reading, at its start:
// the header must be "PATCH"; the last 3 bytes are dropped unexamined
// (normally "EOF"). The length is taken from the open device.
BodyRead ReadBody(QIODevice& device, std::size_t maxFileSize);
// The same for the ordinary file at `path`; a FIFO or device is refused, not waited on.
BodyRead ReadBodyFile(const QString& path, std::size_t maxFileSize);

} // namespace korvane::ips

namespace korvane {

// A standard IPS file ("PATCH", records, "EOF") that turns `original` into
// `patched`, for any ordinary IPS patcher: no record starts at 0x454F46 (which
// readers take for "EOF"), records hold at most 0xFFFF bytes, and bytes past
// the end of `original` are all written so the file grows exactly as `patched`
// does. `patched` must be at least as long as `original` and at most
// 0xFFFFFF + 0xFFFF bytes, which is all an IPS record can reach; otherwise
// the result is empty, as no IPS file can describe the change.
std::vector<std::uint8_t> BuildIps(std::span<const std::uint8_t> original, std::span<const std::uint8_t> patched);

} // namespace korvane
