// The folder and computer browsers: the chosen result, the cancel paths and an unavailable
// network neighbourhood (a fake source stands in for the Avahi daemon).
#include "components/ZelBrowseComputerAvahi.h"
#include "components/ZelBrowseComputerDialog.h"
#include "components/ZelBrowseFolderDialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Emits the names from within Start, so they reach the dialog before Start returns, in the given
// order and with duplicates kept. Sorting and merging them is left to the dialog.
class TFakeNeighbourhood : public TZelBrowseComputerSource {
public:
    // When false, Start fails without emitting a name.
    bool Available = true;
    QStringList Computers;
    // Counts the calls of Stop, so a test can tell one stop from none or several.
    int Stops = 0;

    bool Start() override
    {
        if (!Available)
            return false;
        for (const QString& name : Computers)
            emit ComputerFound(name);
        return true;
    }
    void Stop() override { ++Stops; }
};

// Runs `action` on the browser once its modal loop runs.
template <typename Dialog, typename Browser, typename Action>
void WhenShown(Dialog& dialog, Action action)
{
    // Both lambdas hold the action by value, since WhenShown has returned long before they run.
    // What the action itself refers to are locals of the test, which live on because Execute
    // returns inside it. The browser is the timer's context, so the action is dropped if the
    // browser is destroyed first.
    QObject::connect(&dialog, &Dialog::BrowserShown, &dialog,
        [action](Browser* browser) { QTimer::singleShot(0, browser, [browser, action] { action(browser); }); });
}

