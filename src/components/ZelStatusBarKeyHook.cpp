/*
 * Redraws lock panels when their key goes down, through a single event filter on the application.
 * The filter exists only while panels are listed: the first AddPanel creates it and the
 * RemovePanel that empties the list deletes it. Each key event passes through eventFilter, which
 * drops repeated deliveries, then HandleKey, which decides between one key's panels and all of
 * them, and RedrawPanels, which asks each panel's bar to repaint it.
 */
#include "ZelStatusBarKeyHook.h"

#include "ZelStatusBar.h"
#include "ZelStatusBarPanel.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <cstdio>

namespace {

TZelKeyboardHook* Hook = nullptr;

// Reported at program end: a hook still installed means a lock panel was never released.
struct THookCheck {
    ~THookCheck()
    {
        if (Hook) {
            std::fputs("TZelStatusBar: Keyboard hook still installed\n", stderr);
            Hook = nullptr;
        }
    }
} HookCheck;

// Returns 0 for keys other than the three locks; HandleKey relies on that to tell them apart, and
// RedrawPanels takes 0 as "all panels".
int VirtualKeyOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    default: return 0;
    }
}

} // namespace

TZelKeyboardHook::TZelKeyboardHook()
{
    QCoreApplication::instance()->installEventFilter(this);
}

void TZelKeyboardHook::AddPanel(TZelStatusPanel* panel)
{
    if (!Hook) {
        // The constructor uses the application object without a check, so without one no hook is
        // made and the panel is not listed.
        if (!QCoreApplication::instance())
            return;
        Hook = new TZelKeyboardHook;
    }
    // A panel is listed once even if added twice, so it is not repainted twice for one key press.
    if (!Hook->Panels_.contains(panel))
        Hook->Panels_.append(panel);
}

void TZelKeyboardHook::RemovePanel(TZelStatusPanel* panel)
{
    if (!Hook)
        return;
    Hook->Panels_.removeAll(panel);
    if (Hook->Panels_.isEmpty()) {
        delete Hook;
        Hook = nullptr;
    }
}

bool TZelKeyboardHook::Installed()
{
    return Hook != nullptr;
}

bool TZelKeyboardHook::Contains(const TZelStatusPanel* panel)
{
    return Hook && Hook->Panels_.contains(const_cast<TZelStatusPanel*>(panel));
}

void TZelKeyboardHook::SetRefreshFlag()
{
    if (Hook)
        Hook->Refresh_ = true;
}

bool TZelKeyboardHook::RefreshFlag()
{
    return Hook && Hook->Refresh_;
}

bool TZelKeyboardHook::eventFilter(QObject* watched, QEvent* event)
{
    // Key events reach the window object first and then each widget up the parent chain:
    // only the first widget delivery counts.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        // The same event arriving at an ancestor of the last widget is the one already handled: an
        // edit field gets it first and counts, its parent form is then skipped.
        bool propagated = event == LastEvent_ && LastWidget_ && widget != LastWidget_ && widget->isAncestorOf(LastWidget_);
        LastEvent_ = event;
        LastWidget_ = widget;
        if (!propagated)
            HandleKey(static_cast<QKeyEvent*>(event));
    }
    // The event is only observed; returning true would keep it from its receiver.
    return false;
}

void TZelKeyboardHook::HandleKey(QKeyEvent* event)
{
    int key = VirtualKeyOf(event->key());
    if (event->type() == QEvent::KeyRelease) {
        // Forgetting the key on release lets the next press redraw again.
        Down_.remove(key);
        return;
    }
    // A pending refresh covers all panels, the pressed key's included, so it replaces the
    // single-key redraw. Releases have returned above, so the flag waits for a press.
    if (Refresh_) {
        Refresh_ = false;
        RedrawPanels(0);
    } else if (key != 0 && !event->isAutoRepeat() && !Down_.contains(key)) {
        RedrawPanels(key);
    }
    if (key != 0)
        Down_.insert(key);
}

void TZelKeyboardHook::RedrawPanels(int virtualKey)
{
    // Iterates over a copy, so a change to Panels_ during a repaint cannot disturb the loop.
    const QList<TZelStatusPanel*> panels = Panels_;
    for (TZelStatusPanel* panel : panels)
        if (virtualKey == 0 || panel->LockKey() == virtualKey)
            panel->StatusBar().RepaintPanel(panel->Index());
}
