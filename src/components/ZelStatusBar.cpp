/*
 * Draws a row of panels into an off-screen image and copies it to the screen when Qt asks for a
 * paint. GetPanelRect supplies the geometry for drawing, clicks and hints alike, and gives empty
 * rectangles until the first show event. A single panel is redrawn in place while the image is
 * valid; a new size, colour, palette or enabled state drops the image, and the next draw rebuilds
 * it whole. Lock-key panels follow either the monitor library's messages or the keyboard hook, and
 * SetUseMonitorDLL moves them between the two.
 */
#include "ZelStatusBar.h"

#include "ZelKb.h"
#include "ZelKbLockKeys.h"
#include "ZelStatusBarGrip.h"
#include "ZelStatusBarKeyHook.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include <cstdio>

namespace {

constexpr int PartGap = 2;
constexpr int PartTop = 2;

} // namespace

// The panel collection receives a reference to a bar whose later members are not built yet, so its
// constructor must not use them.
TZelStatusBar::TZelStatusBar(QWidget* parent)
    : QWidget(parent),
      Panels_(std::make_unique<TZelStatusPanels>(*this)),
      FontCopy_(font()),
      Metrics_(std::make_unique<QFontMetrics>(FontCopy_)),
      Color_(palette().color(QPalette::Button)),
      Grip_(new TZelStatusBarGrip(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Grip_->PlaceIn(rect());
}

TZelStatusBar::~TZelStatusBar()
{
    // Clearing here lets panels unregister while the bar's lists and counters still exist: those
    // are declared after Panels_, so implicit member destruction would remove them before the
    // panels.
    Panels_->Clear();
    if (!KeyPanels_.isEmpty())
        std::fputs("Unbalanced MainWinHook registrations\n", stderr);
    Panels_.reset();
}

void TZelStatusBar::SetColor(const QColor& color)
{
    if (color == Color_)
        return;
    Color_ = color;
    InvalidateSurface();
}

void TZelStatusBar::SetSizeGrip(bool value)
{
    if (value == SizeGrip_)
        return;
    SizeGrip_ = value;
    Grip_->setVisible(value);
    InvalidateSurface();
}

QColor TZelStatusBar::FontColor() const
{
    return palette().color(QPalette::WindowText);
}

bool TZelStatusBar::HasWindow() const
{
    return WindowCreated_;
}

void TZelStatusBar::Loaded()
{
    Loading_ = false;
    RebuildFontAndFit();
}

void TZelStatusBar::WindowCreated()
{
    WindowCreated_ = true;
    if (!Loading_)
        RebuildFontAndFit();
}

void TZelStatusBar::RebuildFontAndFit()
{
    // Font copy and metrics are renewed before the panels are fitted, since the panels measure
    // with them.
    FontCopy_ = font();
    Metrics_ = std::make_unique<QFontMetrics>(FontCopy_);
    Panels_->BeginUpdate();
    for (int i = 0; i < Panels_->Count(); ++i)
        if ((*Panels_)[i].AutoFit())
            (*Panels_)[i].UpdateAutoFitWidth();
    Panels_->EndUpdate();
}

void TZelStatusBar::InvalidateSurface()
{
    SurfaceValid_ = false;
    update();
}

QRect TZelStatusBar::GetPanelRect(int index) const
{
    int count = Panels_->Count();
    if (!HasWindow() || index < 0 || index >= count)
        return {};
    // Corners are inclusive. In a 300-pixel bar without a grip, widths 50 and 80 give 0..47 and
    // 50..299: the first part gives up PartGap pixels, the last ignores its own width. A part left
    // with no room yields an empty rectangle.
    int left = 0;
    for (int i = 0; i < index; ++i)
        left += (*Panels_)[i].Width();
    // The last part reaches the right end, or the size grip: the grip never covers its text.
    const int end = width() - 1 - (SizeGrip_ ? TZelStatusBarGrip::Width : 0);
    int right = index == count - 1 ? end : left + (*Panels_)[index].Width() - 1 - PartGap;
    QRect rect(QPoint(left, PartTop), QPoint(right, height() - 1));
    return rect.isValid() ? rect : QRect();
}

int TZelStatusBar::PanelAt(const QPoint& point) const
{
    for (int i = 0; i < Panels_->Count(); ++i)
        if (GetPanelRect(i).contains(point))
            return i;
    return -1;
}

void TZelStatusBar::RepaintPanel(int index)
{
    // Called for its range check, so a wrong index raises the error even before the window exists.
    Panels_->Items(index);
    if (!HasWindow())
        return;
    QRect rect = GetPanelRect(index);
    if (rect.isEmpty())
        return;
    // A stale image is rebuilt whole, which draws this part as well. Otherwise the part is drawn
    // over its old pixels, without a new background or bevel from the bar.
    if (!SurfaceValid_ || Surface_.size() != size()) {
        RebuildSurface();
        update();
        return;
    }
    QPainter canvas(&Surface_);
    canvas.setFont(FontCopy_);
    DrawPart(canvas, index);
    canvas.end();
    // Between two paints, one invalidation per part is enough.
    if (!PendingRect_.contains(rect)) {
        PendingRect_ |= rect;
        update(rect);
    }
}

void TZelStatusBar::ProcessPendingPaints()
{
    if (SurfaceValid_ && PendingRect_.isNull())
        return;  // nothing of the bar waits for the screen
    // Qt gathers update() calls into an UpdateRequest posted to the top-level window; delivering
    // it here paints without waiting for the event loop.
    if (QWidget* top = window())
        QCoreApplication::sendPostedEvents(top, QEvent::UpdateRequest);
}

void TZelStatusBar::DrawPart(QPainter& canvas, int index)
{
    TZelStatusPanel* panel = Panels_->Items(index);
    KREDORA_ASSERT(panel != nullptr, "Panel links corrupted");
    QRect rect = GetPanelRect(index);
    Canvas_ = &canvas;
    // The bar-wide handler draws first, so the panel's own drawing lies on top.
    if (OnDrawPanel)
        OnDrawPanel(this, panel, rect);
    panel->HandleDrawRequest(canvas, rect);
    Canvas_ = nullptr;
}

void TZelStatusBar::RebuildSurface()
{
    if (Surface_.size() != size())
        Surface_ = QImage(size(), QImage::Format_RGB32);
    // This colour stays visible in the gaps between the parts and above them.
    Surface_.fill(palette().color(QPalette::Window));
    QPainter canvas(&Surface_);
    canvas.setFont(FontCopy_);
    for (int i = 0; i < Panels_->Count(); ++i) {
        QRect rect = GetPanelRect(i);
        if (rect.isEmpty())
            continue;
        canvas.fillRect(rect, Color_);
        DrawBevel(canvas, rect, (*Panels_)[i].Bevel());
        DrawPart(canvas, i);
    }
    if (SizeGrip_)
        DrawColouredGrip(canvas);
    SurfaceValid_ = true;
}

void TZelStatusBar::DrawBevel(QPainter& canvas, const QRect& rect, TStatusPanelBevel bevel) const
{
    if (bevel == pbNone)
        return;
    QColor shadow = palette().color(QPalette::Mid);
    QColor light = palette().color(QPalette::Light);
    QColor topLeft = bevel == pbLowered ? shadow : light;
    QColor bottomRight = bevel == pbLowered ? light : shadow;
    canvas.setPen(topLeft);
    canvas.drawLine(rect.topLeft(), rect.topRight());
    canvas.drawLine(rect.topLeft(), rect.bottomLeft());
    canvas.setPen(bottomRight);
    canvas.drawLine(rect.bottomLeft(), rect.bottomRight());
    canvas.drawLine(rect.topRight(), rect.bottomRight());
}

// The size grip in the bottom-right corner; on a bar whose Color is not the button face
// the corner takes the bar's Color.
void TZelStatusBar::DrawColouredGrip(QPainter& canvas) const
{
    int right = width() - 1;
    int bottom = height() - 1;
    bool coloured = Color_ != palette().color(QPalette::Button);
    if (coloured) {
        QRect corner(QPoint(right - 15, PartTop + 3), QPoint(right, bottom - 1));
        corner.translate(-1, -1);
        canvas.fillRect(corner, Color_);
    }
    QColor highlight = palette().color(QPalette::Light);
    QColor shadow = palette().color(QPalette::Mid);
    canvas.setPen(highlight);
    // Each k gives a diagonal that meets both edges k pixels from the corner: with right 299 and
    // bottom 21, k = 11 runs from (288, 21) to (299, 10). Light lines at 13, 9 and 5 alternate
    // with dark ones at 11, 7 and 3 to form the ridges.
    for (int k : {2, 13, 9, 5})
        canvas.drawLine(right - k, bottom, right, bottom - k);
    canvas.drawLine(right - 1, bottom, right, bottom);
    canvas.setPen(shadow);
    for (int k : {11, 7, 3})
        canvas.drawLine(right - k, bottom, right, bottom - k);
    if (coloured)
        canvas.drawLine(right - 15, PartTop + 2, right, PartTop + 2);
}

void TZelStatusBar::paintEvent(QPaintEvent* event)
{
    if (!SurfaceValid_ || Surface_.size() != size())
        RebuildSurface();
    // Cleared so that the next RepaintPanel asks for an update again.
    PendingRect_ = QRect();
    QPainter painter(this);
    for (const QRect& rect : event->region())
        painter.drawImage(rect, Surface_, rect);
}

void TZelStatusBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Grip_->PlaceIn(rect());
    InvalidateSurface();
}

