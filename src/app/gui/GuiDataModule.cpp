/*
 * Connects to the database as soon as the GUI's data module is constructed, and registers that
 * object for both DM() and GuiDM(); a failed connection shows an error box but leaves the object
 * usable.
 */
#include "GuiDataModule.h"

#include "AppConst.h"
#include "platform/Exception.h"

namespace {

TGuiDataModule* g_guiDataModule = nullptr;

} // namespace

TGuiDataModule::TGuiDataModule()
{
    ApplyProgramMessageStyle(MsgController);
    g_guiDataModule = this;
    SetDM(this);
    if (!ConnectFromRegistry())
        MsgController.ShowError(QString::fromUtf8(AppConst::ConnectErrorMessage), {mbOK});
}

TGuiDataModule::~TGuiDataModule()
{
    if (g_guiDataModule == this)
        g_guiDataModule = nullptr;
    // HasDM comes first because DM() asserts on null; a module registered later by someone else is
    // left in place.
    if (HasDM() && &DM() == this)
        SetDM(nullptr);
}

TGuiDataModule& GuiDM()
{
    KREDORA_ASSERT(g_guiDataModule != nullptr, "Assertion failure");
    return *g_guiDataModule;
}
