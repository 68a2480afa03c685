#include "AppConst.h"
#include "ApplicationErrorBox.h"
#include "ApplicationIdentity.h"
#include "GuiDataModule.h"
#include "MainForm.h"
#include "QtTranslations.h"
#include "StartOptions.h"
#include "TerminationSignal.h"
#include "components/ZelFormStore.h"
#include "components/ZelMisc.h"
#include "platform/FileVersion.h"
#include "platform/Paths.h"
#include "platform/RegistryFolder.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

const char* const kNoDisplayMessage =
    "export-kredora: there is no display to open the window on (DISPLAY or WAYLAND_DISPLAY);\n"
    "export-kredora-cli exports without one.\n";

// --version and --help answer on standard output before any window or connection exists.
// Answers the exit status when one of them was given or the options are wrong, -1 otherwise;
// 1 when the text could not be written.
int AnswerInformationOption(const TStartOptions& options)
{
    const auto written = [] { return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1; };
    if (!options.Error.empty()) {
        std::fprintf(stderr, "export-kredora: %s\n%s", options.Error.c_str(), StartOptionsHelp().c_str());
        return 2;
    }
    if (options.Version) {
        std::printf("export-kredora %s\n", GetFileVersionText(ProgramFilePath(), true).c_str());
        return written();
    }
    if (options.Help) {
        std::fputs(StartOptionsHelp().c_str(), stdout);
        return written();
    }
    return -1;
}

// A named display that does not answer ends in Qt's fatal message: the same clear message and
// status 1 instead of an abort. Other messages keep Qt's own handling.
QtMessageHandler g_qtMessageHandler = nullptr;

void StartUpMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        g_qtMessageHandler(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\nexport-kredora: no display answered to open the window on; export-kredora-cli exports without one.\n",
                 message.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(1);
}

int RunMainWindow()
{
    // A signal during the start-up boxes: the program ends without its main window.
    if (TTerminationSignals::Received())
        return 0;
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
    TStartOptions options;
    try {
        options = ParseStartOptions(argc, argv);
        if (const int status = AnswerInformationOption(options); status >= 0)
            return status;
        if (options.RegistryFolder)
            SetRegistryFolder(*options.RegistryFolder);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "export-kredora: %s\n", error.what());
        return 1;
    }
    if (!NamesADisplay(options)) {
        std::fputs(kNoDisplayMessage, stderr);
        return 1;
    }
    g_qtMessageHandler = qInstallMessageHandler(StartUpMessageHandler);
    QApplication application(argc, argv);
    qInstallMessageHandler(g_qtMessageHandler);
    InstallQtTranslations();
    QApplication::setApplicationName(QString::fromUtf8(AppConst::ApplicationTitle));
    SetApplicationIdentity();
    InstallApplicationErrorBox();

    int status = 1;
    try {
        const TTerminationSignal terminationSignal;
        TGuiDataModule dataModule;
        try {
            status = RunMainWindow();
        } catch (const std::exception& error) {
            // The main window could not be created (for example a setting of the wrong registry
            // type): the error is shown and the program ends in order.
            ShowApplicationError(ExceptionText(error));
        }
    } catch (const std::exception& error) {
        // Past the watcher nothing would dismiss a box on a signal: the end it asked for is not
        // held up by one.
        if (TTerminationSignals::Received())
            std::fprintf(stderr, "export-kredora: %s\n", ExceptionText(error).toLocal8Bit().constData());
        else
            ShowApplicationError(ExceptionText(error));
    }
    // After a signal the status tells it, whatever the window program was doing then.
    return ProgramExitStatus(status);
}
