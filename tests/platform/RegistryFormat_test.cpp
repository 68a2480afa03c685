/*
 * Checks the text form of a registry root both ways: FormatRegistryText turns a TRegistryData into
 * text, and ParseRegistryText turns text into a TRegistryData or, if it is malformed, into
 * nothing, with a line and a reason on request. The tests compare exact output, send values of
 * several types through both functions, and feed the parser good and bad input in UTF-8 and
 * UTF-16. Key paths in the data leave out the root's name, which both functions take as an
 * argument.
 */
#include "Utf16Text.h"
#include "platform/RegistryFormat.h"

#include <gtest/gtest.h>

namespace {

const std::string LocalMachine = "HKEY_LOCAL_MACHINE";

// Parses text that is expected to be good. A failure is recorded without ending the test, and an
// empty TRegistryData takes the place of the result so that the caller can go on.
TRegistryData ParseOrFail(const std::string& text)
{
    std::optional<TRegistryData> data = ParseRegistryText(text, LocalMachine);
    EXPECT_TRUE(data.has_value()) << text;
    return data.value_or(TRegistryData());
}

// Looks a value up through FindKey and FindValue, recording a failure if either finds nothing. The
// result refers into data, or to a static object if there is none, so data must outlive it; the
// callers therefore keep the parsed data in a variable.
const TRegistryValue& ValueOf(const TRegistryData& data, const std::string& key, const std::string& name)
{
    const TRegistryKey* found = data.FindKey(key);
    EXPECT_NE(found, nullptr) << key;
    static const TRegistryValue missing;
    const TRegistryValue* value = found ? found->FindValue(name) : nullptr;
    EXPECT_NE(value, nullptr) << name;
    return value ? *value : missing;
}

}  // namespace

TEST(RegistryFormat, WritesTheTextFormOfRegistryExports)
{
    TRegistryData data;
    TRegistryKey& options = data.CreateKey("Software\\Orvanta\\ExportKredora\\Options");
    // The fields are name, type, text and bytes: REG_SZ fills the text, the other types fill the
    // bytes.
    options.SetValue({"DatabaseHostName", REG_SZ, "localhost", {}});
    options.SetValue({"DatabaseFolder", REG_SZ, "C:\\Medikon2\\Data", {}});
    options.SetValue({"Quoted", REG_SZ, "say \"hi\"", {}});
    options.SetValue({"", REG_SZ, "default", {}});
    // Lowest byte first: 2a 00 00 80 is the number 0x8000002a, written as dword:8000002a.
    options.SetValue({"Count", REG_DWORD, {}, {0x2a, 0, 0, 0x80}});
    options.SetValue({"Path", REG_EXPAND_SZ, {}, EncodeUtf16Le("%A%")});
    options.SetValue({"Blob", REG_BINARY, {}, {0x00, 0xff, 0x10}});

    // Backslashes and quotes are escaped in quoted text, the value without a name is written as @,
    // and the hex lists give the bytes in stored order, the closing 00,00 of the expandable string
    // included.
    EXPECT_EQ(FormatRegistryText(data, LocalMachine),
              "Windows Registry Editor Version 5.00\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\Software\\Orvanta\\ExportKredora\\Options]\n"
              "\"DatabaseHostName\"=\"localhost\"\n"
              "\"DatabaseFolder\"=\"C:\\\\Medikon2\\\\Data\"\n"
              "\"Quoted\"=\"say \\\"hi\\\"\"\n"
              "@=\"default\"\n"
              "\"Count\"=dword:8000002a\n"
              "\"Path\"=hex(2):25,00,41,00,25,00,00,00\n"
              "\"Blob\"=hex:00,ff,10\n");
}

