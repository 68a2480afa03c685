/*
 * Builds a small busy window whose height follows its optional parts. Construction creates the
 * child widgets first, then releases the mouse, closes popups and disables the other visible
 * windows, keeping a list for the destructor to undo. The setters for the cancel and progress
 * parts store a flag, then work out the fixed size and the panel places from both flags; the
 * cancel flag also picks the window style. Showing the form centres it on its owner and paints it,
 * and a click or Escape ends in the same cancel handler.
 */
#include "ZelExecWaitFrm.h"

#include "ZelObjCtrlsBitBtn.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QWindow>

namespace {

const char* const kProgressStyle =
    "QProgressBar { border: none; background: palette(window); text-align: center; }"
    "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
    " stop:0 #C0DCC0, stop:1 #0000FF); }";

// The explicit hide keeps the panel hidden when the form itself is shown, until a setter makes it
// visible.
QFrame* NewPanel(QWidget* parent, const char* name, int height)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameStyle(QFrame::NoFrame);
    panel->resize(TZelExecWaitForm::FormWidth, height);
    panel->hide();
    return panel;
}

} // namespace

TZelExecWaitForm::TZelExecWaitForm(QWidget* owner) : QWidget(nullptr), m_owner(owner)
{
    setObjectName(QStringLiteral("ZelExecWaitForm"));
    setWindowTitle(QStringLiteral("Executing..."));
    // Closing this window must not count as closing the last one, which could end the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    // The form has no Qt parent to delete it, so the owner's destroyed signal does. With this as
    // context object, the connection ends if the form goes first.
    if (owner)
        connect(owner, &QObject::destroyed, this, [this] { delete this; });
    // The panels must exist before FormCreate, whose setters use them.
    CreatePanels();
    FormCreate();
}

TZelExecWaitForm::~TZelExecWaitForm()
{
    FormDestroy();
}

void TZelExecWaitForm::CreatePanels()
{
    m_panMessage = new QLabel(this);
    m_panMessage->setObjectName(QStringLiteral("panMessage"));
    m_panMessage->setAlignment(Qt::AlignCenter);
    // Otherwise QLabel guesses the format and could render a message that contains tags as rich
    // text.
    m_panMessage->setTextFormat(Qt::PlainText);
    QFont messageFont = font();
    messageFont.setBold(true);
    m_panMessage->setFont(messageFont);

    m_panProgressBar = NewPanel(this, "panProgressBar", ProgressHeight);
    m_progressBar = new QProgressBar(m_panProgressBar);
    m_progressBar->setObjectName(QStringLiteral("ProgressBar"));
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    m_progressBar->setFormat(QStringLiteral("%p%"));
    m_progressBar->setStyleSheet(QString::fromLatin1(kProgressStyle));
    m_progressBar->setGeometry(0, 0, FormWidth, ProgressHeight);

    m_panButton = NewPanel(this, "panButton", ButtonPanelHeight);
    m_btnCancel = new TZelBitBtn(m_panButton);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_btnCancel->setText(QStringLiteral("&Cancel waiting"));
    m_btnCancel->SetGlyph(style()->standardIcon(QStyle::SP_DialogCancelButton).pixmap(16, 16));
    // With these constants x is 324 - 121 - 4 = 199 and y is (29 - 22) / 2 = 3.
    m_btnCancel->setGeometry(FormWidth - CancelButtonWidth - 4, (ButtonPanelHeight - CancelButtonHeight) / 2,
                             CancelButtonWidth, CancelButtonHeight);
    connect(m_btnCancel, &QPushButton::clicked, this, &TZelExecWaitForm::btnCancelClick);
}

void TZelExecWaitForm::FormCreate()
{
    m_cancelled = false;
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    m_priorActiveWindow = QApplication::activeWindow();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Windows that are already disabled are not recorded, or FormDestroy would wrongly enable
        // them. A second wait form therefore leaves alone what the first one disabled.
        if (window == this || !window->isVisible() || !window->isEnabled())
            continue;
        window->setEnabled(false);
        m_disabledWindows.append(window);
    }
    SetShowCancel(false);
    SetShowProgress(false);
}

void TZelExecWaitForm::FormDestroy()
{
    // A window deleted in the meantime reads as null here and is skipped.
    for (const QPointer<QWidget>& window : m_disabledWindows) {
        if (window)
            window->setEnabled(true);
    }
    m_disabledWindows.clear();
    // Follows the enabling, as the prior window may be one of those disabled by FormCreate.
    if (m_priorActiveWindow)
        m_priorActiveWindow->activateWindow();
}

