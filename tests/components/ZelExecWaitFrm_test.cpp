/*
 * Drives a wait window with an optional progress part and an optional cancel part, and checks its
 * layout, repainting, cancelling and effect on other windows. Height, border and the response to
 * Escape all follow from which parts are switched on. Tests that depend on a live window wait
 * until it is active or exposed before they go on. PaintRecorder sits on the message label as an
 * event filter, so a test can tell a text that was merely set from one that was painted.
 */
#include "ZelMiscTestSupport.h"
#include "components/ZelExecWaitFrm.h"
#include "components/ZelObjCtrlsBitBtn.h"

#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Records the text panMessage shows each time it is painted.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QLabel* label) : m_label(label) { label->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The filter runs before the label handles the event, so this is the text about to be
        // drawn.
        if (event->type() == QEvent::Paint)
            Painted << m_label->text();
        // Returning false passes the event on; true would swallow the paint.
        return false;
    }
    QStringList Painted;

private:
    QLabel* m_label;
};

TEST(ZelExecWaitFrm, HeightsBordersAndPanelOrder)
{
    TZelExecWaitForm form;
    struct Case {
        bool Progress, Cancel;
        int Height;
    };
    // The bare form is 70 high, progress adds 20 and cancel 29, so both give 70 + 20 + 29 = 119.
    // One form runs through all four cases, which also covers switching a part off again.
    for (const Case& c : std::vector<Case>{{false, false, 70}, {true, false, 90}, {false, true, 99}, {true, true, 119}}) {
        form.SetShowProgress(c.Progress);
        form.SetShowCancel(c.Cancel);
        EXPECT_EQ(form.height(), c.Height);
        EXPECT_EQ(form.width(), TZelExecWaitForm::FormWidth);
        EXPECT_EQ(form.HasBorder(), c.Cancel);
        EXPECT_EQ(form.panMessage()->height(), TZelExecWaitForm::MessageHeight);
    }
    // Both parts: progress directly above the button panel, the message above both.
    EXPECT_EQ(form.panButton()->geometry().bottom(), form.height() - 1);
    // QRect::bottom() is y + height - 1, so the + 1 gives the first row below the panel.
    EXPECT_EQ(form.panProgressBar()->geometry().bottom() + 1, form.panButton()->y());
    EXPECT_EQ(form.panMessage()->geometry().bottom() + 1, form.panProgressBar()->y());
    EXPECT_EQ(form.panMessage()->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(form.btnCancel()->size(), QSize(121, 22));
    EXPECT_EQ(form.btnCancel()->geometry().right() + 1 + 4, form.width()) << "at the right edge";
    EXPECT_EQ(form.ProgressBar()->maximum(), 100);

    // The loop left both parts on; dropping cancel takes 119 back to 90 and swaps the border for a
    // raised panel.
    form.SetShowCancel(false);
    EXPECT_FALSE(form.HasBorder());
    EXPECT_EQ(form.panMessage()->frameShape(), QFrame::Panel);
    EXPECT_EQ(form.panMessage()->frameShadow(), QFrame::Raised);
    EXPECT_EQ(form.height(), 90);
}

TEST(ZelExecWaitFrm, RepaintShowsNewMessageWithoutEventLoop)
{
    QWidget owner;
    owner.setGeometry(100, 100, 600, 400);
    ASSERT_TRUE(ShowActive(owner));
    TZelExecWaitForm form(&owner);
    form.SetMessageText("Моля, изчакайте експорта на данните!");
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_NEAR(form.frameGeometry().center().x(), owner.frameGeometry().center().x(), 1);
    EXPECT_NEAR(form.frameGeometry().center().y(), owner.frameGeometry().center().y(), 1);

    // Attached after the first exposure, so Painted starts empty for the new text.
    PaintRecorder recorder(form.panMessage());
    form.SetMessageText("Обработка на продажбите...");
    EXPECT_TRUE(recorder.Painted.isEmpty()) << "setting the text alone does not paint";
    form.Repaint();
    // The test runs no event loop after setting the text, so a paint recorded here comes from
    // Repaint() itself.
    ASSERT_FALSE(recorder.Painted.isEmpty());
    EXPECT_EQ(recorder.Painted.last(), QString::fromUtf8("Обработка на продажбите..."));
}

TEST(ZelExecWaitFrm, HiddenWindowKeepsTextForNextShowing)
{
    TZelExecWaitForm form;
    form.SetMessageText("първи");
    form.show();
    form.hide();
    form.SetMessageText("втори");
    form.show();
    EXPECT_EQ(form.MessageText(), QString::fromUtf8("втори"));
    EXPECT_EQ(form.panMessage()->text(), QString::fromUtf8("втори"));
}

TEST(ZelExecWaitFrm, EscapePressesCancelButton)
{
    TZelExecWaitForm form;
    int calls = 0;
    QObject* sender = nullptr;
    form.OnCancel = [&](QObject* s) {
        ++calls;
        sender = s;
    };
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.Cancelled()) << "no cancel part, no cancel";

    form.SetShowCancel(true);
    ASSERT_TRUE(ShowActive(form));
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.Cancelled());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sender, &form);
}

TEST(ZelExecWaitFrm, DisablesOtherWindowsWhileItLives)
{
    // Three starting states: visible and enabled, never shown, and visible but already disabled.
    // Only the first may change.
    QWidget main, hidden, disabled;
    ASSERT_TRUE(ShowActive(main));
    disabled.setEnabled(false);
    disabled.show();
    {
        TZelExecWaitForm form(&main);
        EXPECT_FALSE(main.isEnabled());
        EXPECT_TRUE(hidden.isEnabled());
        form.show();
        EXPECT_TRUE(form.isEnabled()) << "its own window stays usable";
    }
    EXPECT_TRUE(main.isEnabled());
    EXPECT_FALSE(disabled.isEnabled()) << "only the windows it disabled come back";
}

TEST(ZelExecWaitFrm, DeletedWithItsOwner)
{
    auto owner = std::make_unique<QWidget>();
    // QPointer turns null when the object is destroyed; a raw pointer would dangle after the
    // reset.
    QPointer<TZelExecWaitForm> form = new TZelExecWaitForm(owner.get());
    owner.reset();
    EXPECT_TRUE(form.isNull());
}

} // namespace
