#include "KeyPreview.h"

#include <QKeyEvent>
#include <QWidget>

TKeyPreview::TKeyPreview(QWidget* form, THandler handler) : QObject(form), m_handler(std::move(handler))
{
    form->installEventFilter(this);
    for (QWidget* child : form->findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool TKeyPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && m_handler(static_cast<QKeyEvent*>(event)))
        return true;
    // Escape must reach the form even where a control would claim it as a shortcut.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
