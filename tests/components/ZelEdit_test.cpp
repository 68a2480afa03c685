/*
 * Checks how typed text becomes a value and back, first in ZelTextToValue and ZelValueToText, then
 * through a TZelEdit in an active window. In the edit, typing changes only the text; leaving it
 * converts the text, stores the value and fires OnValueChanged. A text that cannot be converted
 * keeps the focus and the old value and reports an error. The fixture records changes and errors,
 * so that each test can compare them after its key presses. Tests that change the calculator's
 * library name rely on the tear-down to set it back.
 */
#include "ZelMiscTestSupport.h"
#include "components/ZelCalc.h"
#include "components/ZelEdit.h"
#include "components/ZelEditConvert.h"
#include "platform/Exception.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Current is the value held before the conversion. The etVariant rows use it, because there it
// decides what type the text becomes.
struct TextCase {
    const char* Text;
    TZelEditDataType Type;
    QVariant Current;
    QVariant Expected;
};

TEST(ZelEditConvert, TextToValueByType)
{
    // Large integers are rounded to four decimals and then to a whole number, halves away from
    // zero: 2.49996 becomes 2.5000 and then 3, and -2.5 becomes -3. An etVariant text follows the
    // type of the current value: "17" is a number when there is none but stays text beside a
    // string, and "abc" beside a number falls back to text.
    const std::vector<TextCase> cases = {
        {"abc ", etString, {}, QString("abc ")},
        {"12", etInteger, {}, 12},
        {" -7", etInteger, {}, -7},
        {"2.5", etLargeInt, {}, qint64(3)},
        {"-2.5", etLargeInt, {}, qint64(-3)},
        {"2.49", etLargeInt, {}, qint64(2)},
        {"2.49996", etLargeInt, {}, qint64(3)}, // four decimals first: 2.5000
        {"1234567890123", etLargeInt, {}, qint64(1234567890123)},
        {"922337203685477.4999", etLargeInt, {}, qint64(922337203685477)},
        {"922337203685477.5807", etLargeInt, {}, qint64(922337203685478)}, // the largest currency
        {"-922337203685477.5808", etLargeInt, {}, qint64(-922337203685478)},
        {"2.5*2", etFloat, {}, 5.0},
        {"0.1", etFloat, {}, 0.1},
        {"true", etBoolean, {}, true},
        {"False", etBoolean, {}, false},
        {"05.03.2024", etDate, {}, QDate(2024, 3, 5)},
        {"05.03.24", etDate, {}, QDate(2024, 3, 5)},
        {"5.3.99", etDate, {}, QDate(1999, 3, 5)},
        {"05.03.0024", etDate, {}, QDate(24, 3, 5)}, // four digits are taken as written
        {"13:45", etTime, {}, QTime(13, 45)},
        {"05.03.2024 13:45:10", etDateTime, {}, QDateTime(QDate(2024, 3, 5), QTime(13, 45, 10))},
        {"05.03.24 13:45", etDateTime, {}, QDateTime(QDate(2024, 3, 5), QTime(13, 45))},
        {"42", etVariant, {}, 42},
        {"2.5", etVariant, {}, 2.5},
        {"17", etVariant, QString("x"), QString("17")},
        {"abc", etVariant, 5, QString("abc")},
        {"06.03.2024", etVariant, QDate(2024, 1, 1), QDate(2024, 3, 6)},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const QVariant value = ZelTextToValue(QString::fromUtf8(c.Text), c.Type, c.Current);
        // The types are compared as well, because QVariant finds an int 3 and a qint64 3 equal.
        EXPECT_EQ(value.typeId(), c.Expected.typeId());
        EXPECT_EQ(value, c.Expected);
    }
}

