// The keyboard monitor: RegisterKeyboardHook(window) returns the message number that the
// library delivers to that window whenever Caps, Num or Scroll Lock is pressed (not on
// auto-repeat); DeregisterKeyboardHook(window) stops it. The message is a queued call of
// the window's invokable "HandleWindowMessage(uint message, qulonglong wParam, qlonglong lParam)"
// with the virtual-key code in the low byte of wParam and the new toggle state in bit 0
// of lParam.
#include "ZelKbXkb.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <cstdint>

#define ZELKBMON_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int VirtualKeyOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_NumLock: return 144;
    case Qt::Key_ScrollLock: return 145;
    default: return 0;
    }
}

class TKeyboardMonitor : public QObject {
public:
    TKeyboardMonitor()
    {
        for (int key : {20, 144, 145}) {
            bool ok = false;
            bool on = ZelKbXkbLockOn(key, &ok);
            States_[key] = ok && on;
        }
        QCoreApplication::instance()->installEventFilter(this);
    }

    unsigned int Message() const { return Message_; }
    QList<QPointer<QObject>> Windows;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        // Key events travel up the parent chain: only the first widget delivery counts.
        auto* widget = static_cast<QWidget*>(watched);
        bool propagated = event == LastEvent_ && LastWidget_ && widget != LastWidget_ && widget->isAncestorOf(LastWidget_);
        LastEvent_ = event;
        LastWidget_ = widget;
        if (!propagated)
            Watch(static_cast<QKeyEvent*>(event));
        return false;
    }

private:
    void Watch(QKeyEvent* event)
    {
        int key = VirtualKeyOf(event->key());
        if (key == 0)
            return;
        if (event->type() == QEvent::KeyRelease) {
            Down_.remove(key);
            return;
        }
        if (event->isAutoRepeat() || Down_.contains(key))
            return;
        Down_.insert(key);
        bool ok = false;
        bool on = ZelKbXkbLockOn(key, &ok);
        States_[key] = ok ? on : !States_[key];
        Deliver(key, States_[key]);
    }

    void Deliver(int key, bool on)
    {
        for (const QPointer<QObject>& window : Windows) {
            if (window)
                QMetaObject::invokeMethod(window.data(), "HandleWindowMessage", Qt::QueuedConnection,
                    Q_ARG(uint, Message_), Q_ARG(qulonglong, qulonglong(key)), Q_ARG(qlonglong, qlonglong(on ? 1 : 0)));
        }
    }

    unsigned int Message_ = unsigned(QEvent::registerEventType());
    bool States_[256] = {};
    QSet<int> Down_;
    QEvent* LastEvent_ = nullptr;
    QPointer<QWidget> LastWidget_;
};

TKeyboardMonitor* Monitor = nullptr;

void DropMonitorWhenUnused()
{
    if (Monitor && Monitor->Windows.isEmpty()) {
        delete Monitor;
        Monitor = nullptr;
    }
}

struct TUnloadGuard {
    ~TUnloadGuard()
    {
        delete Monitor;
        Monitor = nullptr;
    }
} UnloadGuard;

} // namespace

ZELKBMON_EXPORT unsigned int RegisterKeyboardHook(void* window)
{
    if (!window || !QCoreApplication::instance())
        return 0;
    if (!Monitor)
        Monitor = new TKeyboardMonitor;
    auto* object = static_cast<QObject*>(window);
    if (!Monitor->Windows.contains(object))
        Monitor->Windows.append(object);
    return Monitor->Message();
}

ZELKBMON_EXPORT int DeregisterKeyboardHook(void* window)
{
    if (!Monitor)
        return 0;
    Monitor->Windows.removeAll(static_cast<QObject*>(window));
    DropMonitorWhenUnused();
    return 1;
}
