// Time of one export through the main window (offscreen), against the same export through the
// engine alone as the command-line exporter runs it, on the same database in one process.
//
//   bench_app_export DATABASE_FOLDER DD.MM.YYYY DD.MM.YYYY [RUNS]
//   bench_app_export --screenshots DATABASE_FOLDER DD.MM.YYYY DD.MM.YYYY DOCS_FOLDER
//
// The registry and the output files live in a scratch folder that is removed at the end.
#include "gui/GuiDataModule.h"
#include "gui/MainForm.h"
#include "gui/CheckListBox.h"
#include "components/ZelExecWaitFrm.h"
#include "components/ZelObjectDateTimePicker.h"
#include "components/ZelStatusBar.h"
#include "export/ExportProcessor.h"
#include "platform/DateTime.h"
#include "platform/RegIniFile.h"
#include "platform/RegistryFolder.h"
#include "settings/SettingsKeys.h"
#include "gui/AppInformationDlg.h"
#include "gui/SettingsDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace {

// Filled by ParseArgs. An empty ScreenshotFolder selects the timing mode in main; Runs is read
// only in that mode.
struct TBenchArgs {
    std::string DatabaseFolder;
    TDateTime From = 0;
    TDateTime To = 0;
    int Runs = 1;
    std::string ScreenshotFolder;
};

// CPU time of this process (the server's work is not in it).
double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Both figures are in seconds. Wall also counts the time spent waiting, for instance on the
// database server, while Cpu counts only the work of this process, so a wide gap between them
// means waiting.
struct TTiming {
    double Wall = 0;
    double Cpu = 0;
};

std::string MakeScratchFolder()
{
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal. The return statement copies the name into a string before the array
    // goes out of scope.
    char pattern[] = "/tmp/kredora-appbench-XXXXXX";
    const char* folder = mkdtemp(pattern);
    if (!folder) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    return folder;
}

void WriteSettings(const std::string& scratch, const std::string& databaseFolder)
{
    std::filesystem::create_directories(scratch + "/registry");
    std::filesystem::create_directories(scratch + "/out");
    // The registry folder is switched before the key is opened, so that the values below land in
    // the scratch folder. main calls this before it builds the data module and the window, which
    // therefore start with these settings in place.
    SetRegistryFolder(scratch + "/registry");
    TRegIniFile registry(TRootKey::HKEY_LOCAL_MACHINE, ExportKredoraOptionsKey);
    registry.WriteString("", "DatabaseHostName", "127.0.0.1");
    registry.WriteString("", "DatabaseFolder", databaseFolder);
    registry.WriteString("", "DeliveriesExportFileName", scratch + "/out/Import_Deliveries.txt");
    registry.WriteString("", "SalesExportFileName", scratch + "/out/Import_Sales.txt");
}

// Runs `action` on the next modal box of the program as soon as it is shown.
void OnNextModal(std::function<void(QWidget*)> action)
{
    // Has to be armed before the call that opens the box, because that call does not return until
    // the box is closed; the timer fires from the event loop running meanwhile. Polling every 5 ms
    // means a box can be noticed about that much late, which counts into the time of WindowExport.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // Stopped before the action runs: Save processes events, and another timeout there would
        // start the action a second time on the same box. The timer is inside its own signal here,
        // hence deleteLater instead of delete.
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}

void PressOk(QWidget* box)
{
    // The button is looked up by its object name, not its caption. A box without such a button is
    // closed, so that the blocked caller can go on.
    if (auto* ok = box->findChild<QAbstractButton*>(QStringLiteral("OK")))
        ok->click();
    else
        box->close();
}

TTiming WindowExport(TMainFrm& form)
{
    QElapsedTimer timer;
    TTiming timing;
    const double cpuStart = ProcessCpuSeconds();
    // The clock is read when the closing box is seen, before it is dismissed, so closing it is not
    // measured. ExportData returns only after that, which keeps the captured locals alive and
    // timing filled by the return.
    OnNextModal([&](QWidget* box) {
        timing.Wall = double(timer.nsecsElapsed()) / 1e9;
        timing.Cpu = ProcessCpuSeconds() - cpuStart;
        PressOk(box);
    });
    timer.start();
    form.ExportData();
    return timing;
}

