/*
 * Checks TRegistry against real files in a temporary folder, one .reg file for each root. A
 * typical test opens a key, changes it through one accessor, and then looks at the file text or
 * reads through another accessor. An open accessor goes on reading the root as it was opened,
 * while a write takes in the file as it stands at that moment; several tests rest on this
 * difference. Others cover roots that are missing, damaged or unreadable, a writer killed at work,
 * and how the folder is chosen.
 */
#include "TemporaryRegistry.h"
#include "Utf16Text.h"
#include "platform/Registry.h"
#include "platform/RegistryFormat.h"
#include "platform/RegistryRootFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr TRootKey LocalMachine = TRootKey::HKEY_LOCAL_MACHINE;
constexpr TRootKey CurrentUser = TRootKey::HKEY_CURRENT_USER;
const std::string OptionsKey = "Software\\Orvanta\\ExportKredora\\Options";

// Gives the names in a folder, sorted because readdir promises no order. A folder that cannot be
// opened gives an empty list. The tests use it to see that nothing is left beside the root's file.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Gives the message of the ERegistryException that the action throws, or "no error" if it returns,
// so both outcomes compare as text.
std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ERegistryException& error) {
        return error.Message();
    }
    return "no error";
}

}  // namespace

TEST(Registry, AMissingFileIsAnEmptyRootCreatedByTheFirstWrite)
{
    TemporaryRegistry registry;
    {
        TRegistry reader(LocalMachine);
        EXPECT_FALSE(reader.KeyExists(OptionsKey));
        EXPECT_FALSE(reader.OpenKey(OptionsKey, false));
        EXPECT_FALSE(reader.OpenKeyReadOnly(OptionsKey));
        // Opening without creating must not bring a file into being, or merely looking at settings
        // would change the disk.
        EXPECT_FALSE(TemporaryRegistry::RootExists(LocalMachine));
    }
    TRegistry writer(LocalMachine);
    ASSERT_TRUE(writer.OpenKey(OptionsKey, true));
    EXPECT_EQ(writer.CurrentPath(), OptionsKey);
    writer.WriteString("DatabaseFolder", "C:\\Medikon2\\Data");
    EXPECT_EQ(TemporaryRegistry::ReadRoot(LocalMachine),
              "Windows Registry Editor Version 5.00\n\n"
              "[HKEY_LOCAL_MACHINE\\Software\\Orvanta\\ExportKredora\\Options]\n"
              "\"DatabaseFolder\"=\"C:\\\\Medikon2\\\\Data\"\n");
    EXPECT_FALSE(TemporaryRegistry::RootExists(CurrentUser));

    struct stat info {};
    ASSERT_EQ(::stat(TemporaryRegistry::FileOf(LocalMachine).c_str(), &info), 0);
    // The mask drops the file type bits; what remains lets only the owner read and write the
    // settings.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(FilesIn(registry.Folder()), std::vector<std::string>{"HKEY_LOCAL_MACHINE.reg"});
}

