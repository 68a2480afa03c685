#pragma once

#include <QListWidget>

#include <functional>

// A list of check boxes; each item carries an integer object value. OnClickCheck runs after
// the user toggled an item (not when code sets a check); OnKeyPress sees every character
// before the list and answers whether it consumed it.
class TCheckListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TCheckListBox(QWidget* parent = nullptr);

    void AddItem(const QString& caption, int objectValue);
    int ObjectValue(int index) const;
    bool Checked(int index) const;
    void SetChecked(int index, bool checked);
    // Index of the item carrying the object value, or -1.
    int IndexOfObject(int objectValue) const;

    std::function<void()> OnClickCheck;
    std::function<bool(QChar key)> OnKeyPress;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ItemChanged(QListWidgetItem* item);

    bool m_settingInCode = false;
};
