#pragma once

#include "export/ExportInterfaces.h"

class TZelExecWaitForm;

// The wait window as the export run sees it.
class TWaitWindowAdapter : public IExportWaitWindow {
public:
    explicit TWaitWindowAdapter(TZelExecWaitForm& waitForm) : m_waitForm(waitForm) {}

    bool IsShowing() const override;
    std::string MessageText() const override;
    void SetMessageText(const std::string& text) override;
    void RepaintNow() override;

private:
    TZelExecWaitForm& m_waitForm;
};
