#include "AppConst.h"
#include "ApplicationErrorBox.h"
#include "ApplicationIdentity.h"
#include "GuiDataModule.h"
#include "MainForm.h"
#include "TerminationSignal.h"
#include "components/ZelFormStore.h"
#include "components/ZelMisc.h"
#include "platform/FileVersion.h"
#include "platform/Paths.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

// --version and --help answer on standard output before any window or connection exists.
// Answers the exit status when one of them was given, -1 otherwise; 1 when the text could not
// be written.
int AnswerInformationOption(int argc, char** argv)
{
    const auto written = [] { return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1; };
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("export-kredora %s\n", GetFileVersionText(ProgramFilePath(), true).c_str());
            return written();
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("Usage: export-kredora [--help | --version]\n"
                        "\n"
                        "Opens the window of %s: exports deliveries and sales of the pharmacy\n"
                        "database into the import files of the accounting program.\n"
                        "Settings: ~/.config/Orvanta/registry. See export-kredora(1).\n"
                        "\n"
                        "  --help     show this text\n"
                        "  --version  show the program's version\n",
                        AppConst::ApplicationTitle);
            return written();
        }
    }
    return -1;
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
    try {
        if (const int status = AnswerInformationOption(argc, argv); status >= 0)
            return status;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "export-kredora: %s\n", error.what());
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(AppConst::ApplicationTitle));
    SetApplicationIdentity();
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
