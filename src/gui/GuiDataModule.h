#pragma once

#include "LoginDlg.h"
#include "database/DataModule.h"
#include "components/MessageController.h"

#include <functional>
#include <optional>

class QWidget;

// The data module of the window program: the connection and transaction of TDM and the
// message controller through which every window shows its message boxes. It connects from
// the registry when created and tells the user when it cannot.
class TGuiDataModule : public TDM {
public:
    TGuiDataModule();
    ~TGuiDataModule() override;

    // Runs `connect`; while the server refuses the user name or password, the login box asks
    // for them and `connect` runs again with the answer. Credentials the user asked to keep
    // are remembered once they opened the database. Answers whether it is connected.
    bool ConnectWithLogin(QWidget* owner, const std::function<bool()>& connect);
    // Takes credentials the user gave (the settings window's login) for the next connects;
    // when asked, they are remembered once the next ConnectWithLogin opened the database.
    void TakeLogin(const TLoginAnswer& answer);
    // The failed connect told to the user: where and why.
    void ShowConnectFailure();

    TMessageController MsgController;

private:
    void Remember(const TLoginAnswer& answer);

    std::optional<TLoginAnswer> m_pendingRemember;
};

// The process-wide data module of the window program.
TGuiDataModule& GuiDM();
