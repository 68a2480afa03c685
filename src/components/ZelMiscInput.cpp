/*
 * Decides from key and focus events how an input control should react, and reads or sets its base
 * colour. The functions keep no state; the controls call them from their event handlers and act on
 * the answer.
 */
#include "ZelMiscInput.h"

#include <QKeyEvent>
#include <QPalette>
#include <QWidget>

TEnterMove EnterAsTabMove(const QKeyEvent* event, bool anyModifiers)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return TEnterMove::None;
    // The keypad's Enter carries KeypadModifier, which must not count as a modifier held by the
    // user.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (!anyModifiers && modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier)
        return TEnterMove::None;
    // With anyModifiers true, Ctrl+Enter moves forward and Ctrl+Shift+Enter backward.
    return modifiers.testFlag(Qt::ShiftModifier) ? TEnterMove::Backward : TEnterMove::Forward;
}

bool IsSelectAllKey(const QKeyEvent* event)
{
    return event->key() == Qt::Key_A &&
           (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

bool IsControlFocusChange(Qt::FocusReason reason)
{
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

QColor ControlColor(const QWidget* widget)
{
    return widget->palette().color(QPalette::Base);
}

void SetControlColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, color);
    widget->setPalette(palette);
}