bool TZelStatusBar::event(QEvent* event)
{
    switch (int(event->type())) {
    case QEvent::Show:
        if (!WindowCreated_)
            WindowCreated();
        break;
    case QEvent::ToolTip:
        return ShowHint(static_cast<QHelpEvent*>(event));
    case RefreshLocksEvent:
        RefreshLocks();
        return true;
    default:
        break;
    }
    return QWidget::event(event);
}

void TZelStatusBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        RebuildFontAndFit();
    } else if (event->type() == QEvent::EnabledChange) {
        InvalidateSurface();
        for (int i = 0; i < Panels_->Count(); ++i)
            (*Panels_)[i].EnabledChanged();
    } else if (event->type() == QEvent::PaletteChange) {
        InvalidateSurface();
    }
}

void TZelStatusBar::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // A release outside the bar is no click. The panel's handler runs before the bar's, which also
    // fires for the gaps between parts.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    int index = PanelAt(event->position().toPoint());
    if (index >= 0)
        (*Panels_)[index].DoClick();
    if (OnClick)
        OnClick(this);
}

QString TZelStatusBar::HintAt(const QPoint& point, QRect* cursorRect)
{
    int index = PanelAt(point);
    if (index >= 0) {
        QString hint = (*Panels_)[index].DoHintText();
        if (!hint.isEmpty()) {
            if (cursorRect)
                *cursorRect = GetPanelRect(index);
            return hint;
        }
    }
    // Without a panel hint the bar's own tip applies, in the space between the nearest hinted
    // parts. With widths 50 and 80, hints on parts 0 and 2 and x = 60, it runs from 48 to 129, so
    // moving onto a hinted part ends the tip.
    QRect area = rect();
    for (int i = 0; i < Panels_->Count(); ++i) {
        if ((*Panels_)[i].Hint().isEmpty())
            continue;
        QRect part = GetPanelRect(i);
        if (part.right() < point.x())
            area.setLeft(part.right() + 1);
        else if (part.left() > point.x()) {
            area.setRight(part.left() - 1);
            break;
        }
    }
    if (cursorRect)
        *cursorRect = area;
    return toolTip();
}

