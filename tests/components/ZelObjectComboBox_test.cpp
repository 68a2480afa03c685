/*
 * Exercises a combo box that maps its rows to integer keys and can be bound to an integer property
 * of an object. The fixture gives three items the keys 0 to 2 and records key changes as pairs of
 * old and new key. The tests follow a key from code or keyboard to the selected row, to the change
 * event on leaving the control, and to the bound property and back. Errors raised while the focus
 * moves end up in the error recorder, whereas errors at binding are thrown to the caller.
 */
#include "ZelMiscTestSupport.h"
#include "ZelObjectBindingTestObject.h"
#include "components/ZelObjectComboBox.h"
#include "platform/Exception.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <vector>

namespace {

class ZelObjectComboBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        combo = new TZelObjectComboBox(&window);
        combo->setObjectName("cbDeliveryType");
        after = new QLineEdit(&window);
        layout->addWidget(combo);
        layout->addWidget(after);
        combo->SetStyle(csDropDownList);
        combo->addItems({"Всички", "Свободна продажба", "НЗОК"});
        // Keys belong to items by position, so in this fixture the key and the row are the same
        // number.
        combo->SetKeyValues({"0", "1", "2"});
        combo->OnKeyValueChanged = [this](QObject*, int o, int n) { changes.push_back({o, n}); };
        ASSERT_TRUE(ShowActive(window));
    }

    QWidget window;
    TZelObjectComboBox* combo = nullptr;
    QLineEdit* after = nullptr;
    std::vector<std::pair<int, int>> changes;
    ErrorRecorder errors;
};

TEST_F(ZelObjectComboBoxTest, KeyValueSelectsByKey)
{
    EXPECT_EQ(combo->KeyValue(), -1);
    combo->SetKeyValue(2);
    EXPECT_EQ(combo->currentIndex(), 2);
    // No item has key 5: the selection is cleared, yet the number itself is kept and read back.
    combo->SetKeyValue(5);
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(combo->KeyValue(), 5);

    // With differing counts only the number is kept.
    combo->SetKeyValue(1);
    combo->SetKeyValues({"0", "1"});
    // Three items now face two keys, so key 0 is stored without a lookup and the row chosen for
    // key 1 stays selected.
    combo->SetKeyValue(0);
    EXPECT_EQ(combo->KeyValue(), 0);
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_TRUE(changes.empty()) << "assignments in code are no user change";
}

TEST_F(ZelObjectComboBoxTest, UserChoiceSetsKeyAndFiresOnLeaving)
{
    combo->SetKeyValue(2);
    combo->setFocus();
    EXPECT_EQ(combo->Color(), clInfoBk);
    QTest::keyClick(combo, Qt::Key_Home);
    EXPECT_EQ(combo->KeyValue(), 0);
    // The key follows the keyboard at once, but the event waits until the control is left and then
    // reports the key held on entering, 2, with the final one, 0.
    EXPECT_TRUE(changes.empty());
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_TRUE(after->hasFocus());
    EXPECT_EQ(combo->Color(), combo->NormalColor());
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], std::make_pair(2, 0));

    combo->setFocus();
    // Entering and leaving without a new choice must not fire, so the count stays at one.
    QTest::keyClick(combo, Qt::Key_Tab);
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(ZelObjectComboBoxTest, EnterInOpenListSelectsInsteadOfMoving)
{
    combo->SetKeyValue(0);
    combo->setFocus();
    combo->showPopup();
    // The next keys go to the list itself, so its window has to be on the screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(combo->view()->window()));
    QTest::keyClick(combo->view(), Qt::Key_Down);
    // The open list takes this Return to accept row 1; with the list closed, Return would move the
    // focus to the next control.
    QTest::keyClick(combo->view(), Qt::Key_Return);
    EXPECT_FALSE(combo->view()->isVisible());
    EXPECT_TRUE(combo->hasFocus());
    EXPECT_EQ(combo->KeyValue(), 1);
}

