/*
 * Gives the window tests their surroundings: scratch folders, stored settings, answers to modal
 * windows and a way to let the event loop settle. The settings helpers work on the registry store
 * that a living TTestFolders has pointed at its own folder, so that object has to come first. The
 * three ways to wait for a modal window end in one watcher, which must be set up before the call
 * that opens the window. The action given to it has to close the window, or that call does not
 * return.
 */
#include "AppTestSupport.h"
#include "ModalWatch.h"

#include "components/MessageControllerForm.h"
#include "components/ZelObjCtrls.h"
#include "platform/RegIniFile.h"
#include "platform/RegistryFolder.h"
#include "settings/SettingsKeys.h"

#include <QAbstractButton>
#include <gtest/gtest.h>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPixmap>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Shared by the writer and the reader below, so that both use the same key under
// HKEY_CURRENT_USER.
const char* const kMainFormKey = "Software\\Orvanta\\ExportKredora\\MainFrm";

} // namespace

TTestFolders::TTestFolders()
{
    // An array and not a pointer to a literal, because mkdtemp writes the folder's real name over
    // the six X characters.
    char pattern[] = "/tmp/kredora-app-XXXXXX";
    const char* root = mkdtemp(pattern);
    if (!root)
        throw std::runtime_error("cannot create a scratch folder");
    m_root = root;
    // Both folders exist before the registry store is pointed at the first of them.
    std::filesystem::create_directories(Registry());
    std::filesystem::create_directories(Out());
    SetRegistryFolder(Registry());
}

TTestFolders::~TTestFolders()
{
    // The store lets go of the folder before it is deleted. The error code overload keeps a failed
    // removal from throwing out of the destructor.
    SetRegistryFolder("");
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

void WriteToolSettings(const std::string& databaseFolder, const std::string& deliveriesFile,
                       const std::string& salesFile)
{
    TRegIniFile registry(TRootKey::HKEY_LOCAL_MACHINE, ExportKredoraOptionsKey);
    registry.WriteString("", "DatabaseHostName", "127.0.0.1");
    registry.WriteString("", "DatabaseFolder", databaseFolder);
    registry.WriteString("", "DeliveriesExportFileName", deliveriesFile);
    registry.WriteString("", "SalesExportFileName", salesFile);
}

void WriteMainFormValue(const std::string& name, const std::string& value)
{
    TRegIniFile registry(TRootKey::HKEY_CURRENT_USER, kMainFormKey);
    registry.WriteString("", name, value);
}

std::string ReadMainFormValue(const std::string& name, const std::string& missing)
{
    const TRegIniFile registry(TRootKey::HKEY_CURRENT_USER, kMainFormKey, false, TRegAccess::ReadOnly);
    return registry.ReadString("", name, missing);
}

std::string ReadToolSetting(const std::string& name, const std::string& missing)
{
    const TRegIniFile registry(TRootKey::HKEY_LOCAL_MACHINE, ExportKredoraOptionsKey, false, TRegAccess::ReadOnly);
    return registry.ReadString("", name, missing);
}

void RemoveRegistryFiles()
{
    // A file that is not there is no error, so this can be called before anything was written.
    std::error_code ignored;
    std::filesystem::remove(RegistryRootFileName(TRootKey::HKEY_CURRENT_USER), ignored);
    std::filesystem::remove(RegistryRootFileName(TRootKey::HKEY_LOCAL_MACHINE), ignored);
}

std::string ReadFileBytes(const std::string& path)
{
    // Binary, so that carriage returns and line feeds arrive as they are in the file. A file that
    // cannot be opened gives an empty string, the same as an empty file; FileExists tells the two
    // apart.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

bool FileExists(const std::string& path)
{
    return std::filesystem::exists(path);
}

QString MessageBoxText(QWidget* box)
{
    // A null pointer or a window of another kind matches neither cast and gives an empty text.
    if (auto* form = qobject_cast<TTarvoMessageForm*>(box))
        return form->Message() ? form->Message()->text() : QString();
    if (auto* messageBox = qobject_cast<QMessageBox*>(box))
        return messageBox->text();
    return QString();
}

void WhenModalActive(std::function<void(QWidget*)> action)
{
    WhenModalActive([](QWidget*) { return true; }, std::move(action));
}

void WhenMessageBoxActive(std::function<void(QWidget*)> action)
{
    WhenModalActive([](QWidget* modal) { return qobject_cast<TTarvoMessageForm*>(modal) || qobject_cast<QMessageBox*>(modal); },
                    std::move(action));
}

void WhenModalActive(std::function<bool(QWidget*)> accepts, std::function<void(QWidget*)> action)
{
    // The finder answers null for as long as the wanted window is not there, is hidden or is
    // refused by the test. It holds its own copy of the condition, since it may be called after
    // this function has returned.
    WatchForModal(
        [accepts]() -> QWidget* {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || !accepts(modal))
                return nullptr;
            // A window that is not yet active is only activated in this call. The action waits for
            // a later one that finds it active, so that its key presses reach a window with focus.
            if (!modal->isActiveWindow()) {
                modal->activateWindow();
                QApplication::setActiveWindow(modal);
                return nullptr;
            }
            return modal;
        },
        std::move(action), "modal window that the test answers");
}

void PressMessageButton(QWidget* box, const char* name)
{
    auto* button = box->findChild<QAbstractButton*>(QString::fromLatin1(name));
    if (!button) {
        // The box is closed even without the button; otherwise its modal loop would go on and the
        // test would hang instead of fail.
        ADD_FAILURE() << "no button " << name;
        box->close();
        return;
    }
    button->click();
}

void RunUntilIdle()
{
    // What is already posted comes first; then the loop runs until the point where it would
    // wait for more. The windows' idle updates are connected to that same moment before this
    // wait is, so they have run on the state of every handled event when it ends.
    QCoreApplication::sendPostedEvents();
    QEventLoop loop;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop,
                     &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    // Ends the wait with a failure if events keep coming, so that a busy loop cannot stall the
    // whole run.
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&loop] {
        ADD_FAILURE() << "the event loop found no idle moment within 60 s";
        loop.quit();
    });
    deadline.start(60000);
    loop.exec();
}

QString AsShown(const std::string& text)
{
    // Each carriage return is replaced by itself: "a\rb" becomes two lines, while "a\r\nb" would
    // get an empty line between them.
    return QString::fromUtf8(text).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

void Snapshot(QWidget* window, const char* name)
{
    // An unset and an empty variable both turn pictures off. The folder must exist already,
    // because saving a picture does not create it.
    const char* folder = std::getenv("KREDORA_SCREENSHOTS");
    if (!folder || !*folder)
        return;
    window->grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QString::fromLatin1(name) +
                        QStringLiteral(".png"));
}