TEST(Registry, ValuesOfEveryTypeAreWrittenAndReadBack)
{
    TemporaryRegistry registry;
    TRegistry writer(CurrentUser);
    ASSERT_TRUE(writer.OpenKey("Software\\Test", true));
    writer.WriteString("Text", "Аптека \"Здраве\" C:\\x");
    writer.WriteExpandString("Expand", "%HOME%\\bin");
    writer.WriteInteger("Number", -2);
    writer.WriteBinaryData("Blob", {1, 2, 255});
    writer.WriteString("", "default");

    // The writer is still open: its changes are in the file after each call, so a second accessor
    // finds them.
    TRegistry reader(CurrentUser);
    ASSERT_TRUE(reader.OpenKeyReadOnly("software\\TEST"));
    EXPECT_EQ(reader.ReadString("TEXT"), "Аптека \"Здраве\" C:\\x");
    EXPECT_EQ(reader.ReadString("expand"), "%HOME%\\bin");
    EXPECT_EQ(reader.ReadInteger("Number"), -2);
    EXPECT_EQ(reader.ReadBinaryData("Blob"), (std::vector<uint8_t>{1, 2, 255}));
    EXPECT_EQ(reader.ReadString(""), "default");
    // A missing string reads as empty text, but a missing integer throws, as checked further down.
    EXPECT_EQ(reader.ReadString("Missing"), "");
    EXPECT_EQ(reader.GetDataType("Text"), TRegDataType::rdString);
    EXPECT_EQ(reader.GetDataType("Expand"), TRegDataType::rdExpandString);
    EXPECT_EQ(reader.GetDataType("Number"), TRegDataType::rdInteger);
    EXPECT_EQ(reader.GetDataType("Blob"), TRegDataType::rdBinary);
    EXPECT_EQ(reader.GetDataType("Missing"), TRegDataType::rdUnknown);
    EXPECT_EQ(reader.GetValueNames(), (std::vector<std::string>{"Text", "Expand", "Number", "Blob", ""}));

    EXPECT_EQ(ErrorOf([&] { reader.ReadString("Number"); }), "Invalid data type for 'Number'");
    // The message quotes the name as the caller gave it, not the stored "Blob".
    EXPECT_EQ(ErrorOf([&] { reader.ReadString("blob"); }), "Invalid data type for 'blob'");
    EXPECT_EQ(ErrorOf([&] { reader.ReadInteger("Text"); }), "Invalid data type for 'Text'");
    EXPECT_EQ(ErrorOf([&] { reader.ReadInteger("Missing"); }), "Failed to get data for 'Missing'");
}

TEST(Registry, NamesCompareWithoutCaseAndKeepTheirWrittenCase)
{
    TemporaryRegistry registry;
    registry.WriteRoot(LocalMachine,
                       "Windows Registry Editor Version 5.00\n\n"
                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\ExportKredora\\Options]\n"
                       "\"IncludeVAT\"=\"0\"\n"
                       "\"ПАРОЛА\"=\"x\"\n");
    TRegistry registryKey(LocalMachine);
    ASSERT_TRUE(registryKey.OpenKey("software\\ORVANTA\\exportkredora\\options", false));
    EXPECT_TRUE(registryKey.ValueExists("includevat"));
    // Case is ignored beyond ASCII too, here for Cyrillic letters.
    EXPECT_TRUE(registryKey.ValueExists("парола"));
    registryKey.WriteString("INCLUDEVAT", "1");
    registryKey.WriteString("NewValue", "n");
    // The changed value keeps its place and its spelling, and the new one goes to the end of the
    // key.
    EXPECT_EQ(TemporaryRegistry::ReadRoot(LocalMachine),
              "Windows Registry Editor Version 5.00\n\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\ExportKredora\\Options]\n"
              "\"IncludeVAT\"=\"1\"\n"
              "\"ПАРОЛА\"=\"x\"\n"
              "\"NewValue\"=\"n\"\n");
}

TEST(Registry, KeyPathsAreRelativeToTheOpenKeyUnlessTheyStartWithABackslash)
{
    TemporaryRegistry registry;
    TRegistry keys(CurrentUser);
    ASSERT_TRUE(keys.OpenKey("Software\\Orvanta\\", true));
    ASSERT_TRUE(keys.OpenKey("ExportKredora\\MainFrm", true));
    EXPECT_EQ(keys.CurrentPath(), "Software\\Orvanta\\ExportKredora\\MainFrm");
    ASSERT_TRUE(keys.OpenKey("\\Software\\Orvanta", false));
    EXPECT_EQ(keys.GetKeyNames(), std::vector<std::string>{"ExportKredora"});
    EXPECT_TRUE(keys.HasSubKeys());
    EXPECT_TRUE(keys.KeyExists("ExportKredora\\MainFrm"));
    // The name is relative to the open key, and the subkey MainFrm goes along with it.
    EXPECT_TRUE(keys.DeleteKey("ExportKredora"));
    EXPECT_FALSE(keys.KeyExists("\\Software\\Orvanta\\ExportKredora"));
    EXPECT_FALSE(keys.OpenKey("Missing", false));
    EXPECT_EQ(keys.CurrentPath(), "Software\\Orvanta");  // a failed open keeps the open key
    keys.CloseKey();
    EXPECT_FALSE(keys.HasCurrentKey());
    EXPECT_EQ(ErrorOf([&] { keys.WriteString("Name", "x"); }), "Failed to set data for 'Name'");
}

