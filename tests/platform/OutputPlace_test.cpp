/*
 * Checks that FindOutputRefusal turns down an output that is a folder, a protected file or a file
 * another output already names. Files count as the same by what they are, not by how they are
 * spelled, so the test first lays out links and a subfolder. An empty result allows all outputs;
 * otherwise it carries the message and the positions of the outputs concerned.
 */
#include "platform/OutputPlace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace fs = std::filesystem;

TEST(OutputPlace, RefusesFoldersProtectedFilesAndTwoOutputsThatAreOneFile)
{
    char pattern[] = "/tmp/kredora-place-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    std::ofstream(folder + "/Medikon2.gdb") << "database";
    std::ofstream(folder + "/HKEY_CURRENT_USER.reg") << "settings";
    std::ofstream(folder + "/old.txt") << "old";
    fs::create_directory(folder + "/sub");
    fs::create_symlink(folder + "/sub", folder + "/link");
    // A hard link is an equal second name, so resolving the path never leads to Medikon2.gdb; only
    // the file's identity shows the match.
    fs::create_hard_link(folder + "/Medikon2.gdb", folder + "/hard.gdb");
    fs::create_symlink(folder + "/HKEY_CURRENT_USER.reg", folder + "/settings-link");
    const std::vector<TProtectedFile> protectedFiles = {
        {folder + "/Medikon2.gdb", "the database file of this run"},
        {folder + "/HKEY_CURRENT_USER.reg", "the settings file 'HKEY_CURRENT_USER.reg'"},
    };
    const auto output = [](const std::string& option, const std::string& path) {
        // The third text ends the message when another output meets this one, as in "is the file
        // of --deliveries-file".
        return TOutputPlace{option, path, "the file of " + option};
    };
    // An existing ordinary file may be an output, an empty path is passed over, and /dev/null may
    // be named twice. In link/../new.txt the link leads to sub, whose parent is the folder itself,
    // so this is the new.txt of the first output although neither exists yet.
    const struct {
        std::vector<TOutputPlace> outputs;
        std::string refusal;  // empty: allowed
    } cases[] = {
        {{output("--deliveries-file", folder + "/d.txt"), output("--sales-file", folder + "/s.txt")}, ""},
        {{output("--deliveries-file", folder + "/old.txt"), output("--sales-file", ""),
          output("--report", "/dev/null"), output("--check-report", "/dev/null")}, ""},
        {{output("--report", folder + "/sub")}, "--report: '" + folder + "/sub' is a folder"},
        {{output("--report", folder + "/link/")}, "--report: '" + folder + "/link/' is a folder"},
        {{output("--deliveries-file", folder + "/hard.gdb")},
         "--deliveries-file: '" + folder + "/hard.gdb' is the database file of this run"},
        {{output("--sales-file", folder + "/sub/../settings-link")},
         "--sales-file: '" + folder + "/sub/../settings-link' is the settings file 'HKEY_CURRENT_USER.reg'"},
        {{output("--deliveries-file", folder + "/new.txt"), output("--report", folder + "/link/../new.txt")},
         "--report: '" + folder + "/link/../new.txt' is the file of --deliveries-file"},
        {{output("--deliveries-file", folder + "/old.txt"), output("--sales-file", folder + "/s.txt"),
          output("--report", folder + "//./old.txt")},
         "--report: '" + folder + "//./old.txt' is the file of --deliveries-file"},
    };
    for (const auto& c : cases) {
        const auto refusal = FindOutputRefusal(c.outputs, protectedFiles);
        EXPECT_EQ(refusal ? refusal->Text : std::string(), c.refusal);
    }
    const auto twice = FindOutputRefusal({output("--a", folder + "/x"), output("--b", folder + "/y"),
                                          output("--c", folder + "/sub/../x")},
                                         {});
    ASSERT_TRUE(twice);
    // Positions count from 0: sub/../x at 2 is the x at 0, and the y between them plays no part.
    EXPECT_EQ(twice->Output, 2u);
    EXPECT_EQ(twice->OtherOutput, 0u);
    fs::remove_all(folder);
}
