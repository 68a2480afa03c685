/*
 * Checks the program's message boxes at three levels: the captions and settings of the controller,
 * the sizes computed by LayoutMessageBox, and the Qt forms made from them. Tests of appearance
 * build a form with BuildMessageDialog and measure it without showing it. Tests of answers run the
 * box modally, so the key press or click is arranged before the call that blocks, and the call's
 * result is checked after it. The widths of buttons are kept in a cache outside the controller,
 * which links one box to the next, so the fixture clears it before each test.
 */
#include "ZelMiscTestSupport.h"
#include "components/MessageController.h"
#include "components/MessageControllerForm.h"
#include "components/MessageControllerLayout.h"
#include "components/ZelObjCtrlsBitBtn.h"
#include "components/ZelObjCtrlsStatic.h"

#include <QLabel>
#include <QScreen>
#include <gtest/gtest.h>

#include <memory>

namespace {

using FormPtr = std::unique_ptr<TTarvoMessageForm>;

// GoogleTest makes a new fixture object for each test, so captions and fonts changed on the
// controller do not carry over.
class MessageControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The cache is not part of the fixture and would otherwise keep widths measured in an
        // earlier test, making the results depend on the order of the tests.
        ButtonWidthCache().fill(0);
        ApplyProgramMessageStyle(controller);
    }

    // findChildren does not promise the order on screen, so the buttons are sorted by their left
    // edge. An index into the result therefore means a position from left to right.
    QList<TZelBitBtn*> Buttons(TTarvoMessageForm* form)
    {
        QList<TZelBitBtn*> buttons = form->findChildren<TZelBitBtn*>();
        std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
        return buttons;
    }

    QRect Screen() const { return QGuiApplication::primaryScreen()->geometry(); }

    TMessageController controller;
};

TEST_F(MessageControllerTest, CaptionSetsAndClamping)
{
    // The caption mixes alphabets: a Cyrillic letter followed by a Latin "a". It is joined from
    // two parts to make that visible, as the Cyrillic letter looks the same but would not compare
    // equal.
    EXPECT_EQ(controller.ButtonCaption(mbYes), QString::fromUtf8("&Д") + QLatin1Char('a'));
    EXPECT_EQ(controller.GetKindCaption(mkConfirmation), QString::fromUtf8("Потвърждение"));
    controller.SetBGCaptions(false);
    EXPECT_EQ(controller.ButtonCaption(mbNoToAll), QString("N&o to All"));
    EXPECT_EQ(controller.ConfirmationMSgCaption(), QString("Confirm"));
    // A custom caption outlasts a call that repeats the current setting, and is replaced once the
    // setting really changes to true.
    controller.SetErrorMsgCaption("Custom");
    controller.SetBGCaptions(false);
    EXPECT_EQ(controller.ErrorMsgCaption(), QString("Custom")) << "same value: nothing happens";
    controller.SetBGCaptions(true);
    EXPECT_EQ(controller.ErrorMsgCaption(), QString::fromUtf8("Грешка"));
    EXPECT_EQ(controller.ButtonCaption(mbCancel), QString::fromUtf8("&Отказ"));

    // The buttons have the indexes 0 to 10, so 11 is one past the last and gets the caption of
    // Yes. The kind 5 likewise gets the warning's caption.
    EXPECT_EQ(controller.GetButtonCaption(11), controller.ButtonCaption(mbYes));
    EXPECT_EQ(controller.GetKindCaption(5), controller.WarningMsgCaption());
    EXPECT_EQ(controller.GetKindCaption(mkCustom), QString());

    // The number of glyphs is kept between 1 and 4: 7 becomes 4, 0 and -3 become 1, and 3 stays.
    for (auto [set, read] : {std::pair{7, 4}, {0, 1}, {-3, 1}, {3, 3}}) {
        controller.SetNumGlyphs(set);
        EXPECT_EQ(controller.NumGlyphs(), read);
    }
    // Each button is the bit at its index: OK has index 2 and gives 4, while Yes and No give 1 + 2
    // = 3.
    EXPECT_EQ((TMessageButtons{mbOK}).Bits(), 4);
    EXPECT_EQ((TMessageButtons{mbYes, mbNo}).Bits(), 3);
}

TEST_F(MessageControllerTest, ErrorBoxLayout)
{
    // The caller owns the form that is returned; FormPtr deletes it, and its child widgets with
    // it.
    FormPtr form(controller.BuildMessageDialog("Грешка при свързване с базата данни!", mkError, {mbOK}));
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Грешка"));
    const QList<TZelBitBtn*> buttons = Buttons(form.get());
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->objectName(), QString("OK"));
    EXPECT_EQ(buttons[0]->text(), QString("OK"));
    EXPECT_FALSE(buttons[0]->icon().isNull());
    // One pixel of tolerance, because both the centre of a QRect and half the width are rounded to
    // whole pixels.
    EXPECT_NEAR(buttons[0]->geometry().center().x(), form->width() / 2, 1) << "centred under the text";

    auto* image = form->findChild<QLabel*>("Image");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), QSize(MessageIconSize, MessageIconSize));
    EXPECT_FALSE(image->pixmap().isNull());
    TZelStatic* message = form->Message();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->objectName(), QString("Message"));
    EXPECT_GE(message->x(), image->geometry().right()) << "text right of the icon";
    EXPECT_GE(buttons[0]->y(), message->geometry().bottom());
    EXPECT_LE(buttons[0]->geometry().bottom(), form->height());

    // Centred on the screen.
    EXPECT_EQ(form->x(), Screen().width() / 2 - form->width() / 2);
    // The two halves are rounded separately. With a screen height of 1080 and a form of 101 this
    // gives 540 - 50 = 490, whereas half of the difference would be 489.
    EXPECT_EQ(form->y(), Screen().height() / 2 - form->height() / 2);
}

