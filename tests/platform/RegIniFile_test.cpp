/*
 * Checks how TRegIniFile keeps settings under one registry key: what a write puts into the root's
 * file and what a read makes of it. Each test sets up a TemporaryRegistry, writes through an
 * accessor or puts file text in place, and compares the outcome with the expected file or values.
 * Refused operations are compared by the message of their exception.
 */
#include "TemporaryRegistry.h"
#include "platform/RegIniFile.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr TRootKey LocalMachine = TRootKey::HKEY_LOCAL_MACHINE;
const std::string FormKey = "Software\\Orvanta\\ExportKredora\\MainFrm";

// Runs the action and gives the message of an ERegistryException, or "no error" if it returned, so
// that a missing exception shows up as a plain text mismatch. Other exceptions pass through to the
// test framework.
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

TEST(RegIniFile, StoresEveryValueAsAStringDirectlyUnderTheKeyOrInASection)
{
    TemporaryRegistry registry;
    {
        TRegIniFile ini(FormKey);  // the per-user root, the key created
        ASSERT_TRUE(ini.HasCurrentKey());
        ini.WriteString("", "Operations", "1,2");
        ini.WriteInteger("", "Left", -50);
        ini.WriteBool("", "Shown", true);
        ini.WriteBool("", "Hidden", false);
        ini.WriteString("Columns", "Width", "120");
    }
    EXPECT_EQ(TemporaryRegistry::ReadRoot(TRootKey::HKEY_CURRENT_USER),
              "Windows Registry Editor Version 5.00\n\n"
              "[HKEY_CURRENT_USER\\Software\\Orvanta\\ExportKredora\\MainFrm]\n"
              "\"Operations\"=\"1,2\"\n"
              "\"Left\"=\"-50\"\n"
              "\"Shown\"=\"1\"\n"
              "\"Hidden\"=\"0\"\n\n"
              "[HKEY_CURRENT_USER\\Software\\Orvanta\\ExportKredora\\MainFrm\\Columns]\n"
              "\"Width\"=\"120\"\n");

    // A second accessor reads what the closed one left in the file. The defaults for the stored
    // values differ from what was stored, so a read that fell back to its default would be
    // noticed.
    const TRegIniFile ini(FormKey);
    EXPECT_EQ(ini.ReadString("", "Operations", "x"), "1,2");
    EXPECT_EQ(ini.ReadInteger("", "Left", 0), -50);
    EXPECT_TRUE(ini.ReadBool("", "Shown", false));
    EXPECT_FALSE(ini.ReadBool("", "Hidden", true));
    EXPECT_EQ(ini.ReadInteger("columns", "WIDTH", 0), 120);
    EXPECT_EQ(ini.ReadString("Missing", "Width", "default"), "default");
    EXPECT_EQ(ini.ReadString("", "Missing", "default"), "default");
    EXPECT_TRUE(ini.ValueExists("left"));
}

TEST(RegIniFile, IntegersAndBooleansReadTheirTextOrTheDefault)
{
    TemporaryRegistry registry;
    // A sign and decimal digits within int32_t are a number; spaces, prefixes, fractions and a
    // lone sign are not. So 2147483647 is read, but 2147483648, one too large, gives the 7. A
    // boolean is true for a number other than 0, and text that is no number gives its default too.
    const struct {
        const char* text;
        int32_t integer;  // read with the default 7
        bool boolean;     // read with the default true
    } cases[] = {
        {"2", 2, true},
        {"0", 0, false},
        {"-3", -3, true},
        {"+4", 4, true},
        {"2147483647", 2147483647, true},
        {"-2147483648", -2147483647 - 1, true},
        {"2147483648", 7, true},
        {"yes", 7, true},
        {"", 7, true},
        {" 5", 7, true},
        {"5 ", 7, true},
        {"0x10", 7, true},
        {"$10", 7, true},
        {"1.5", 7, true},
        {"+-1", 7, true},
        {"-", 7, true},
    };
    TRegIniFile ini(LocalMachine, FormKey);
    for (const auto& c : cases)
        ini.WriteString("", "Value", c.text);
    for (const auto& c : cases) {
        ini.WriteString("", "Value", c.text);
        // The quotes in the failure message make the empty text and the spaces of " 5" and "5 "
        // visible.
        EXPECT_EQ(ini.ReadInteger("", "Value", 7), c.integer) << '"' << c.text << '"';
        EXPECT_EQ(ini.ReadBool("", "Value", true), c.boolean) << '"' << c.text << '"';
    }
    EXPECT_FALSE(ini.ReadBool("", "Missing", false));
    EXPECT_EQ(ini.ReadInteger("", "Missing", 9), 9);
}

