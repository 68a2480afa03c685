// The watches that answer the modal windows of the window tests: one whose window never comes
// fails its own test, at its deadline or when its test ends, and never answers a later window.
#include "ModalWatch.h"

#include <QApplication>
#include <QDialog>
#include <QTest>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

QWidget* ActiveModal()
{
    return QApplication::activeModalWidget();
}

TEST(ModalWatch, AWindowThatNeverComesFailsAtTheDeadline)
{
    testing::TestPartResultArray failures;
    {
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        WatchForModal(ActiveModal, [](QWidget*) {}, "settings window", std::chrono::milliseconds(50));
        EXPECT_TRUE(QTest::qWaitFor([&] { return failures.size() > 0; }, 30000));
    }
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.GetTestPartResult(0).nonfatally_failed());
    EXPECT_STREQ(failures.GetTestPartResult(0).message(), "Failed\nno settings window came within 50 ms");
}

TEST(ModalWatch, AWatchStillWaitingWhenItsTestEndsFailsItAndAnswersNothingLater)
{
    bool answered = false;
    WatchForModal(ActiveModal, [&answered](QWidget* modal) {
        answered = true;
        modal->close();
    }, "message box");
    testing::TestPartResultArray failures;
    {
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        // What the test main's listener does at the end of every test.
        const std::unique_ptr<testing::TestEventListener> owner(NewModalWatchOwner());
        owner->OnTestEnd(*testing::UnitTest::GetInstance()->current_test_info());
    }
    ASSERT_EQ(failures.size(), 1);
    EXPECT_STREQ(failures.GetTestPartResult(0).message(), "Failed\nno message box came before the test ended");

    // A window of a later test, answered by that test's own watch: the dropped one, which
    // would have polled first, does not answer it.
    QDialog later;
    bool laterAnswered = false;
    WatchForModal(ActiveModal, [&laterAnswered](QWidget* modal) {
        laterAnswered = true;
        static_cast<QDialog*>(modal)->reject();
    }, "later window");
    later.exec();
    EXPECT_TRUE(laterAnswered);
    EXPECT_FALSE(answered);
}

} // namespace
