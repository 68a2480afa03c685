/*
 * Swallows user input meant for one window by filtering the events of the whole application. The
 * filter is active from construction to destruction, so the object's lifetime is the blocked
 * period. Events for other windows and events that are not input, such as painting and timers,
 * pass through.
 */
#include "InputBlocker.h"

#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace {

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    // Counted as input so that the title bar's close button cannot end the window while it is
    // blocked.
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

} // namespace

TInputBlocker::TInputBlocker(QWidget* window, std::function<void()> onEscape)
    : m_window(window), m_onEscape(std::move(onEscape))
{
    QCoreApplication::instance()->installEventFilter(this);
}

TInputBlocker::~TInputBlocker()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool TInputBlocker::BelongsToWindow(QObject* object) const
{
    const auto* widget = qobject_cast<QWidget*>(object);
    // window() gives the top-level widget, so nested controls match while a dialog owned by the
    // window does not. m_window turns null when the window is destroyed, and then nothing is
    // blocked.
    return widget && m_window && widget->window() == m_window;
}

bool TInputBlocker::eventFilter(QObject* watched, QEvent* event)
{
    // The end on a signal closes every window, and the application quits only when all of
    // them agree: a refused close would leave the program running behind a box it dismissed.
    if (event->type() == QEvent::Close && TTerminationSignals::Received())
        return QObject::eventFilter(watched, event);
    if (IsUserInput(event->type()) && BelongsToWindow(watched)) {
        if (event->type() == QEvent::KeyPress && m_onEscape) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Presses generated by holding Esc down are swallowed without a call.
            if (key->key() == Qt::Key_Escape && !key->isAutoRepeat())
                m_onEscape();
        }
        // Returning true stops delivery, but a close event starts out accepted, so without
        // ignore() the window would close anyway.
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
