// Progress updates per second of the status bar, laid out as the main window's bar: the
// gauge position and the record number change on every exported line, the record count
// once per step.
//
//   bench_statusbar [updates]              figures (offscreen unless QT_QPA_PLATFORM says otherwise)
//   bench_statusbar --screenshot FILE.png  a bar with a gauge at 42 %, texts, a clock and lock panels
#include "components/ZelKbLockKeys.h"
#include "components/ZelStatusBar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

void AddPanel(TZelStatusBar& bar, TZelStatusPanelType type, int width, const QString& text = QString(),
    bool autoFit = false)
{
    TZelStatusPanel& panel = bar.Panels().Add();
    panel.SetWidth(width);
    panel.SetPanelType(type);
    if (!text.isEmpty())
        panel.SetText(text);
    if (autoFit)
        panel.SetAutoFit(true);
}

void BuildMainWindowBar(TZelStatusBar& bar)
{
    AddPanel(bar, sptGauge, 220);
    bar.Panels()[0].GaugeAttrs().SetColor(QColor(0xA6, 0xCA, 0xF0));
    AddPanel(bar, sptNormal, 78, QStringLiteral("No. на запис:"), true);
    AddPanel(bar, sptNormal, 80);
    AddPanel(bar, sptNormal, 78, QStringLiteral("Брой записи:"), true);
    AddPanel(bar, sptNormal, 80);
    AddPanel(bar, sptNormal, 70);
}

// One exported line: what the main window's progress routine sets.
void ShowProgress(TZelStatusBar& bar, int record, int count)
{
    bar.Panels()[0].GaugeAttrs().SetPosition(int(qint64(record) * 100 / count));
    bar.Panels()[2].SetText(QString::number(record));
    bar.Panels()[4].SetText(QString::number(count));
}

double ProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct TRate {
    double WallPerSecond;
    double CpuPerSecond;  // less disturbed by other processes on a shared machine
};

TRate UpdatesPerSecond(TZelStatusBar& bar, int updates, bool flushEach)
{
    QElapsedTimer timer;
    timer.start();
    double cpuStart = ProcessSeconds();
    for (int record = 1; record <= updates; ++record) {
        ShowProgress(bar, record, updates);
        if (flushEach)
            bar.ProcessPendingPaints();
    }
    bar.ProcessPendingPaints();
    return {updates / (double(timer.nsecsElapsed()) / 1e9), updates / (ProcessSeconds() - cpuStart)};
}

int Screenshot(const char* fileName)
{
    // Num Lock on, Caps and Scroll Lock off, whatever the display's keyboard says.
    TZelSettableLockKeys locks;
    locks.SetLockOn(VK_NUMLOCK, true);
    ZelKbSetLockKeySource(&locks);
    TZelStatusBar bar;
    BuildMainWindowBar(bar);
    bar.Panels()[0].GaugeAttrs().SetPosition(42);
    bar.Panels()[2].SetText(QStringLiteral("1234"));
    bar.Panels()[4].SetText(QStringLiteral("2938"));
    bar.Panels()[5].SetWidth(60);
    AddPanel(bar, sptTime, 64);
    bar.Panels()[6].SetTimeFormat(QStringLiteral("HH:mm:ss"));
    AddPanel(bar, sptCapsLock, 40);
    AddPanel(bar, sptNumLock, 40);
    AddPanel(bar, sptScrollLock, 40);
    bar.resize(900, 22);
    bar.show();
    QApplication::processEvents();
    bar.ProcessPendingPaints();
    QPixmap image = bar.grab();
    if (!image.save(QString::fromLocal8Bit(fileName))) {
        std::fprintf(stderr, "cannot write %s\n", fileName);
        return 1;
    }
    std::printf("wrote %s (%dx%d)\n", fileName, image.width(), image.height());
    ZelKbSetLockKeySource(nullptr);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--screenshot") == 0)
        return Screenshot(argv[2]);

    int updates = argc > 1 ? std::atoi(argv[1]) : 200000;
    TZelStatusBar bar;
    BuildMainWindowBar(bar);
    bar.resize(606, 22);
    bar.show();
    QApplication::processEvents();

    UpdatesPerSecond(bar, updates / 10, false);  // warm-up
    TRate drawn = UpdatesPerSecond(bar, updates, false);
    TRate flushed = UpdatesPerSecond(bar, updates / 4, true);
    std::printf("status bar progress updates (gauge + 2 texts, %d lines), per second of wall / CPU time:\n", updates);
    std::printf("  drawn at once, copied to the screen by the next paint: %.0f / %.0f updates/s\n",
        drawn.WallPerSecond, drawn.CpuPerSecond);
    std::printf("  drawn and copied to the screen after every update:     %.0f / %.0f updates/s\n",
        flushed.WallPerSecond, flushed.CpuPerSecond);
    return 0;
}
