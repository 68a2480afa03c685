#pragma once

#include "settings/DatabaseCredentials.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// What the user gave in the login box.
struct TLoginAnswer {
    TDatabaseCredentials Credentials;
    bool Remember = false;
};

// The box that asks for the database user and password: the user name shown, the password
// masked and never filled in, and whether to remember both.
class TLoginDlg : public QDialog {
    Q_OBJECT
public:
    // `note` tells why the box opened (where the server refused the login, and its reason).
    TLoginDlg(QWidget* owner, const std::string& userName, const QString& note);

    // Shows the box modally; nothing when the user cancelled.
    std::optional<TLoginAnswer> Ask();

    QLabel* lblNote = nullptr;
    QLineEdit* edUserName = nullptr;
    QLineEdit* edPassword = nullptr;
    // Shown while the user name is longer than the server takes (under its field).
    QLabel* lblUserNameTooLong = nullptr;
    // Shown while the password is longer than the attachment carries.
    QLabel* lblTooLong = nullptr;
    QCheckBox* cbRemember = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void FitHeightToContent();
};
