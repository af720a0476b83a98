// Putting bytes into a file and reading them back, for the tests, the
// benchmarks and the fuzz targets: one way, so that a file a test could not
// write fails it instead of leaving it to compare against nothing.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace romtest {

// Puts `bytes` into the file at `path`, replacing what it held. Throws when
// the file cannot be written whole: a test then fails with the reason, a
// benchmark or fuzz target stops.
inline void WriteFile(const QString& path, std::span<const std::uint8_t> bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot create test file " + path.toStdString() + ": " + f.errorString().toStdString());
    if (f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()))
        != static_cast<qint64>(bytes.size()))
        throw std::runtime_error("cannot write test file " + path.toStdString() + ": " + f.errorString().toStdString());
}

inline void WriteFile(const QString& path, const QByteArray& bytes)
{
    WriteFile(path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                              static_cast<std::size_t>(bytes.size())));
}

// What the file at `path` holds, as Qt holds bytes; empty when it cannot be
// read, so that a missing file fails the comparison it is used in.
inline QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The same as plain bytes.
inline std::vector<std::uint8_t> ReadFile(const QString& path)
{
    const QByteArray all = ReadAll(path);
    return std::vector<std::uint8_t>(all.begin(), all.end());
}

} // namespace romtest