TEST_F(ZelObjectComboBoxTest, EditableTextMatchingNoItemHasNoKey)
{
    combo->SetStyle(csDropDown);
    combo->SetKeyValue(1);
    combo->setFocus();
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo, "other");
    // -1 is also what the control reports before a key has been set.
    EXPECT_EQ(combo->KeyValue(), -1);
    QTest::keyClick(combo, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(combo->lineEdit()->selectedText(), QString("other"));
}

TEST_F(ZelObjectComboBoxTest, BindingChecksAndFollowsTheProperty)
{
    BindingTestObject object;
    combo->SetBoundObject(&object);
    const std::vector<std::pair<const char*, const char*>> refused = {
        {"Missing", "Control: cbDeliveryType [Class BindingTestObject does not define a property named: Missing!]"},
        {"Name", "Control: cbDeliveryType [Property must be of type Integer.]"},
        {"Day", "Control: cbDeliveryType [Property must be of type Integer.]"}};
    for (const auto& [property, message] : refused) {
        try {
            combo->SetDataProperty(property);
            // Reached only when the binding was accepted without an exception, which is the
            // failure here.
            ADD_FAILURE() << property;
        } catch (const EConvertError& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
    combo->SetDataProperty("Kind");
    EXPECT_EQ(combo->KeyValue(), 1) << "read at binding";
    EXPECT_EQ(combo->currentIndex(), 1);
    // Binding reads the property without writing the value back; the counter in the setter would
    // show it.
    EXPECT_EQ(object.Writes, 0);

    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_End);
    QTest::keyClick(combo, Qt::Key_Tab);
    EXPECT_EQ(object.Kind(), 2);

    object.SetKind(0);
    // The object announces no changes, so the control learns of the new Kind through the
    // broadcast.
    BroadcastDataRefresh(&window);
    EXPECT_EQ(combo->currentIndex(), 0);

    combo->SetKeyValue(1);
    EXPECT_EQ(object.Kind(), 1) << "a key set in code is written too";
}

TEST_F(ZelObjectComboBoxTest, ReadOnlyBindingKeepsFocusOnLeaving)
{
    BindingTestObject object;
    combo->SetBoundObject(&object);
    // Fixed has the right type but no setter, so binding succeeds and the error comes when the
    // chosen key has to be written.
    combo->SetDataProperty("Fixed");
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_End);
    QTest::keyClick(combo, Qt::Key_Tab);
    EXPECT_TRUE(combo->hasFocus());
    EXPECT_EQ(errors.Messages,
              QStringList{"Control: cbDeliveryType [Can't set property. DataProperty is a readonly property!]"});
    // The write failed, so the change is not reported either, and the focus stays on the control.
    EXPECT_TRUE(changes.empty());
}

// The open list shows eight items and scrolls for the rest, in both styles.
TEST_F(ZelObjectComboBoxTest, DroppedDownListShowsEightItems)
{
    for (TComboBoxStyle style : {csDropDownList, csDropDown}) {
        combo->SetStyle(style);
        combo->clear();
        for (int i = 0; i < 20; ++i)
            combo->addItem(QString("Item %1").arg(i));
        EXPECT_EQ(combo->maxVisibleItems(), 8);
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
        QAbstractItemView* list = combo->view();
        ASSERT_TRUE(list->isVisible()) << "Alt+Down drops the list down";
        QApplication::processEvents();  // the list lays its items out
        int whollyShown = 0;
        // Counts rows whose rectangle lies completely inside the viewport; a ninth row cut by the
        // lower edge would add nothing.
        for (int row = 0; row < combo->count(); ++row)
            whollyShown += list->viewport()->rect().contains(list->visualRect(combo->model()->index(row, 0)));
        EXPECT_EQ(whollyShown, 8) << "style " << style;
        combo->hidePopup();
    }
}

} // namespace

#include "moc_ZelObjectBindingTestObject.cpp"
