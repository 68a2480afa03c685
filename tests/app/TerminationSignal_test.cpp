/*
 * Raises a real SIGTERM inside a running event loop to see that the windows close, the loop ends
 * with 0 and the default action returns.
 */
#include "app/gui/TerminationSignal.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <csignal>

TEST(TerminationSignal, ClosesTheWindowsAndEndsTheEventLoop)
{
    QWidget window;
    window.show();
    bool loopEnded = false;
    {
        TTerminationSignal terminationSignal;
        QTimer::singleShot(0, [] { std::raise(SIGTERM); });
        // Fallback: with no reaction to the signal, exit code 99 fails the test instead of hanging
        // it.
        QTimer::singleShot(5000, [] { QApplication::exit(99); });
        loopEnded = QApplication::exec() == 0;
    }
    EXPECT_TRUE(loopEnded);
    EXPECT_FALSE(window.isVisible());

    // the handler goes with its object: the default action is back
    struct sigaction current {};
    ::sigaction(SIGTERM, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}