TEST(RegistryFormat, EveryValueTypeSurvivesARoundTrip)
{
    TRegistryData data;
    TRegistryKey& key = data.CreateKey("Software\\Тест");
    key.SetValue({"Text", REG_SZ, "Аптека \\ \"Здраве\" ; [x] = y", {}});
    key.SetValue({"Empty", REG_SZ, "", {}});
    key.SetValue({"Lines", REG_SZ, "first\r\nsecond\n", {}});
    key.SetValue({"Name \"with\" \\ quotes", REG_SZ, "v", {}});
    key.SetValue({"", REG_SZ, "default value", {}});
    key.SetValue({"Dword", REG_DWORD, {}, {0xff, 0xff, 0xff, 0xff}});
    key.SetValue({"Expand", REG_EXPAND_SZ, {}, EncodeUtf16Le("%SystemRoot%\\Аптека")});
    key.SetValue({"NoBytes", REG_BINARY, {}, {}});
    std::vector<uint8_t> longBytes;
    // Each byte takes about three characters, so 300 of them need several lines. The cast keeps
    // the low eight bits: i = 37 gives 259, stored as 3.
    for (int i = 0; i < 300; ++i)
        longBytes.push_back(static_cast<uint8_t>(i * 7));
    key.SetValue({"Long", REG_BINARY, {}, longBytes});
    key.SetValue({"Multi", 7, {}, {'a', 0, 0, 0, 0, 0}});
    key.SetValue({"Qword", 0xb, {}, {1, 2, 3, 4, 5, 6, 7, 8}});
    // An empty path is the root itself. This key and the next hold no values and must still be
    // written and read back.
    data.CreateKey("");
    data.CreateKey("Software\\Empty");

    const std::string text = FormatRegistryText(data, LocalMachine);
    const TRegistryData back = ParseOrFail(text);
    EXPECT_EQ(FormatRegistryText(back, LocalMachine), text);
    // Only the created keys count: Software\Тест, the root and Software\Empty. Software itself is
    // merely a part of two paths. This ASSERT and the next keep the indexing below within range.
    ASSERT_EQ(back.Keys().size(), 3u);
    const std::vector<TRegistryValue>& values = back.Keys()[0].Values;
    ASSERT_EQ(values.size(), key.Values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i].Name, key.Values[i].Name);
        EXPECT_EQ(values[i].Type, key.Values[i].Type) << values[i].Name;
        EXPECT_EQ(values[i].Text, key.Values[i].Text) << values[i].Name;
        EXPECT_EQ(values[i].Bytes, key.Values[i].Bytes) << values[i].Name;
    }
    // Long hex lists are wrapped the way regedit wraps them.
    for (size_t start = 0, end; start < text.size(); start = end + 1) {
        // The text has to end in a line break: without one find would give npos, and npos + 1 is
        // 0, which starts the loop over.
        end = text.find('\n', start);
        EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
    }
    EXPECT_NE(text.find(",\\\n  "), std::string::npos);
    EXPECT_EQ(DecodeUtf16Le(ValueOf(back, "Software\\Тест", "Expand").Bytes), "%SystemRoot%\\Аптека");
}

