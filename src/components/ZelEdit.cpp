/*
 * A line edit that converts its text to a typed value when the focus leaves. Focus events drive a
 * cycle: DoEnter notes the entry text and shows the focus colour, DoExit converts, restores the
 * colour and reports a change. m_entered marks the time between the two and stays set when the
 * exit fails, so the cycle goes on instead of starting afresh.
 */
#include "ZelEdit.h"

#include "ZelMiscInput.h"
#include "platform/Exception.h"

#include <QFocusEvent>
#include <QKeyEvent>

TZelCustomEdit::TZelCustomEdit(QWidget* parent) : QLineEdit(parent), m_normalColor(ControlColor(this)) {}

QColor TZelCustomEdit::Color() const
{
    return ControlColor(this);
}

void TZelCustomEdit::SetColor(const QColor& color)
{
    SetControlColor(this, color);
    // While the edit is entered the colour is temporary; the one to return to is kept.
    if (!m_entered)
        m_normalColor = color;
}

void TZelCustomEdit::SetValue(const QVariant& value)
{
    m_value = value;
    // If the user has typed nothing, the entry text moves along with the new text, so that this
    // assignment does not count as an edit at exit.
    const bool userHasNotEdited = m_entryText == text();
    setText(ZelValueToText(value, m_editDataType, m_displayFormat));
    if (userHasNotEdited)
        m_entryText = text();
    ValueAssigned();
}

void TZelCustomEdit::UpdateValueFromText()
{
    // Conversion works on a copy, so a conversion that throws leaves m_value as it was.
    QVariant value = m_value;
    if (OnConvert)
        OnConvert(this, text(), value);
    else
        TextToValue(text(), value);
    m_value = value;
}

void TZelCustomEdit::DoValueChanged()
{
    if (OnValueChanged)
        OnValueChanged(this, m_oldValue, m_value);
}

void TZelCustomEdit::TextToValue(const QString& text, QVariant& value)
{
    if (text.trimmed().isEmpty()) {
        value = QVariant();
        if (m_required)
            throw Exception("Въведете стойност за полето!");
        return;
    }
    value = ZelTextToValue(text, m_editDataType, value);
}

void TZelCustomEdit::DoEnter()
{
    m_entered = true;
    if (OnEnter)
        OnEnter(this);
    // Read after OnEnter, so a text set by that handler belongs to the starting point.
    m_entryText = text();
    m_modified = false;
    SetControlColor(this, m_focusColor);
}

void TZelCustomEdit::DoExit()
{
    try {
        m_oldValue = m_value;
        UpdateValueFromText();
        SetControlColor(this, m_normalColor);
        // The texts are compared, not the values: "1.0" typed over "1" counts as a change.
        m_modified = text() != m_entryText;
        if (m_modified)
            DoValueChanged();
        if (OnExit)
            OnExit(this);
        m_entered = false;
    } catch (...) {
        // The edit stays entered: the focus comes back and the text keeps its entry reference.
        SetControlColor(this, m_focusColor);
        selectAll();
        setFocus(Qt::OtherFocusReason);
        // Called inside the catch block, while the exception is still the current one.
        HandleCurrentException();
    }
}

void TZelCustomEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (!m_entered)
        DoEnter();
}

void TZelCustomEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // For a reason that IsControlFocusChange rejects the edit stays entered, and coming back does
    // not run DoEnter again.
    if (m_entered && IsControlFocusChange(event->reason()))
        DoExit();
}

void TZelCustomEdit::keyPressEvent(QKeyEvent* event)
{
    const TEnterMove move = EnterAsTabMove(event, false);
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

void TZelCustomEdit::mouseReleaseEvent(QMouseEvent* event)
{
    QLineEdit::mouseReleaseEvent(event);
    if (OnClick)
        OnClick(this);
    // Replaces a selection made by dragging with the whole text.
    selectAll();
}
