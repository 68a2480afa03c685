// The window program tells why the settings store cannot be read in its own words: each fault
// of a line, with the line's number, and the system's reason for a file that cannot be read;
// the command line keeps the store's own words.
#include "AppTestSupport.h"
#include "gui/SettingsStoreProblem.h"
#include "platform/RegistryRootFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string kHeader = "Windows Registry Editor Version 5.00\n";
const std::string kKey = "\n[HKEY_LOCAL_MACHINE\\Software\\Orvanta\\ExportKredora\\Options]\n";

std::string StoreFile(const TTestFolders& folders)
{
    return folders.Registry() + "/HKEY_LOCAL_MACHINE.reg";
}

// Replaces the whole store. The result of mkdir is not looked at, since the folder is already
// there from the second call on. Binary mode keeps the line ends of a case as they are written,
// and the unnamed stream closes the file at the end of its statement, so the text is complete
// before a test reads it.
void WriteStore(const TTestFolders& folders, const std::string& text)
{
    ::mkdir(folders.Registry().c_str(), 0700);
    std::ofstream(StoreFile(folders), std::ios::binary | std::ios::trunc) << text;
}

std::string Told(const TTestFolders& folders, const std::string& detail)
{
    return "Файлът с настройките " + StoreFile(folders) + " не може да бъде прочетен: " + detail;
}

TEST(SettingsStoreProblem, EachFaultOfALineIsToldInBulgarianWithItsLineNumber)
{
    const struct {
        std::string Text;
        TRegistrySyntaxFault Fault;
        size_t Line;
        const char* Bulgarian;
    } cases[] = {
        {"", TRegistrySyntaxFault::WrongFirstLine, 1, "първият ред не е \"Windows Registry Editor Version 5.00\""},
        {kHeader + kKey + "garbage\n", TRegistrySyntaxFault::NotAStatement, 4, "редът не е ключ, стойност или коментар"},
        {kHeader + "\n[HKEY_LOCAL_MACHINE\\Software\n", TRegistrySyntaxFault::KeyWithoutClosingBracket, 3,
         "ключ без затваряща \"]\""},
        {kHeader + "\r\n[HKEY_CURRENT_USER\\Software]\r\n", TRegistrySyntaxFault::KeyOfAnotherRoot, 3,
         "ключ от друг клон на регистъра"},
        {kHeader + "\n[HKEY_LOCAL_MACHINE\\Soft\rware]\n", TRegistrySyntaxFault::InvalidKeyPath, 3,
         "неправилен път на ключ"},
        {kHeader + "\"Orphan\"=\"x\"\n", TRegistrySyntaxFault::ValueBeforeAnyKey, 2, "стойност преди първия ключ"},
        {kHeader + kKey + "\"Name\" \"x\"\n", TRegistrySyntaxFault::NameWithoutEquals, 4, "име на стойност без \"=\""},
        {kHeader + kKey + "\"Name\"=\"x\"y\n", TRegistrySyntaxFault::TextAfterClosingQuote, 4,
         "текст след затварящите кавички"},
        {kHeader + kKey + "\"Name\"=hex(2:00\n", TRegistrySyntaxFault::ValueTypeWithoutClose, 4,
         "тип на стойност без \"):\""},
        {kHeader + kKey + "\"A\"=\"1\"\n\"Comment\"=this line is not valid\n", TRegistrySyntaxFault::UnknownValueForm, 5,
         "стойност с непознат запис (текст в кавички, dword:, hex: или hex(n):)"},
        {kHeader + kKey + "\"A\"=\"1\"\n\"B\"=\"2\"\n\"C\"=\"3\"\n\"D\"=\"4\"\n\"E\"=\"5\"\n\"F\"=\"6\"\n\"DatabaseHostName\"=\"abc\n",
         TRegistrySyntaxFault::QuoteWithoutClose, 10, "текст без затварящите кавички"},
        {kHeader + kKey + "\"Bin\"=hex:01,\\\n  02,\\\n", TRegistrySyntaxFault::BytesPastEndOfFile, 4,
         "списък от байтове, продължен след края на файла"},
        {kHeader + kKey + "\"Name\"=dword:123456789\n", TRegistrySyntaxFault::HexNumberOfWrongLength, 4,
         "шестнадесетично число с грешна дължина"},
        {kHeader + kKey + "\"Bin\"=hex:01,\\\n  zz\n", TRegistrySyntaxFault::NotAHexNumber, 4,
         "не е шестнадесетично число"},
    };
    // One folder serves all cases: each overwrites the same file, so the reads below must follow
    // the new content, not an earlier result.
    TTestFolders folders;
    std::set<std::string> texts;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        WriteStore(folders, c.Text);
        const std::optional<TRegistryRootFault> fault = RegistryRootFaultOf(TRootKey::HKEY_LOCAL_MACHINE);
        // Checked with ASSERT because the next line dereferences both; a failure here ends the
        // whole test, not just this case.
        ASSERT_TRUE(fault && fault->Syntax);
        EXPECT_EQ(fault->Syntax->Fault, c.Fault);
        EXPECT_EQ(SettingsStoreReadProblem(), Told(folders, "ред " + std::to_string(c.Line) + ": " + c.Bulgarian));
        // The command line keeps the store's own words.
        EXPECT_EQ(RegistryRootProblem(TRootKey::HKEY_LOCAL_MACHINE),
                  "The settings file '" + StoreFile(folders) + "' cannot be read: line " + std::to_string(c.Line) +
                      ": " + RegistrySyntaxFaultText(c.Fault));
        texts.insert(c.Bulgarian);
    }
    // The set drops repeated texts, so two faults sharing one wording would leave 13 entries for
    // the 14 cases.
    EXPECT_EQ(texts.size(), std::size(cases)) << "each fault has words of its own";
    // A name that is not quoted cannot be reached through a value line (those start with a
    // quote or "@"): its words are asked for directly.
    EXPECT_STREQ(SettingsSyntaxFaultText(TRegistrySyntaxFault::NameNotQuoted), "име на стойност, което не е в кавички");
    EXPECT_EQ(texts.count(SettingsSyntaxFaultText(TRegistrySyntaxFault::NameNotQuoted)), 0u);
}

