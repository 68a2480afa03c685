#pragma once

// Helpers of the window program's tests: a registry folder and output folder of the test's
// own, a pharmacy database on the local server, and a way to answer modal boxes.
#include "TestDatabase.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>

class QWidget;

// A scratch folder with "registry" and "out" below it; the registry store uses it while the
// object lives.
class TTestFolders {
public:
    TTestFolders();
    ~TTestFolders();
    TTestFolders(const TTestFolders&) = delete;
    TTestFolders& operator=(const TTestFolders&) = delete;

    const std::string& Root() const { return m_root; }
    std::string Registry() const { return m_root + "/registry"; }
    std::string Out() const { return m_root + "/out"; }

private:
    std::string m_root;
};

// Writes the tool's database location (127.0.0.1 and the folder) and the two output files.
void WriteToolSettings(const std::string& databaseFolder, const std::string& deliveriesFile,
                       const std::string& salesFile);
// Writes one string value under HKEY_CURRENT_USER\Software\Orvanta\ExportKredora\MainFrm.
void WriteMainFormValue(const std::string& name, const std::string& value);
// A value of that key; `missing` when it is not there.
std::string ReadMainFormValue(const std::string& name, const std::string& missing = "<missing>");
std::string ReadToolSetting(const std::string& name, const std::string& missing = "<missing>");
void RemoveRegistryFiles();

std::string ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);

// The text of a message box of the program (the message controller's or the error box).
QString MessageBoxText(QWidget* box);

// Answers the next modal window, once it is active: the action sees it and closes it.
void WhenModalActive(std::function<void(QWidget*)> action);
// The same for the next modal window that `accepts` takes, when several handlers wait at once.
void WhenModalActive(std::function<bool(QWidget*)> accepts, std::function<void(QWidget*)> action);
// The same for the next message box (the message controller's or the error box).
void WhenMessageBoxActive(std::function<void(QWidget*)> action);
// Presses the button of that object name ("OK", "Yes", "No") in a message controller box.
void PressMessageButton(QWidget* box, const char* name);
// Runs the event loop until it falls idle (the action list's idle update runs).
void RunUntilIdle();

// With KREDORA_SCREENSHOTS set, the window as drawn goes to that folder as NAME.png.
void Snapshot(QWidget* window, const char* name);

// A program text as a message box shows it: each carriage return a line break.
QString AsShown(const std::string& text);
