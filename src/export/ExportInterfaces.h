#pragma once

#include <string>

// The wait window as the export run sees it (texts are UTF-8).
class IExportWaitWindow {
public:
    virtual ~IExportWaitWindow() = default;
    virtual bool IsShowing() const = 0;
    virtual std::string MessageText() const = 0;
    virtual void SetMessageText(const std::string& text) = 0;
    // Shows the current message at once, without waiting for the event loop.
    virtual void RepaintNow() = 0;
};

// The progress display of the main window and the message pump.
class IExportProgress {
public:
    virtual ~IExportProgress() = default;
    virtual void ShowExportProgress(const std::string& text, int recordNumber, int recordCount) = 0;
    // Lets the platform process the pending window messages once.
    virtual void ProcessMessages() = 0;
};
