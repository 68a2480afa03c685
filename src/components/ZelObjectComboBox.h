#pragma once

#include "ZelMisc.h"
#include "ZelObjectBinding.h"

#include <QComboBox>
#include <QStringList>

enum TComboBoxStyle { csDropDown, csDropDownList };

// A combo box that maps each item to an integer key: KeyValues holds one key per item (the
// decimal text of an integer, same index as the items), KeyValue the selected item's key
// (-1 for none). OnKeyValueChanged fires when the user leaves it with another key than on
// entry. It can be bound to an integer property of an object.
class TZelObjectComboBox : public QComboBox {
    Q_OBJECT
public:
    // Items the open list shows before it scrolls.
    static constexpr int DropDownCount = 8;

    explicit TZelObjectComboBox(QWidget* parent = nullptr);

    int KeyValue() const { return m_keyValue; }
    // Selects the item of this key when KeyValues and the items are equally many (no selection
    // when the key is absent); otherwise only the number is kept.
    void SetKeyValue(int keyValue);
    QStringList KeyValues() const { return m_keyValues; }
    void SetKeyValues(const QStringList& keyValues) { m_keyValues = keyValues; }

    TComboBoxStyle Style() const { return isEditable() ? csDropDown : csDropDownList; }
    void SetStyle(TComboBoxStyle style) { setEditable(style == csDropDown); }
    QColor FocusColor() const { return m_focusColor; }
    void SetFocusColor(const QColor& color) { m_focusColor = color; }
    QColor NormalColor() const { return m_normalColor; }
    QColor Color() const;
    // Set while the box is not entered, the colour also becomes the normal colour.
    void SetColor(const QColor& color);
    bool EnterAsTab() const { return m_enterAsTab; }
    void SetEnterAsTab(bool enterAsTab) { m_enterAsTab = enterAsTab; }

    QObject* BoundObject() const { return m_binding.BoundObject(); }
    void SetBoundObject(QObject* object);
    QString DataProperty() const { return m_binding.DataProperty(); }
    // Throws EConvertError when the object has no integer property of this name.
    void SetDataProperty(const QString& name);

    TKeyValueChangedEvent OnKeyValueChanged;
    TNotifyEvent OnChange;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TNotifyEvent OnDropDown;

    void showPopup() override;

protected:
    virtual void ReadDataProperty();

    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void UserChange();
    int KeyFromSelection() const;
    bool TextMatchesAnItem() const;
    void WriteBoundProperty();
    void CheckBinding();
    void DoExit();
    void SelectAllText();

    TZelObjectBinding m_binding;
    QColor m_focusColor = clInfoBk;
    QColor m_normalColor;
    QStringList m_keyValues;
    int m_keyValue = -1;
    int m_entryKeyValue = -1;
    bool m_enterAsTab = true;
    bool m_updatingFromObject = false;
    bool m_selectingInCode = false;
    bool m_entered = false;
};
