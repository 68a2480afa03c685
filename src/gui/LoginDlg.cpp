#include "LoginDlg.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString Utf8(const char* text)
{
    return QString::fromUtf8(text);
}

// The database's attachment carries each of the two in at most this many bytes (UTF-8).
const qsizetype kMaxCredentialBytes = 255;

bool FitsTheAttachment(const QLineEdit& edit)
{
    return edit.text().toUtf8().size() <= kMaxCredentialBytes;
}

} // namespace

TLoginDlg::TLoginDlg(QWidget* owner, const std::string& userName, const QString& note) : QDialog(owner)
{
    setObjectName(QStringLiteral("LoginDlg"));
    setWindowTitle(Utf8("Вход в базата данни"));

    lblNote = new QLabel(note, this);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setWordWrap(true);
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
    btnOK->setDefault(true);
    btnCancel = new QPushButton(Utf8("Откажи"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    lblTooLong = new QLabel(Utf8("Потребителят и паролата са най-много по 255 байта"), this);
    lblTooLong->setObjectName(QStringLiteral("lblTooLong"));
    QPalette tooLongPalette = lblTooLong->palette();
    tooLongPalette.setColor(QPalette::WindowText, QColor(0xA0, 0x00, 0x00));
    lblTooLong->setPalette(tooLongPalette);
    lblTooLong->hide();

    auto* fields = new QFormLayout;
    fields->addRow(Utf8("Потребител:"), edUserName);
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

    // A name or password the attachment cannot carry is said here, not by the server later.
    for (QLineEdit* edit : {edUserName, edPassword})
        connect(edit, &QLineEdit::textChanged, this, [this] {
            const bool fits = FitsTheAttachment(*edUserName) && FitsTheAttachment(*edPassword);
            lblTooLong->setVisible(!fits);
            btnOK->setEnabled(fits);
        });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    (userName.empty() ? edUserName : edPassword)->setFocus(Qt::OtherFocusReason);
}

std::optional<TLoginAnswer> TLoginDlg::Ask()
{
    const int result = exec();
    TLoginAnswer answer;
    answer.Credentials.UserName = edUserName->text().trimmed().toStdString();
    answer.Credentials.Password = edPassword->text().toStdString();
    answer.Remember = cbRemember->isChecked();
    // The typed password does not stay in the box.
    edPassword->clear();
    if (result != QDialog::Accepted)
        return std::nullopt;
    return answer;
}
