/*
 * Runs the settings dialog as a user would, with simulated keys and clicks, and checks its
 * controls, the values it holds and what reaches the stored settings. A test hands its actions to
 * Edit, which arms them for the moment the dialog becomes modal and then blocks in EditSettings
 * until those actions close it. Values therefore pass from a control to the dialog's fields,
 * mostly when the control is left, and from there to the store on OK. What is read from the fields
 * after a cancel is the stored state again, so edited values are looked at inside the actions.
 */
#include "AppTestSupport.h"
#include "components/MessageController.h"
#include "components/ZelEdit.h"
#include "components/ZelMisc.h"
#include "components/ZelObjCtrls.h"
#include "platform/RegIniFile.h"
#include "gui/SettingsDlg.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <gtest/gtest.h>

#include <filesystem>

#include <fstream>

#include <sys/stat.h>

#include <memory>

namespace {

// The dialog over a registry of the test's own, not connected to a database.
class SettingsDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ApplyProgramMessageStyle(m_messages);
        WriteToolSettings("/srv/pharmacy", ValidFile("d.txt"), ValidFile("s.txt"));
        m_dialog = std::make_unique<TSettingsFrm>(nullptr, m_messages, nullptr);
    }

    TSettingsFrm& Dialog() { return *m_dialog; }
    std::string ValidFile(const char* name) const { return m_folders.Out() + "/" + name; }

    // Runs EditSettings; `actions` runs on the shown dialog. Answers EditSettings' answer.
    bool Edit(std::function<void(TSettingsFrm&)> actions)
    {
        WhenModalActive([this, actions](QWidget*) { actions(Dialog()); });
        // The answer is about the database, not about the button: OK with an unchanged location
        // gives false, just as a cancel does. True means that the caller is to move to another
        // database.
        return Dialog().EditSettings();
    }

    // Replaces the whole text by key presses, so that the edit's own filtering and length limit
    // apply, which setText would bypass. The control keeps the focus; call Leave afterwards where
    // the test needs the value taken.
    static void TypeInto(TZelEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        // An empty string holds no keys to press, so the selected text is removed with Delete
        // instead.
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, text);
    }

    // Moving on with Tab is what makes a control check its content and hand the value over to the
    // dialog.
    static void Leave(QWidget* control) { QTest::keyClick(control, Qt::Key_Tab); }

    TTestFolders m_folders;
    TMessageController m_messages;
    // Declared last so that it is destroyed first, while the message controller it was built with
    // still exists.
    std::unique_ptr<TSettingsFrm> m_dialog;
};

TEST_F(SettingsDlgTest, LayoutCaptionsHintsAndTabOrder)
{
    // Fills the controls from the store without running the dialog, which is enough for checks
    // that press nothing.
    Dialog().ReloadSettings(true);
    EXPECT_EQ(Dialog().windowTitle(), QString::fromUtf8("Настройки на програмата"));
    EXPECT_EQ(Dialog().size(), QSize(449, 398));
    EXPECT_EQ(Dialog().sbComputer->toolTip(), QString::fromUtf8("Изберете компютър, където се намира базата данни"));
    // The space at the end belongs to the expected text.
    EXPECT_EQ(Dialog().SpeedButton2->toolTip(), QString::fromUtf8("Изберете файл, в който да се запишат доставките "));
    EXPECT_EQ(Dialog().SpeedButton1->toolTip(), QString::fromUtf8("Изберете файл, в който да се запишат продажбите"));
    EXPECT_EQ(Dialog().btnOK->text(), QString::fromUtf8("Потвърди"));
    EXPECT_EQ(Dialog().btnCancel->text(), QString::fromUtf8("Откажи"));
    EXPECT_EQ(Dialog().edDeliveryPricesRoundFactor->width(), 51);
    EXPECT_EQ(Dialog().edDeliveryPricesRoundFactor->maxLength(), 1);
    EXPECT_EQ(Dialog().edDBFolder->Value().toString(), QString("/srv/pharmacy"));
    EXPECT_EQ(Dialog().edDeliveryPricesRoundFactor->Value().toInt(), 2);
    EXPECT_TRUE(Dialog().cbExportSalesWhenTicketIsPrinted->isChecked());

    // The tool buttons are left out on purpose: one that took the Tab focus between two of these
    // controls would fail the loop below.
    const QList<QWidget*> order = {
        Dialog().edDBHost, Dialog().edDBFolder, Dialog().edDeliveries, Dialog().edDeliveryPricesRoundFactor,
        Dialog().cbExportDeliveryPaymentDate, Dialog().edSales, Dialog().edSalePricesRoundFactor,
        Dialog().cbxExportReimbursmentSum, Dialog().cbExportSalesWhenTicketIsPrinted,
        Dialog().cbExportSalesWhenHasInvoice, Dialog().cbExportAllSales, Dialog().btnOK, Dialog().btnCancel};
    for (int i = 1; i < order.size(); ++i) {
        QWidget* next = order[i - 1]->nextInFocusChain();
        // The focus chain also holds widgets that Tab passes over, such as labels and group boxes.
        // They are skipped here, so that only the stops a user would make are compared.
        while (!(next->focusPolicy() & Qt::TabFocus))
            next = next->nextInFocusChain();
        EXPECT_EQ(next, order[i]) << order[i]->objectName().toStdString();
    }
}

