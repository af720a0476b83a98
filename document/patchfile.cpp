/*
 * Reads and writes the patch file format: the three bytes "ORL", a zero version byte, a signed
 * 16-bit description length and its text, a one-byte resource count, and then for each resource a
 * kind byte, an index byte, a 16-bit length and the body. One template, Parse, reads from either
 * of two sources that share the has/read/failure interface. SpanSource reads bytes already in
 * memory, and DeviceSource reads a device that has a size. A sequential device is first read into
 * a buffer and then parsed as a span. Parse records every message and list row as a LoadStep in
 * the order they happen, and each failure ends in Fail, which empties the patch and sets the
 * status. SerializePatch writes the same layout, and the two save functions pass its bytes on and
 * turn any failure text into a message.
 */
#include "document/patchfile.h"

#include "document/bytes.h"
#include "document/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace korvane {

namespace msg {
const Message NotAPatch{"This is not an Ombrelane patch file.", "Can't open file", Icon::Error};
const Message NewerVersion{"This patch is of a newer file format version than this version of Korvane can read. "
                           "Please update Korvane and then try again.",
                           "Can't open file", Icon::Warning};
const Message UnknownKind{"This patch contains one or more resources that this version of Korvane can't edit.\r\n"
                          "You will be able to see such resources, but you will not be able to edit them or apply "
                          "them to ROMs.",
                          "Unknown resource kind found", Icon::Information};
const Message TooLarge{"This patch contains a resource larger than 32K.\r\nKorvane cannot open such patches.",
                       "Can't open file", Icon::Error};
const Message Damaged{"This patch file is damaged or incomplete.", "Can't open file", Icon::Error};
} // namespace msg

