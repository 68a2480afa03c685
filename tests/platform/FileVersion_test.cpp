/*
 * Looks for version records in the running test program and in files written to a temporary
 * folder. Record builds the text of a record, WriteFile stores it among other bytes, and
 * TZelFileVersion or GetFileVersionText reads it back. A file without a usable record gives zeros
 * rather than an error, and the same holds for a folder or a missing file.
 */
#include "platform/FileVersion.h"
#include "platform/Paths.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>

using namespace std::string_literals;

namespace {

// Test records are put together at run time: written as one literal they would be records in
// this very program file.
std::string Record(const std::string& numbers)
{
    return std::string("KREDORA-VERSION") + "-RECORD:" + numbers;
}

std::string WriteFile(const QTemporaryDir& dir, const std::string& name, const std::string& content)
{
    const std::string path = dir.path().toStdString() + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

}  // namespace

TEST(FileVersion, TheBuiltProgramCarriesVersion1022)
{
    EXPECT_EQ(EmbeddedVersionRecord(), Record("1.0.2.2;"));
    const TZelFileVersion version(ProgramFilePath());
    ASSERT_TRUE(version.HasVersionInfo());
    // Each word packs two 16-bit numbers, the first in the high half: 1.0 becomes 0x00010000 and
    // 2.2 becomes 0x00020002.
    EXPECT_EQ(version.FileVersionMS(), 0x00010000u);
    EXPECT_EQ(version.FileVersionLS(), 0x00020002u);
    EXPECT_EQ(GetFileVersionText(ProgramFilePath(), true), "1.0.2.2");
    EXPECT_EQ(GetFileVersionText(ProgramFilePath(), false), "1.0.2");
}

TEST(FileVersion, FilesWithoutAReadableRecordGiveZeros)
{
    QTemporaryDir dir;
    // The s suffix keeps the text behind the null byte, where a plain literal would end. 70000
    // fails because a number has 16 bits, at most 65535.
    const std::string files[] = {
        WriteFile(dir, "empty", ""),
        WriteFile(dir, "plain.txt", "no version here"),
        WriteFile(dir, "marker-only", Record("\0junk"s)),
        WriteFile(dir, "unterminated", Record("1.0.2.2")),
        WriteFile(dir, "too-large", Record("70000.0.2.2;")),
        WriteFile(dir, "three-numbers", Record("1.0.2;")),
        dir.path().toStdString() + "/missing",
        dir.path().toStdString(),
    };
    for (const std::string& file : files) {
        EXPECT_FALSE(TZelFileVersion(file).HasVersionInfo()) << file;
        EXPECT_EQ(GetFileVersionText(file, true), "0.0.0.0") << file;
        EXPECT_EQ(GetFileVersionText(file, false), "0.0.0") << file;
    }
}

TEST(FileVersion, TheFirstWellFormedRecordCountsWhereverItLies)
{
    QTemporaryDir dir;
    const std::string record = Record("3.12.65535.7;");
    const std::string afterBrokenOne =
        WriteFile(dir, "after-broken", "xx" + Record("\0x"s) + record + Record("9.9.9.9;"));
    EXPECT_EQ(GetFileVersionText(afterBrokenOne), "3.12.65535.7");

    // Records lying across the reader's 1 MiB chunks, at every offset around the border.
    for (size_t before = (1 << 20) - record.size(); before <= (1 << 20) + 1; ++before) {
        // At the first offset the record ends exactly at byte 1048576, at the last it starts one
        // byte beyond; in between, each possible split across the border occurs once.
        const std::string path = WriteFile(dir, "large", std::string(before, 'x') + record + std::string(100, 'y'));
        ASSERT_EQ(GetFileVersionText(path), "3.12.65535.7") << "record at offset " << before;
    }
}