// A name is accepted when it has a folder part that exists, an extension of txt in either letter
// case, and nothing but a regular file, or nothing at all, in its place.
TEST_F(SettingsDlgTest, ValidExportFileNames)
{
    const std::string folder = m_folders.Out();
    EXPECT_TRUE(TSettingsFrm::IsValidExportFileName(folder + "/export.txt"));
    EXPECT_TRUE(TSettingsFrm::IsValidExportFileName(folder + "/export.TXT"));
    EXPECT_TRUE(TSettingsFrm::IsValidExportFileName("/export.txt")) << "a root keeps its delimiter";
    EXPECT_FALSE(TSettingsFrm::IsValidExportFileName("export.txt")) << "no folder part";
    EXPECT_FALSE(TSettingsFrm::IsValidExportFileName(folder + "/export.csv"));
    EXPECT_FALSE(TSettingsFrm::IsValidExportFileName(folder + "/export"));
    EXPECT_FALSE(TSettingsFrm::IsValidExportFileName(folder + "/missing/export.txt"));
    EXPECT_FALSE(TSettingsFrm::IsValidExportFileName(""));
    // The text holds ".txt", but it ends in a delimiter, so the part after the last one, the file
    // name, is empty.
    EXPECT_FALSE(TSettingsFrm::IsValidExportFileName(folder + ".txt/"));
    // An existing name that is not a regular file: a folder, a pipe, a device, each with its reason.
    std::filesystem::create_directory(folder + "/folder.txt");
    // The answer has to come from the kind of the file: a plain open of this pipe for writing
    // would wait for a reader, and there is none.
    ASSERT_EQ(::mkfifo((folder + "/pipe.txt").c_str(), 0600), 0);
    // Links are judged by what they lead to, so this one gets the folder's reason and the link to
    // the null device gets the device's.
    std::filesystem::create_symlink(folder + "/folder.txt", folder + "/link-to-folder.txt");
    std::filesystem::create_symlink("/dev/null", folder + "/null.txt");
    const std::pair<std::string, const char*> refused[] = {
        {folder + "/folder.txt", "това е папка, не файл"},
        {folder + "/link-to-folder.txt", "това е папка, не файл"},
        {folder + "/pipe.txt", "това не е обикновен файл"},
        {folder + "/null.txt", "това не е обикновен файл"},
    };
    for (const auto& [path, reason] : refused) {
        // Both functions are asked about the same path, since a refusal without a reason would
        // leave the user with nothing to read.
        EXPECT_FALSE(TSettingsFrm::IsValidExportFileName(path)) << path;
        EXPECT_EQ(TSettingsFrm::ExportFileNameProblem(path).toStdString(), reason) << path;
    }
    std::ofstream(folder + "/existing.txt") << "old\r\n";
    EXPECT_TRUE(TSettingsFrm::IsValidExportFileName(folder + "/existing.txt")) << "an earlier file is replaced";
}

