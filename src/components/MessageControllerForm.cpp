/*
 * Every way of cancelling the box ends in done(mrCancel). QDialog's own reject would end with 0,
 * which is mrNone here, so it is overridden.
 */
#include "MessageControllerForm.h"

#include "ZelObjCtrlsStatic.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>

TTarvoMessageForm::TTarvoMessageForm(QWidget* parent) : QDialog(parent)
{
    setFont(QApplication::font("QMessageBox"));
    m_cancelAction = new QAction(this);
    m_cancelAction->setObjectName(QStringLiteral("CancelAction"));
    m_cancelAction->setShortcut(QKeySequence(Qt::Key_Escape));
    // The shortcut holds for the whole window, whichever button has the focus.
    m_cancelAction->setShortcutContext(Qt::WindowShortcut);
    connect(m_cancelAction, &QAction::triggered, this, [this] { done(mrCancel); });
    addAction(m_cancelAction);
}

void TTarvoMessageForm::reject()
{
    done(mrCancel);
}

// There is no help system; the Help button leaves the box open.
void TTarvoMessageForm::HelpButtonClick() {}

void TTarvoMessageForm::showEvent(QShowEvent* event)
{
    // The base class goes first, so that the focus set below is not changed by it; a box without
    // buttons sets none.
    QDialog::showEvent(event);
    if (m_firstButton)
        m_firstButton->setFocus(Qt::ActiveWindowFocusReason);
}
