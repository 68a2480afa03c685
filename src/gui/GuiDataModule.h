#pragma once

#include "database/DataModule.h"
#include "components/MessageController.h"

// The data module of the window program: the connection and transaction of TDM and the
// message controller through which every window shows its message boxes. It connects from
// the registry when created and tells the user when it cannot.
class TGuiDataModule : public TDM {
public:
    TGuiDataModule();
    ~TGuiDataModule() override;

    TMessageController MsgController;
};

// The process-wide data module of the window program.
TGuiDataModule& GuiDM();
