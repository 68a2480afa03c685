/*
 * Filters the events of a form and its controls so that one handler gets key presses first. The
 * object is a child of the form and is deleted with it.
 */
#include "KeyPreview.h"

#include <QKeyEvent>
#include <QWidget>

TKeyPreview::TKeyPreview(QWidget* form, THandler handler)
    : QObject(form), m_form(form), m_handler(std::move(handler))
{
    form->installEventFilter(this);
    // Widgets created after this loop are not watched.
    for (QWidget* child : form->findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool TKeyPreview::IsOwnControl(QObject* watched) const
{
    const auto* widget = qobject_cast<QWidget*>(watched);
    return widget && widget->window() == m_form;
}

bool TKeyPreview::eventFilter(QObject* watched, QEvent* event)
{
    const bool keyEvent = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
    if (!keyEvent || !IsOwnControl(watched))
        return QObject::eventFilter(watched, event);
    // Consumed keys never reach the control. A key left by both handler and control can travel up
    // to the parent widget, which is watched too, so the handler may see it again.
    if (event->type() == QEvent::KeyPress && m_handler(static_cast<QKeyEvent*>(event)))
        return true;
    // Escape must reach the form even where a control would claim it as a shortcut.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Accepting the override makes Qt deliver the key as an ordinary KeyPress, which then goes
        // to the handler above.
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