TTiming EngineExport(const TMainFrm& form, const std::string& scratch)
{
    QElapsedTimer timer;
    const double cpuStart = ProcessCpuSeconds();
    timer.start();
    // Separate file names keep this output beside the window's, so that main can compare the two.
    // Building the processor is part of the measured time.
    TExportProcessor processor(nullptr, scratch + "/out/engine_Deliveries.txt", scratch + "/out/engine_Sales.txt");
    // The period comes from the window's own pickers, so both exports cover the same dates.
    processor.StartDate = form.dtpStartDate->DateTime();
    processor.EndDate = form.dtpEndDate->DateTime();
    TExportResult result;
    processor.Execute(TExportOperations{1, 2}, result);
    return {double(timer.nsecsElapsed()) / 1e9, ProcessCpuSeconds() - cpuStart};
}

bool SameFile(const std::string& a, const std::string& b)
{
    // cmp is started only when the sizes agree. The names stand between single quotes in a shell
    // command and must not contain one themselves. file_size throws if a file does not exist.
    return std::filesystem::file_size(a) == std::filesystem::file_size(b)
        && std::system(("cmp -s '" + a + "' '" + b + "'").c_str()) == 0;
}

void Save(QWidget* widget, const std::string& fileName)
{
    // Lets pending layout and paint work finish before the picture is taken. A failed write is
    // reported, but the remaining pictures are still made.
    QApplication::processEvents();
    if (!widget->grab().save(QString::fromStdString(fileName)))
        std::fprintf(stderr, "cannot write %s\n", fileName.c_str());
    else
        std::printf("wrote %s\n", fileName.c_str());
}

// Screenshots of the main window (before, during and after an export), the settings dialog
// and the information window.
int Screenshots(TMainFrm& form, const std::string& folder)
{
    Save(&form, folder + "/main-window.png");
    // During an export: the wait window up and a step half done.
    form.SetInputEnabled(false);
    form.WaitForm().show();
    form.ShowExportProgress("Обработване на продажбите", 841, 1680);
    Save(&form, folder + "/main-window-during-export.png");
    Save(&form.WaitForm(), folder + "/wait-window.png");
    // Takes back the staged state, so that the real export below starts from an idle window.
    form.WaitForm().hide();
    form.SetInputEnabled(true);
    form.ShowExportProgress("", -1, -1);
    OnNextModal([&](QWidget* box) {
        Save(box, folder + "/export-finished-message.png");
        PressOk(box);
    });
    form.ExportData();
    Save(&form, folder + "/main-window-after-export.png");
    // Each handler is armed right before the call that opens its window, since it takes whichever
    // modal comes next. done() ends the dialog and lets that call return.
    OnNextModal([&](QWidget* dialog) {
        Save(dialog, folder + "/settings-dialog.png");
        static_cast<QDialog*>(dialog)->done(2);
    });
    form.Settings().EditSettings();
    OnNextModal([&](QWidget* window) {
        Save(window, folder + "/information-window.png");
        static_cast<QDialog*>(window)->done(1);
    });
    form.acInformationExecute();
    return 0;
}

