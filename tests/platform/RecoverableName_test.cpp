/*
 * Checks two ways of handling awkward file names. PercentEncodeNonUtf8 turns a name that is not
 * valid UTF-8 into text from which its exact bytes can be recovered, and IsSameFile tells whether
 * two paths lead to one file. The first works on bytes alone; the second needs real files and
 * links, made in a temporary folder.
 */
#include "platform/RecoverableName.h"
#include "platform/SameFile.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

TEST(RecoverableName, KeepsUtf8AndEncodesEveryOtherByteLosslessly)
{
    const struct {
        std::string name;
        bool utf8;
        std::string encoded;
    } cases[] = {
        {"out/Import_Sales.txt", true, "out/Import_Sales.txt"},
        {"out/Доставки 100%.txt", true, "out/Доставки 100%.txt"},
        {"out/\xC4\xEE\xF1\xF2\xE0\xE2\xEA\xE8.txt", false, "out/%C4%EE%F1%F2%E0%E2%EA%E8.txt"},
        {"\xC4 100%", false, "%C4 100%25"},                          // "%" itself, once the name is encoded
        {"\xD0\x94\xC4", false, "\xD0\x94%C4"},                      // a UTF-8 letter stays beside the byte
        {"\xC0\xAF", false, "%C0%AF"},                                 // an overlong form is not UTF-8
        {"\xED\xA0\x80", false, "%ED%A0%80"},                          // nor a surrogate
        {"\xF0\x9F\x98", false, "%F0%9F%98"},                          // nor a cut sequence
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.name), c.utf8) << c.encoded;
        // A valid name is not encoded at all, so the "%" in its expected text stands for itself
        // and must not be decoded.
        if (c.utf8)
            continue;
        EXPECT_EQ(PercentEncodeNonUtf8(c.name), c.encoded);
        // Decoding has to give back every byte. This is why "%" becomes "%25": a name that already
        // contained the text "%C4" would otherwise come back as a single byte.
        EXPECT_EQ(QByteArray::fromPercentEncoding(QByteArray::fromStdString(c.encoded)).toStdString(), c.name);
    }
}

TEST(SameFile, ComparesFilesByIdentityAndMissingOnesByResolvedPath)
{
    char pattern[] = "/tmp/kredora-same-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    const std::string file = folder + "/a.txt";
    std::ofstream(file) << "a";
    std::filesystem::create_directory(folder + "/sub");
    std::filesystem::create_symlink(file, folder + "/link.txt");
    std::filesystem::create_hard_link(file, folder + "/hard.txt");
    // The same content as a.txt, so a comparison by content would wrongly take the two for one
    // file.
    std::ofstream(folder + "/b.txt") << "a";

    EXPECT_TRUE(IsSameFile(file, folder + "/sub/../a.txt"));
    EXPECT_TRUE(IsSameFile(file, folder + "//./a.txt"));
    EXPECT_TRUE(IsSameFile(file, folder + "/link.txt"));
    EXPECT_TRUE(IsSameFile(file, folder + "/hard.txt"));
    EXPECT_FALSE(IsSameFile(file, folder + "/b.txt"));
    // Neither path exists, so there is no identity to compare; sub/../new.txt has to be resolved
    // to new.txt in the folder first.
    EXPECT_TRUE(IsSameFile(folder + "/new.txt", folder + "/sub/../new.txt"));
    EXPECT_FALSE(IsSameFile(folder + "/new.txt", folder + "/other.txt"));
    EXPECT_FALSE(IsSameFile(file, folder + "/new.txt"));
    // a link whose target does not exist yet is that target
    std::filesystem::create_symlink("new.txt", folder + "/dangling.txt");
    // This makes a chain of two links, the first absolute and the next relative, which must be
    // followed to its missing end.
    std::filesystem::create_symlink(folder + "/dangling.txt", folder + "/dangling2.txt");
    EXPECT_TRUE(IsSameFile(folder + "/dangling.txt", folder + "/new.txt"));
    EXPECT_TRUE(IsSameFile(folder + "/new.txt", folder + "/dangling2.txt"));
    EXPECT_FALSE(IsSameFile(folder + "/dangling.txt", folder + "/other.txt"));
    EXPECT_FALSE(IsSameFile(file, ""));
    std::filesystem::remove_all(folder);
}