namespace {

// Bytes of a patch already in memory.
class SpanSource {
public:
    explicit SpanSource(std::span<const std::uint8_t> b) : bytes_(b) {}
    // Counts what is left after pos_. Parse asks has before it reads each field, so pos_ stays
    // inside the span and the subtraction cannot wrap.
    bool has(std::size_t n) const { return bytes_.size() - pos_ >= n; }
    void read(std::uint8_t* out, std::size_t n)
    {
        // An empty span may have a null data pointer, and memcpy must not get a null pointer even
        // for zero bytes.
        if (n > 0)
            std::memcpy(out, bytes_.data() + pos_, n);
        pos_ += n;
    }
    // Bytes in memory cannot fail to arrive, so every shortfall shows up through has and never
    // here.
    Status failure() const { return {}; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

Message ReadFailure(const QString& reason)
{
    return Message{("The patch file could not be read.\r\n" + reason).toStdString(), "Can't open file", Icon::Error};
}

Message OpenFailure(const QString& reason)
{
    return Message{("The patch file could not be opened.\r\n" + reason).toStdString(), "Can't open file", Icon::Error};
}

// A patch read straight from a device, each resource's bytes into the
// resource itself. The size is taken once at the start; a device that
// shrinks or fails while it is read ends in a message, never in a crash.
// Small fields come through a little look-ahead, so a record costs about one
// read of the system; resource bodies go straight to their place.
class DeviceSource {
public:
    DeviceSource(QIODevice& d, std::size_t size) : device_(d), remaining_(size), unfetched_(size) {}
    // Once a read has failed, has is always false, so Parse stops at its next check.
    bool has(std::size_t n) const { return !failed_ && remaining_ >= n; }
    void read(std::uint8_t* out, std::size_t n)
    {
        // Takes what the look-ahead holds first. If at least kAhead bytes are still wanted, they
        // go straight into out; a smaller rest comes through refills. For example, with n = 10000
        // and 100 bytes buffered, Take gives 100 and then 9900 bytes are fetched directly. With n
        // = 3 and nothing buffered, Refill reads up to 4096 bytes and Take copies 3 of them.
        std::size_t got = Take(out, n);
        if (n - got >= kAhead)
            got += Fetch(out + got, n - got);
        while (got < n && Refill())
            got += Take(out + got, n - got);
        // The rest is zero-filled so the caller's field holds a defined value, and the reason is
        // kept for failure() to report.
        if (got < n) {
            Stop(QStringLiteral("The file became shorter while it was read."));
            std::memset(out + got, 0, n - got);
        }
        // The min keeps remaining_ from wrapping below zero when the file came up short.
        remaining_ -= std::min(remaining_, n);
    }
    Status failure() const { return failed_ ? Status(ReadFailure(reason_)) : Status(); }

private:
    static constexpr std::size_t kAhead = 4096;

    std::size_t Take(std::uint8_t* out, std::size_t n)
    {
        // The look-ahead's unread bytes are those from begin_ up to end_.
        const std::size_t k = std::min(n, end_ - begin_);
        if (k > 0)
            std::memcpy(out, ahead_ + begin_, k);
        begin_ += k;
        return k;
    }
    // Reads up to `n` bytes of the device, never past the size taken at the start.
    std::size_t Fetch(std::uint8_t* out, std::size_t n)
    {
        std::size_t got = 0;
        // Clamping to unfetched_ keeps any bytes past the size taken at the start unread.
        n = std::min(n, unfetched_);
        while (!failed_ && got < n) {
            const qint64 k = device_.read(reinterpret_cast<char*>(out) + got, static_cast<qint64>(n - got));
            // A negative result is a device error and records its text; zero means no more data.
            // Either one ends the loop.
            if (k < 0)
                Stop(device_.errorString());
            if (k <= 0)
                break;
            got += static_cast<std::size_t>(k);
        }
        unfetched_ -= got;
        return got;
    }
    bool Refill()
    {
        // Refill runs only after Take has emptied the look-ahead, so resetting begin_ throws
        // nothing away.
        begin_ = 0;
        end_ = failed_ ? 0 : Fetch(ahead_, kAhead);
        return end_ > 0;
    }
    void Stop(const QString& reason)
    {
        // Only the first reason is kept, so a later shortfall does not hide the device error that
        // caused it.
        if (!failed_)
            reason_ = reason;
        failed_ = true;
    }

    QIODevice& device_;
    std::size_t remaining_; // bytes the parser has not consumed
    std::size_t unfetched_; // bytes not yet asked of the device
    std::uint8_t ahead_[kAhead];
    std::size_t begin_ = 0, end_ = 0;
    bool failed_ = false;
    QString reason_;
};

// The message step comes before the optional Reset. The status carries the same message, and the
// patch is emptied whatever was read before the failure.
void Fail(LoadedPatch& r, const Message& m, bool reset)
{
    r.steps.push_back({LoadStep::ShowMessage, m, {}});
    if (reset)
        r.steps.push_back({LoadStep::Reset, {}, {}});
    r.patch.Clear();
    r.status = m;
}

template <class Source>
std::uint8_t Byte(Source& in)
{
    std::uint8_t b = 0;
    in.read(&b, 1);
    return b;
}

template <class Source>
std::int16_t Word(Source& in)
{
    std::uint8_t b[2] = {};
    in.read(b, 2);
    // The value is cast to a signed 16-bit number, so any value of 32768 or more comes out
    // negative, and Parse treats that as a bad length.
    return static_cast<std::int16_t>(bytes::GetLe16(b));
}

template <class Source>
LoadedPatch Parse(Source& in)
{
    LoadedPatch r;
    // Any way the input falls short is reported the same, whether the bytes
    // were never there or the file could not give them.
    auto damaged = [&r, &in](bool reset) {
        Fail(r, in.failure().failed() ? in.failure().message() : msg::Damaged, reset);
    };

    std::uint8_t magic[3] = {};
    // The magic is read only when three bytes are there. Empty input, such as the missing file
    // LoadPatchFile passes on, ends as "not a patch", while a device error is reported as that
    // error.
    if (!in.has(3) || (in.read(magic, 3), std::memcmp(magic, "ORL", 3) != 0)) {
        if (Status f = in.failure(); f.failed())
            Fail(r, f.message(), false);
        else
            Fail(r, msg::NotAPatch, false);
        return r;
    }
    if (!in.has(1)) {
        damaged(false);
        return r;
    }
    // Any version byte other than zero is taken as a newer format. This is skipped when the byte
    // came from a failed read.
    if (Byte(in) != 0) {
        if (Status f = in.failure(); f.failed())
            Fail(r, f.message(), false);
        else
            Fail(r, msg::NewerVersion, false);
        return r;
    }
    if (!in.has(2)) {
        damaged(false);
        return r;
    }
    const int descLen = Word(in);
    // The has check covers the description and the count byte that follows it. For example,
    // descLen 5 needs 6 bytes left, so the count read below needs no check of its own.
    if (descLen < 0 || !in.has(static_cast<std::size_t>(descLen) + 1)) {
        damaged(false);
        return r;
    }
    r.patch.Description.resize(static_cast<std::size_t>(descLen));
    in.read(reinterpret_cast<std::uint8_t*>(r.patch.Description.data()), static_cast<std::size_t>(descLen));
    const int count = Byte(in);
    // This catches a device that failed or shrank during the description or count read.
    if (in.failure().failed()) {
        damaged(false);
        return r;
    }
    // The unknown-kind notice is added at most once per file. It goes before the row of the first
    // such resource, and never for a kind byte that came from a failed read.
    bool noticeShown = false;
    // The count is a single byte, 0 to 255. A count of 0 gives an empty patch with an ok status.
    for (int i = 1; i <= count; ++i) {
        if (!in.has(1)) {
            // Rows may already have been added by now, so the failure also appends a Reset step to
            // clear them.
            damaged(true);
            return r;
        }
        Resource res;
        res.Kind = Byte(in);
        if (!IsKnownKind(res.Kind) && !noticeShown && in.failure().ok()) {
            r.steps.push_back({LoadStep::ShowMessage, msg::UnknownKind, {}});
            noticeShown = true;
        }
        if (!in.has(3)) {
            damaged(true);
            return r;
        }
        res.Index = Byte(in);
        res.Length = Word(in);
        // A negative length is reported as too large only when it was truly read. A length that
        // came from a failed read falls through to the has check and ends as that read failure.
        if (res.Length < 0 && in.failure().ok()) {
            Fail(r, msg::TooLarge, true);
            return r;
        }
        if (!in.has(static_cast<std::size_t>(std::max<int>(res.Length, 0)))) {
            damaged(true);
            return r;
        }
        // The buffer holds at least one byte. A zero-length resource keeps one zero byte, and the
        // read below copies nothing into it.
        res.Data.resize(static_cast<std::size_t>(std::max<int>(res.Length, 1)), 0);
        in.read(res.Data.data(), static_cast<std::size_t>(res.Length));
        if (in.failure().failed()) {
            damaged(true);
            return r;
        }
        const int n = r.patch.AppendRaw(std::move(res));
        // Each resource read adds exactly one AddRow step, labelled through the index AppendRaw
        // returns.
        r.steps.push_back({LoadStep::AddRow, {}, r.patch.ResourceLabel(n)});
    }
    return r;
}

} // namespace

LoadedPatch ParsePatch(std::span<const std::uint8_t> bytes)
{
    SpanSource in(bytes);
    return Parse(in);
}

LoadedPatch LoadPatchFile(QIODevice& device)
{
    if (!device.isSequential()) {
        // Bytes past the largest patch the format can hold are never read.
        const qint64 left = std::max<qint64>(device.size() - device.pos(), 0);
        DeviceSource in(device, static_cast<std::size_t>(std::min<qint64>(left, MaxPatchFileBytes)));
        return Parse(in);
    }
    // A pipe has no length to plan with: it is read to its end, or as far
    // as a patch can reach, and then parsed.
    std::vector<std::uint8_t> bytes;
    // The buffer grows in 64K steps up to MaxPatchFileBytes and is trimmed after each read to what
    // arrived. For a 100000-byte pipe, the first read gives 65536 bytes; the buffer then grows to
    // 131072, the read gives 34464, the buffer is trimmed to 100000, and a read of 0 ends the
    // loop.
    constexpr std::size_t kStep = 1 << 16;
    while (bytes.size() < MaxPatchFileBytes) {
        const std::size_t at = bytes.size();
        bytes.resize(std::min(at + kStep, MaxPatchFileBytes));
        const qint64 k = device.read(reinterpret_cast<char*>(bytes.data()) + at, static_cast<qint64>(bytes.size() - at));
        // A device error ends the load with the error's text, and nothing read so far is parsed.
        if (k < 0) {
            LoadedPatch r;
            Fail(r, ReadFailure(device.errorString()), false);
            return r;
        }
        bytes.resize(at + static_cast<std::size_t>(k));
        if (k == 0)
            break;
    }
    return ParsePatch(bytes);
}

LoadedPatch LoadPatchFile(const QString& path)
{
    const OpenedFile opened = OpenOrdinaryFile(path, QIODevice::ReadOnly);
    if (!opened.file) {
        // A missing file in an existing folder is simply "not a patch"; any
        // other reason (no access, no such folder, not a file) is the system's.
        if (opened.errorNumber == ENOENT && QFileInfo(path).absoluteDir().exists())
            return ParsePatch({});
        LoadedPatch r;
        Fail(r, OpenFailure(opened.error), false);
        return r;
    }
    return LoadPatchFile(*opened.file);
}

std::vector<std::uint8_t> SerializePatch(const Patch& patch)
{
    const std::size_t descLen = std::min<std::size_t>(patch.Description.size(), MaxDescriptionLength);
    // The 7 bytes are three magic bytes, the version, two length bytes and the count. Each
    // resource adds 4 bytes (kind, index, two length bytes) plus its content. For example, a
    // 5-byte description with one 10-byte resource gives 7 + 5 + 4 + 10 = 26.
    std::size_t total = 7 + descLen;
    for (const Resource& res : patch.Resources())
        total += 4 + ContentLength(res);

    std::vector<std::uint8_t> out(total);
    std::uint8_t* p = out.data();
    auto word = [&p](std::size_t v) {
        bytes::PutLe16(p, static_cast<std::uint16_t>(v));
        p += 2;
    };
    *p++ = 'O';
    *p++ = 'R';
    *p++ = 'L';
    *p++ = 0;
    word(descLen);
    std::memcpy(p, patch.Description.data(), descLen);
    p += descLen;
    *p++ = static_cast<std::uint8_t>(patch.ResourceCount());
    for (const Resource& res : patch.Resources()) {
        const std::size_t len = ContentLength(res);
        *p++ = res.Kind;
        *p++ = res.Index;
        word(len);
        // Skipping the copy for an empty resource keeps a possibly null data pointer away from
        // memcpy.
        if (len > 0)
            std::memcpy(p, res.Data.data(), len);
        p += len;
    }
    return out;
}

namespace {
Message SaveFailure(const QString& reason)
{
    return Message{("The patch could not be saved.\r\n" + reason).toStdString(), "Can't save file", Icon::Error};
}
} // namespace

Status SavePatchFile(const Patch& patch, const QString& path)
{
    // Any failure text from the save helper is wrapped into the "Can't save file" message, so
    // callers only see a Status.
    if (auto failure = SaveFileBytes(path, SerializePatch(patch)))
        return SaveFailure(*failure);
    return {};
}

Status SavePatchFile(const Patch& patch, QIODevice& device)
{
    // WriteAll receives the same bytes as a file save, starting at the device's current position.
    if (auto failure = WriteAll(device, SerializePatch(patch)))
        return SaveFailure(*failure);
    return {};
}

} // namespace korvane
