#pragma once

#include "ZelEditConvert.h"
#include "ZelMisc.h"

#include <QLineEdit>

// Replaces the built-in text-to-value conversion of a typed edit.
using TZelEditConvertEvent = std::function<void(QObject* sender, const QString& text, QVariant& value)>;

// A single-line edit with a typed Value: the text converts to the value when the user leaves
// the edit, and OnValueChanged fires when the user leaves it after changing the text. A text
// that cannot be converted keeps the focus in the edit and goes to the application's central
// error handler.
class TZelCustomEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TZelCustomEdit(QWidget* parent = nullptr);

    // The value as converted at the last exit, or as last assigned; typing alone does not
    // change it. Assigning shows it in the text and never fires OnValueChanged.
    QVariant Value() const { return m_value; }
    void SetValue(const QVariant& value);
    QVariant OldValue() const { return m_oldValue; }

    TZelEditDataType EditDataType() const { return m_editDataType; }
    void SetEditDataType(TZelEditDataType type) { m_editDataType = type; }
    QString DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString& format) { m_displayFormat = format; }
    bool Required() const { return m_required; }
    void SetRequired(bool required) { m_required = required; }
    bool EnterAsTab() const { return m_enterAsTab; }
    void SetEnterAsTab(bool enterAsTab) { m_enterAsTab = enterAsTab; }
    QColor FocusColor() const { return m_focusColor; }
    void SetFocusColor(const QColor& color) { m_focusColor = color; }
    QColor NormalColor() const { return m_normalColor; }
    // The background colour. Set while the edit is not entered, it also becomes the normal
    // colour that the edit returns to when the focus leaves.
    QColor Color() const;
    void SetColor(const QColor& color);
    // The text when the edit was last entered.
    QString EntryText() const { return m_entryText; }

    TZelEditConvertEvent OnConvert;
    TZelValueChangedEvent OnValueChanged;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TNotifyEvent OnClick;

protected:
    virtual void ValueAssigned() {}
    virtual void UpdateValueFromText();
    virtual void DoValueChanged();
    virtual void TextToValue(const QString& text, QVariant& value);

    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void DoEnter();
    void DoExit();

    QVariant m_value;
    QVariant m_oldValue;
    TZelEditDataType m_editDataType = etUnknown;
    QColor m_focusColor = clInfoBk;
    QColor m_normalColor;
    bool m_required = false;
    QString m_entryText;
    bool m_modified = false;
    QString m_displayFormat;
    bool m_enterAsTab = true;
    bool m_entered = false;
};

class TZelEdit : public TZelCustomEdit {
    Q_OBJECT
public:
    using TZelCustomEdit::TZelCustomEdit;
};
