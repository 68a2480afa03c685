/*
 * Shows a date and exchanges it with a bound property as a whole day number. A user's change is
 * written at once from the date signal, followed by a refresh of the window; a refresh message
 * reads the property back through SetDateTime, whose flag keeps that from counting as a user
 * change. Focus entry records the date that Change compares with, and focus exit brings back the
 * normal colour.
 */
#include "ZelObjectDateTimePicker.h"

#include "ZelMiscInput.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>

#include <cmath>

namespace {
const QDate kDayZero(1899, 12, 30);
}

TZelObjectDateTimePicker::TZelObjectDateTimePicker(QWidget* parent)
    : QDateEdit(QDate::currentDate(), parent), m_normalColor(ControlColor(this))
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    connect(this, &QDateEdit::dateChanged, this, [this] {
        if (!m_settingInCode)
            Change();
    });
}

QDate TZelObjectDateTimePicker::DateFromDayNumber(TDateTime value)
{
    // Flooring drops the time of day and goes downwards below zero too: 2.75 gives 01.01.1900,
    // -0.25 gives 29.12.1899.
    return kDayZero.addDays(static_cast<qint64>(std::floor(value)));
}

TDateTime TZelObjectDateTimePicker::DayNumberFromDate(const QDate& date)
{
    return static_cast<TDateTime>(kDayZero.daysTo(date));
}

TDateTime TZelObjectDateTimePicker::DateTime() const
{
    return DayNumberFromDate(date());
}

void TZelObjectDateTimePicker::SetDateTime(TDateTime value)
{
    m_settingInCode = true;
    setDate(DateFromDayNumber(value));
    m_settingInCode = false;
}

QColor TZelObjectDateTimePicker::Color() const
{
    return ControlColor(this);
}

void TZelObjectDateTimePicker::SetColor(const QColor& color)
{
    SetControlColor(this, color);
    if (!m_entered)
        m_normalColor = color;
}

void TZelObjectDateTimePicker::SetBoundObject(QObject* object)
{
    m_binding.SetBoundObject(object);
    CheckBinding();
}

void TZelObjectDateTimePicker::SetDataProperty(const QString& name)
{
    m_binding.SetDataProperty(name);
    CheckBinding();
}

void TZelObjectDateTimePicker::CheckBinding()
{
    // Both setters come here, so object and name can be set in either order; the check and the
    // first read wait until both are present.
    if (!m_binding.IsBound())
        return;
    m_binding.Check(objectName(), TZelObjectBinding::TPropertyKind::DateTime);
    QEvent refresh(DataRefreshMessage);
    QCoreApplication::sendEvent(this, &refresh);
}

void TZelObjectDateTimePicker::ReadDataProperty()
{
    SetDateTime(m_binding.Read().toDouble());
}

bool TZelObjectDateTimePicker::event(QEvent* event)
{
    if (event->type() == DataRefreshMessage) {
        if (m_binding.IsBound())
            ReadDataProperty();
        return true;
    }
    return QDateEdit::event(event);
}

// A user change; errors of the bound write go to the central error handler.
void TZelObjectDateTimePicker::Change()
{
    try {
        if (m_binding.IsBound()) {
            // The flag stays set after the first difference, so a return to the entry date is
            // written as well: 45000 to 45001 and back to 45000 makes two writes.
            if (DateTime() != m_entryDateTime)
                m_dateChanged = true;
            if (m_dateChanged) {
                m_binding.Write(objectName(), DateTime());
                BroadcastDataRefresh(window());
            }
        }
        if (OnChange)
            OnChange(this);
    } catch (...) {
        // Caught here because an exception must not pass through Qt's signal delivery. A failed
        // write also skips OnChange.
        HandleCurrentException();
    }
}

void TZelObjectDateTimePicker::focusInEvent(QFocusEvent* event)
{
    QDateEdit::focusInEvent(event);
    if (m_entered)
        return;
    m_entered = true;
    if (OnEnter)
        OnEnter(this);
    SetControlColor(this, m_focusColor);
    // Taken after OnEnter, so a date set by that handler is the starting value.
    m_entryDateTime = DateTime();
}

void TZelObjectDateTimePicker::focusOutEvent(QFocusEvent* event)
{
    QDateEdit::focusOutEvent(event);
    if (m_entered && IsControlFocusChange(event->reason()))
        DoExit();
}

void TZelObjectDateTimePicker::DoExit()
{
    try {
        SetControlColor(this, m_normalColor);
        if (OnExit)
            OnExit(this);
        m_entered = false;
    } catch (...) {
        // m_entered is still true here, so the returning focus neither fires OnEnter again nor
        // moves the starting value.
        setFocus(Qt::OtherFocusReason);
        HandleCurrentException();
    }
}

void TZelObjectDateTimePicker::keyPressEvent(QKeyEvent* event)
{
    const TEnterMove move = EnterAsTabMove(event, false);
    if (m_enterAsTab && move != TEnterMove::None) {
        event->accept();
        // The date edit's own override steps between date sections.
        QWidget::focusNextPrevChild(move == TEnterMove::Forward);
        return;
    }
    QDateEdit::keyPressEvent(event);
}