TEST(RegistryFormat, ReadsFilesWrittenByRegeditOrByHand)
{
    // Mixes a UTF-8 byte-order mark, CR LF next to bare LF, a comment, blanks around names and
    // bytes, continued lists, and one key headed twice in different case.
    const TRegistryData data = ParseOrFail(
        "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
        "\r\n"
        "; written by hand\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Medikon2\\Options]  \r\n"
        "\"DatabaseHostName\"=\"server\"\r\n"
        "   \"DatabaseFolder\" = \"D:\\Data\"\r\n"
        "\r\n"
        "[hkey_local_machine\\Software\\Orvanta\\Medikon2\\Options]\r\n"
        "\"Count\"=dword:1F\r\n"
        "@=\"def\"\r\n"
        "\"Long\"=hex(2):25,00,41,00,\\\r\n"
        "  25,00,00,00\r\n"
        "\"Bin\"=hex: 01 , 02 ,\\\n"
        "\t03\n"
        "\"databasehostname\"=\"later wins\"\n");
    ASSERT_EQ(data.Keys().size(), 1u);
    EXPECT_EQ(data.Keys()[0].Path, "SOFTWARE\\Orvanta\\Medikon2\\Options");
    const std::string key = "software\\orvanta\\medikon2\\options";
    // The last line assigns the same name in another case: its text replaces "server", while the
    // name keeps its first spelling.
    EXPECT_EQ(ValueOf(data, key, "DATABASEHOSTNAME").Text, "later wins");
    EXPECT_EQ(ValueOf(data, key, "DatabaseHostName").Name, "DatabaseHostName");
    EXPECT_EQ(ValueOf(data, key, "DatabaseFolder").Text, "D:\\Data");  // a lone backslash is kept
    // Fewer than eight digits are accepted, in capitals too: 1F is 0x0000001f, stored lowest byte
    // first.
    EXPECT_EQ(ValueOf(data, key, "Count").Bytes, (std::vector<uint8_t>{0x1f, 0, 0, 0}));
    EXPECT_EQ(ValueOf(data, key, "").Text, "def");
    EXPECT_EQ(DecodeUtf16Le(ValueOf(data, key, "Long").Bytes), "%A%");
    EXPECT_EQ(ValueOf(data, key, "Bin").Bytes, (std::vector<uint8_t>{1, 2, 3}));
    // Parents exist without a header of their own, but a path has to match whole parts: Orv is
    // only the beginning of Orvanta.
    EXPECT_TRUE(data.KeyExists("Software"));
    EXPECT_TRUE(data.KeyExists("software\\ORVANTA"));
    EXPECT_FALSE(data.KeyExists("Software\\Orv"));
}

TEST(RegistryFormat, AnythingMalformedMakesTheWholeFileUnreadable)
{
    const std::string header = "Windows Registry Editor Version 5.00\n";
    const std::string key = "[HKEY_LOCAL_MACHINE\\Software]\n";
    // The header must be the exact first line, a value needs a key of the expected root before it,
    // a dword has one to eight digits and a byte at most two, and a list may not end in a comma.
    // The forms that delete a key ([-...]) or a value (=-) are refused as well, though .reg files
    // may contain them.
    const std::string cases[] = {
        "",
        "REGEDIT4\n" + key,
        "Windows Registry Editor Version 5.0\n",
        " " + header,
        header + "\"Orphan\"=\"value before any key\"\n",
        header + "[HKEY_CURRENT_USER\\Software]\n",
        header + "[HKEY_LOCAL_MACHINE\\Software\n",
        header + "[-HKEY_LOCAL_MACHINE\\Software]\n",
        header + key + "\"Open=\"x\"\n",
        header + key + "\"Name\"=\"unterminated\n",
        header + key + "\"Name\"=\"a\" trailing\n",
        header + key + "\"Name\"\n",
        header + key + "\"Name\"=-\n",
        header + key + "\"Name\"=dword:123456789\n",
        header + key + "\"Name\"=dword:\n",
        header + key + "\"Name\"=dword:12g4\n",
        header + key + "\"Name\"=hex:1,2,\n",
        header + key + "\"Name\"=hex:100\n",
        header + key + "\"Name\"=hex:zz\n",
        header + key + "\"Name\"=hex(x):00\n",
        header + key + "\"Name\"=hex:01,\\\n",
        header + key + "Name=\"x\"\n",
        header + key + "garbage\n",
    };
    for (const std::string& text : cases)
        EXPECT_FALSE(ParseRegistryText(text, LocalMachine).has_value()) << text;
}

