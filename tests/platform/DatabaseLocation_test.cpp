#include "platform/DatabaseLocation.h"

#include <gtest/gtest.h>

// The database file of a location is the same whatever name its host was given, so that an
// output can be compared with it; this computer under its usual names becomes 127.0.0.1.
TEST(DatabaseLocation, NamesTheFileWhateverTheHost)
{
    const struct {
        const char* Host;
        const char* Location;
    } cases[] = {
        {"", "127.0.0.1:/srv/db/Medikon2.gdb"},
        {" LocalHost\t", "127.0.0.1:/srv/db/Medikon2.gdb"},
        {"127.0.0.1/3050", "127.0.0.1/3050:/srv/db/Medikon2.gdb"},
        {"pharmacy-server", "pharmacy-server:/srv/db/Medikon2.gdb"},
        {"[::1]", "[::1]:/srv/db/Medikon2.gdb"},
        {"[fe80::1]/3051", "[fe80::1]/3051:/srv/db/Medikon2.gdb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Host);
        const std::string location = DatabaseLocation(c.Host, "/srv/db");
        EXPECT_EQ(location, c.Location);
        EXPECT_EQ(DatabaseFileOfLocation(location), "/srv/db/Medikon2.gdb");
    }
    EXPECT_EQ(DatabaseFileOfLocation("/srv/db/Medikon2.gdb"), "/srv/db/Medikon2.gdb");
}
