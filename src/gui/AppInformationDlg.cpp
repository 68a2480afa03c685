/*
 * Builds and runs the modal window that shows the versions and the description of the export
 * files. The constructor makes the controls and connects the ways to close; ShowInfo then fills
 * the text box and blocks in exec until done is called. The event filter recolours the text box as
 * the focus comes and goes.
 */
#include "AppInformationDlg.h"

#include "AppInformationText.h"
#include "KeyPreview.h"
#include "database/DatabaseChecks.h"
#include "components/ZelMisc.h"
#include "components/ZelMiscInput.h"
#include "platform/FileVersion.h"
#include "platform/Paths.h"

#include <QKeyEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const int kEscape = 27;

} // namespace

TfrmInformation::TfrmInformation(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmInformation"));
    setWindowTitle(QString::fromUtf8("Информация за работата на приложението"));
    QFont formFont(QStringLiteral("DejaVu Sans"));
    formFont.setPixelSize(11);
    setFont(formFont);
    resize(FormWidth, FormHeight);

    m_appInfo = new QPlainTextEdit(this);
    m_appInfo->setObjectName(QStringLiteral("mAppInfo"));
    m_appInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_appInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_appInfo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Focus events go to the text box itself, so the window sees them only through this filter.
    m_appInfo->installEventFilter(this);
    // The text box stays the only control that takes the focus: the close button is for the
    // mouse, Esc for the keyboard.
    btnClose = new QPushButton(QString::fromUtf8("Затвори"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setFocusPolicy(Qt::NoFocus);
    btnClose->setAutoDefault(false);
    // The result 1 is QDialog::Accepted, the same as FormKeyDown gives for Esc.
    connect(btnClose, &QPushButton::clicked, this, [this] { done(1); });
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(6, 6, 6, 6);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    // No margins here, so the text box reaches the window's edges; the button row has its own 6
    // pixels.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appInfo, 1);
    layout->addLayout(buttons);

    new TKeyPreview(this, [this](QKeyEvent* event) {
        // Qt::Key_Escape is not 27, so the Qt key is tested here and passed on as the code that
        // FormKeyDown compares with.
        return event->key() == Qt::Key_Escape && FormKeyDown(kEscape);
    });
}

QString TfrmInformation::InformationText()
{
    const std::string programVersion = GetFileVersionText(ProgramFilePath(), true);
    return QString::fromUtf8(AppInformationText::Compose(programVersion, GetDatabaseVersionText()));
}

void TfrmInformation::ShowInfo()
{
    // The text box breaks lines at LF; the texts carry CR LF.
    m_appInfo->setPlainText(InformationText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_appInfo->repaint();
    m_appInfo->setReadOnly(true);
    // setReadOnly sets interaction flags of its own, so these must come after it; they let the
    // text be selected and copied with the mouse or the keyboard.
    m_appInfo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    exec();
}

bool TfrmInformation::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_appInfo) {
        if (event->type() == QEvent::FocusIn)
            mAppInfoEnter();
        else if (event->type() == QEvent::FocusOut)
            mAppInfoExit();
    }
    // The filter just watches: the event goes on to the base class, and the text box still handles
    // its focus change.
    return QDialog::eventFilter(watched, event);
}

void TfrmInformation::mAppInfoEnter()
{
    SetControlColor(m_appInfo, clInfoBk);
}

void TfrmInformation::mAppInfoExit()
{
    // The normal colour comes from the window's palette, not from the text box, whose colour
    // mAppInfoEnter has changed.
    SetControlColor(m_appInfo, palette().color(QPalette::Base));
}

bool TfrmInformation::FormKeyDown(int key)
{
    if (key != kEscape)
        return false;
    // done ends the exec loop in ShowInfo and hides the window without deleting it.
    done(1);
    return true;
}
