#include "GuiDataModule.h"

#include "AppConst.h"
#include "TerminationSignal.h"
#include "components/ZelMisc.h"
#include "platform/Exception.h"

namespace {

TGuiDataModule* g_guiDataModule = nullptr;

} // namespace

TGuiDataModule::TGuiDataModule()
{
    ApplyProgramMessageStyle(MsgController);
    g_guiDataModule = this;
    SetDM(this);
    const bool connected = [this] {
        const TAbandonableConnect connecting;
        return ConnectFromRegistry();
    }();
    if (!connected) {
        // a location value that could not be read (a value of the wrong registry type)
        if (!ConnectError().empty())
            ShowApplicationError(QString::fromStdString(ConnectError()));
        MsgController.ShowError(QString::fromUtf8(AppConst::ConnectErrorMessage), {mbOK});
    }
}

TGuiDataModule::~TGuiDataModule()
{
    if (g_guiDataModule == this)
        g_guiDataModule = nullptr;
    if (HasDM() && &DM() == this)
        SetDM(nullptr);
}

TGuiDataModule& GuiDM()
{
    KREDORA_ASSERT(g_guiDataModule != nullptr, "Assertion failure");
    return *g_guiDataModule;
}
