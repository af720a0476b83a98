// The scratch folder the tests of korvane-cli run it in: a ROM image as
// game.vb, and the files and patches a test puts beside it.
#pragma once

#include "document/patchfile.h"
#include "support/testfiles.h"

#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <gtest/gtest.h>
#include <span>
#include <utility>
#include <vector>

namespace romtest {

class CliFixture : public ::testing::Test {
protected:
    // `image` is what game.vb holds when a test begins.
    explicit CliFixture(std::vector<std::uint8_t> image) : image_(std::move(image)) {}

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        rom = dir.filePath("game.vb");
        WriteFile(rom, image_);
    }

    // `bytes` put into the folder as `name`; its path.
    QString FileIn(const QString& name, std::span<const std::uint8_t> bytes)
    {
        const QString path = dir.filePath(name);
        WriteFile(path, bytes);
        return path;
    }

    // `patch` saved into the folder as `name`; its path.
    QString SavePatch(const QString& name, const korvane::Patch& patch)
    {
        const QString path = dir.filePath(name);
        EXPECT_EQ(korvane::SavePatchFile(patch, path), korvane::Status::Ok());
        return path;
    }

    QTemporaryDir dir;
    QString rom;

private:
    std::vector<std::uint8_t> image_;
};

} // namespace romtest
