/*
 * Drives the text box, check box, label and button controls through their setters and simulated
 * input. The fixture puts a text box, a check box and a plain line edit into one active window and
 * collects value changes as pairs of old and new value. Its tests move the focus between these
 * widgets, because a change made by the user is reported when the control is left, while one made
 * in code is reported at once. The label and button tests need no focus and build their own
 * widgets.
 */
#include "ZelMiscTestSupport.h"
#include "components/ZelObjCtrls.h"

#include <QAction>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <vector>

namespace {

using Change = std::pair<QVariant, QVariant>;

class ZelObjCtrlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        // The creation order is also Qt's default tab order, so leaving text leads to check and
        // leaving check leads to after.
        text = new TZelText(&window);
        check = new TZelCheck("Проверка", &window);
        after = new QLineEdit(&window);
        layout->addWidget(text);
        layout->addWidget(check);
        layout->addWidget(after);
        text->OnValueChanged = [this](QObject*, const QVariant& o, const QVariant& n) { textChanges.push_back({o, n}); };
        check->OnValueChanged = [this](QObject*, const QVariant& o, const QVariant& n) { checkChanges.push_back({o, n}); };
        // Focus changes need an active window; a fatal failure in SetUp keeps the test body from
        // running.
        ASSERT_TRUE(ShowActive(window));
    }

    QWidget window;
    TZelText* text = nullptr;
    TZelCheck* check = nullptr;
    QLineEdit* after = nullptr;
    std::vector<Change> textChanges, checkChanges;
};

TEST_F(ZelObjCtrlsTest, TextReportsUserChangeOnExitAndCodeChangeAtOnce)
{
    text->setFocus();
    EXPECT_EQ(text->Color(), clInfoBk);
    QTest::keyClicks(text, "ab");
    QTest::keyClick(text, Qt::Key_Return, Qt::ControlModifier); // any modifier acts as Tab
    EXPECT_TRUE(check->hasFocus());
    EXPECT_EQ(text->Color(), text->DFMColor());
    ASSERT_EQ(textChanges.size(), 1u);
    EXPECT_EQ(textChanges[0], Change(QString(""), QString("ab")));

    // The focus is on check by now, so the second change can come only from the assignment and not
    // from leaving the field.
    text->SetValue(QVariant());
    EXPECT_EQ(text->text(), QString());
    ASSERT_EQ(textChanges.size(), 2u);
    text->SetValue(12);
    EXPECT_EQ(text->Value(), QVariant(QString("12")));
}

TEST_F(ZelObjCtrlsTest, CheckValueReadsAsInteger)
{
    // Text is trimmed before it is read, so " 5 " counts as 5 and checks the box; text that is no
    // number, such as "abc", leaves it unchecked, as null does.
    const std::vector<std::pair<QVariant, bool>> cases = {
        {QVariant(), false}, {QString("True"), true}, {QString("False"), false}, {QString(" 5 "), true},
        {QString("abc"), false}, {QString("0"), false}, {0, false}, {2.0, true}, {true, true}};
    for (const auto& [value, checked] : cases) {
        check->SetValue(value);
        EXPECT_EQ(check->isChecked(), checked) << value.toString().toStdString();
        EXPECT_EQ(check->Value(), QVariant(checked));
    }
}

TEST_F(ZelObjCtrlsTest, CheckChangeFiresOnExit)
{
    check->setFocus();
    QTest::keyClick(check, Qt::Key_Space);
    // Space has already toggled the box, but the change is held back until Return moves the focus
    // on.
    EXPECT_TRUE(checkChanges.empty());
    QTest::keyClick(check, Qt::Key_Return);
    EXPECT_TRUE(after->hasFocus());
    ASSERT_EQ(checkChanges.size(), 1u);
    EXPECT_EQ(checkChanges[0], Change(false, true));
}

TEST_F(ZelObjCtrlsTest, ReadOnlyCheckIgnoresClicksAndSpace)
{
    check->SetReadOnly(true);
    check->setFocus();
    QTest::mouseClick(check, Qt::LeftButton, {}, check->rect().center());
    QTest::keyClick(check, Qt::Key_Space);
    EXPECT_FALSE(check->isChecked());
    check->setChecked(true);
    EXPECT_TRUE(check->isChecked()) << "code can still set it";
}

TEST(ZelStatic, CaptionShowsValueOnlyForText)
{
    TZelStatic label;
    label.SetValue(42);
    EXPECT_EQ(label.text(), QString("42"));
    label.SetValueType(stRequired);
    label.SetValue("x");
    // With stRequired the value is stored but the caption is not updated, so the text of the
    // earlier value 42 stays.
    EXPECT_EQ(label.text(), QString("42"));
    EXPECT_EQ(label.Value(), QVariant("x"));
}

TEST(ZelBitBtn, FollowsActionAndTakesItsIcon)
{
    QWidget window;
    auto* button = new TZelBitBtn(&window);
    QPixmap red(16, 16);
    red.fill(Qt::red);
    QAction action(QIcon(red), "&Запис", &window);
    int triggered = 0;
    QObject::connect(&action, &QAction::triggered, [&] { ++triggered; });
    button->SetAction(&action);
    EXPECT_EQ(button->text(), QString::fromUtf8("&Запис"));
    EXPECT_EQ(button->Glyph().size(), QSize(16, 16));
    EXPECT_EQ(button->Glyph().toImage().pixelColor(0, 15), QColor(Qt::red));
    button->click();
    EXPECT_EQ(triggered, 1);
    action.setEnabled(false);
    EXPECT_FALSE(button->isEnabled());

    // A glyph of two images shows the first; its bottom-left colour is transparent.
    QPixmap two(32, 16);
    two.fill(Qt::green);
    // The temporary painter ends with this statement, so the pixmap is finished before SetGlyph
    // reads it. The square covers 4 to 11 in both directions of the first image: pixel (8, 8) is
    // blue, while the corner (0, 15) stays green and becomes transparent.
    QPainter(&two).fillRect(4, 4, 8, 8, Qt::blue);
    button->SetNumGlyphs(2);
    button->SetGlyph(two);
    EXPECT_EQ(button->iconSize(), QSize(16, 16));
    const QImage shown = button->icon().pixmap(16, 16).toImage();
    EXPECT_EQ(shown.pixelColor(0, 15).alpha(), 0);
    EXPECT_EQ(shown.pixelColor(8, 8), QColor(Qt::blue));
}

} // namespace
