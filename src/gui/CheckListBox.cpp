/*
 * Keeps a list of checkable items, each with an integer stored under Qt::UserRole, and reports the
 * user's toggles through a callback. Qt emits itemChanged for changes made by code too, so the
 * methods that alter items raise m_settingInCode around their work and ItemChanged stays silent
 * meanwhile.
 */
#include "CheckListBox.h"

#include <QKeyEvent>

TCheckListBox::TCheckListBox(QWidget* parent) : QListWidget(parent)
{
    connect(this, &QListWidget::itemChanged, this, &TCheckListBox::ItemChanged);
}

void TCheckListBox::AddItem(const QString& caption, int objectValue)
{
    // The item joins the list in its constructor, so each later setter can already emit
    // itemChanged.
    m_settingInCode = true;
    auto* item = new QListWidgetItem(caption, this);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setData(Qt::UserRole, objectValue);
    item->setCheckState(Qt::Unchecked);
    m_settingInCode = false;
}

int TCheckListBox::ObjectValue(int index) const
{
    // The index must lie between 0 and count() - 1, as item() gives null outside it; test the -1
    // of IndexOfObject before passing it on.
    return item(index)->data(Qt::UserRole).toInt();
}

bool TCheckListBox::Checked(int index) const
{
    return item(index)->checkState() == Qt::Checked;
}

void TCheckListBox::SetChecked(int index, bool checked)
{
    m_settingInCode = true;
    item(index)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    m_settingInCode = false;
}

int TCheckListBox::IndexOfObject(int objectValue) const
{
    // With duplicate object values the first item wins.
    for (int i = 0; i < count(); ++i)
        if (ObjectValue(i) == objectValue)
            return i;
    return -1;
}

void TCheckListBox::ItemChanged(QListWidgetItem*)
{
    if (!m_settingInCode && OnClickCheck)
        OnClickCheck();
}

void TCheckListBox::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    if (!text.isEmpty() && OnKeyPress && OnKeyPress(text.at(0)))
        return;
    QListWidget::keyPressEvent(event);
}