QString TZelExecWaitForm::MessageText() const
{
    return m_panMessage->text();
}

void TZelExecWaitForm::SetMessageText(const QString& text)
{
    m_panMessage->setText(text);
}

void TZelExecWaitForm::SetShowCancel(bool showCancel)
{
    // Set first, because ApplyBorder and ApplyClientHeight both read it.
    m_showCancel = showCancel;
    m_panButton->setVisible(showCancel);
    ApplyBorder();
    ApplyClientHeight();
}

void TZelExecWaitForm::SetShowProgress(bool showProgress)
{
    m_showProgress = showProgress;
    m_panProgressBar->setVisible(showProgress);
    ApplyClientHeight();
}

bool TZelExecWaitForm::HasBorder() const
{
    return !windowFlags().testFlag(Qt::FramelessWindowHint);
}

// No border and a raised message panel, or a dialog border (title, no border icons) and a
// flat message panel while the cancel part is shown.
void TZelExecWaitForm::ApplyBorder()
{
    const bool wasVisible = isVisible();
    const Qt::WindowFlags flags = m_showCancel
                                      ? Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                      : Qt::Tool | Qt::FramelessWindowHint;
    // setWindowFlags hides a visible window, so it is called only for a real change, and the
    // visibility noted above decides whether to show the form again. That show runs showEvent once
    // more.
    if (windowFlags() != flags) {
        setWindowFlags(flags);
        if (wasVisible)
            show();
    }
    m_panMessage->setFrameStyle(m_showCancel ? QFrame::NoFrame : (QFrame::Panel | QFrame::Raised));
}

void TZelExecWaitForm::ApplyClientHeight()
{
    // The message alone gives 70, with progress 90, with cancel 99, with both 119.
    const int height = MessageHeight + (m_showProgress ? ProgressHeight : 0) + (m_showCancel ? ButtonPanelHeight : 0);
    setFixedSize(FormWidth, height);
    ArrangePanels();
}

void TZelExecWaitForm::ArrangePanels()
{
    // Stacks the shown panels upwards from the bottom edge and leaves the rest to the message.
    // With both parts and a height of 119, the button panel starts at 90, the progress panel at
    // 70, and the message fills 0 to 70.
    int bottom = height();
    if (m_showCancel) {
        bottom -= ButtonPanelHeight;
        m_panButton->setGeometry(0, bottom, width(), ButtonPanelHeight);
    }
    if (m_showProgress) {
        bottom -= ProgressHeight;
        m_panProgressBar->setGeometry(0, bottom, width(), ProgressHeight);
        m_progressBar->setGeometry(0, 0, width(), ProgressHeight);
    }
    m_panMessage->setGeometry(0, 0, width(), bottom);
}

void TZelExecWaitForm::Repaint()
{
    ArrangePanels();
    repaint();
}

void TZelExecWaitForm::CentreOnOwner()
{
    if (!m_owner)
        return;
    const QRect ownerFrame = m_owner->frameGeometry();
    // An owner centre of (500, 400) and a form of 324 by 70 give (338, 365).
    move(ownerFrame.center() - QPoint(width() / 2, height() / 2));
    if (windowHandle() && m_owner->windowHandle())
        windowHandle()->setTransientParent(m_owner->windowHandle());
}

void TZelExecWaitForm::DoShowing()
{
    Repaint();
}

void TZelExecWaitForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    CentreOnOwner();
    // DoShowing can be overridden and may throw; an exception must not travel out through Qt's
    // event dispatch.
    try {
        DoShowing();
    } catch (...) {
        HandleCurrentException();
    }
}

void TZelExecWaitForm::keyPressEvent(QKeyEvent* event)
{
    // Escape goes through click() so that it takes the same path as the mouse. Without a usable
    // cancel button the key gets the default handling.
    if (event->key() == Qt::Key_Escape && m_showCancel && m_btnCancel->isEnabled()) {
        event->accept();
        m_btnCancel->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TZelExecWaitForm::btnCancelClick()
{
    // Set before the handler runs, so that Cancelled() is already true inside it. The window stays
    // open.
    m_cancelled = true;
    if (OnCancel)
        OnCancel(this);
}
