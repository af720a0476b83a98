// Test support shared by the tests, the benchmarks and the fuzz targets:
// one synthetic ROM, patches, a plain IPS reader to check exports against,
// the file helpers (testfiles.h), and devices and limits that make reads and writes fail.
#pragma once

#include "document/level.h"
#include "document/patch.h"
#include "support/testfiles.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace romtest {

// 1 MiB with the identification bytes set and every other byte a position
// pattern, so a byte written where it should not be, or a byte that should
// have been kept, shows up.
inline std::vector<std::uint8_t> SyntheticRom()
{
    std::vector<std::uint8_t> img(0x100000);
    for (std::size_t i = 0; i < img.size(); ++i)
        img[i] = static_cast<std::uint8_t>((i * 7 + (i >> 8)) | 0x01);
    const char id[] = "2KWQTE";
    for (std::size_t k = 0; k < 6; ++k)
        img[0xFFDF9 + k] = static_cast<std::uint8_t>(id[k]);
    return img;
}

// Copies without giving up the memory `to` already has: in a fuzz target a
// fresh megabyte an input, its pages faulted in under the sanitizer, would
// be most of the time.
inline void CopyInto(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& from)
{
    to.resize(from.size());
    std::memcpy(to.data(), from.data(), from.size());
}

// CRC32 bit by bit, so that a check does not share a table or a library
// with the code it checks.
inline std::uint32_t ReferenceCrc32(std::span<const std::uint8_t> bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline korvane::Resource MakeRes(std::uint8_t kind, std::uint8_t index, std::vector<std::uint8_t> data)
{
    korvane::Resource r;
    r.Kind = kind;
    r.Index = index;
    r.Length = static_cast<std::int16_t>(data.size());
    r.Data = data.empty() ? std::vector<std::uint8_t>{0} : std::move(data);
    return r;
}

inline korvane::Patch MakePatch(std::initializer_list<korvane::Resource> resources)
{
    korvane::Patch p;
    for (const auto& r : resources)
        p.AppendRaw(r);
    return p;
}

// One resource of every kind the program knows, in kind order, each as Add
// makes it.
// Each of `levels` with a new resource of every level kind, as Add makes
// them, level by level.
inline korvane::Patch LevelPack(std::initializer_list<int> levels)
{
    korvane::Patch p;
    for (int level : levels)
        for (std::uint8_t kind : korvane::LevelKinds)
            p.AppendRaw(korvane::NewResource(kind, level));
    return p;
}

inline korvane::Patch OneOfEveryKind()
{
    korvane::Patch p;
    for (int kind = 0; kind < korvane::KindCount; ++kind)
        p.AddResource(static_cast<std::uint8_t>(kind));
    return p;
}

// Whether two patches hold the same document: the description and every
// resource, byte for byte. What undo and redo must give back, for the
// history's own tests and for those that drive it through the windows.
inline bool SameContent(const korvane::Patch& a, const korvane::Patch& b)
{
    return a.Description == b.Description && a.Resources() == b.Resources();
}

// The largest patch the format holds: 255 resources of 32767 bytes and the
// longest description, about 8 MB.
inline korvane::Patch LargestPatch()
{
    korvane::Patch p;
    p.Description.assign(korvane::MaxDescriptionLength, 'd');
    for (int i = 0; i < korvane::MaxResources; ++i) {
        korvane::Resource r;
        r.Kind = static_cast<std::uint8_t>(i % 7);
        r.Index = static_cast<std::uint8_t>(i % 46);
        r.Length = korvane::MaxResourceLength;
        r.Data.assign(korvane::MaxResourceLength, static_cast<std::uint8_t>(i));
        p.AppendRaw(std::move(r));
    }
    return p;
}

// IPS record bodies as they stand inside a resource.
inline std::vector<std::uint8_t> PlainRec(std::uint32_t offset, std::vector<std::uint8_t> bytes)
{
    std::vector<std::uint8_t> out(5 + bytes.size());
    out[0] = static_cast<std::uint8_t>(offset >> 16);
    out[1] = static_cast<std::uint8_t>(offset >> 8);
    out[2] = static_cast<std::uint8_t>(offset);
    out[3] = static_cast<std::uint8_t>(bytes.size() >> 8);
    out[4] = static_cast<std::uint8_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), out.begin() + 5);
    return out;
}

