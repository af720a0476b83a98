#include "document/patchfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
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

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> b) : bytes_(b) {}
    bool has(std::size_t n) const { return bytes_.size() - pos_ >= n; }
    std::uint8_t byte() { return bytes_[pos_++]; }
    std::int16_t word()
    {
        const auto lo = bytes_[pos_], hi = bytes_[pos_ + 1];
        pos_ += 2;
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
    }
    std::span<const std::uint8_t> take(std::size_t n)
    {
        auto s = bytes_.subspan(pos_, n);
        pos_ += n;
        return s;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

void Fail(LoadResult& r, const Message& m, bool reset)
{
    r.steps.push_back({LoadStep::ShowMessage, m, {}});
    if (reset)
        r.steps.push_back({LoadStep::Reset, {}, {}});
    r.patch.Clear();
    r.ok = false;
}

} // namespace

LoadResult ParsePatch(std::span<const std::uint8_t> bytes)
{
    LoadResult r;
    Reader in(bytes);
    if (!in.has(3) || std::memcmp(in.take(3).data(), "ORL", 3) != 0) {
        Fail(r, msg::NotAPatch, false);
        return r;
    }
    if (!in.has(1)) {
        Fail(r, msg::Damaged, false);
        return r;
    }
    if (in.byte() != 0) {
        Fail(r, msg::NewerVersion, false);
        return r;
    }
    if (!in.has(2)) {
        Fail(r, msg::Damaged, false);
        return r;
    }
    const int descLen = in.word();
    if (descLen < 0 || !in.has(static_cast<std::size_t>(descLen) + 1)) {
        Fail(r, msg::Damaged, false);
        return r;
    }
    const auto desc = in.take(static_cast<std::size_t>(descLen));
    r.patch.Description.assign(desc.begin(), desc.end());
    const int count = in.byte();
    bool noticeShown = false;
    for (int i = 1; i <= count; ++i) {
        if (!in.has(1)) {
            Fail(r, msg::Damaged, true);
            return r;
        }
        Resource res;
        res.Kind = in.byte();
        if (!IsKnownKind(res.Kind) && !noticeShown) {
            r.steps.push_back({LoadStep::ShowMessage, msg::UnknownKind, {}});
            noticeShown = true;
        }
        if (!in.has(3)) {
            Fail(r, msg::Damaged, true);
            return r;
        }
        res.Index = in.byte();
        res.Length = in.word();
        if (res.Length < 0) {
            Fail(r, msg::TooLarge, true);
            return r;
        }
        if (!in.has(static_cast<std::size_t>(res.Length))) {
            Fail(r, msg::Damaged, true);
            return r;
        }
        const auto data = in.take(static_cast<std::size_t>(res.Length));
        res.Data.assign(data.begin(), data.end());
        if (res.Data.empty())
            res.Data.push_back(0);
        const int n = r.patch.AppendRaw(std::move(res));
        r.steps.push_back({LoadStep::AddRow, {}, r.patch.ResourceLabel(n)});
    }
    r.ok = true;
    return r;
}

LoadResult LoadPatchFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A missing file in an existing folder is simply "not a patch"; anything
        // else (no such folder, no access) is the system's to explain.
        const QFileInfo info(path);
        if (!info.exists() && info.absoluteDir().exists())
            return ParsePatch({});
        LoadResult r;
        Fail(r,
             Message{("The patch file could not be read.\r\n" + file.errorString()).toStdString(), "Can't open file",
                     Icon::Error},
             false);
        return r;
    }
    const qint64 size = std::min<qint64>(std::max<qint64>(file.size(), 0), MaxPatchFileBytes);
    // Parsing straight from a mapping of the file saves a copy of up to 8 MB.
    if (size > 0) {
        if (uchar* mapped = file.map(0, size)) {
            LoadResult r = ParsePatch({mapped, static_cast<std::size_t>(size)});
            file.unmap(mapped);
            return r;
        }
    }
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(size));
    qint64 got = 0;
    while (got < size) {
        const qint64 n = file.read(reinterpret_cast<char*>(buf.data()) + got, size - got);
        if (n < 0) {
            LoadResult r;
            Fail(r,
                 Message{("The patch file could not be read.\r\n" + file.errorString()).toStdString(),
                         "Can't open file", Icon::Error},
                 false);
            return r;
        }
        if (n == 0)
            break;
        got += n;
    }
    buf.resize(static_cast<std::size_t>(got));
    return ParsePatch(buf);
}

std::vector<std::uint8_t> SerializePatch(const Patch& patch)
{
    auto contentLength = [](const Resource& res) {
        return std::min<std::size_t>(static_cast<std::size_t>(std::max<int>(res.Length, 0)), res.Data.size());
    };
    const std::size_t descLen = std::min<std::size_t>(patch.Description.size(), MaxDescriptionLength);
    std::size_t total = 7 + descLen;
    for (const Resource& res : patch.Resources())
        total += 4 + contentLength(res);

    std::vector<std::uint8_t> out(total);
    std::uint8_t* p = out.data();
    auto word = [&p](std::size_t v) {
        *p++ = static_cast<std::uint8_t>(v & 0xFF);
        *p++ = static_cast<std::uint8_t>((v >> 8) & 0xFF);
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
        const std::size_t len = contentLength(res);
        *p++ = res.Kind;
        *p++ = res.Index;
        word(len);
        if (len > 0)
            std::memcpy(p, res.Data.data(), len);
        p += len;
    }
    return out;
}

std::optional<Message> SavePatchFile(const Patch& patch, const QString& path)
{
    const std::vector<std::uint8_t> bytes = SerializePatch(patch);
    QSaveFile file(path);
    auto failure = [&file]() {
        return Message{("The patch could not be saved.\r\n" + file.errorString()).toStdString(), "Can't save file",
                       Icon::Error};
    };
    if (!file.open(QIODevice::WriteOnly))
        return failure();
    if (file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()))
        != static_cast<qint64>(bytes.size())) {
        auto m = failure();
        file.cancelWriting();
        return m;
    }
    if (!file.commit())
        return failure();
    return std::nullopt;
}

} // namespace korvane