TEST(ZelEditConvert, RefusedTextsRaiseConversionErrors)
{
    // The limits matter here. 99999999999 does not fit a 32-bit integer. A large integer must fit
    // the currency range after rounding to four decimals: 922337203685477.58075 becomes .5808, one
    // step above the largest value, and -922337203685477.5809 lies one step below the smallest.
    const std::vector<std::pair<const char*, TZelEditDataType>> cases = {
        {"12abc", etInteger}, {"99999999999", etInteger}, {"2,5x", etLargeInt}, {"maybe", etBoolean},
        {"999999999999999", etLargeInt}, {"922337203685478", etLargeInt}, {"922337203685477.5808", etLargeInt},
        {"922337203685477.58075", etLargeInt}, {"-922337203685477.5809", etLargeInt},
        {"32.01.2024", etDate}, {"25:99", etTime}, {"05.03.2024 xx", etDateTime}};
    for (const auto& [text, type] : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ZelTextToValue(QString::fromUtf8(text), type, QVariant()), EConvertError);
    }
    try {
        ZelTextToValue("1", etUnknown, QVariant());
        FAIL();
    } catch (const EConvertError& error) {
        EXPECT_STREQ(error.what(), "Cannot convert string to etUnknown. EditDataType not specified.");
    }
    // Float text goes through the calculator, so a refusal comes as its own error type and not as
    // EConvertError.
    EXPECT_THROW(ZelTextToValue("2+", etFloat, QVariant()), ECalcError);
}

TEST(ZelEditConvert, TwoDigitYearsReadBackAsTheDateShown)
{
    // the fifty years before the current one and the forty-nine after it; a hundred years on,
    // the same two digits read as the other date
    const int currentYear = QDate::currentDate().year();
    // A hundred years in a row, so each pair of digits occurs once. If the current year were 2024,
    // the range would run from 1974 to 2073.
    for (int year = currentYear - 50; year <= currentYear + 49; ++year) {
        const QDate date(year, 3, 5);
        const QString shown = ZelValueToText(date, etDate, QStringLiteral("dd.mm.yy"));
        SCOPED_TRACE(shown.toStdString());
        EXPECT_EQ(ZelTextToValue(shown, etDate, QVariant()), QVariant(date));
    }
    // One year before the range has the same digits as its last year: with 2024 as the current
    // year, 1973 is shown as 73 and read back as 2073.
    const QString before = ZelValueToText(QDate(currentYear - 51, 3, 5), etDate, QStringLiteral("dd.mm.yy"));
    EXPECT_EQ(ZelTextToValue(before, etDate, QVariant()), QVariant(QDate(currentYear + 49, 3, 5)));
}

