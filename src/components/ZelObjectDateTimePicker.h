#pragma once

#include "ZelMisc.h"
#include "ZelObjectBinding.h"
#include "platform/DateTime.h"

#include <QDateEdit>

// A date picker with the library's focus colour and Enter as Tab. It can be bound to a
// TDateTime (double) property of an object, which then follows every change the user makes.
class TZelObjectDateTimePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit TZelObjectDateTimePicker(QWidget* parent = nullptr);

    // The date as a day number (whole days since 30.12.1899).
    TDateTime DateTime() const;
    // Shows the date of the day number; fires no change notification.
    void SetDateTime(TDateTime value);

    QColor FocusColor() const { return m_focusColor; }
    void SetFocusColor(const QColor& color) { m_focusColor = color; }
    QColor NormalColor() const { return m_normalColor; }
    QColor Color() const;
    // Set while the picker is not entered, the colour also becomes the normal colour.
    void SetColor(const QColor& color);
    bool EnterAsTab() const { return m_enterAsTab; }
    void SetEnterAsTab(bool enterAsTab) { m_enterAsTab = enterAsTab; }

    QObject* BoundObject() const { return m_binding.BoundObject(); }
    void SetBoundObject(QObject* object);
    QString DataProperty() const { return m_binding.DataProperty(); }
    // Throws EConvertError when the object has no floating-point property of this name.
    void SetDataProperty(const QString& name);

    // The user changed the date.
    TNotifyEvent OnChange;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

    static QDate DateFromDayNumber(TDateTime value);
    static TDateTime DayNumberFromDate(const QDate& date);

protected:
    virtual void ReadDataProperty();

    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Change();
    void CheckBinding();
    void DoExit();

    TZelObjectBinding m_binding;
    QColor m_focusColor = clInfoBk;
    QColor m_normalColor;
    TDateTime m_entryDateTime = 0;
    bool m_dateChanged = false;
    bool m_enterAsTab = true;
    bool m_settingInCode = false;
    bool m_entered = false;
};