TEST(RegistryFormat, KeyTreeAnswersForKeysThatOnlyHoldSubkeys)
{
    TRegistryData data;
    data.CreateKey("Software\\Orvanta\\ExportKredora\\Options");
    data.CreateKey("Software\\orvanta\\Medikon2");
    EXPECT_EQ(data.SubKeyNames("SOFTWARE\\ORVANTA"), (std::vector<std::string>{"ExportKredora", "Medikon2"}));
    EXPECT_EQ(data.SubKeyNames(""), (std::vector<std::string>{"Software"}));
    // This key was not created by itself, only as the parent of Options; deleting it takes Options
    // along and leaves its sibling Medikon2.
    EXPECT_TRUE(data.DeleteKey("software\\ORVANTA\\exportkredora"));
    EXPECT_FALSE(data.KeyExists("Software\\Orvanta\\ExportKredora\\Options"));
    EXPECT_TRUE(data.KeyExists("Software\\Orvanta\\Medikon2"));
    EXPECT_FALSE(data.DeleteKey("Software\\Missing"));
}

TEST(RegistryFormat, AMalformedFileNamesTheLineAndTheFault)
{
    const std::string header = "Windows Registry Editor Version 5.00\n";
    const std::string key = "\n[HKEY_LOCAL_MACHINE\\Software\\Orvanta\\ExportKredora\\Options]\n";
    const struct {
        std::string Text;
        size_t Line;
        std::string Reason;
    } cases[] = {
        {"", 1, "the first line is not \"Windows Registry Editor Version 5.00\""},
        {header + key + "\"ExportReimbursment\"=\"1\"\n\"Comment\"=this line is not valid\n\"IncludeVAT\"=\"0\"\n", 5,
         "a value of no known form (a quoted text, dword:, hex: or hex(n):)"},
        {header + key + "\"A\"=\"1\"\n\"Name\"=\"unterminated\n", 5, "a quoted text without its closing quote"},
        {header + "\"Orphan\"=\"x\"\n", 2, "a value before any key"},
        {header + key + "\"Bin\"=hex:01,\\\n  02,\\\n", 4, "a list of bytes continued past the end of the file"},
        {header + key + "\"Bin\"=hex:01,\\\n  zz\n", 4, "not a hexadecimal number"},
        {header + "\r\n[HKEY_CURRENT_USER\\Software]\r\n", 3, "a key of another root"},
        {header + key + "garbage\n", 4, "not a key, a value or a comment"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TRegistrySyntaxError error;
        EXPECT_FALSE(ParseRegistryText(c.Text, LocalMachine, &error).has_value());
        EXPECT_EQ(error.Line, c.Line);
        EXPECT_EQ(error.Reason, c.Reason);
    }
}

// The registry editor saves a key as UTF-16LE with a byte-order mark and CR LF: read as the same
// file in UTF-8 would be, every value of every type, letters beyond the first plane included.
TEST(RegistryFormat, ReadsTheUtf16FilesOfTheRegistryEditor)
{
    const std::u16string regedit =
        u"Windows Registry Editor Version 5.00\r\n"
        u"\r\n"
        u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\ExportKredora\\Options]\r\n"
        u"\"DatabaseHostName\"=\"аптека-1\"\r\n"
        u"\"DatabaseFolder\"=\"C:\\\\Medikon2\\\\Данни\"\r\n"
        u"\"Note\"=\"\U0001D11E \\\"x\\\"\"\r\n"
        u"\"Count\"=dword:0000001f\r\n"
        u"\"Long\"=hex(2):25,00,41,00,\\\r\n"
        u"  25,00,00,00\r\n"
        u"\r\n"
        u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Medikon2\\Options]\r\n"
        u"@=\"по подразбиране\"\r\n"
        u"\r\n";
    const std::string key = "software\\orvanta\\exportkredora\\options";
    // Without a mark the encoding has to be told from the bytes themselves.
    for (const bool mark : {true, false}) {
        SCOPED_TRACE(mark ? "with its byte-order mark" : "without a byte-order mark");
        const TRegistryData data = ParseOrFail(Utf16LeBytes(regedit, mark));
        EXPECT_EQ(ValueOf(data, key, "DatabaseHostName").Text, "аптека-1");
        EXPECT_EQ(ValueOf(data, key, "DatabaseFolder").Text, "C:\\Medikon2\\Данни");
        // U+1D11E is the surrogate pair D834 DD1E in UTF-16 and the four bytes F0 9D 84 9E in
        // UTF-8, so both halves have to be converted together.
        EXPECT_EQ(ValueOf(data, key, "Note").Text, "\xF0\x9D\x84\x9E \"x\"");
        EXPECT_EQ(ValueOf(data, key, "Count").Bytes, (std::vector<uint8_t>{0x1f, 0, 0, 0}));
        EXPECT_EQ(DecodeUtf16Le(ValueOf(data, key, "Long").Bytes), "%A%");
        EXPECT_EQ(ValueOf(data, "Software\\Orvanta\\Medikon2\\Options", "").Text, "по подразбиране");
        // Written back, the text is UTF-8 with LF and no mark, and the continued list, now short
        // enough, stands on one line.
        EXPECT_EQ(FormatRegistryText(data, LocalMachine),
                  "Windows Registry Editor Version 5.00\n"
                  "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\ExportKredora\\Options]\n"
                  "\"DatabaseHostName\"=\"аптека-1\"\n"
                  "\"DatabaseFolder\"=\"C:\\\\Medikon2\\\\Данни\"\n"
                  "\"Note\"=\"\xF0\x9D\x84\x9E \\\"x\\\"\"\n"
                  "\"Count\"=dword:0000001f\n"
                  "\"Long\"=hex(2):25,00,41,00,25,00,00,00\n"
                  "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Medikon2\\Options]\n"
                  "@=\"по подразбиране\"\n");
    }
}