TEST(ZelEditConvert, ValueToTextByTypeAndFormat)
{
    struct Case {
        QVariant Value;
        TZelEditDataType Type;
        const char* Format;
        const char* Expected;
    };
    const QDateTime moment(QDate(2024, 3, 5), QTime(13, 45, 10));
    // An empty format means the default for the type. A null value gives an empty text for any
    // type, even etUnknown. In number formats "#" leaves out a missing digit, so 0.5 gives ".5",
    // and the sections after ";" serve negative numbers and zero, without an automatic minus sign.
    // A date with time at midnight shows the date alone. A plain number counts days from 30
    // December 1899, so 45356.5 is noon on 5 March 2024.
    const std::vector<Case> cases = {
        {QVariant(), etInteger, "", ""},
        {QVariant(), etUnknown, "", ""},
        {12, etInteger, "", "12"},
        {1234.5, etInteger, "#,##0.00", "1 234.50"},
        {qint64(-3), etLargeInt, "", "-3"},
        {2.5, etFloat, "", "2.5"},
        {0.5, etFloat, "0.000", "0.500"},
        {0.5, etFloat, "#.##", ".5"},
        {-2.0, etFloat, "0.0;(0.0)", "(2.0)"},
        {0.0, etFloat, "0.0;-0.0;'zero'", "zero"},
        {true, etBoolean, "", "True"},
        {QString("a b"), etString, "", "a b"},
        {QDate(2024, 3, 5), etDate, "", "05.03.2024"},
        {QDate(2024, 3, 5), etDate, "d/m/yy", "5.3.24"},
        {moment, etDateTime, "", "05.03.2024 13:45:10"},
        {QDateTime(QDate(2024, 3, 5), QTime(0, 0)), etDateTime, "", "05.03.2024"},
        {moment, etDateTime, "hh:nn 'on' dd.mm.yyyy", "13:45 on 05.03.2024"},
        {QTime(7, 5, 0), etTime, "", "7:05:00"},
        {45356.5, etDateTime, "", "05.03.2024 12:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Expected);
        EXPECT_EQ(ZelValueToText(c.Value, c.Type, QString::fromUtf8(c.Format)), QString::fromUtf8(c.Expected));
    }
    // A value that is not null needs a known type, unlike the null in the table above.
    EXPECT_THROW(ZelValueToText(1, etUnknown, QString()), EConvertError);
}

// An edit between two plain edits in an active window.
class ZelEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The three edits are created in the order in which Tab visits them, so before and after
        // are the neighbours that the focus tests look at.
        auto* layout = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        edit = new TZelEdit(&window);
        after = new QLineEdit(&window);
        layout->addWidget(before);
        layout->addWidget(edit);
        layout->addWidget(after);
        // Records each reported change as a pair of old and new value, so a test can check both
        // the number of changes and their contents.
        edit->OnValueChanged = [this](QObject*, const QVariant& oldValue, const QVariant& newValue) {
            changes.push_back({oldValue, newValue});
        };
        // Focus exists only in an active window, so without one the set-up fails here and the test
        // body does not run.
        ASSERT_TRUE(ShowActive(window));
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus());
    }

    void TearDown() override { SetCalcLibraryName(QString()); }

    QWidget window;
    // The window is the parent of the three edits and deletes them.
    QLineEdit* before = nullptr;
    TZelEdit* edit = nullptr;
    QLineEdit* after = nullptr;
    std::vector<std::pair<QVariant, QVariant>> changes;
    // The tests read the reported errors from its Messages instead of having a message box to
    // answer.
    ErrorRecorder errors;
};

TEST_F(ZelEditTest, UserChangeFiresOnceWhenLeaving)
{
    edit->SetEditDataType(etInteger);
    QTest::keyClicks(edit, "12");
    EXPECT_TRUE(edit->Value().isNull()) << "typing alone does not change the value";
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    EXPECT_EQ(edit->Value(), QVariant(12));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(changes[0].first.isNull());
    EXPECT_EQ(changes[0].second, QVariant(12));

    // Entering again starts from the stored 12, and an unchanged text is no user change.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(changes.size(), 1u) << "leaving again without typing fires nothing";
    EXPECT_TRUE(errors.Messages.isEmpty());
}

TEST_F(ZelEditTest, FocusColourWhileEnteredNormalColourAfter)
{
    edit->SetEditDataType(etString);
    // Read while the edit has the focus: NormalColor() still gives the colour to return to, while
    // Color() gives the one shown now.
    const QColor normal = edit->NormalColor();
    EXPECT_EQ(edit->Color(), clInfoBk);
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(edit->Color(), normal);
}

TEST_F(ZelEditTest, UnconvertibleTextKeepsFocusAndValue)
{
    edit->SetEditDataType(etInteger);
    edit->SetValue(5);
    edit->selectAll();
    QTest::keyClicks(edit, "12abc");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(edit->hasFocus());
    // The refused text is selected as a whole, so that typing replaces it.
    EXPECT_EQ(edit->selectedText(), QString("12abc"));
    EXPECT_EQ(edit->Value(), QVariant(5));
    EXPECT_EQ(edit->Color(), clInfoBk);
    EXPECT_EQ(errors.Messages, QStringList{"'12abc' is not a valid integer value"});
    EXPECT_TRUE(changes.empty());

    // Corrected, the edit lets the focus go and reports the change from the entry value.
    edit->selectAll();
    QTest::keyClicks(edit, "13");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(after->hasFocus());
    ASSERT_EQ(changes.size(), 1u);
    // The old value is the 5 held on entry: the refused attempt in between leaves no trace in the
    // report.
    EXPECT_EQ(changes[0].first, QVariant(5));
    EXPECT_EQ(changes[0].second, QVariant(13));
}

