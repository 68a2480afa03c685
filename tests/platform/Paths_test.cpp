/*
 * Checks the path helpers on Windows and POSIX spellings and on the file of the running test
 * program. AddPathDelimiter and ExtractFilePath go by the delimiters in the text, so both styles
 * give the same results on any system.
 */
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <unistd.h>

TEST(Paths, AddPathDelimiterFollowsTheFoldersOwnStyle)
{
    // A slash is added only to paths that have slashes and no backslash; "Data" and "/srv\mixed"
    // get a backslash. An empty path stays empty, since a delimiter alone would name the root.
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"C:\\Data", "C:\\Data\\"},
        {"C:\\Data\\", "C:\\Data\\"},
        {"/srv/pharmacy", "/srv/pharmacy/"},
        {"/srv/pharmacy/", "/srv/pharmacy/"},
        {"Data", "Data\\"},
        {"C:", "C:\\"},
        {"/srv\\mixed", "/srv\\mixed\\"},
        {"C:\\mixed/", "C:\\mixed/"},
        {"/", "/"},
        {"\\\\server\\share", "\\\\server\\share\\"},
        {"/srv/Аптека", "/srv/Аптека/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddPathDelimiter(c.path), c.expected) << "path: " << c.path;
}

TEST(Paths, ExtractFilePathKeepsTheDelimiter)
{
    // The cut comes after the last delimiter of either kind; without one the result is empty, not
    // a dot.
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"C:\\Data\\Import_Sales.txt", "C:\\Data\\"},
        {"/srv/out/Import_Sales.txt", "/srv/out/"},
        {"Import_Sales.txt", ""},
        {"", ""},
        {"/Import_Sales.txt", "/"},
        {"/srv/out/", "/srv/out/"},
        {"C:\\Data/sub\\file.txt", "C:\\Data/sub\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtractFilePath(c.path), c.expected) << "path: " << c.path;
}

TEST(Paths, ProgramFolderIsTheFolderOfTheRunningProgram)
{
    const std::string program = ProgramFilePath();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(::access(program.c_str(), X_OK), 0);
    EXPECT_NE(program.find("kredora_platform_tests"), std::string::npos);
    const std::string folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(program.substr(0, folder.size()), folder);
    // No slash may follow the folder part, so what remains is the bare file name.
    EXPECT_EQ(program.find('/', folder.size()), std::string::npos);
}