// UTF-16 that cannot be read says so, and a fault further in a UTF-16 file names its line.
TEST(RegistryFormat, Utf16ThatCannotBeReadNamesTheFault)
{
    const std::u16string header = u"Windows Registry Editor Version 5.00\r\n";
    std::string bigEndian = "\xFE\xFF";
    for (const char16_t unit : header) {
        // The high byte goes first, so W, 0x0057, becomes 00 57, the reverse of the little-endian
        // order.
        bigEndian += static_cast<char>(unit >> 8);
        bigEndian += static_cast<char>(unit & 0xFF);
    }
    std::u16string loneSurrogate = header + u"[HKEY_LOCAL_MACHINE\\Software]\r\n\"A\"=\"";
    loneSurrogate += static_cast<char16_t>(0xD800);
    loneSurrogate += u"\"\r\n";
    const std::string malformed = "UTF-16 text that is not well-formed (an odd number of bytes or a lone surrogate)";
    const struct {
        const char* What;
        std::string Bytes;
        size_t Line;
        std::string Reason;
    } cases[] = {
        {"big-endian", bigEndian, 1,
         "UTF-16 big-endian text; the store is read as UTF-8 or as UTF-16LE (as the registry editor saves it)"},
        {"an odd number of bytes", Utf16LeBytes(header) + "\n", 1, malformed},
        {"a lone surrogate", Utf16LeBytes(loneSurrogate), 1, malformed},
        {"a bad value on line 4", Utf16LeBytes(header + u"\r\n[HKEY_LOCAL_MACHINE\\Software]\r\n\"A\"=x\r\n"), 4,
         "a value of no known form (a quoted text, dword:, hex: or hex(n):)"},
        {"a key of another root", Utf16LeBytes(header + u"[HKEY_CURRENT_USER\\Software]\r\n"), 2,
         "a key of another root"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TRegistrySyntaxError error;
        EXPECT_FALSE(ParseRegistryText(c.Bytes, LocalMachine, &error).has_value());
        EXPECT_EQ(error.Line, c.Line);
        EXPECT_EQ(error.Reason, c.Reason);
    }
}
