#pragma once

#include "ZelMisc.h"

#include <QLineEdit>

// A plain text edit with the library's focus colour, Enter as Tab and a change event that
// fires when the user leaves it with another text than it had on entry.
class TZelText : public QLineEdit {
    Q_OBJECT
public:
    explicit TZelText(QWidget* parent = nullptr);

    // Reading gives the text; writing sets the text to the value's string form (empty for
    // Null) and fires OnValueChanged when the text had another value.
    QVariant Value() const { return text(); }
    void SetValue(const QVariant& value);

    QColor DFMColor() const { return m_dfmColor; }
    void SetDFMColor(const QColor& color) { m_dfmColor = color; }
    QColor Color() const;
    // Set while the edit is not entered, the colour also becomes DFMColor.
    void SetColor(const QColor& color);
    QColor FocusColor() const { return m_focusColor; }
    void SetFocusColor(const QColor& color) { m_focusColor = color; }
    bool EnterAsTab() const { return m_enterAsTab; }
    void SetEnterAsTab(bool enterAsTab) { m_enterAsTab = enterAsTab; }

    TZelValueChangedEvent OnValueChanged;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

protected:
    virtual void DoValueChanged(const QVariant& oldValue, const QVariant& newValue);

    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void DoExit();

    QColor m_dfmColor;
    QColor m_focusColor = clInfoBk;
    bool m_enterAsTab = true;
    QVariant m_oldValue;
    bool m_entered = false;
};