bool TZelStatusBar::ShowHint(QHelpEvent* event)
{
    QRect cursorRect;
    QString hint = HintAt(event->pos(), &cursorRect);
    if (hint.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(event->globalPos(), hint, this, cursorRect);
    }
    return true;
}

QSize TZelStatusBar::sizeHint() const
{
    return {200, minimumSizeHint().height()};
}

QSize TZelStatusBar::minimumSizeHint() const
{
    // Font height 16 gives 22 pixels, height 12 stays at the floor of 19. The vertical policy is
    // Fixed, so sizeHint makes this the bar's height.
    return {20, std::max(19, fontMetrics().height() + 6)};
}

QList<TZelStatusPanel*> TZelStatusBar::EnabledLockPanels() const
{
    QList<TZelStatusPanel*> panels;
    for (int i = 0; i < Panels_->Count(); ++i) {
        TZelStatusPanel& panel = (*Panels_)[i];
        if (panel.IsLockPanel() && panel.Enabled())
            panels.append(&panel);
    }
    return panels;
}

void TZelStatusBar::SetUseMonitorDLL(bool value)
{
    if (value == UseMonitorDLL_)
        return;
    // Taken once, so that a fallback moves the same panels back. Each move stops all panels before
    // the flag flips, and the start then picks the source by the new flag.
    const QList<TZelStatusPanel*> panels = EnabledLockPanels();
    auto moveAll = [&](bool useLibrary) {
        for (TZelStatusPanel* panel : panels)
            StopLockMonitoring(panel);
        UseMonitorDLL_ = useLibrary;
        for (TZelStatusPanel* panel : panels)
            StartLockMonitoring(panel);
    };
    moveAll(value);
    if (UseMonitorDLL_ && (!ZelKbIsLoaded() || panels.isEmpty()))
        moveAll(false);
    RefreshLocks();
}