TEST_F(MessageControllerTest, BoxSizeFollowsTextButtonsAndIcon)
{
    const QFont font = controller.ComponentsFont();
    const QSize average = GetAverageCharSize(font);
    std::array<QString, MessageButtonCount> captions;
    for (int b = 0; b < MessageButtonCount; ++b)
        captions[b] = controller.GetButtonCaption(b);

    // One short word: as wide as the wider of button group and icon plus text, plus margins.
    const TMessageLayout word = LayoutMessageBox(font, "Да", true, {mbYes, mbNo}, captions, Screen().size());
    // Margins scale with the font: at an average character width of 8 pixels the margin is 8 * 8 /
    // 4 = 16.
    EXPECT_EQ(word.HorzMargin, MulDiv(8, average.width(), 4));
    EXPECT_EQ(word.ButtonGroupWidth, 2 * word.ButtonWidth + word.ButtonSpacing);
    EXPECT_EQ(word.ClientWidth, std::max(word.IconTextWidth, word.ButtonGroupWidth) + 2 * word.HorzMargin);
    EXPECT_EQ(word.ClientHeight, word.IconTextHeight + word.ButtonHeight + word.VertSpacing + 2 * word.VertMargin);
    // One line of text is lower than the icon, so the icon alone sets the height of this row.
    EXPECT_EQ(word.IconTextHeight, MessageIconSize);
    FormPtr form(controller.BuildMessageDialog("Да", mkConfirmation, {mbYes, mbNo}));
    // The form must have the size of the layout computed separately above, which holds only while
    // both use the same font, captions and screen.
    EXPECT_EQ(form->size(), QSize(word.ClientWidth, word.ClientHeight));

    // Without an icon the text alone counts; no button gives no group.
    const TMessageLayout custom = LayoutMessageBox(font, "Да", false, {}, captions, Screen().size());
    EXPECT_EQ(custom.ButtonGroupWidth, 0);
    EXPECT_EQ(custom.ClientWidth, custom.TextWidth + 2 * custom.HorzMargin);

    // Wider text, wider box; a long text wraps at half the screen.
    const QString line = QString::fromUtf8("Дълъг ред с текст на съобщението, ").repeated(3);
    const TMessageLayout wide = LayoutMessageBox(font, line, true, {mbOK}, captions, Screen().size());
    EXPECT_GT(wide.ClientWidth, word.ClientWidth);
    // Thirty copies of the phrase in all, enough to pass half the screen and force the text onto
    // several lines.
    const TMessageLayout wrapped = LayoutMessageBox(font, line.repeated(10), true, {mbOK}, captions, Screen().size());
    EXPECT_LE(wrapped.TextWidth, Screen().width() / 2);
    EXPECT_GT(wrapped.TextHeight, 3 * average.height());

    // A carriage return breaks the line.
    const TMessageLayout oneLine = LayoutMessageBox(font, "ab", true, {mbOK}, captions, Screen().size());
    // The carriage return reaches the label as a line feed. The text height of "ab" on one line is
    // the measure for the two lines.
    FormPtr twoLines(controller.BuildMessageDialog("a\rb", mkInformation, {mbOK}));
    EXPECT_EQ(twoLines->Message()->text(), QString("a\nb"));
    EXPECT_GE(twoLines->Message()->height(), 2 * oneLine.TextHeight);
}

TEST_F(MessageControllerTest, FirstMeasuredButtonWidthStaysForTheRun)
{
    // The long caption must be set before the first box is built, since that is when the width of
    // OK is measured and stored.
    controller.SetButtonCaption(mbOK, "A very long caption for the OK button of this box");
    FormPtr first(controller.BuildMessageDialog("x", mkError, {mbOK}));
    const int cached = ButtonWidthCache()[mbOK];
    // At an average character width of 8 the limit is 70 * 8 / 4 = 140 pixels; the long caption
    // has to take the button beyond it.
    EXPECT_GT(cached, MulDiv(70, GetAverageCharSize(controller.ComponentsFont()).width(), 4));
    EXPECT_EQ(Buttons(first.get())[0]->width(), cached);

    // A shorter caption and a larger font would both change a new measurement, so an unchanged
    // entry shows that the second box did not measure again.
    controller.SetButtonCaption(mbOK, "OK");
    QFont bigger = controller.ComponentsFont();
    bigger.setPixelSize(20);
    controller.SetComponentsFont(bigger);
    FormPtr second(controller.BuildMessageDialog("x", mkError, {mbOK}));
    EXPECT_EQ(ButtonWidthCache()[mbOK], cached);
}

