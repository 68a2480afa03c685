/*
 * Tests a date picker that exchanges dates as day numbers and can be bound to a double property.
 * The picker stands between two line edits, so that Return and Shift+Return each have a neighbour
 * to move to. Assignments in code are compared with key presses: only the latter raise OnChange,
 * and with a binding they write the property at once, without waiting for the focus to leave.
 */
#include "ZelMiscTestSupport.h"
#include "ZelObjectBindingTestObject.h"
#include "components/ZelObjectDateTimePicker.h"
#include "platform/Exception.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

class ZelObjectDateTimePickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        picker = new TZelObjectDateTimePicker(&window);
        picker->setObjectName("dtpStartDate");
        after = new QLineEdit(&window);
        layout->addWidget(before);
        layout->addWidget(picker);
        layout->addWidget(after);
        picker->OnChange = [this](QObject*) { ++changes; };
        ASSERT_TRUE(ShowActive(window));
    }

    QWidget window;
    QLineEdit* before = nullptr;
    TZelObjectDateTimePicker* picker = nullptr;
    QLineEdit* after = nullptr;
    int changes = 0;
    ErrorRecorder errors;
};

TEST_F(ZelObjectDateTimePickerTest, DayNumbersFocusColourAndEnter)
{
    // The fraction .75 is a time of day; the picker drops it and reads back 45356.0, which is 5
    // March 2024.
    picker->SetDateTime(45356.75);
    EXPECT_EQ(picker->date(), QDate(2024, 3, 5));
    EXPECT_EQ(picker->DateTime(), 45356.0);
    EXPECT_EQ(changes, 0);

    picker->setFocus();
    EXPECT_EQ(picker->Color(), clInfoBk);
    QTest::keyClick(picker, Qt::Key_Return);
    EXPECT_TRUE(after->hasFocus());
    EXPECT_EQ(picker->Color(), picker->NormalColor());
    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(before->hasFocus());
}

TEST_F(ZelObjectDateTimePickerTest, BindingWritesEveryUserChange)
{
    BindingTestObject object;
    picker->SetBoundObject(&object);
    try {
        // Kind is an integer, and the picker accepts only a double as its date.
        picker->SetDataProperty("Kind");
        ADD_FAILURE();
    } catch (const EConvertError& error) {
        EXPECT_STREQ(error.what(), "Control: dtpStartDate [Property must be of type TDateTime.]");
    }
    picker->SetDataProperty("Day");
    EXPECT_EQ(picker->date(), QDate(2024, 3, 5));

    picker->setFocus();
    picker->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClick(picker, Qt::Key_Up);
    // One step up in the day section turns 45356 into 45357, and the property has it while the
    // picker still has the focus.
    EXPECT_EQ(object.Day(), 45357.0);
    EXPECT_EQ(changes, 1);

    // FixedDay has no setter: binding to it works, and the next key press reports the error.
    picker->SetDataProperty("FixedDay");
    QTest::keyClick(picker, Qt::Key_Up);
    EXPECT_EQ(errors.Messages,
              QStringList{"Control: dtpStartDate [Can't set property. DataProperty is a readonly property!]"});
}

} // namespace

#include "moc_ZelObjectBindingTestObject.cpp"
