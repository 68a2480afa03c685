/*
 * Asks for a user name and password in a modal box and hands them back as one answer. The
 * constructor builds the controls and ties both fields to a check that runs on every edit, shows
 * or hides the refusal under each field and enables the OK button only when both values fit. When
 * a refusal appears or goes, the box adjusts its height. Ask runs the box, collects the fields and
 * empties the password field before it returns.
 */
#include "LoginDlg.h"

#include "AppConst.h"
#include "fb/FbDatabase.h"

#include <QCheckBox>
#include <QLayout>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString Utf8(const char* text)
{
    return QString::fromUtf8(text);
}

// The database's attachment carries a password in at most this many bytes (UTF-8).
const qsizetype kMaxPasswordBytes = 255;

bool PasswordFits(const QLineEdit& edit)
{
    // The limit counts bytes, not characters: a Cyrillic letter takes two in UTF-8, so 127 of them
    // (254 bytes) fit and 128 (256 bytes) do not.
    return edit.text().toUtf8().size() <= kMaxPasswordBytes;
}

// The name as the box answers it: trimmed, in UTF-8.
bool UserNameFits(const QLineEdit& edit)
{
    // Trimmed exactly as in Ask, so the name that is checked is the name that is answered.
    return FbDatabase::UserNameFitsTheServer(edit.text().trimmed().toStdString());
}

QLabel* RefusalLabel(const QString& text, const QString& objectName, QWidget* owner)
{
    auto* label = new QLabel(text, owner);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0xA0, 0x00, 0x00));
    label->setPalette(palette);
    // Starts hidden, so it takes no room in the layout until the check shows it.
    label->hide();
    return label;
}

} // namespace

TLoginDlg::TLoginDlg(QWidget* owner, const std::string& userName, const QString& note) : QDialog(owner)
{
    setObjectName(QStringLiteral("LoginDlg"));
    setWindowTitle(Utf8("Вход в базата данни"));

    lblNote = new QLabel(note, this);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setWordWrap(true);
    // The note can carry a server's text; as plain text its line breaks stay and a "<" is not
    // taken for markup.
    lblNote->setTextFormat(Qt::PlainText);
    lblNote->setVisible(!note.isEmpty());
    edUserName = new QLineEdit(QString::fromStdString(userName), this);
    edUserName->setObjectName(QStringLiteral("edUserName"));
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    cbRemember = new QCheckBox(Utf8("Запомни потребителя и паролата"), this);
    cbRemember->setObjectName(QStringLiteral("cbRemember"));
    btnOK = new QPushButton(Utf8("Вход"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // Enter in a field presses the default button, so disabling it also blocks that way of
    // accepting.
    btnOK->setDefault(true);
    btnCancel = new QPushButton(Utf8("Откажи"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    lblUserNameTooLong = RefusalLabel(Utf8(AppConst::UserNameTooLongReason), QStringLiteral("lblUserNameTooLong"), this);
    lblTooLong = RefusalLabel(Utf8("Паролата е най-много 255 байта."), QStringLiteral("lblTooLong"), this);

    auto* fields = new QFormLayout;
    fields->addRow(Utf8("Потребител:"), edUserName);
    fields->addRow(QString(), lblUserNameTooLong);
    fields->addRow(Utf8("Парола:"), edPassword);
    fields->addRow(QString(), lblTooLong);
    fields->addRow(QString(), cbRemember);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* rows = new QVBoxLayout(this);
    rows->addWidget(lblNote);
    rows->addLayout(fields);
    rows->addLayout(buttons);
    setMinimumWidth(380);

    // A name the server cannot take or a password the attachment cannot carry is said here,
    // under its own field, and never sent.
    const auto refuseWhatDoesNotFit = [this] {
        const bool nameFits = UserNameFits(*edUserName);
        const bool passwordFits = PasswordFits(*edPassword);
        // Equality here means that a label is out of step: hidden although its value does not fit,
        // or shown although it does. It must be worked out before setVisible below. isHidden() is
        // used because isVisible() is false for every control until the box itself is on screen.
        const bool changed = lblUserNameTooLong->isHidden() == !nameFits || lblTooLong->isHidden() == !passwordFits;
        lblUserNameTooLong->setVisible(!nameFits);
        lblTooLong->setVisible(!passwordFits);
        btnOK->setEnabled(nameFits && passwordFits);
        if (changed)
            FitHeightToContent();
    };
    for (QLineEdit* edit : {edUserName, edPassword})
        connect(edit, &QLineEdit::textChanged, this, refuseWhatDoesNotFit);
    // The user name was filled in before the signals were connected, so a name that is too long
    // from the start is only caught by this call.
    refuseWhatDoesNotFit();
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    (userName.empty() ? edUserName : edPassword)->setFocus(Qt::OtherFocusReason);
}

// A refusal shown or hidden changes the height the wrapped texts need at the box's width.
void TLoginDlg::FitHeightToContent()
{
    // Brings the layout up to date with the label just shown or hidden, so that the measuring
    // below counts it.
    layout()->activate();
    // Wrapped labels need more height the narrower the box is, so the height is asked for at the
    // present width; sizeHint() serves a layout without that dependency.
    const int needed = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width()) : sizeHint().height();
    resize(width(), std::max(needed, minimumSizeHint().height()));
}

std::optional<TLoginAnswer> TLoginDlg::Ask()
{
    const int result = exec();
    TLoginAnswer answer;
    answer.Credentials.UserName = edUserName->text().trimmed().toStdString();
    // Not trimmed, unlike the name, since spaces can belong to a password.
    answer.Credentials.Password = edPassword->text().toStdString();
    answer.Remember = cbRemember->isChecked();
    // The typed password does not stay in the box.
    edPassword->clear();
    // Tested only after the field was cleared, so a cancelled box does not keep the password
    // either.
    if (result != QDialog::Accepted)
        return std::nullopt;
    return answer;
}