TEST_F(MessageControllerTest, ButtonsInOrderWithGlyphsAndResults)
{
    // 0x7FF has its eleven lowest bits set, one for each button, and the names below follow the
    // order of those bits.
    FormPtr form(controller.BuildMessageDialog("?", mkWarning, TMessageButtons::FromBits(0x7FF)));
    const QList<TZelBitBtn*> buttons = Buttons(form.get());
    const QStringList names = {"Yes", "No",  "OK",       "Cancel",   "Abort", "Retry",
                               "Ignore", "All", "NoToAll", "YesToAll", "Help"};
    ASSERT_EQ(buttons.size(), names.size());
    for (int i = 0; i < buttons.size(); ++i)
        EXPECT_EQ(buttons[i]->objectName(), names[i]);
    EXPECT_EQ(buttons[0]->NumGlyphs(), 2);
    EXPECT_EQ(buttons[0]->iconSize(), QSize(16, 16)) << "the first of two images";
    EXPECT_EQ(buttons[2]->iconSize(), QSize(18, 18));
    EXPECT_TRUE(buttons[5]->icon().isNull());

    // The first number is a position in names, the second the result that exec must return for a
    // click there.
    const std::vector<std::pair<int, int>> results = {{0, mrYes}, {1, mrNo}, {2, mrOk}, {4, mrAbort}, {8, mrNoToAll}};
    for (auto [index, result] : results) {
        FormPtr box(controller.BuildMessageDialog("?", mkWarning, TMessageButtons::FromBits(0x7FF)));
        // exec blocks until the box closes, so the click is queued first and runs once the box's
        // own event loop has started. The references stay valid because exec returns before this
        // turn of the loop ends.
        QTimer::singleShot(0, [&] { Buttons(box.get())[index]->click(); });
        EXPECT_EQ(box->exec(), result) << names[index].toStdString();
    }
    // Help does not close the box.
    FormPtr help(controller.BuildMessageDialog("?", mkWarning, {mbOK, mbHelp}));
    // The click on OK is needed after the one on Help: as Help leaves the box open, exec would
    // otherwise not return.
    QTimer::singleShot(0, [&] {
        help->findChild<TZelBitBtn*>("Help")->click();
        EXPECT_TRUE(help->isVisible());
        help->findChild<TZelBitBtn*>("OK")->click();
    });
    EXPECT_EQ(help->exec(), mrOk);
}

TEST_F(MessageControllerTest, ShowErrorAnswersOkAndEscape)
{
    // Registered before ShowError, which returns only when the box has closed. Space presses the
    // button that has the focus, so this also shows that OK has it from the start.
    WhenModalActive([](QWidget* box) {
        EXPECT_EQ(box->windowTitle(), QString::fromUtf8("Грешка"));
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString("OK"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    });
    EXPECT_EQ(controller.ShowError("Грешка при свързване с базата данни!", {mbOK}), mrOk);

    // Escape gives mrCancel although the box has no Cancel button, so a caller cannot take mrOk
    // for granted in a box with OK alone.
    WhenModalActive([](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_EQ(controller.ShowError("x", {mbOK}), mrCancel);
}

TEST_F(MessageControllerTest, AskConfirmation)
{
    WhenModalActive([this](QWidget* box) {
        const QList<TZelBitBtn*> buttons = Buttons(static_cast<TTarvoMessageForm*>(box));
        ASSERT_EQ(buttons.size(), 2);
        EXPECT_EQ(buttons[0]->text(), controller.ButtonCaption(mbYes));
        EXPECT_EQ(buttons[1]->text(), QString::fromUtf8("&Не"));
        EXPECT_EQ(box->windowTitle(), QString::fromUtf8("Потвърждение"));
        EXPECT_NE(box->findChild<QLabel*>("Image"), nullptr);
        // Yes has the focus when the box opens, which is why Return answers with it.
        EXPECT_EQ(QApplication::focusWidget(), buttons[0]);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    EXPECT_TRUE(controller.AskConfirmation("Продължаване?"));

    // The key goes to the box itself when no widget has the focus. Escape, like closing the window
    // in the next step, counts as a refusal.
    WhenModalActive([](QWidget* box) { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key_Escape); });
    EXPECT_FALSE(controller.AskConfirmation("Продължаване?"));

    WhenModalActive([](QWidget* box) { box->close(); });
    EXPECT_FALSE(controller.AskConfirmation("Продължаване?"));

    // The Custom kind has no icon and ends with an empty title.
    WhenModalActive([](QWidget* box) {
        EXPECT_EQ(box->findChild<QLabel*>("Image"), nullptr);
        EXPECT_EQ(box->windowTitle(), QString());
        box->close();
    });
    EXPECT_EQ(controller.ShowMessageDialog("x", mkCustom, {mbOK}), mrCancel);
}

} // namespace
