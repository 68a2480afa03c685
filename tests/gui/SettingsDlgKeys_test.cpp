// The settings dialog's own keys, pressed on the real dialog (offscreen): Escape cancels the
// dialog only from its own controls, and Enter moves on from every edit.
#include "AppTestSupport.h"
#include "components/MessageController.h"
#include "components/ZelEdit.h"
#include "components/ZelObjCtrls.h"
#include "gui/SettingsDlg.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Builds the dialog over a fresh set of stored settings for each test. The members are destroyed
// in reverse order, so the dialog goes before the message controller it was given.
class SettingsDlgKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteToolSettings("/srv/pharmacy", m_folders.Out() + "/d.txt", m_folders.Out() + "/s.txt");
        m_dialog = std::make_unique<TSettingsFrm>(nullptr, m_messages, nullptr);
    }

    // Runs EditSettings with `actions` on the shown dialog; answers the modal result.
    int Edit(std::function<void(TSettingsFrm&)> actions)
    {
        // Armed before EditSettings, which returns only when the dialog has closed. The actions
        // therefore have to close it themselves, or the test never gets past the next line.
        WhenModalActive([this, actions](QWidget*) { actions(*m_dialog); });
        m_dialog->EditSettings();
        return m_dialog->result();
    }

    TTestFolders m_folders;
    TMessageController m_messages;
    std::unique_ptr<TSettingsFrm> m_dialog;
};

// The button is held as a pointer to member, because the dialog it is taken from does not exist
// yet when the cases are listed.
struct OpenedDialogCase {
    const char* Button;
    QToolButton* TSettingsFrm::*Opener;
};

class EscapeInOpenedDialog : public SettingsDlgKeysTest, public ::testing::WithParamInterface<OpenedDialogCase> {};

// Two modal windows are nested here: the outer actions run on the settings dialog and the inner
// ones on the dialog its button opens. What they see goes into flags that start as false, so a
// handler that never runs fails the test.
TEST_P(EscapeInOpenedDialog, ClosesThatDialogOnlyAndTheSettingsStayOpen)
{
    bool escapeWentToTheOpenedDialog = false;
    bool openedDialogClosed = false;
    bool settingsOpenMeanwhile = false;
    bool settingsOpenAfterwards = false;
    const int result = Edit([&](TSettingsFrm& dialog) {
        WhenModalActive([&](QWidget* opened) {
            ASSERT_NE(opened, &dialog);
            auto* files = qobject_cast<QFileDialog*>(opened);
            // Simulated keys reach Qt's own widgets only, so a native file dialog could not be
            // driven from here.
            ASSERT_TRUE(files && files->testOption(QFileDialog::DontUseNativeDialog)) << "a dialog the keys can drive";
            // The key goes where a user's key would go, to the focused widget; without one it goes
            // to the opened dialog itself.
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : opened;
            escapeWentToTheOpenedDialog = target->window() == opened;
            QTest::keyClick(target, Qt::Key_Escape);
            openedDialogClosed = !opened->isVisible();
            settingsOpenMeanwhile = dialog.isVisible();
            if (opened->isVisible())
                static_cast<QDialog*>(opened)->reject();  // so that the test ends either way
        });
        // The click returns only after the opened dialog has closed, so the inner handler has to
        // be armed before it and the next line sees the state afterwards.
        QTest::mouseClick(dialog.*GetParam().Opener, Qt::LeftButton);
        settingsOpenAfterwards = dialog.isVisible();
        // Skipped when the first Escape has already closed the settings too.
        if (dialog.isVisible())
            QTest::keyClick(dialog.edDBHost, Qt::Key_Escape);
    });
    EXPECT_TRUE(escapeWentToTheOpenedDialog);
    EXPECT_TRUE(openedDialogClosed) << "Escape closes the dialog it is pressed in";
    EXPECT_TRUE(settingsOpenMeanwhile) << "the settings dialog does not see the key";
    EXPECT_TRUE(settingsOpenAfterwards);
    // 2 is this dialog's own answer for a cancel; QDialog::Rejected would be 0.
    EXPECT_EQ(result, 2) << "Escape in the settings dialog itself still cancels it";
}