TEST(Registry, ReadOnlyAccessRefusesEveryChange)
{
    TemporaryRegistry registry;
    {
        TRegistry writer(LocalMachine);
        ASSERT_TRUE(writer.OpenKey(OptionsKey, true));
        writer.WriteString("DatabaseHostName", "server");
    }
    const std::string before = TemporaryRegistry::ReadRoot(LocalMachine);

    TRegistry readOnly(LocalMachine, TRegAccess::ReadOnly);
    // Creation is asked for, but the access mode forbids it. Opening, creating and deleting report
    // a refusal by false; writing a value throws.
    EXPECT_FALSE(readOnly.OpenKey("Software\\New", true));
    EXPECT_FALSE(readOnly.CreateKey("Software\\New"));
    ASSERT_TRUE(readOnly.OpenKey(OptionsKey, false));
    EXPECT_EQ(readOnly.ReadString("DatabaseHostName"), "server");
    EXPECT_EQ(ErrorOf([&] { readOnly.WriteString("DatabaseHostName", "other"); }),
              "Failed to set data for 'DatabaseHostName'");
    EXPECT_FALSE(readOnly.DeleteValue("DatabaseHostName"));
    EXPECT_FALSE(readOnly.DeleteKey(OptionsKey));

    // This accessor is not made read-only by its constructor; it is OpenKeyReadOnly that makes its
    // key refuse the change.
    TRegistry openedReadOnly(LocalMachine);
    ASSERT_TRUE(openedReadOnly.OpenKeyReadOnly(OptionsKey));
    EXPECT_EQ(ErrorOf([&] { openedReadOnly.WriteInteger("N", 1); }), "Failed to set data for 'N'");
    EXPECT_EQ(TemporaryRegistry::ReadRoot(LocalMachine), before);
}

TEST(Registry, ARootThatCannotBeParsedCannotBeOpenedAndIsLeftAsItWas)
{
    // A cut-off entry, plain garbage, an empty file and a header followed by zero bytes. An
    // existing empty file counts as damaged, unlike a missing one. The last text needs its length
    // given: 37 characters of header line and 3 zeros make 40, where a plain literal would end at
    // the first zero.
    const std::string corrupt[] = {
        "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software]\n\"Name\"=\"cut off",
        "garbage",
        "",
        std::string("Windows Registry Editor Version 5.00\n\0\0\0", 40),
    };
    for (const std::string& text : corrupt) {
        TemporaryRegistry registry;
        registry.WriteRoot(LocalMachine, text);
        TRegistry keys(LocalMachine);
        EXPECT_FALSE(keys.KeyExists("Software"));
        EXPECT_FALSE(keys.OpenKey("Software", false));
        // Creating is refused as well: starting from an empty root here would overwrite whatever
        // could still be rescued from the file.
        EXPECT_FALSE(keys.OpenKey("Software", true));
        EXPECT_FALSE(keys.OpenKeyReadOnly("Software"));
        EXPECT_FALSE(keys.CreateKey("Software\\Other"));
        EXPECT_EQ(TemporaryRegistry::ReadRoot(LocalMachine), text);
        EXPECT_EQ(FilesIn(registry.Folder()), std::vector<std::string>{"HKEY_LOCAL_MACHINE.reg"});

        // The other root is not affected.
        TRegistry user(CurrentUser);
        EXPECT_TRUE(user.OpenKey("Software", true));
    }
}