// The dialog runs twice, with a wrong deliveries path and then with a wrong sales path. Each time
// OK has to keep it open and put the focus on the edit to be mended.
TEST_F(SettingsDlgTest, OkIsRefusedWhileAFileNameIsInvalid)
{
    const QColor invalid(255, 170, 170);
    bool stayedOpen = false;
    QColor deliveriesColor, salesColor;
    QWidget* focused = nullptr;
    const bool answer = Edit([&](TSettingsFrm& dialog) {
        // The folder "missing" is never created, and that alone makes this path invalid. There is
        // no Leave before the click, so the refusal must also work straight after typing.
        TypeInto(dialog.edDeliveries, QString::fromStdString(m_folders.Root() + "/missing/d.txt"));
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        stayedOpen = dialog.isVisible();
        focused = QApplication::focusWidget();
        // The pending events are run before the colours are read, while the focus is taken
        // directly after the click.
        RunUntilIdle();
        deliveriesColor = dialog.edDeliveries->Color();
        salesColor = dialog.edSales->Color();
        // A refused OK leaves the dialog running, so the path has to be mended for the second
        // click to close it and for Edit to return.
        TypeInto(dialog.edDeliveries, QString::fromStdString(ValidFile("deliveries.txt")));
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(focused, Dialog().edDeliveries);
    EXPECT_EQ(deliveriesColor, invalid);
    EXPECT_NE(salesColor, invalid);
    EXPECT_FALSE(answer) << "only the files changed: no reconnect question";
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_EQ(ReadToolSetting("DeliveriesExportFileName"), ValidFile("deliveries.txt"));

    // The sales edit is checked second.
    Edit([&](TSettingsFrm& dialog) {
        // The first run stored a valid deliveries file, so the check gets past that edit. A bare
        // name has no folder part and is refused.
        TypeInto(dialog.edSales, "sales.txt");
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        focused = QApplication::focusWidget();
        stayedOpen = dialog.isVisible();
        // Sent to the widget that has the focus, which is the refused edit: a wrong path must not
        // keep the user from cancelling.
        QTest::keyClick(focused, Qt::Key_Escape);
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(focused, Dialog().edSales);
    EXPECT_EQ(ReadToolSetting("SalesExportFileName"), ValidFile("s.txt")) << "Escape writes nothing";
}

// Each refused path says why right under its own edit, whole (wrapped, not clipped), and the
// reason goes once the path is mended; the window grows only while a reason is shown.
TEST_F(SettingsDlgTest, EachRefusedPathSaysWhyUnderItsOwnField)
{
    const std::string missing = m_folders.Root() + "/missing";
    // No spaces to wrap at: a path this long must still be read whole.
    const std::string longMissing = m_folders.Root() + "/" + std::string(40, 'a') + "/" + std::string(40, 'b') +
        "/" + std::string(40, 'c');
    // Compares places in the dialog's own coordinates, because an edit and its reason need not
    // share a parent. It measures afresh on each call, so it can be used again after the layout
    // has moved.
    const auto expectReasonUnder = [](TSettingsFrm& dialog, TZelEdit* edit, QLabel* label, const std::string& folder) {
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_TRUE(label->isVisible());
        // The label's text carries zero-width spaces, which give a long path places to wrap. They
        // are removed from a copy before the comparison, so the label itself stays as it is.
        EXPECT_EQ(label->text().remove(QChar(0x200B)), QString::fromUtf8("няма папка ") + QString::fromStdString(folder));
        const QRect reason(label->mapTo(&dialog, QPoint(0, 0)), label->size());
        const QRect field(edit->mapTo(&dialog, QPoint(0, 0)), edit->size());
        EXPECT_TRUE(dialog.rect().contains(reason)) << "inside the window";
        EXPECT_TRUE(label->parentWidget()->rect().contains(label->geometry())) << "inside its group";
        EXPECT_EQ(reason.left(), field.left());
        EXPECT_GT(reason.top(), field.bottom());
        // QRect::bottom() is the last row inside the rectangle, so a top of bottom + 1 touches the
        // field. With a field ending at row 100 the reason has to start at 101 to 104, a gap of at
        // most 3 pixels.
        EXPECT_LE(reason.top(), field.bottom() + 4) << "right under its own field";
        // heightForWidth is the height the wrapped text needs at the present width; a lower label
        // would cut off its last lines.
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "every line shown";
        EXPECT_LE(label->sizeHint().width(), label->width()) << "no line wider than the label";
        // Nothing else covers it: no other shown control lies over the reason.
        for (QWidget* other : dialog.findChildren<QWidget*>()) {
            // The label itself, hidden widgets, the parents that contain the label and its own
            // children are left out, since they overlap it or cannot cover it by nature.
            if (other == label || !other->isVisible() || other->isAncestorOf(label) || label->isAncestorOf(other))
                continue;
            const QRect place(other->mapTo(&dialog, QPoint(0, 0)), other->size());
            EXPECT_FALSE(place.intersects(reason)) << other->objectName().toStdString();
        }
    };
    Edit([&](TSettingsFrm& dialog) {
        EXPECT_TRUE(dialog.lblDeliveriesProblem->isHidden());
        EXPECT_TRUE(dialog.lblSalesProblem->isHidden());
        TypeInto(dialog.edDeliveries, QString::fromStdString(missing + "/d.txt"));
        Leave(dialog.edDeliveries);
        TypeInto(dialog.edSales, QString::fromStdString(longMissing + "/s.txt"));
        Leave(dialog.edSales);
        // Both paths are wrong at this point, and both reasons have to be shown together, although
        // the focus can go to one edit only.
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        RunUntilIdle();
        EXPECT_TRUE(dialog.isVisible()) << "Потвърди was refused";
        expectReasonUnder(dialog, dialog.edDeliveries, dialog.lblDeliveriesProblem, missing);
        expectReasonUnder(dialog, dialog.edSales, dialog.lblSalesProblem, longMissing);
        // Asks for about two lines against the short reason, with 4 pixels to spare: if the short
        // one is 16 pixels high, the long one has to be over 28.
        EXPECT_GT(dialog.lblSalesProblem->height(), 2 * dialog.lblDeliveriesProblem->height() - 4)
            << "the long path wraps";
        // The window makes room for reasons in height only; its width is fixed by the design.
        EXPECT_EQ(dialog.width(), 449);
        EXPECT_GT(dialog.height(), 398);
        Snapshot(&dialog, "settings-two-refused-paths");

        // Mended one at a time: the other reason stays under its own field.
        TypeInto(dialog.edDeliveries, QString::fromStdString(ValidFile("d.txt")));
        Leave(dialog.edDeliveries);
        // Hiding a reason moves the controls below it, so the layout has to settle before the
        // sales reason is measured again.
        RunUntilIdle();
        EXPECT_FALSE(dialog.lblDeliveriesProblem->isVisible());
        expectReasonUnder(dialog, dialog.edSales, dialog.lblSalesProblem, longMissing);

        TypeInto(dialog.edSales, QString::fromStdString(ValidFile("s.txt")));
        Leave(dialog.edSales);
        RunUntilIdle();
        EXPECT_FALSE(dialog.lblSalesProblem->isVisible());
        EXPECT_EQ(dialog.size(), QSize(449, 398)) << "back to its design size";
        QTest::keyClick(dialog.edSales, Qt::Key_Escape);
    });
}

// A path of thousands of characters keeps the window on the screen: its reason takes a few
// lines and loses its middle (the field's hint keeps it whole). A window cancelled with a
// reason shown opens again at its design size.
TEST_F(SettingsDlgTest, AVeryLongRefusedPathKeepsTheWindowSmallAndCancelLeavesNoReason)
{
    std::string longMissing = m_folders.Root();
    // Adds 2090 characters: 10 names of 9, 90 of 10 and 100 of 11, each counted with its slash.
    for (int i = 0; i < 200; ++i)
        longMissing += "/folder-" + std::to_string(i);
    QSize refusedSize;
    int lineSpacing = 0;
    int reasonHeight = 0;
    QString hint;
    Edit([&](TSettingsFrm& dialog) {
        TypeInto(dialog.edSales, QString::fromStdString(longMissing + "/s.txt"));
        Leave(dialog.edSales);
        RunUntilIdle();
        refusedSize = dialog.size();
        // The limits below are given in lines of the label's own font, so they hold for whatever
        // font the test machine has.
        lineSpacing = dialog.lblSalesProblem->fontMetrics().lineSpacing();
        reasonHeight = dialog.lblSalesProblem->height();
        // The shortened reason must still fit its label in full; dropping the middle of the path
        // does not excuse clipped lines.
        EXPECT_GE(reasonHeight, dialog.lblSalesProblem->heightForWidth(dialog.lblSalesProblem->width()));
        hint = dialog.edSales->toolTip();
        Snapshot(&dialog, "settings-very-long-refused-path");
        QTest::keyClick(dialog.edSales, Qt::Key_Escape);
    });
    // Compared without removing anything: unlike the label, the hint holds the plain path with no
    // break characters and no part left out.
    EXPECT_EQ(hint, QString::fromUtf8("няма папка ") + QString::fromStdString(longMissing));
    EXPECT_GT(reasonHeight, lineSpacing);
    EXPECT_LE(reasonHeight, 5 * lineSpacing);
    // The window may grow by five lines and the 4 pixels allowed between field and reason. With a
    // line spacing of 16 that is 398 + 80 + 4 = 482.
    EXPECT_LE(refusedSize.height(), 398 + 5 * lineSpacing + 4);
    EXPECT_EQ(ReadToolSetting("SalesExportFileName"), ValidFile("s.txt")) << "Escape writes nothing";

    QSize reopenedSize;
    // Starts as true, so the check below fails if the actions never run.
    bool reasonShown = true;
    Edit([&](TSettingsFrm& dialog) {
        // Read before anything is typed, so this is the state in which the window opens after the
        // cancel.
        reopenedSize = dialog.size();
        reasonShown = dialog.lblSalesProblem->isVisible();
        QTest::keyClick(dialog.edSales, Qt::Key_Escape);
    });
    EXPECT_EQ(reopenedSize, QSize(449, 398));
    EXPECT_FALSE(reasonShown);
}

TEST_F(SettingsDlgTest, LocationChangesIgnoreLetterCase)
{
    WriteToolSettings("/srv/pharmacy", ValidFile("d.txt"), ValidFile("s.txt"));
    // Written after the dialog was built, so the dialog has to read the store when it opens in
    // order to know this host.
    TRegIniFile(TRootKey::HKEY_LOCAL_MACHINE, "Software\\Orvanta\\ExportKredora\\Options")
        .WriteString("", "DatabaseHostName", "server");
    QString shown;
    bool answer = Edit([&](TSettingsFrm& dialog) {
        TypeInto(dialog.edDBHost, "SERVER");
        Leave(dialog.edDBHost);
        // Leaving the edit puts the held spelling back, because "SERVER" and "server" name the
        // same location. OK then finds nothing changed and answers false.
        shown = dialog.edDBHost->text();
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(shown, QString("server"));
    EXPECT_FALSE(answer);
    EXPECT_FALSE(Dialog().DatabaseLocationChanged);

    answer = Edit([&](TSettingsFrm& dialog) {
        TypeInto(dialog.edDBHost, "pharmacy-2");
        Leave(dialog.edDBHost);
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    });
    EXPECT_TRUE(answer);
    // A new location is written once the caller agreed to move to it.
    EXPECT_EQ(ReadToolSetting("DatabaseHostName"), "server");
    // The second half of a change of location: OK only answered true and left the old host in the
    // store, and this call writes the new one. A caller that does not move to the new database
    // leaves it out.
    Dialog().KeepEditedSettings();
    EXPECT_EQ(ReadToolSetting("DatabaseHostName"), "pharmacy-2");

    // Cancel: nothing written, and the holder reads the store again.
    answer = Edit([&](TSettingsFrm& dialog) {
        // The folder is typed but not left, so the cancel has to discard text that is still being
        // edited.
        TypeInto(dialog.edDBFolder, "/srv/other");
        QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(answer);
    EXPECT_EQ(Dialog().DatabaseFolder, "/srv/pharmacy");
    EXPECT_EQ(ReadToolSetting("DatabaseFolder"), "/srv/pharmacy");
}

TEST_F(SettingsDlgTest, FactorEditsTakeOnlyTheDigitsTwoToFive)
{
    Edit([&](TSettingsFrm& dialog) {
        TZelEdit* factor = dialog.edDeliveryPricesRoundFactor;
        factor->setFocus();
        factor->selectAll();
        // All three keys are dropped: 7 is above the range, a is no digit and 1 is below the
        // range. The old 2 stays selected, which is why the 3 typed next replaces it even though
        // the edit holds one character.
        QTest::keyClicks(factor, "7a1");
        EXPECT_EQ(factor->selectedText(), QString("2")) << "dropped characters leave the text alone";
        QTest::keyClicks(factor, "3");
        Leave(factor);
        EXPECT_EQ(dialog.DeliveryPricesRoundFactor, 3);

        // Emptying the edit is allowed while typing; the default comes in when it is left.
        TypeInto(factor, "");
        Leave(factor);
        EXPECT_EQ(dialog.DeliveryPricesRoundFactor, 2) << "an emptied edit gives 2";

        // The sales edit has no length limit; the accessor brings the number into range.
        TypeInto(dialog.edSalePricesRoundFactor, "55");
        Leave(dialog.edSalePricesRoundFactor);
        EXPECT_EQ(dialog.SalePricesRoundFactor, 55);
        EXPECT_EQ(dialog.GetSalePricesRoundFactor(), 2);
        QTest::keyClick(dialog.edSales, Qt::Key_Escape);
    });
}

// The sales prices factor changes no byte of the files (the golden-file tests of the exporter
// show it); the window says so where the user meets the field: on it and on its two labels.
TEST_F(SettingsDlgTest, SalesFactorTellsThatThePricesTakeTheDeliveriesDecimals)
{
    const QString hint = QString::fromUtf8("Пази се, но не променя файловете: цените и в двата файла "
                                           "се закръглят до знаците, зададени за доставките");
    Edit([&](TSettingsFrm& dialog) {
        // The labels are looked up inside the sales group, because names as general as these could
        // also occur elsewhere in the dialog.
        QGroupBox* sales = dialog.findChild<QGroupBox*>("GroupBox2");
        ASSERT_NE(sales, nullptr);
        for (QWidget* widget : {static_cast<QWidget*>(dialog.edSalePricesRoundFactor),
                                static_cast<QWidget*>(sales->findChild<QLabel*>("Label1")),
                                static_cast<QWidget*>(sales->findChild<QLabel*>("Label2"))}) {
            ASSERT_NE(widget, nullptr);
            SCOPED_TRACE(widget->objectName().toStdString());
            // Shown as the mouse rests on it: the help event the platform sends then.
            const QPoint at = widget->rect().center();
            // The event carries the same point twice, in the widget's coordinates and in the
            // screen's, where the hint is placed.
            QHelpEvent rest(QEvent::ToolTip, at, widget->mapToGlobal(at));
            QApplication::sendEvent(widget, &rest);
            EXPECT_TRUE(QToolTip::isVisible());
            EXPECT_EQ(QToolTip::text(), hint);
            // All three widgets show the same text, so a hint left standing would let the next
            // widget pass without showing its own.
            QToolTip::hideText();
        }
        // The deliveries factor, which does round the prices, has no such hint.
        EXPECT_TRUE(dialog.edDeliveryPricesRoundFactor->toolTip().isEmpty());
        QTest::keyClick(dialog.edSales, Qt::Key_Escape);
    });
}

// Follows the rule that exporting all sales excludes the two narrower options, in the controls, in
// the dialog's fields, in the store and when the dialog is opened again.
TEST_F(SettingsDlgTest, ExportAllSalesClearsAndDisablesTheOtherTwo)
{
    Edit([&](TSettingsFrm& dialog) {
        dialog.cbExportSalesWhenHasInvoice->setFocus();
        // Switched on first so that there is something to clear; the ticket option is already on
        // in the settings the test starts with.
        QTest::keyClick(dialog.cbExportSalesWhenHasInvoice, Qt::Key_Space);
        EXPECT_TRUE(dialog.ExportSalesWhenHasInvoice);

        dialog.cbExportAllSales->setFocus();
        QTest::keyClick(dialog.cbExportAllSales, Qt::Key_Space);
        EXPECT_TRUE(dialog.ExportAllSales);
        EXPECT_FALSE(dialog.cbExportSalesWhenTicketIsPrinted->isChecked());
        EXPECT_FALSE(dialog.cbExportSalesWhenHasInvoice->isChecked());
        EXPECT_FALSE(dialog.cbExportSalesWhenTicketIsPrinted->isEnabled());
        EXPECT_FALSE(dialog.cbExportSalesWhenHasInvoice->isEnabled());
        // The fields are checked as well as the boxes, because clearing a box by program must also
        // reach the value that is saved.
        EXPECT_FALSE(dialog.ExportSalesWhenTicketIsPrinted);
        EXPECT_FALSE(dialog.ExportSalesWhenHasInvoice);

        QTest::keyClick(dialog.cbExportAllSales, Qt::Key_Space);
        EXPECT_FALSE(dialog.ExportAllSales);
        EXPECT_TRUE(dialog.cbExportSalesWhenTicketIsPrinted->isEnabled());
        // Switching the option off only makes the other two available again; their earlier ticks
        // are not brought back.
        EXPECT_FALSE(dialog.cbExportSalesWhenTicketIsPrinted->isChecked());
        // Switched on once more, so that OK stores the excluding state.
        QTest::keyClick(dialog.cbExportAllSales, Qt::Key_Space);
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(ReadToolSetting("ExportAllSales"), "1");
    EXPECT_EQ(ReadToolSetting("ExportSalesWhenTicketIsPrinted"), "0");

    // Shown again from the registry: the two boxes come up unchecked and disabled.
    Edit([&](TSettingsFrm& dialog) {
        EXPECT_TRUE(dialog.cbExportAllSales->isChecked());
        EXPECT_FALSE(dialog.cbExportSalesWhenTicketIsPrinted->isEnabled());
        QTest::keyClick(dialog.edDBHost, Qt::Key_Escape);
    });
}

// The box is pressed three times, on, off and on again, and the note has to appear at both changes
// to on, which makes two.
TEST_F(SettingsDlgTest, PaymentDateNoteOnlyWhenTheHolderHadItOff)
{
    QStringList notes;
    Edit([&](TSettingsFrm& dialog) {
        TZelCheck* box = dialog.cbExportDeliveryPaymentDate;
        box->setFocus();
        // Armed before the key press, because the note is modal and keyClick does not return until
        // its button is pressed.
        WhenModalActive([&notes](QWidget* note) {
            notes << MessageBoxText(note);
            PressMessageButton(note, "OK");
        });
        QTest::keyClick(box, Qt::Key_Space);
        EXPECT_TRUE(dialog.ExportDeliveryPaymentDate);
        // No handler is armed for this press, since switching the option off is expected to show
        // no note.
        QTest::keyClick(box, Qt::Key_Space);
        EXPECT_FALSE(dialog.ExportDeliveryPaymentDate);
        WhenModalActive([&notes](QWidget* note) {
            notes << MessageBoxText(note);
            PressMessageButton(note, "OK");
        });
        QTest::keyClick(box, Qt::Key_Space);
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    });
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes[0], QString::fromUtf8("Моля проверете версията на Базата данни. \nБазата данни трябва да е "
                                          "2.3.95.107 или по висока!"));

    // Shown again with the option on: filling the controls shows nothing.
    bool modalSeen = false;
    Edit([&](TSettingsFrm& dialog) {
        EXPECT_TRUE(dialog.cbExportDeliveryPaymentDate->isChecked());
        // While the actions run, the active modal widget is the dialog itself; anything else would
        // be a note lying over it.
        modalSeen = QApplication::activeModalWidget() != &dialog;
        QTest::keyClick(dialog.edDBHost, Qt::Key_Escape);
    });
    EXPECT_FALSE(modalSeen);
}

// Calls exec directly, because EditSettings answers false for a cancel and for an unchanged
// location alike, while the result code tells them apart.
TEST_F(SettingsDlgTest, EscapeAndTheTitleBarCancel)
{
    int result = 0;
    WhenModalActive([](QWidget* dialog) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, Qt::Key_Escape);
    });
    // EditSettings is not used here, so the controls are filled by hand before the dialog is
    // shown.
    Dialog().ReloadSettings(true);
    result = Dialog().exec();
    EXPECT_EQ(result, 2);
    // close() goes through the same close event as the button in the title bar. It has to give the
    // cancel result too, and the dialog has to be able to run a second time.
    WhenModalActive([](QWidget* dialog) { dialog->close(); });
    result = Dialog().exec();
    EXPECT_EQ(result, 2);
}

// Unlike the payment date box, whose field is checked directly after the key press, this one is
// left before its field is read.
TEST_F(SettingsDlgTest, ReimbursementBoxTakesItsValueWhenLeft)
{
    Edit([&](TSettingsFrm& dialog) {
        dialog.cbxExportReimbursmentSum->setFocus();
        QTest::keyClick(dialog.cbxExportReimbursmentSum, Qt::Key_Space);
        Leave(dialog.cbxExportReimbursmentSum);
        EXPECT_TRUE(dialog.ExportReimbursment);
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(ReadToolSetting("ExportReimbursment"), "1");
}

// Follows a chosen name from the file dialog through the dialog's field to its edit, with the file
// dialog's actions nested in those of the settings dialog.
TEST_F(SettingsDlgTest, SaveDialogChoosesTheDeliveriesFile)
{
    std::string chosen;
    Edit([&](TSettingsFrm& dialog) {
        WhenModalActive([&](QWidget* window) {
            auto* fileDialog = qobject_cast<QFileDialog*>(window);
            ASSERT_NE(fileDialog, nullptr);
            EXPECT_EQ(fileDialog->windowTitle(), dialog.SpeedButton2->toolTip());
            // The file dialog starts in the folder of the present deliveries file, which the
            // fixture put into the output folder.
            EXPECT_EQ(fileDialog->directory().absolutePath().toStdString(), m_folders.Out());
            // Found by the object name that Qt gives the name edit in its own, non-native file
            // dialog.
            auto* name = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            // The suggested name is a fixed one, not the "d.txt" that is set at present.
            EXPECT_EQ(name->text(), QString("Import_Deliveries.txt"));
            // Given without an extension, so the dialog has to add it: "chosen" comes back as
            // "chosen.txt", a name that the settings accept.
            name->setText(QStringLiteral("chosen"));
            QTest::keyClick(name, Qt::Key_Return);
        });
        QTest::mouseClick(dialog.SpeedButton2, Qt::LeftButton);
        // Copied before the Escape below, because a cancel makes the dialog read the stored file
        // name again.
        chosen = dialog.DeliveriesExportFileName;
        EXPECT_EQ(dialog.edDeliveries->text().toStdString(), chosen);
        QTest::keyClick(dialog.edDBHost, Qt::Key_Escape);
    });
    EXPECT_EQ(chosen, m_folders.Out() + "/chosen.txt");
}

} // namespace