INSTANTIATE_TEST_SUITE_P(Dialogs, EscapeInOpenedDialog,
    ::testing::Values(OpenedDialogCase{"deliveries file", &TSettingsFrm::SpeedButton2},
        OpenedDialogCase{"sales file", &TSettingsFrm::SpeedButton1},
        OpenedDialogCase{"database folder", &TSettingsFrm::sbDBDir}),
    [](const auto& info) {
        // Spaces are not allowed in a test name, so "deliveries file" becomes "deliveries_file".
        std::string name = info.param.Button;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

struct FactorEnterCase {
    const char* Name;
    TZelEdit* TSettingsFrm::*Factor;
    // Functions instead of pointers to members, because the neighbours are of different control
    // classes and are compared as plain widgets.
    QWidget* (*Next)(TSettingsFrm&);
    QWidget* (*Previous)(TSettingsFrm&);
    int TSettingsFrm::*Held;
};

class EnterInFactorEdit : public SettingsDlgKeysTest, public ::testing::WithParamInterface<FactorEnterCase> {};

TEST_P(EnterInFactorEdit, MovesTheFocusOnAndTakesTheValue)
{
    QWidget* afterEnter = nullptr;
    QWidget* afterKeypadEnter = nullptr;
    QWidget* afterShiftEnter = nullptr;
    int held = 0;
    Edit([&](TSettingsFrm& dialog) {
        TZelEdit* factor = dialog.*GetParam().Factor;
        factor->setFocus();
        // With the old factor selected, the typed 4 replaces it instead of being added to it.
        factor->selectAll();
        QTest::keyClicks(factor, "4");
        QTest::keyClick(factor, Qt::Key_Return);
        afterEnter = QApplication::focusWidget();
        // Read while the dialog is still open, because the Escape at the end cancels the edited
        // settings.
        held = dialog.*GetParam().Held;

        factor->setFocus();
        // The keypad's Enter is a key of its own in Qt, apart from Key_Return, so it is pressed
        // separately.
        QTest::keyClick(factor, Qt::Key_Enter, Qt::KeypadModifier);
        afterKeypadEnter = QApplication::focusWidget();

        factor->setFocus();
        QTest::keyClick(factor, Qt::Key_Return, Qt::ShiftModifier);
        afterShiftEnter = QApplication::focusWidget();
        QTest::keyClick(dialog.edDBHost, Qt::Key_Escape);
    });
    EXPECT_EQ(afterEnter, GetParam().Next(*m_dialog));
    EXPECT_EQ(afterKeypadEnter, GetParam().Next(*m_dialog));
    EXPECT_EQ(afterShiftEnter, GetParam().Previous(*m_dialog)) << "Shift+Enter moves back";
    EXPECT_EQ(held, 4) << "leaving with Enter takes the typed factor";
    EXPECT_EQ((m_dialog.get()->*GetParam().Factor)->text(), QString("4")) << "Enter typed nothing into the edit";
}

INSTANTIATE_TEST_SUITE_P(Factors, EnterInFactorEdit,
    ::testing::Values(
        FactorEnterCase{"deliveries", &TSettingsFrm::edDeliveryPricesRoundFactor,
            [](TSettingsFrm& d) -> QWidget* { return d.cbExportDeliveryPaymentDate; },
            [](TSettingsFrm& d) -> QWidget* { return d.edDeliveries; }, &TSettingsFrm::DeliveryPricesRoundFactor},
        FactorEnterCase{"sales", &TSettingsFrm::edSalePricesRoundFactor,
            [](TSettingsFrm& d) -> QWidget* { return d.cbxExportReimbursmentSum; },
            [](TSettingsFrm& d) -> QWidget* { return d.edSales; }, &TSettingsFrm::SalePricesRoundFactor}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
