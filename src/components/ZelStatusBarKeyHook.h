#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QSet>

class QKeyEvent;
class TZelStatusPanel;

// Hook mode of the lock panels: one filter on the application's key events, shared by every
// bar. A Caps, Num or Scroll Lock key going down (not on auto-repeat) redraws the listed
// panels of that key; after the application was deactivated the next key event redraws
// them all.
class TZelKeyboardHook : public QObject {
public:
    static void AddPanel(TZelStatusPanel* panel);
    static void RemovePanel(TZelStatusPanel* panel);
    static bool Installed();
    static bool Contains(const TZelStatusPanel* panel);
    static void SetRefreshFlag();
    static bool RefreshFlag();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TZelKeyboardHook();
    void HandleKey(QKeyEvent* event);
    void RedrawPanels(int virtualKey);

    QList<TZelStatusPanel*> Panels_;
    QSet<int> Down_;
    QEvent* LastEvent_ = nullptr;
    QPointer<QWidget> LastWidget_;
    bool Refresh_ = false;
};
