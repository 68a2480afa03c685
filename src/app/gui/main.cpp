#include "AppConst.h"
#include "ApplicationErrorBox.h"
#include "GuiDataModule.h"
#include "MainForm.h"
#include "TerminationSignal.h"
#include "components/ZelFormStore.h"
#include "components/ZelMisc.h"

#include <QApplication>

namespace {

int RunMainWindow()
{
    TMainFrm mainForm;
    TZelFormStore::SetApplicationMainForm(&mainForm);
    mainForm.show();
    // A signal that arrived during the start-up boxes ended their event loop, not this one.
    if (TTerminationSignals::Received())
        return 0;
    const int exitCode = QApplication::exec();
    TZelFormStore::SetApplicationMainForm(nullptr);
    return exitCode;
}

} // namespace

int main(int argc, char** argv)
{
    // Before Qt or the database client library starts any thread of its own.
    TTerminationSignals::BlockInProcess();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(AppConst::ApplicationTitle));
    InstallApplicationErrorBox();

    try {
        const TTerminationSignal terminationSignal;
        TGuiDataModule dataModule;
        try {
            return RunMainWindow();
        } catch (const std::exception& error) {
            // The main window could not be created (for example a setting of the wrong registry
            // type): the error is shown and the program ends in order.
            ShowApplicationError(ExceptionText(error));
            return 1;
        }
    } catch (const std::exception& error) {
        ShowApplicationError(ExceptionText(error));
        return 1;
    }
}
