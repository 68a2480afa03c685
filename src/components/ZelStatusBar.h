#pragma once

#include "ZelStatusBarGauge.h"
#include "ZelStatusBarPanel.h"
#include "ZelStatusBarPanels.h"
#include "ZelStatusBarTypes.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class QHelpEvent;
class QPainter;
class TZelStatusBarGrip;

// A status bar whose panels draw themselves. The parts lie left to right, each as wide as its
// panel's Width, the last one reaching the right end or the size grip; each has a lowered
// bevel. Panels are drawn into the bar's off-screen surface when they change and copied to the
// screen by the next paint (ProcessPendingPaints forces it).
class TZelStatusBar : public QWidget {
    Q_OBJECT

public:
    explicit TZelStatusBar(QWidget* parent = nullptr);
    ~TZelStatusBar() override;

    TZelStatusPanels& Panels() { return *Panels_; }
    const TZelStatusPanels& Panels() const { return *Panels_; }
    void SetPanels(const TZelStatusPanels& panels) { Panels_->Assign(panels); }

    // Lock panels follow libZelKbMon.so instead of the application's key events. Reads false
    // after setting true when the library could not be loaded (or no lock panel needs it).
    bool UseMonitorDLL() const { return UseMonitorDLL_; }
    void SetUseMonitorDLL(bool value);
    QString Version() const { return QStringLiteral("TZelStatusBar v1.24"); }

    // Background of the panels; a colour other than the button face colours the size grip.
    // Dragging the grip resizes the window.
    QColor Color() const { return Color_; }
    void SetColor(const QColor& color);
    bool SizeGrip() const { return SizeGrip_; }
    void SetSizeGrip(bool value);

    // Bar-wide pre-draw hook, called for each part before the panel draws itself.
    TZelDrawPanelEvent OnDrawPanel;
    std::function<void(TZelStatusBar*)> OnClick;

    // Draws panel i at once; EListError "List index out of bounds (%d)" outside the panels.
    void RepaintPanel(int index);
    // The rectangle of part i; empty when the bar has no window yet or i is outside.
    QRect GetPanelRect(int index) const;
    // Drops the off-screen surface: the next paint draws every part anew.
    void InvalidateSurface();
    // Copies every pending change to the screen now.
    void ProcessPendingPaints();
    // Index of the panel under a point (client coordinates), or -1.
    int PanelAt(const QPoint& point) const;
    // The hint for a point and the rectangle in which it stays valid (the tool-tip path).
    QString HintAt(const QPoint& point, QRect* cursorRect);

    // True once the bar's window exists (it has been shown).
    bool HasWindow() const;
    // Simulates the form loading: Width assignments of AutoFit panels count until Loaded.
    void BeginLoading() { Loading_ = true; }
    void Loaded();
    bool Loading() const { return Loading_; }
    // The painter of the part being drawn (for OnDrawPanel handlers), else nullptr.
    QPainter* Canvas() const { return Canvas_; }
    // The bar's font as used for measuring and drawing panels.
    const QFont& PanelFont() const { return FontCopy_; }
    const QFontMetrics& PanelFontMetrics() const { return *Metrics_; }
    QColor FontColor() const;

    // Lock monitoring, called by the panels.
    void StartLockMonitoring(TZelStatusPanel* panel);
    void StopLockMonitoring(TZelStatusPanel* panel);
    const QList<TZelStatusPanel*>& KeyPanels() const { return KeyPanels_; }
    int MonitorUsers() const { return MonitorUsers_; }
    unsigned int MonitorMessage() const { return MonitorMessage_; }
    // Redraws every lock panel of the bar in one collection update.
    void RefreshLocks();
    // The application was activated or deactivated (the application-window hook).
    void ApplicationStateChanged(Qt::ApplicationState state);

    // A message from the keyboard monitor library.
    Q_INVOKABLE void HandleWindowMessage(uint message, qulonglong wParam, qlonglong lParam);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int RefreshLocksEvent = 1000 + 230;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class TZelStatusPanels;
    void WindowCreated();
    void RebuildFontAndFit();
    void RebuildSurface();
    void DrawPart(QPainter& canvas, int index);
    void DrawBevel(QPainter& canvas, const QRect& rect, TStatusPanelBevel bevel) const;
    void DrawColouredGrip(QPainter& canvas) const;
    QList<QRect> PartRects() const;
    bool ShowHint(QHelpEvent* event);
    void AddKeyPanel(TZelStatusPanel* panel);
    void RemoveKeyPanel(TZelStatusPanel* panel);
    void AddMonitorUser(TZelStatusPanel* panel);
    void RemoveMonitorUser(TZelStatusPanel* panel);
    QList<TZelStatusPanel*> EnabledLockPanels() const;

    std::unique_ptr<TZelStatusPanels> Panels_;
    QFont FontCopy_;
    std::unique_ptr<QFontMetrics> Metrics_;
    QColor Color_;
    bool SizeGrip_ = true;
    TZelStatusBarGrip* Grip_ = nullptr;
    bool UseMonitorDLL_ = false;
    bool Loading_ = false;
    bool WindowCreated_ = false;
    QImage Surface_;
    QRect PendingRect_;
    bool SurfaceValid_ = false;
    QPainter* Canvas_ = nullptr;
    QList<TZelStatusPanel*> KeyPanels_;
    QList<TZelStatusPanel*> MonitorPanels_;
    int MonitorUsers_ = 0;
    unsigned int MonitorMessage_ = 0;
    QMetaObject::Connection AppStateConnection_;
};