TEST(RegIniFile, ValuesThatAreNotStringsCannotBeReadAsStrings)
{
    TemporaryRegistry registry;
    registry.WriteRoot(LocalMachine,
                       "Windows Registry Editor Version 5.00\n\n"
                       "[HKEY_LOCAL_MACHINE\\Software\\Orvanta\\ExportKredora\\MainFrm]\n"
                       "\"Number\"=dword:00000002\n"
                       "\"Blob\"=hex:01\n"
                       "\"Expand\"=hex(2):35,00,00,00\n");
    const TRegIniFile ini(LocalMachine, FormKey);
    EXPECT_EQ(ErrorOf([&] { ini.ReadString("", "Number", ""); }), "Invalid data type for 'Number'");
    // Integers are kept as text here, so even a real dword is the wrong type; unlike a missing
    // value, it throws instead of giving the default.
    EXPECT_EQ(ErrorOf([&] { ini.ReadInteger("", "Number", 0); }), "Invalid data type for 'Number'");
    EXPECT_EQ(ErrorOf([&] { ini.ReadBool("", "Blob", false); }), "Invalid data type for 'Blob'");
    // The bytes 35 00 00 00 are "5" in UTF-16LE with its terminating zero; an expandable string
    // counts as text and reads as 5.
    EXPECT_EQ(ini.ReadInteger("", "Expand", 0), 5);
}

TEST(RegIniFile, AKeyThatCouldNotBeOpenedGivesDefaultsAndRefusesWrites)
{
    TemporaryRegistry registry;
    registry.WriteRoot(LocalMachine, "broken");
    TRegIniFile broken(LocalMachine, FormKey);
    EXPECT_FALSE(broken.HasCurrentKey());
    EXPECT_EQ(broken.ReadString("", "Name", "default"), "default");
    EXPECT_EQ(broken.ReadInteger("", "Name", 4), 4);
    EXPECT_EQ(ErrorOf([&] { broken.WriteString("", "Name", "x"); }), "Failed to set data for 'Name'");
    EXPECT_EQ(ErrorOf([&] { broken.WriteInteger("Section", "Count", 1); }), "Failed to set data for 'Count'");
    EXPECT_EQ(TemporaryRegistry::ReadRoot(LocalMachine), "broken");

    TRegIniFile notCreated(TRootKey::HKEY_CURRENT_USER, FormKey, false);
    EXPECT_FALSE(notCreated.HasCurrentKey());
    EXPECT_FALSE(TemporaryRegistry::RootExists(TRootKey::HKEY_CURRENT_USER));

    { TRegIniFile created(TRootKey::HKEY_CURRENT_USER, FormKey); }
    // The block above created the key, so this open finds it with creation off, and the refusal
    // comes from the access mode alone.
    TRegIniFile readOnly(TRootKey::HKEY_CURRENT_USER, FormKey, false, TRegAccess::ReadOnly);
    ASSERT_TRUE(readOnly.HasCurrentKey());
    EXPECT_EQ(ErrorOf([&] { readOnly.WriteBool("", "Flag", true); }), "Failed to set data for 'Flag'");
}
