// A Firebird 3 server dies of a user name longer than 31 bytes, cutting every other client of the
// pharmacy's server. The real export-kredora-cli never sends one: a single run and a chain
// pharmacy end without a connection and say why, and a listener of the test's own in place of
// the server sees no connection at all.
#include "CliChainFixture.h"

#include <QJsonArray>

namespace {

std::string Repeated(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

const char* const kReason = "Причина: The user name is longer than the server takes (at most 31 bytes in UTF-8); "
                            "it was not sent";

}  // namespace

TEST_F(CliChain, AUserNameLongerThanTheServerTakesIsNeverSent)
{
    const struct {
        const char* Name;
        std::string UserName;
    } cases[] = {
        {"32 Latin letters", std::string(32, 'A')},
        {"63 Latin letters", std::string(63, 'A')},
        {"255 Latin letters", std::string(255, 'A')},
        {"16 Cyrillic letters (32 bytes)", Repeated("Ж", 16)},
        {"31 Cyrillic letters", Repeated("Ж", 31)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        m_userName = c.UserName;
        const TSilentServer silent;

        const TProgramEnd single = Run({"--period", "2026-10", "--host", silent.Host(), "--database-folder", "/srv/a",
                                        "--deliveries-file", Path("d.txt"), "--sales-file", Path("s.txt")},
                                       "single");
        EXPECT_TRUE(single.Exited);
        EXPECT_EQ(single.Status, 3) << single.Err;
        EXPECT_EQ(single.Err, "Грешка при свързване с базата данни!\nБаза данни: " + silent.Host() +
                                  ":/srv/a/Medikon2.gdb\n" + kReason + "\n");

        const TProgramEnd chain = Run(Chain("a " + silent.Host() + " /srv/a\n", {"--report", Path("chain.json")}), "chain");
        EXPECT_EQ(chain.Status, 1) << chain.Err;
        EXPECT_NE(SummaryLine(chain.Out, "a").find(" noConnection "), std::string::npos) << chain.Out;
        const QJsonArray pharmacies = ReadJson(Path("chain.json"))["pharmacies"].toArray();
        ASSERT_EQ(pharmacies.size(), 1);
        EXPECT_NE(Str(pharmacies[0].toObject()["reason"]).find("longer than the server takes"), std::string::npos)
            << Str(pharmacies[0].toObject()["reason"]);

        EXPECT_FALSE(silent.HasWaitingClient());
        EXPECT_FALSE(fs::exists(Path("d.txt")) || fs::exists(Path("s.txt")));
    }
}

// The longest name the server takes still reaches it, which answers that no such user exists.
TEST_F(CliChain, AUserNameOf31BytesStillReachesTheServer)
{
    const auto database = TestDatabase::Create(true);
    m_userName = std::string(31, 'A');
    const TProgramEnd single = Run({"--period", "2026-10", "--host", "127.0.0.1", "--database-folder", database->Folder(),
                                    "--deliveries-file", Path("d.txt"), "--sales-file", Path("s.txt")},
                                   "single");
    EXPECT_EQ(single.Status, 3) << single.Err;
    EXPECT_NE(single.Err.find("Причина: Your user name and password are not defined"), std::string::npos) << single.Err;
}
