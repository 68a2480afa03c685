/*
 * Gives a line edit a variant value, a focus colour, enter and exit events and keyboard shortcuts.
 * Entering records the text and switches the colour; leaving restores the colour, reports changed
 * text and fires OnExit. If a handler throws, the edit returns to its entered state and the error
 * goes to the central handler.
 */
#include "ZelObjCtrlsText.h"

#include "ZelMiscInput.h"

#include <QFocusEvent>
#include <QKeyEvent>

TZelText::TZelText(QWidget* parent) : QLineEdit(parent), m_dfmColor(ControlColor(this)) {}

QColor TZelText::Color() const
{
    return ControlColor(this);
}

void TZelText::SetColor(const QColor& color)
{
    SetControlColor(this, color);
    // During a visit the colour is temporary, since DoExit puts m_dfmColor back.
    if (!m_entered)
        m_dfmColor = color;
}

void TZelText::SetValue(const QVariant& value)
{
    m_oldValue = text();
    setText(VariantToText(value));
    if (VariantsDiffer(m_oldValue, value))
        DoValueChanged(m_oldValue, text());
}

void TZelText::DoValueChanged(const QVariant& oldValue, const QVariant& newValue)
{
    if (OnValueChanged)
        OnValueChanged(this, oldValue, newValue);
}

void TZelText::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // Focus coming back from a popup or another window continues the visit and keeps the text
    // recorded on entry.
    if (m_entered)
        return;
    m_entered = true;
    if (OnEnter)
        OnEnter(this);
    m_oldValue = text();
    SetControlColor(this, m_focusColor);
}

void TZelText::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (m_entered && IsControlFocusChange(event->reason()))
        DoExit();
}

void TZelText::DoExit()
{
    const QVariant entryValue = m_oldValue;
    try {
        // The resting colour is set before the handlers run, so the catch block has to put the
        // focus colour back.
        SetControlColor(this, m_dfmColor);
        if (VariantsDiffer(m_oldValue, text()))
            DoValueChanged(m_oldValue, text());
        if (OnExit)
            OnExit(this);
        m_entered = false;
    } catch (...) {
        m_oldValue = entryValue;
        SetControlColor(this, m_focusColor);
        selectAll();
        setFocus(Qt::OtherFocusReason);
        HandleCurrentException();
    }
}

void TZelText::keyPressEvent(QKeyEvent* event)
{
    // Passing true lets Enter move the focus whatever modifiers are held; Shift only reverses the
    // direction.
    const TEnterMove move = EnterAsTabMove(event, true);
    if (m_enterAsTab && move != TEnterMove::None) {
        event->accept();
        focusNextPrevChild(move == TEnterMove::Forward);
        return;
    }
    if (IsSelectAllKey(event)) {
        event->accept();
        selectAll();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