TEST(Registry, ARootSpoiledAfterTheKeyWasOpenedRefusesWritesAndStaysAsItIs)
{
    TemporaryRegistry registry;
    TRegistry keys(LocalMachine);
    ASSERT_TRUE(keys.OpenKey(OptionsKey, true));
    keys.WriteString("A", "1");
    // Spoils the file behind the back of the open accessor. The next write reads it again, cannot
    // make sense of it and throws instead of replacing it with the root as it was opened.
    registry.WriteRoot(LocalMachine, "not a registry file");
    EXPECT_EQ(ErrorOf([&] { keys.WriteString("B", "2"); }), "Failed to set data for 'B'");
    EXPECT_EQ(TemporaryRegistry::ReadRoot(LocalMachine), "not a registry file");
    EXPECT_EQ(keys.ReadString("A"), "1");  // reads still see the root as opened
}

TEST(Registry, AnUnreadableRootOrAFolderThatCannotBeCreatedRefusesWrites)
{
    {
        TemporaryRegistry registry;
        ::mkdir(registry.Folder().c_str(), 0700);
        ::mkdir(TemporaryRegistry::FileOf(LocalMachine).c_str(), 0700);  // a folder where the file should be
        TRegistry keys(LocalMachine);
        EXPECT_FALSE(keys.OpenKey("Software", true));
    }
    {
        TemporaryRegistry registry;
        // The temporary stream is closed at the end of the statement, so the plain file exists
        // before it is used as a parent folder. A folder below a plain file cannot be created even
        // by the superuser, whom missing permissions would not stop.
        std::ofstream(registry.Base() + "/plain-file") << "x";
        SetRegistryFolder(registry.Base() + "/plain-file/registry");
        TRegistry keys(LocalMachine);
        EXPECT_FALSE(keys.KeyExists("Software"));
        EXPECT_FALSE(keys.OpenKey("Software", true));
        EXPECT_FALSE(keys.OpenKey("Software", false));
    }
}

TEST(Registry, EachWriteSeesTheChangesOfOtherAccessors)
{
    TemporaryRegistry registry;
    TRegistry first(LocalMachine);
    TRegistry second(LocalMachine);
    ASSERT_TRUE(first.OpenKey(OptionsKey, true));
    ASSERT_TRUE(second.OpenKey(OptionsKey, true));
    first.WriteString("A", "1");
    // This accessor opened the key before "A" was written. If it saved only what it had read then,
    // "A" would be lost.
    second.WriteString("B", "2");
    TRegistry reader(LocalMachine);
    ASSERT_TRUE(reader.OpenKey(OptionsKey, false));
    EXPECT_EQ(reader.ReadString("A"), "1");
    EXPECT_EQ(reader.ReadString("B"), "2");
    EXPECT_TRUE(reader.DeleteValue("a"));
    EXPECT_FALSE(reader.ValueExists("A"));
    EXPECT_FALSE(reader.DeleteValue("A"));
}

namespace {

// The number at the head of the stored "Counter", or -1 while there is none to read.
int StoredCounter()
{
    // A new accessor on each call, because one that stays open goes on seeing the root as it was
    // when opened.
    TRegistry reader(LocalMachine);
    if (!reader.OpenKey(OptionsKey, false))
        return -1;
    const std::string counter = reader.ReadString("Counter");
    // The padding starts at the first x: "3xxx" has one digit. A multiple of 500 has no padding,
    // so the whole text is the number.
    const size_t digits = counter.find('x') == std::string::npos ? counter.size() : counter.find('x');
    return digits == 0 ? -1 : std::stoi(counter.substr(0, digits));
}

} // namespace

