/*
 * Keeps an integer key in step with the selection of a combo box and, when bound, with a property
 * of an object. A key set in code selects the item at the same index and is written to the object
 * at once; a user's choice changes the key immediately but reaches the object when the focus
 * leaves the box. A refresh message rereads the property. Flags tell code changes from user
 * changes and reads from writes, so that a refresh does not cause another write.
 */
#include "ZelObjectComboBox.h"

#include "ZelMiscInput.h"
#include "platform/Exception.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QProxyStyle>

#include <utility>

namespace {

// Sets a flag for the life of a scope.
class FlagGuard {
public:
    // Restoring the earlier value instead of false keeps an outer guard on the same flag in force.
    explicit FlagGuard(bool& flag) : m_flag(flag), m_previous(std::exchange(flag, true)) {}
    ~FlagGuard() { m_flag = m_previous; }

private:
    bool& m_flag;
    bool m_previous;
};

// Drops the list down below the box, as high as the box's visible item count, also where
// the application's style would open a menu over the box as high as all the items.
class TDropDownListStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// One style for every box, made from the application's style when first needed.
QStyle* DropDownListStyle()
{
    static QPointer<QStyle> style;
    if (!style) {
        // Built from the style's name, because a proxy given the style object itself would take
        // ownership of the application's style. setStyle takes no ownership, so qApp becomes the
        // parent, and the QPointer turns null once the style is deleted.
        style = new TDropDownListStyle(QApplication::style()->name());
        style->setParent(qApp);
    }
    return style;
}

} // namespace

TZelObjectComboBox::TZelObjectComboBox(QWidget* parent) : QComboBox(parent), m_normalColor(ControlColor(this))
{
    setEditable(true);
    setStyle(DropDownListStyle());
    setMaxVisibleItems(DropDownCount);
    // Picking an item in an editable box changes both index and text, so each mode listens to one
    // of the two signals and one choice does not count twice.
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_selectingInCode && !isEditable())
            UserChange();
    });
    connect(this, &QComboBox::editTextChanged, this, [this] {
        if (!m_selectingInCode && isEditable())
            UserChange();
    });
}

QColor TZelObjectComboBox::Color() const
{
    return ControlColor(this);
}

void TZelObjectComboBox::SetColor(const QColor& color)
{
    SetControlColor(this, color);
    if (!m_entered)
        m_normalColor = color;
}

void TZelObjectComboBox::SetKeyValue(int keyValue)
{
    m_keyValue = keyValue;
    // With lists of unequal length the number is kept, but neither the selection nor the bound
    // property changes. Otherwise key 20 in the list 10, 20 selects index 1, and an absent key
    // gives -1, which clears the selection.
    if (m_keyValues.size() != count())
        return;
    {
        FlagGuard selecting(m_selectingInCode);
        setCurrentIndex(static_cast<int>(m_keyValues.indexOf(QString::number(keyValue))));
    }
    if (m_binding.IsBound() && !m_updatingFromObject) {
        FlagGuard updating(m_updatingFromObject);
        WriteBoundProperty();
    }
}

void TZelObjectComboBox::SetBoundObject(QObject* object)
{
    m_binding.SetBoundObject(object);
    CheckBinding();
}

void TZelObjectComboBox::SetDataProperty(const QString& name)
{
    m_binding.SetDataProperty(name);
    CheckBinding();
}

void TZelObjectComboBox::CheckBinding()
{
    if (!m_binding.IsBound())
        return;
    m_binding.Check(objectName(), TZelObjectBinding::TPropertyKind::Integer);
    QEvent refresh(DataRefreshMessage);
    QCoreApplication::sendEvent(this, &refresh);
}

void TZelObjectComboBox::ReadDataProperty()
{
    // Keeps SetKeyValue from writing the value just read back to the object.
    FlagGuard updating(m_updatingFromObject);
    SetKeyValue(m_binding.Read().toInt());
}

void TZelObjectComboBox::WriteBoundProperty()
{
    m_binding.Write(objectName(), m_keyValue);
    BroadcastDataRefresh(window());
}

bool TZelObjectComboBox::event(QEvent* event)
{
    if (event->type() == DataRefreshMessage) {
        if (m_binding.IsBound())
            ReadDataProperty();
        return true;
    }
    return QComboBox::event(event);
}

bool TZelObjectComboBox::TextMatchesAnItem() const
{
    const QLocale locale;
    const QString text = locale.toUpper(currentText());
    for (int i = 0; i < count(); ++i) {
        if (locale.toUpper(itemText(i)) == text)
            return true;
    }
    return false;
}

int TZelObjectComboBox::KeyFromSelection() const
{
    // An edited text that matches no item counts as no selection, even while the current index
    // still points to the item picked before.
    if (currentIndex() < 0 || m_keyValues.size() != count() || !TextMatchesAnItem())
        return -1;
    return m_keyValues.at(currentIndex()).toInt();
}

void TZelObjectComboBox::UserChange()
{
    m_keyValue = KeyFromSelection();
    if (OnChange)
        OnChange(this);
}

void TZelObjectComboBox::showPopup()
{
    if (OnDropDown)
        OnDropDown(this);
    SetControlColor(this, m_focusColor);
    QComboBox::showPopup();
}

void TZelObjectComboBox::focusInEvent(QFocusEvent* event)
{
    QComboBox::focusInEvent(event);
    if (m_entered)
        return;
    m_entered = true;
    // The handler runs before the entry key is taken, so a key it sets becomes the one DoExit
    // compares with.
    if (OnEnter)
        OnEnter(this);
    SetControlColor(this, m_focusColor);
    m_entryKeyValue = m_keyValue;
}

void TZelObjectComboBox::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    if (m_entered && IsControlFocusChange(event->reason()))
        DoExit();
}

// An exception from the write or a handler leaves m_entered true, so the returning focus does not
// replace the entry key and the next exit compares with the same one again.
void TZelObjectComboBox::DoExit()
{
    try {
        SetControlColor(this, m_normalColor);
        if (m_binding.IsBound() && m_keyValue != m_entryKeyValue)
            WriteBoundProperty();
        if (m_keyValue != m_entryKeyValue && OnKeyValueChanged)
            OnKeyValueChanged(this, m_entryKeyValue, m_keyValue);
        if (OnExit)
            OnExit(this);
        m_entered = false;
    } catch (...) {
        SetControlColor(this, m_focusColor);
        SelectAllText();
        setFocus(Qt::OtherFocusReason);
        HandleCurrentException();
    }
}

void TZelObjectComboBox::SelectAllText()
{
    if (QLineEdit* edit = lineEdit())
        edit->selectAll();
}

void TZelObjectComboBox::keyPressEvent(QKeyEvent* event)
{
    // While the list is open, Enter belongs to the list and must not move the focus.
    const bool listOpen = view() && view()->isVisible();
    const TEnterMove move = EnterAsTabMove(event, false);
    if (m_enterAsTab && !listOpen && move != TEnterMove::None) {
        event->accept();
        focusNextPrevChild(move == TEnterMove::Forward);
        return;
    }
    if (IsSelectAllKey(event)) {
        event->accept();
        SelectAllText();
        return;
    }
    QComboBox::keyPressEvent(event);
}
