/*
 * Adds a variant value, enter and exit events and Enter as Tab to a check box. Gaining focus
 * records the checked state, and leaving compares against it, reports a change and then fires
 * OnExit. m_entered spans one such visit, so losing focus to a popup or another window does not
 * end it. An exception from an exit handler keeps the user in the control.
 */
#include "ZelObjCtrlsCheck.h"

#include "ZelMiscInput.h"

#include <QFocusEvent>
#include <QKeyEvent>

TZelCheck::TZelCheck(QWidget* parent) : TZelCheck(QString(), parent) {}

TZelCheck::TZelCheck(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
    connect(this, &QCheckBox::toggled, this, [this] {
        if (OnClick)
            OnClick(this);
    });
}

int TZelCheck::ValueAsInteger(const QVariant& value)
{
    if (value.isNull())
        return 0;
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QString text = value.toString();
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return 1;
        if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return 0;
        // Text that is no integer gives 0, so "yes" unchecks the box while " 2 " checks it.
        return text.trimmed().toInt();
    }
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Double:
    case QMetaType::Float:
        // Rounds to the nearest integer, so 0.4 reads as 0 and 0.6 as 1.
        return qRound(value.toDouble());
    default:
        return value.toInt();
    }
}

void TZelCheck::SetValue(const QVariant& value)
{
    m_oldValue = isChecked();
    setChecked(ValueAsInteger(value) != 0);
    if (VariantsDiffer(m_oldValue, value))
        DoValueChanged(m_oldValue, isChecked());
}

void TZelCheck::DoValueChanged(const QVariant& oldValue, const QVariant& newValue)
{
    if (OnValueChanged)
        OnValueChanged(this, oldValue, newValue);
}

// User toggles pass through here, while setChecked does not, so SetValue still works on a
// read-only box.
void TZelCheck::nextCheckState()
{
    if (!m_readOnly)
        QCheckBox::nextCheckState();
}

void TZelCheck::focusInEvent(QFocusEvent* event)
{
    QCheckBox::focusInEvent(event);
    if (m_entered)
        return;
    m_entered = true;
    if (OnEnter)
        OnEnter(this);
    // Taken after OnEnter, so a state set by that handler counts as the starting point and not as
    // a user change.
    m_oldValue = isChecked();
}

void TZelCheck::focusOutEvent(QFocusEvent* event)
{
    QCheckBox::focusOutEvent(event);
    if (m_entered && IsControlFocusChange(event->reason()))
        DoExit();
}

void TZelCheck::DoExit()
{
    // A handler may call SetValue, which overwrites m_oldValue; the copy lets a failed exit
    // restore the state on entry.
    const QVariant entryValue = m_oldValue;
    try {
        if (VariantsDiffer(m_oldValue, isChecked()))
            DoValueChanged(m_oldValue, isChecked());
        if (OnExit)
            OnExit(this);
        m_entered = false;
    } catch (...) {
        m_oldValue = entryValue;
        // m_entered is still true here, so the returning focus starts no new visit and the next
        // attempt to leave runs the checks again.
        setFocus(Qt::OtherFocusReason);
        HandleCurrentException();
    }
}

void TZelCheck::keyPressEvent(QKeyEvent* event)
{
    const TEnterMove move = EnterAsTabMove(event, true);
    if (m_enterAsTab && move != TEnterMove::None) {
        event->accept();
        focusNextPrevChild(move == TEnterMove::Forward);
        return;
    }
    QCheckBox::keyPressEvent(event);
}