TEST(Registry, AKilledWriterLeavesTheOldFileOrTheNewOneNeverABrokenOne)
{
    TemporaryRegistry registry;
    // Killed after its first write and after more and more of them: each time in the middle of
    // one of its next writes, and each time only once the store shows that it did write.
    for (int writes : {1, 2, 5, 20, 80, 300}) {
        {
            // Sets the counter back to 0, or the number left by the round before could end the
            // wait too early. After the first round it also shows that a killed writer does not
            // block the next one.
            TRegistry seed(LocalMachine);
            ASSERT_TRUE(seed.OpenKey(OptionsKey, true));
            seed.WriteString("Counter", "0");
        }
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Writes grow the file so that old and new differ in size as well.
            TRegistry writer(LocalMachine);
            if (!writer.OpenKey(OptionsKey, false))
                ::_exit(1);
            // Runs until the process is killed. Write 7 stores "7xxxxxxx" and write 500 just
            // "500", so the length can be checked against the number.
            for (int i = 1;; ++i)
                writer.WriteString("Counter", std::to_string(i) + std::string(static_cast<size_t>(i % 500), 'x'));
        }
        // Limits the wait if the writer hangs; the check of the number below then fails. The
        // steady clock is not moved by changes of the system time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (StoredCounter() < writes && std::chrono::steady_clock::now() < deadline) {
            // WNOHANG asks without waiting whether the child has ended by itself, which would
            // otherwise leave the loop running until the deadline.
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) == child)
                FAIL() << "the writer ended before its write " << writes << " with status " << status;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ::kill(child, SIGKILL);
        // Waits until the child is gone and collects it, so that it no longer writes when the file
        // is examined.
        int status = 0;
        ::waitpid(child, &status, 0);
        // The child must have died of the signal, not have left on its own, or the round proves
        // nothing about an interrupted write.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        TRegistry reader(LocalMachine);
        ASSERT_TRUE(reader.OpenKey(OptionsKey, false)) << TemporaryRegistry::ReadRoot(LocalMachine);
        // The value is whole: its number and as many "x" as the number says.
        const std::string counter = reader.ReadString("Counter");
        const size_t digits = counter.find('x') == std::string::npos ? counter.size() : counter.find('x');
        ASSERT_GT(digits, 0u) << counter;
        EXPECT_GE(std::stoi(counter.substr(0, digits)), writes) << "the writer was killed before it wrote";
        // For example, 642 must be followed by 142 times x, so a value cut short is noticed even
        // if its number is intact.
        EXPECT_EQ(counter.size() - digits, static_cast<size_t>(std::stoi(counter.substr(0, digits)) % 500)) << counter;
        ASSERT_TRUE(ParseRegistryText(TemporaryRegistry::ReadRoot(LocalMachine), "HKEY_LOCAL_MACHINE"));
    }
}

TEST(RegistryFolder, DefaultsToOrvantaRegistryInTheConfigurationFolder)
{
    SetRegistryFolder("");
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // A copy, because the pointer from getenv may not survive setenv. The environment belongs to
    // the whole process, so a change left behind would reach later tests.
    const std::string savedValue = saved ? saved : "";
    ::setenv("XDG_CONFIG_HOME", "/tmp/kredora-config", 1);
    EXPECT_EQ(RegistryFolder(), "/tmp/kredora-config/Orvanta/registry");
    EXPECT_EQ(RegistryRootFileName(TRootKey::HKEY_CURRENT_USER),
              "/tmp/kredora-config/Orvanta/registry/HKEY_CURRENT_USER.reg");
    ::unsetenv("XDG_CONFIG_HOME");
    // Without XDG_CONFIG_HOME the folder lies under ~/.config. HOME has to be set here, as a
    // std::string cannot be made from a null pointer.
    EXPECT_EQ(RegistryFolder(), std::string(std::getenv("HOME")) + "/.config/Orvanta/registry");
    // A folder set explicitly is taken as it is, with nothing appended.
    SetRegistryFolder("/srv/registry");
    EXPECT_EQ(RegistryFolder(), "/srv/registry");
    SetRegistryFolder("");
    if (saved)
        ::setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
}

