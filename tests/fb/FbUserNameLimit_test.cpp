// A user name longer than the server takes is refused before anything is sent, whether the
// attachment names it or the client library would take it from ISC_USER.
#include "SilentServer.h"
#include "fb/FbDatabase.h"
#include "fb/FbError.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

class TUserVariable {
public:
    explicit TUserVariable(const char* value)
    {
        if (const char* earlier = std::getenv("ISC_USER"))
            m_earlier = earlier;
        if (value)
            setenv("ISC_USER", value, 1);
        else
            unsetenv("ISC_USER");
    }
    ~TUserVariable()
    {
        if (m_earlier)
            setenv("ISC_USER", m_earlier->c_str(), 1);
        else
            unsetenv("ISC_USER");
    }
    TUserVariable(const TUserVariable&) = delete;
    TUserVariable& operator=(const TUserVariable&) = delete;

private:
    std::optional<std::string> m_earlier;
};

}  // namespace

TEST(FbUserNameLimit, ANameOver31BytesIsNeverSent)
{
    const std::string latin32(32, 'A');
    const struct {
        const char* Name;
        std::string Given;       // the attachment's own user name
        const char* Variable;    // ISC_USER
    } cases[] = {
        {"given, 32 bytes", latin32, nullptr},
        {"given, 16 Cyrillic letters", "ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ", nullptr},
        {"from ISC_USER, 32 bytes", "", latin32.c_str()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TSilentServer silent;
        const TUserVariable variable(c.Variable);
        FbDatabase database;
        database.SetDatabaseName(silent.Host() + ":/srv/a/Medikon2.gdb");
        database.SetCredentials(c.Given, "x");
        database.SetConnectTimeout(2);
        try {
            database.Open();
            ADD_FAILURE() << "attached";
        } catch (const EConnectParameterTooLong& error) {
            EXPECT_EQ(error.Parameter, EConnectParameterTooLong::TParameter::UserName);
        }
        EXPECT_FALSE(database.Connected());
        EXPECT_FALSE(silent.HasWaitingClient());
    }
}

// 31 bytes are sent: the listener sees the client, which then waits in vain for an answer.
TEST(FbUserNameLimit, A31ByteNameIsSent)
{
    const TSilentServer silent;
    const TUserVariable variable(nullptr);
    FbDatabase database;
    database.SetDatabaseName(silent.Host() + ":/srv/a/Medikon2.gdb");
    database.SetCredentials(std::string(31, 'A'), "x");
    database.SetConnectTimeout(1);
    EXPECT_THROW(database.Open(), EDatabaseError);
    EXPECT_TRUE(silent.HasWaitingClient());
}

// The client library sends the name converted from the locale's character set: in a Windows-1251
// locale the UTF-8 bytes of 15 Cyrillic letters (30) become 75 and are refused, while the same
// letters in Windows-1251 (15 bytes, 30 as sent) go.
TEST(FbUserNameLimit, TheLengthIsCountedAsTheClientSendsIt)
{
    const char* const locale = "bg_BG.CP1251";
    ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale << " is not installed (scripts/install-packages.sh)";
    const struct {
        const char* Name;
        std::string UserName;
        bool Sent;
    } cases[] = {
        {"15 letters in UTF-8", "ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ", false},
        {"15 letters in Windows-1251", std::string(15, '\xC6'), true},
        {"16 letters in Windows-1251", std::string(16, '\xC6'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TSilentServer silent;
        const TUserVariable variable(nullptr);
        FbDatabase database;
        database.SetDatabaseName(silent.Host() + ":/srv/a/Medikon2.gdb");
        database.SetCredentials(c.UserName, "x");
        database.SetConnectTimeout(1);
        EXPECT_THROW(database.Open(), EDatabaseError);
        EXPECT_EQ(silent.HasWaitingClient(), c.Sent);
    }
    std::setlocale(LC_ALL, "C");
}
