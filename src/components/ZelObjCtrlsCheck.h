#pragma once

#include "ZelMisc.h"

#include <QCheckBox>

// A check box whose Value is its checked state; OnValueChanged fires when the user leaves it
// in another state than it had on entry. A read-only box ignores clicks and the space bar.
class TZelCheck : public QCheckBox {
    Q_OBJECT
public:
    explicit TZelCheck(QWidget* parent = nullptr);
    TZelCheck(const QString& text, QWidget* parent = nullptr);

    QVariant Value() const { return isChecked(); }
    // Checked := the value read as an integer is not 0 (Null 0, "True" 1, "False" 0, other
    // texts as trimmed decimal integers, 0 when they are none).
    void SetValue(const QVariant& value);

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool EnterAsTab() const { return m_enterAsTab; }
    void SetEnterAsTab(bool enterAsTab) { m_enterAsTab = enterAsTab; }

    TZelValueChangedEvent OnValueChanged;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    // Fired whenever the checked state changes, by the user or in code.
    TNotifyEvent OnClick;

    static int ValueAsInteger(const QVariant& value);

protected:
    virtual void DoValueChanged(const QVariant& oldValue, const QVariant& newValue);

    void nextCheckState() override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void DoExit();

    bool m_readOnly = false;
    bool m_enterAsTab = true;
    QVariant m_oldValue;
    bool m_entered = false;
};