bool ParseArgs(int argc, char** argv, TBenchArgs& args)
{
    int i = 1;
    const bool screenshots = argc > 1 && std::strcmp(argv[1], "--screenshots") == 0;
    if (screenshots)
        ++i;
    // i is the index of the database folder: 1 normally, 2 after --screenshots. With the option,
    // argc must be at least 6, as 6 - 2 leaves the four values needed.
    if (argc - i < 3)
        return false;
    try {
        args.DatabaseFolder = argv[i];
        args.From = ParseDate(argv[i + 1]);
        args.To = ParseDate(argv[i + 2]);
    } catch (const std::exception&) {
        return false;
    }
    if (screenshots) {
        if (argc - i < 4)
            return false;
        args.ScreenshotFolder = argv[i + 3];
    } else if (argc - i > 3) {
        // atoi gives 0 for text that is not a number, and this raises it to 1, so at least one run
        // takes place.
        args.Runs = std::max(1, std::atoi(argv[i + 3]));
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Must precede the QApplication, which picks its platform plugin on construction. A value
    // already in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8("Експорт към Кредора"));
    TBenchArgs args;
    if (!ParseArgs(argc, argv, args)) {
        std::fprintf(stderr,
                     "usage: bench_app_export DATABASE_FOLDER DD.MM.YYYY DD.MM.YYYY [RUNS]\n"
                     "       bench_app_export --screenshots DATABASE_FOLDER DD.MM.YYYY DD.MM.YYYY DOCS_FOLDER\n");
        return 2;
    }
    const std::string scratch = MakeScratchFolder();
    WriteSettings(scratch, args.DatabaseFolder);
    int status = 0;
    {
        // The inner block destroys the window and the data module before the scratch folder with
        // their registry is removed.
        TGuiDataModule dataModule;
        if (!dataModule.Connected()) {
            std::fprintf(stderr, "no connection to %s\n", args.DatabaseFolder.c_str());
            std::filesystem::remove_all(scratch);
            return 3;
        }
        TMainFrm form;
        form.show();
        QApplication::processEvents();
        form.dtpStartDate->SetDateTime(args.From);
        form.dtpEndDate->SetDateTime(args.To);
        form.clbOperations->SetChecked(0, true);

        if (!args.ScreenshotFolder.empty()) {
            status = Screenshots(form, args.ScreenshotFolder);
        } else {
            std::printf("export %s .. %s, both files, %d run(s)\n", FormatDate(args.From).c_str(),
                        FormatDate(args.To).c_str(), args.Runs);
            // Start values far above a real timing, so the first run replaces them.
            TTiming bestEngine{1e9, 1e9}, bestWindow{1e9, 1e9};
            for (int run = 1; run <= args.Runs; ++run) {
                // Alternate the order so that a warm server cache favours neither.
                TTiming engine, window;
                // Odd runs begin with the engine, even runs with the window. A single run
                // therefore always has the engine first; only an even count gives both the same
                // number of first places.
                if (run % 2) {
                    engine = EngineExport(form, scratch);
                    window = WindowExport(form);
                } else {
                    window = WindowExport(form);
                    engine = EngineExport(form, scratch);
                }
                std::printf("run %d: engine alone %.2f s (cpu %.2f s), main window %.2f s (cpu %.2f s)\n", run,
                            engine.Wall, engine.Cpu, window.Wall, window.Cpu);
                std::fflush(stdout);
                // The minima are taken separately and may come from different runs: 2.0 s (cpu 1.5
                // s) and 2.2 s (cpu 1.4 s) give 2.0 s and 1.4 s.
                bestEngine = {std::min(bestEngine.Wall, engine.Wall), std::min(bestEngine.Cpu, engine.Cpu)};
                bestWindow = {std::min(bestWindow.Wall, window.Wall), std::min(bestWindow.Cpu, window.Cpu)};
            }
            std::printf("best: engine %.2f s, window %.2f s, window / engine %.3f (cpu %.2f s / %.2f s)\n",
                        bestEngine.Wall, bestWindow.Wall, bestWindow.Wall / bestEngine.Wall, bestWindow.Cpu,
                        bestEngine.Cpu);
            // The file names are the same in every run, so this compares what is there after the
            // last one. A difference shows only in the printed line; the exit status stays 0.
            const bool same = SameFile(scratch + "/out/engine_Deliveries.txt", scratch + "/out/Import_Deliveries.txt")
                && SameFile(scratch + "/out/engine_Sales.txt", scratch + "/out/Import_Sales.txt");
            std::printf("files: deliveries %ju bytes, sales %ju bytes, same as the engine's: %s\n",
                        std::uintmax_t(std::filesystem::file_size(scratch + "/out/Import_Deliveries.txt")),
                        std::uintmax_t(std::filesystem::file_size(scratch + "/out/Import_Sales.txt")),
                        same ? "yes" : "NO");
        }
    }
    std::filesystem::remove_all(scratch);
    SetRegistryFolder("");
    return status;
}
