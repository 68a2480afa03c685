// The lock indicators as an X display shows them: the test locks and unlocks Caps Lock and
// Num Lock on the display through XKB and reads them back through the library. Needs an X
// display (QT_QPA_PLATFORM=xcb, e.g. under xvfb-run); elsewhere it skips, unless
// KREDORA_REQUIRE_X11 is set, which makes a missing display a failure.
#include "components/ZelKbLockKeys.h"
#include "components/ZelKbXkb.h"
#include "components/ZelStatusBarTypes.h"
#include "XDisplayLocks.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(XkbLockIndicators, FollowTheLocksOfTheDisplay)
{
    SKIP_UNLESS_ON_AN_X_DISPLAY();
    ZelKbSetLockKeySource(nullptr);  // the display's own state
    const DisplayLocks display;
    ASSERT_TRUE(display.Usable());

    struct Case {
        bool caps;
        bool num;
    };
    for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(std::string("Caps Lock ") + (c.caps ? "on" : "off") + ", Num Lock " + (c.num ? "on" : "off"));
        ASSERT_TRUE(display.Set(c.caps, c.num));
        bool read = false;
        EXPECT_EQ(ZelKbXkbLockOn(VK_CAPITAL, &read), c.caps);
        EXPECT_TRUE(read);
        EXPECT_EQ(ZelKbXkbLockOn(VK_NUMLOCK, &read), c.num);
        EXPECT_TRUE(read);
        EXPECT_EQ(ZelKbIsLockOn(VK_CAPITAL), c.caps);
        EXPECT_EQ(ZelKbIsLockOn(VK_NUMLOCK), c.num);
        EXPECT_FALSE(ZelKbXkbLockOn(VK_SCROLL)) << "Scroll Lock was never touched";
    }
}

} // namespace