inline std::vector<std::uint8_t> RunRec(std::uint32_t offset, std::uint16_t count, std::uint8_t value)
{
    return {static_cast<std::uint8_t>(offset >> 16), static_cast<std::uint8_t>(offset >> 8),
            static_cast<std::uint8_t>(offset),       0,
            0,                                       static_cast<std::uint8_t>(count >> 8),
            static_cast<std::uint8_t>(count),        value};
}

inline std::vector<std::uint8_t> Cat(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Kept apart from the program's own IPS code on purpose: an export is checked
// against an independent reading, not against the code that wrote it.
// A plain IPS reader written the way common patchers read: records until the
// three bytes "EOF" stand where an offset would. Empty result when the file is
// malformed.
// In place; false when the file is malformed.
inline bool ApplyIpsFileTo(std::vector<std::uint8_t>& image, std::span<const std::uint8_t> ips)
{
    if (ips.size() < 8 || QByteArray(reinterpret_cast<const char*>(ips.data()), 5) != "PATCH")
        return false;
    std::size_t p = 5;
    for (;;) {
        if (ips.size() - p < 3)
            return false;
        if (ips[p] == 'E' && ips[p + 1] == 'O' && ips[p + 2] == 'F')
            return p + 3 == ips.size();
        if (ips.size() - p < 5)
            return false;
        const std::size_t offset = std::size_t{ips[p]} << 16 | std::size_t{ips[p + 1]} << 8 | ips[p + 2];
        const std::size_t size = std::size_t{ips[p + 3]} << 8 | ips[p + 4];
        p += 5;
        if (size != 0) {
            if (ips.size() - p < size)
                return false;
            if (image.size() < offset + size)
                image.resize(offset + size, 0);
            std::copy(ips.begin() + static_cast<std::ptrdiff_t>(p), ips.begin() + static_cast<std::ptrdiff_t>(p + size),
                      image.begin() + static_cast<std::ptrdiff_t>(offset));
            p += size;
        } else {
            if (ips.size() - p < 3)
                return false;
            const std::size_t count = std::size_t{ips[p]} << 8 | ips[p + 1];
            if (image.size() < offset + count)
                image.resize(offset + count, 0);
            std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(offset), count, ips[p + 2]);
            p += 3;
        }
    }
}

inline std::optional<std::vector<std::uint8_t>> ApplyIpsFile(std::vector<std::uint8_t> image,
                                                             std::span<const std::uint8_t> ips)
{
    if (!ApplyIpsFileTo(image, ips))
        return std::nullopt;
    return image;
}

// A buffer whose reads, or writes, fail once a number of bytes have passed,
// the way a bad sector or a full disk fails: a short count first, then an
// error with the system's words. A limit below zero never fails.
class FailingDevice : public QBuffer {
public:
    FailingDevice(const QByteArray& content, qint64 readLimit, qint64 writeLimit)
        : readLeft_(readLimit), writeLeft_(writeLimit)
    {
        setData(content);
    }

protected:
    qint64 readData(char* data, qint64 len) override
    {
        if (readLeft_ >= 0) {
            if (readLeft_ == 0) {
                setErrorString("Input/output error");
                return -1;
            }
            len = std::min(len, readLeft_);
            readLeft_ -= len;
        }
        return QBuffer::readData(data, len);
    }
    qint64 writeData(const char* data, qint64 len) override
    {
        if (writeLeft_ >= 0) {
            if (writeLeft_ == 0) {
                setErrorString("No space left on device");
                return -1;
            }
            len = std::min(len, writeLeft_);
            writeLeft_ -= len;
        }
        return QBuffer::writeData(data, len);
    }

private:
    qint64 readLeft_, writeLeft_;
};

inline QByteArray ToQBytes(std::span<const std::uint8_t> b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

inline std::vector<std::uint8_t> FromQBytes(const QByteArray& b) { return std::vector<std::uint8_t>(b.begin(), b.end()); }

// While it lives, no file of this process may grow past `bytes`: writes
// beyond fail with EFBIG ("File too large"), a full disk in miniature.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN); // else the process is killed
        rlimit lim = saved_;
        lim.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

// Root may open any file: checks of file access are made as an ordinary user
// (nobody) while it lives.
class AsOrdinaryUser {
public:
    AsOrdinaryUser()
    {
        if (::geteuid() == 0) {
            ::setfsgid(65534);
            ::setfsuid(65534);
        }
    }
    ~AsOrdinaryUser()
    {
        if (::geteuid() == 0) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
    }
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;
};

} // namespace romtest