void TZelStatusBar::StartLockMonitoring(TZelStatusPanel* panel)
{
    if (UseMonitorDLL_) {
        AddMonitorUser(panel);
        return;
    }
    TZelKeyboardHook::AddPanel(panel);
    AddKeyPanel(panel);
}

void TZelStatusBar::StopLockMonitoring(TZelStatusPanel* panel)
{
    // Membership decides, not UseMonitorDLL_: a panel must leave the source it joined even when
    // the flag has changed since.
    if (MonitorPanels_.contains(panel)) {
        RemoveMonitorUser(panel);
        return;
    }
    TZelKeyboardHook::RemovePanel(panel);
    RemoveKeyPanel(panel);
}

void TZelStatusBar::AddKeyPanel(TZelStatusPanel* panel)
{
    if (KeyPanels_.contains(panel))
        return;
    // One connection serves all hook panels of the bar; it is made for the first and dropped with
    // the last.
    if (KeyPanels_.isEmpty())
        AppStateConnection_ = connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            &TZelStatusBar::ApplicationStateChanged);
    KeyPanels_.append(panel);
}

void TZelStatusBar::RemoveKeyPanel(TZelStatusPanel* panel)
{
    if (KeyPanels_.removeAll(panel) == 0)
        return;
    if (KeyPanels_.isEmpty())
        disconnect(AppStateConnection_);
}

void TZelStatusBar::ApplicationStateChanged(Qt::ApplicationState state)
{
    if (UseMonitorDLL_)
        return;
    if (state != Qt::ApplicationActive)
        TZelKeyboardHook::SetRefreshFlag();
    // Posted, so the redraw runs from the event loop after the state change has been delivered.
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(RefreshLocksEvent)));
}

void TZelStatusBar::AddMonitorUser(TZelStatusPanel* panel)
{
    if (MonitorPanels_.contains(panel))
        return;
    if (MonitorUsers_ == 0) {
        // Loading is left to the first user. On failure the flag is cleared before
        // StartLockMonitoring is called again, otherwise the two methods would call each other
        // without end.
        if (!ZelKbLoadLibrary()) {
            // Without the library the panel follows the keyboard through the hook.
            UseMonitorDLL_ = false;
            StartLockMonitoring(panel);
            return;
        }
        MonitorMessage_ = ZelKbRegisterWindow(this);
    }
    MonitorPanels_.append(panel);
    ++MonitorUsers_;
    // Messages report later changes, so the present state is fetched here.
    panel->SetLockState(ZelKbIsLockOn(panel->LockKey()) ? 1 : 0);
}

void TZelStatusBar::RemoveMonitorUser(TZelStatusPanel* panel)
{
    if (MonitorPanels_.removeAll(panel) == 0)
        return;
    if (--MonitorUsers_ > 0)
        return;
    // Deregistering comes before the count is tested, or this bar would count itself and the
    // library would stay loaded. A zero message id makes HandleWindowMessage ignore messages that
    // still arrive.
    ZelKbDeregisterWindow(this);
    MonitorMessage_ = 0;
    // Other bars may still use the library.
    if (ZelKbRegisteredWindows() == 0)
        ZelKbUnloadLibrary();
}

void TZelStatusBar::HandleWindowMessage(uint message, qulonglong wParam, qlonglong lParam)
{
    if (message == 0 || message != MonitorMessage_)
        return;
    // The low byte of wParam is a key code, and one other than Num Lock or Scroll Lock is taken as
    // Caps Lock. Bit 0 of lParam is the state: 1 is on, 0 is off. Several panels may show the same
    // key, so the loop does not stop at the first match.
    TZelStatusPanelType type = sptCapsLock;
    if ((wParam & 0xFF) == VK_NUMLOCK)
        type = sptNumLock;
    else if ((wParam & 0xFF) == VK_SCROLL)
        type = sptScrollLock;
    for (int i = 0; i < Panels_->Count(); ++i) {
        TZelStatusPanel& panel = (*Panels_)[i];
        if (panel.PanelType() != type)
            continue;
        panel.SetLockState(int(lParam & 1));
        RepaintPanel(i);
    }
}

void TZelStatusBar::RefreshLocks()
{
    for (int i = 0; i < Panels_->Count(); ++i)
        if ((*Panels_)[i].IsLockPanel())
            RepaintPanel(i);
}
