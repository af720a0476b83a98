#include "rom/ips.h"

#include "document/bytes.h"
#include "document/savefile.h"

#include <QIODevice>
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