TEST(SettingsStoreProblem, AFileThatCannotBeReadGivesTheSystemsReasonInBulgarian)
{
    TTestFolders folders;
    const std::string file = StoreFile(folders);
    ::mkdir(folders.Registry().c_str(), 0700);

    // Opening a FIFO that has no writer blocks in the ordinary mode, so a reader that simply
    // opened the file would hang here instead of failing.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(SettingsStoreReadProblem(), Told(folders, "не е обикновен файл"));
    // The name must be free again, or the mkdir below fails with EEXIST.
    ASSERT_EQ(::unlink(file.c_str()), 0);

    ASSERT_EQ(::mkdir(file.c_str(), 0700), 0);
    EXPECT_EQ(SettingsStoreReadProblem(), Told(folders, "това е папка"));
    ASSERT_EQ(::rmdir(file.c_str()), 0);

    // Far larger than a root's file ever is (a hole: no disk space taken).
    WriteStore(folders, kHeader);
    ASSERT_EQ(::truncate(file.c_str(), 64L * 1024 * 1024), 0);
    EXPECT_EQ(SettingsStoreReadProblem(), Told(folders, "файлът е твърде голям"));

    // Cuts the 64 MiB file back to its header: a store without any key is readable, and no problem
    // is nullopt, not an empty text.
    WriteStore(folders, kHeader);
    EXPECT_EQ(SettingsStoreReadProblem(), std::nullopt);
}

TEST(SettingsStoreProblem, SystemReasonsHaveBulgarianWords)
{
    // Two pairs, EACCES with EPERM and EMFILE with ENFILE, give the same words, so the texts here
    // need not differ as those of the syntax faults do.
    const struct {
        int Error;
        const char* Bulgarian;
    } cases[] = {
        {EACCES, "нямате право да го четете"},
        {EPERM, "нямате право да го четете"},
        {EISDIR, "това е папка"},
        {EFBIG, "файлът е твърде голям"},
        {EINVAL, "не е обикновен файл"},
        {EIO, "грешка при четене от диска"},
        {ELOOP, "твърде много последователни връзки към други файлове"},
        {ENAMETOOLONG, "пътят е твърде дълъг"},
        {ENOMEM, "няма достатъчно памет"},
        {EMFILE, "отворени са твърде много файлове"},
        {ENFILE, "отворени са твърде много файлове"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SettingsSystemErrorText(c.Error), c.Bulgarian) << c.Error;
    // Any other keeps its number, with the system's words beside it.
    EXPECT_EQ(SettingsSystemErrorText(EROFS).rfind("системна грешка " + std::to_string(EROFS) + " (", 0), 0u);
}

} // namespace