// A root's file that cannot be taken for one names itself and why; a FIFO or a folder in its
// place is refused at once rather than waited on or read.
TEST(Registry, ARootThatCannotBeReadNamesTheFileAndTheReason)
{
    TemporaryRegistry registry;
    EXPECT_EQ(RegistryRootProblem(LocalMachine), std::nullopt);  // missing: a root that holds nothing yet
    const std::string file = TemporaryRegistry::FileOf(LocalMachine);
    const std::string prefix = "The settings file '" + file + "' cannot be read: ";
    registry.WriteRoot(LocalMachine, "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software]\n\"A\"=x\n");
    EXPECT_EQ(RegistryRootProblem(LocalMachine),
              prefix + "line 4: a value of no known form (a quoted text, dword:, hex: or hex(n):)");
    ASSERT_EQ(::unlink(file.c_str()), 0);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    // The reason is the system's own error text, that of EINVAL here and of EISDIR for the folder
    // below.
    EXPECT_EQ(RegistryRootProblem(LocalMachine), prefix + "Invalid argument");
    ASSERT_EQ(::unlink(file.c_str()), 0);
    ASSERT_EQ(::mkdir(file.c_str(), 0700), 0);
    EXPECT_EQ(RegistryRootProblem(LocalMachine), prefix + "Is a directory");
    ASSERT_EQ(::rmdir(file.c_str()), 0);
    // The header alone is a good file with no keys, unlike the empty file that an earlier test
    // expects to be refused.
    registry.WriteRoot(LocalMachine, "Windows Registry Editor Version 5.00\n");
    EXPECT_EQ(RegistryRootProblem(LocalMachine), std::nullopt);
}

// Settings brought over from another computer, saved by the registry editor (UTF-16LE, byte-order
// mark, CR LF): read as they are, and the first write replaces the file with the same settings
// and the new value, in UTF-8 without a byte-order mark; no line of the other keys is lost.
TEST(Registry, AStoreSavedByTheRegistryEditorIsReadAndWrittenBackWholeInUtf8)
{
    TemporaryRegistry registry;
    registry.WriteRoot(LocalMachine,
                       Utf16LeBytes(u"Windows Registry Editor Version 5.00\r\n"
                                    u"\r\n"
                                    u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\ExportKredora\\Options]\r\n"
                                    u"\"DatabaseHostName\"=\"аптека-1\"\r\n"
                                    u"\"DatabaseFolder\"=\"C:\\\\Medikon2\\\\Данни\"\r\n"
                                    u"\"Rounding\"=dword:00000002\r\n"
                                    u"\r\n"
                                    u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Medikon2\\Options]\r\n"
                                    u"\"Path\"=hex(2):25,00,41,00,25,00,00,00\r\n"
                                    u"\r\n"));
    TRegistry keys(LocalMachine);
    ASSERT_TRUE(keys.OpenKey(OptionsKey, false));
    EXPECT_EQ(keys.ReadString("DatabaseHostName"), "аптека-1");
    EXPECT_EQ(keys.ReadString("DatabaseFolder"), "C:\\Medikon2\\Данни");
    keys.WriteString("SalesExportFileName", "D:\\Износ\\Import_Sales.txt");
    // The new value joins the end of its own key, the path keeps the SOFTWARE of the file although
    // OptionsKey says Software, and the dword and hex(2) entries pass through unchanged.
    EXPECT_EQ(TemporaryRegistry::ReadRoot(LocalMachine),
              "Windows Registry Editor Version 5.00\n"
              "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\ExportKredora\\Options]\n"
              "\"DatabaseHostName\"=\"аптека-1\"\n"
              "\"DatabaseFolder\"=\"C:\\\\Medikon2\\\\Данни\"\n"
              "\"Rounding\"=dword:00000002\n"
              "\"SalesExportFileName\"=\"D:\\\\Износ\\\\Import_Sales.txt\"\n"
              "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Medikon2\\Options]\n"
              "\"Path\"=hex(2):25,00,41,00,25,00,00,00\n");
    EXPECT_EQ(FilesIn(registry.Folder()), std::vector<std::string>{"HKEY_LOCAL_MACHINE.reg"});
    TRegistry again(LocalMachine);
    ASSERT_TRUE(again.OpenKeyReadOnly(OptionsKey));
    EXPECT_EQ(again.ReadString("SalesExportFileName"), "D:\\Износ\\Import_Sales.txt");
    EXPECT_EQ(again.ReadString("DatabaseFolder"), "C:\\Medikon2\\Данни");
}