TEST_F(ZelEditTest, RequiredEditCannotBeLeftEmpty)
{
    edit->SetEditDataType(etString);
    edit->SetRequired(true);
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(errors.Messages, QStringList{QString::fromUtf8("Въведете стойност за полето!")});

    // Spaces alone count as empty here and give a null value, although a trailing space after
    // other text is kept by the conversion.
    edit->SetRequired(false);
    QTest::keyClicks(edit, "   ");
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    EXPECT_TRUE(edit->Value().isNull());
}

TEST_F(ZelEditTest, ValueSetInCodeIsNoUserChange)
{
    edit->SetEditDataType(etInteger);
    edit->SetValue(7);
    EXPECT_EQ(edit->text(), QString("7"));
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(edit->Value(), QVariant(7));

    // Set from code, the error goes straight to the caller and not to the error recorder.
    edit->SetEditDataType(etUnknown);
    EXPECT_THROW(edit->SetValue(1), EConvertError);
}

TEST_F(ZelEditTest, OnConvertReplacesConversionAndRequiredCheck)
{
    edit->SetEditDataType(etInteger);
    edit->SetRequired(true);
    // Gives the length of the text, 3 for "abc", which the integer conversion would have refused.
    // The value can therefore only come from this handler.
    edit->OnConvert = [](QObject*, const QString& text, QVariant& value) { value = text.size(); };
    QTest::keyClicks(edit, "abc");
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(errors.Messages.isEmpty());
    EXPECT_EQ(edit->Value(), QVariant(3));
}

TEST_F(ZelEditTest, EnterMovesLikeTabShiftEnterBackwardsCtrlASelectsAll)
{
    edit->SetEditDataType(etString);
    QTest::keyClicks(edit, "abc");
    // Clears any selection and moves the cursor to the start, so the selection checked below can
    // only come from Ctrl+A.
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit->selectedText(), QString("abc"));
    EXPECT_EQ(edit->text(), QString("abc"));

    QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(before->hasFocus());
    edit->setFocus();
    // The Enter key of the number pad has a key code of its own, so it is tried besides Return.
    QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(after->hasFocus());

    edit->setFocus();
    // With the setting off, Return leaves the focus where it is.
    edit->SetEnterAsTab(false);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(edit->hasFocus());
}

TEST_F(ZelEditTest, FloatEditEvaluatesAndReportsMissingEvaluator)
{
    edit->SetEditDataType(etFloat);
    QTest::keyClicks(edit, "1.5+1");
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(edit->Value(), QVariant(2.5));

    // The name changes after a successful evaluation, so this also shows that the library already
    // used does not serve the new name.
    SetCalcLibraryName("libZelCalcAbsent.so");
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "3");
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(errors.Messages, QStringList{"libZelCalcAbsent.so not found in path or application folder."});
    // An error from the calculator holds the focus and the value just as a conversion error does.
    EXPECT_EQ(edit->Value(), QVariant(2.5));
}

// The real central handler runs a modal box in the middle of the focus change.
TEST(ZelEditErrorBox, FocusStaysAfterTheErrorBoxCloses)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new TZelEdit(&window);
    auto* after = new QLineEdit(&window);
    layout->addWidget(edit);
    layout->addWidget(after);
    edit->SetEditDataType(etInteger);
    ASSERT_TRUE(ShowActive(window));
    edit->setFocus();
    QTest::keyClicks(edit, "12abc");
    QString shown;
    // Set up before the key press, because keyClick does not return until the box it brings up is
    // closed.
    WhenModalActive([&](QWidget* box) {
        // The object name that QMessageBox gives to the label with its text.
        shown = box->findChild<QLabel*>("qt_msgbox_label") ? box->findChild<QLabel*>("qt_msgbox_label")->text()
                                                            : QString();
        box->close();
    });
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(shown, QString("'12abc' is not a valid integer value"));
    // The window may not be active right after the box closes, so its own remembered focus widget
    // is checked first, and hasFocus() only once the window is active again.
    EXPECT_EQ(window.focusWidget(), edit);
    ASSERT_TRUE(ShowActive(window));
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_TRUE(edit->Value().isNull());
}

} // namespace
