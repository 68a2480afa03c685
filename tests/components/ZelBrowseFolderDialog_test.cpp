// The folder browser's status line (offscreen): a line of its own that shows the folder
// already chosen when the browser opens.
#include "components/ZelBrowseFolderDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QSizeGrip>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Name becomes the end of the test's name, so it may hold only letters, digits and underscores.
// KnownFolder chooses between an existing folder and an empty one.
struct StatusLineCase {
    const char* Name;
    bool KnownFolder;
};

class BrowseFolderStatusLine : public ::testing::TestWithParam<StatusLineCase> {};

TEST_P(BrowseFolderStatusLine, ShowsTheKnownFolderOnALineOfItsOwn)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("data")));
    TZelBrowseFolderDialog dialog;
    dialog.Folder = GetParam().KnownFolder ? root.filePath(QStringLiteral("data")) : QString();
    // Differs from both folders tested, the empty one included, so a missing status line cannot
    // pass for one that shows no folder.
    QString statusText = QStringLiteral("<no status line>");
    bool statusShown = false;
    bool statusIsOwnLine = false;
    QString fileNameCaption;
    QObject::connect(&dialog, &TZelBrowseFolderDialog::BrowserShown, &dialog, [&](QFileDialog* browser) {
        // Deferred until the modal loop runs, when the browser is on screen and its controls have
        // their places.
        QTimer::singleShot(0, browser, [&, browser] {
            auto* status = browser->findChild<QLabel*>(QStringLiteral("StatusLine"));
            if (status) {
                statusText = status->text();
                statusShown = status->isVisible();
                // No other control shares its row: nothing lies beside it (but the window's
                // size grip in the corner).
                const QRect line = status->geometry();
                // Holds until one control is found that overlaps the row.
                statusIsOwnLine = true;
                // Direct children only: their geometry is given in the browser's coordinates, so
                // the rows can be compared.
                for (QWidget* other : browser->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                    if (other == status || !other->isVisible() || other->isWindow() || qobject_cast<QSizeGrip*>(other))
                        continue;
                    const QRect area = other->geometry();
                    // A QRect's bottom is its last row. For a line from 300 to 315, a control
                    // ending at 299 or starting at 316 is clear of it, while one ending at 300
                    // shares its row.
                    statusIsOwnLine = statusIsOwnLine && (area.bottom() < line.top() || area.top() > line.bottom());
                }
            }
            fileNameCaption = browser->labelText(QFileDialog::FileName);
            // Cancelled in both cases, so dialog.Folder still holds the starting folder for the
            // comparisons below.
            browser->reject();
        });
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(statusText, dialog.Folder);
    EXPECT_TRUE(statusShown);
    EXPECT_TRUE(statusIsOwnLine);
    EXPECT_FALSE(fileNameCaption.isEmpty());
    EXPECT_NE(fileNameCaption, dialog.Folder) << "the file-name field keeps its own caption";
}

INSTANTIATE_TEST_SUITE_P(Folders, BrowseFolderStatusLine,
    ::testing::Values(StatusLineCase{"known", true}, StatusLineCase{"empty", false}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