TEST(BrowseFolderDialog, OpensOnTheKnownFolderAndReturnsTheChosenOne)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("data/Medikon2")));
    TZelBrowseFolderDialog dialog;
    dialog.Title = QStringLiteral("Папка на базата данни");
    dialog.Folder = root.filePath(QStringLiteral("data"));
    QString shownTitle;
    QString openedIn;
    QStringList selected;
    QString chosen = root.filePath(QStringLiteral("data/Medikon2"));
    // The known folder is shown selected within its parent: for root/data the browser opens in
    // root with data selected. What it shows is copied out here and compared after Execute.
    WhenShown<TZelBrowseFolderDialog, QFileDialog>(dialog, [&](QFileDialog* browser) {
        shownTitle = browser->windowTitle();
        openedIn = browser->directory().absolutePath();
        selected = browser->selectedFiles();
        // The browser moves into data first, because the folder to choose lies there and not in
        // the root where it opened.
        browser->setDirectory(root.filePath(QStringLiteral("data")));
        browser->selectFile(chosen);
        // QFileDialog makes accept() protected, so it is called through QDialog, where it is
        // public.
        static_cast<QDialog*>(browser)->accept();
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(shownTitle, dialog.Title);
    EXPECT_EQ(openedIn, QDir(root.path()).absolutePath());
    EXPECT_EQ(selected, QStringList{QDir(root.filePath(QStringLiteral("data"))).absolutePath()});
    EXPECT_EQ(dialog.Folder, QDir(chosen).absolutePath());
}

TEST(BrowseFolderDialog, CancellingKeepsThePreviousFolder)
{
    // Once with no folder known and once with an existing one; neither may be replaced on cancel.
    for (const QString& previous : {QString(), QDir::tempPath()}) {
        TZelBrowseFolderDialog dialog;
        dialog.Folder = previous;
        WhenShown<TZelBrowseFolderDialog, QFileDialog>(dialog, [](QFileDialog* browser) { browser->reject(); });
        EXPECT_FALSE(dialog.Execute());
        EXPECT_EQ(dialog.Folder, previous);
    }
}

TEST(BrowseComputerDialog, ListsTheAnnouncedComputersAndReturnsTheChosenOne)
{
    TFakeNeighbourhood network;
    // Out of order and with one name twice: the list is expected to show counter-1 once, then
    // pharmacy-server.
    network.Computers = {QStringLiteral("pharmacy-server"), QStringLiteral("counter-1"), QStringLiteral("counter-1")};
    TZelBrowseComputerDialog dialog;
    dialog.Caption = QStringLiteral("Компютър на който е инсталиран сървера");
    dialog.SetSource(&network);
    QStringList listed;
    bool captionShown = false;
    WhenShown<TZelBrowseComputerDialog, QDialog>(dialog, [&](QDialog* browser) {
        auto* list = browser->findChild<QListWidget*>(QStringLiteral("lbComputers"));
        for (int i = 0; i < list->count(); ++i)
            listed << list->item(i)->text();
        // Any label may carry the caption, so the test does not depend on the name of one.
        for (QLabel* label : browser->findChildren<QLabel*>())
            captionShown = captionShown || label->text() == dialog.Caption;
        QPushButton* ok = browser->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        EXPECT_FALSE(ok->isEnabled()) << "nothing chosen yet";
        // Row 1 is pharmacy-server in the sorted list. Choosing it must also enable the button, as
        // a click on a disabled one does nothing and the browser would stay open.
        list->setCurrentRow(1);
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(listed, (QStringList{QStringLiteral("counter-1"), QStringLiteral("pharmacy-server")}));
    EXPECT_TRUE(captionShown);
    EXPECT_EQ(dialog.ComputerName, QStringLiteral("pharmacy-server"));
    // The source is stopped exactly once after a successful start, here after OK and in the next
    // test after a cancel.
    EXPECT_EQ(network.Stops, 1);
}

TEST(BrowseComputerDialog, CancellingKeepsThePreviousName)
{
    TFakeNeighbourhood network;
    network.Computers = {QStringLiteral("counter-1")};
    TZelBrowseComputerDialog dialog;
    dialog.ComputerName = QStringLiteral("localhost");
    dialog.SetSource(&network);
    WhenShown<TZelBrowseComputerDialog, QDialog>(dialog, [](QDialog* browser) {
        // A computer is selected before the cancel, to show that the selection alone does not
        // reach ComputerName.
        browser->findChild<QListWidget*>()->setCurrentRow(0);
        browser->reject();
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.ComputerName, QStringLiteral("localhost"));
    EXPECT_EQ(network.Stops, 1);
}

TEST(BrowseComputerDialog, UnavailableNeighbourhoodReturnsFalseWithoutShowingAnything)
{
    TFakeNeighbourhood network;
    network.Available = false;
    TZelBrowseComputerDialog dialog;
    dialog.ComputerName = QStringLiteral("localhost");
    dialog.SetSource(&network);
    bool shown = false;
    // Only records that a browser was shown, which must not happen when the source cannot start.
    QObject::connect(&dialog, &TZelBrowseComputerDialog::BrowserShown, [&](QDialog*) { shown = true; });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_FALSE(shown);
    EXPECT_EQ(dialog.ComputerName, QStringLiteral("localhost"));
}

TEST(BrowseComputerAvahi, WithoutADaemonTheNeighbourhoodIsNotAvailable)
{
    if (QFile::exists(QStringLiteral("/run/dbus/system_bus_socket")))
        GTEST_SKIP() << "a system bus runs here; the daemon may answer";
    TZelBrowseComputerAvahi avahi;
    EXPECT_FALSE(avahi.Start());
    // No source is set here, so the dialog has to cope with the missing daemon through the source
    // it uses by itself.
    TZelBrowseComputerDialog dialog;
    EXPECT_FALSE(dialog.Execute());
}

TEST(BrowseComputerAvahi, ComputerNamesDropTheHardwareAddressOfWorkstations)
{
    EXPECT_EQ(TZelBrowseComputerAvahi::ComputerNameOf(QStringLiteral("apteka [00:1a:2b:3c:4d:5e]")),
        QStringLiteral("apteka"));
    // A name without a bracketed address comes back unchanged, its space included.
    EXPECT_EQ(TZelBrowseComputerAvahi::ComputerNameOf(QStringLiteral("Pharmacy Server")),
        QStringLiteral("Pharmacy Server"));
}

} // namespace
