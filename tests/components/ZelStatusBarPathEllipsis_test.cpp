// Path ellipsis of the status bar: the cut text itself, and what a path panel shows on a real
// bar (offscreen).
#include "components/ZelStatusBar.h"
#include "components/ZelStatusBarPathEllipsis.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A size in pixels does not depend on the screen's resolution, and the ElidePath tests and the bar
// measure with the same font.
QFont PanelFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    return font;
}

// A path with the parts that must survive the cut: the file name with the separator before it, and
// the beginning of the folder.
struct PathCase {
    const char* Name;
    const char* Path;
    const char* KeptEnd;    // the cut text ends with this
    const char* KeptStart;  // and starts with this
};

class PathEllipsis : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathEllipsis, KeepsTheFileNameAndCutsTheFolder)
{
    const QFontMetrics metrics(PanelFont());
    const QString path = QString::fromUtf8(GetParam().Path);
    // Half of the path's own width forces a cut whatever advances the font has, so no pixel
    // figures are needed here.
    const int width = metrics.horizontalAdvance(path) / 2;
    const QString shown = ElidePath(path, metrics, width);
    EXPECT_LE(metrics.horizontalAdvance(shown), width) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QString::fromUtf8(GetParam().KeptEnd))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QString::fromUtf8(GetParam().KeptStart))) << shown.toStdString();
    // Either form of the ellipsis is accepted, the single character or three dots.
    EXPECT_TRUE(shown.contains(QChar(0x2026)) || shown.contains(QStringLiteral("..."))) << shown.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Paths, PathEllipsis,
    ::testing::Values(
        PathCase{"linux", "/srv/pharmacy/exports/kredora/2026/december/Import_Deliveries.txt", "/Import_Deliveries.txt",
            "/srv"},
        PathCase{"windows", "C:\\Users\\Аптека\\Documents\\Kredora\\Exports\\Import_Sales.txt", "\\Import_Sales.txt",
            "C:\\"},
        PathCase{"mixed", "C:\\Data/pharmacy/exports/2026/december/sales/Import_Sales.txt", "/Import_Sales.txt", "C:"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(PathEllipsisEdges, FittingPathsStayAndTooLongNamesKeepTheirEnd)
{
    const QFontMetrics metrics(PanelFont());
    const QString path = QStringLiteral("/srv/pharmacy/Import_Deliveries.txt");
    // The limit is inclusive: a path exactly as wide as the space given comes back unchanged.
    EXPECT_EQ(ElidePath(path, metrics, metrics.horizontalAdvance(path)), path);

    // This is narrower than the file name Import_Deliveries.txt, so dropping the folder is not
    // enough; the name itself must be cut, and its extension survives.
    const int narrow = metrics.horizontalAdvance(QStringLiteral("Deliveries.txt"));
    const QString cut = ElidePath(path, metrics, narrow);
    EXPECT_LE(metrics.horizontalAdvance(cut), narrow);
    EXPECT_TRUE(cut.endsWith(QStringLiteral(".txt"))) << cut.toStdString();

    // Without a separator there is no folder to shorten, so the beginning of the name goes and its
    // end stays.
    const QString name = QStringLiteral("Import_Deliveries_of_the_whole_year.txt");
    const QString cutName = ElidePath(name, metrics, metrics.horizontalAdvance(name) / 2);
    EXPECT_TRUE(cutName.endsWith(QStringLiteral("year.txt"))) << cutName.toStdString();
}

// A path panel shows what a plain text panel of the same size shows for the cut path.
TEST(PathEllipsisPanel, ShowsTheFileNameOfALongPath)
{
    const QString path = QStringLiteral("/srv/pharmacy/exports/kredora/2026/december/Import_Deliveries.txt");
    TZelStatusBar bar;
    bar.setFont(PanelFont());
    bar.resize(640, 22);
    TZelStatusPanel& pathPanel = bar.Panels().Add();
    pathPanel.SetWidth(200);
    pathPanel.SetPanelType(sptEllipsisPath);
    pathPanel.SetText(path);
    TZelStatusPanel& plainPanel = bar.Panels().Add();
    plainPanel.SetWidth(200);
    // The last panel stretches to the end of the bar. This third one takes that role, so that the
    // two compared panels keep equal sizes.
    bar.Panels().Add().SetWidth(100);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));

    const QRect pathRect = bar.GetPanelRect(0);
    const QRect plainRect = bar.GetPanelRect(1);
    ASSERT_EQ(pathRect.size(), plainRect.size());
    // The text has the panel's width less 2 pixels; with another figure the expected cut could
    // differ from the drawn one.
    const QString expected = ElidePath(path, bar.PanelFontMetrics(), pathRect.width() - 2);
    // These two checks make sure that the path was really cut and the whole file name kept,
    // otherwise equal pictures would prove little.
    ASSERT_NE(expected, path);
    ASSERT_TRUE(expected.endsWith(QStringLiteral("/Import_Deliveries.txt")));
    // The reference is used after a further Add, so adding panels must leave the existing ones at
    // their address.
    plainPanel.SetText(expected);
    bar.ProcessPendingPaints();

    const QImage screen = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(screen.copy(pathRect), screen.copy(plainRect));
    // The counter-check puts Qt's own middle cut into the plain panel; the pictures must now
    // differ, so the comparison can tell the two cuts apart.
    plainPanel.SetText(bar.PanelFontMetrics().elidedText(path, Qt::ElideMiddle, pathRect.width() - 2));
    bar.ProcessPendingPaints();
    const QImage middleCut = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_NE(middleCut.copy(pathRect), middleCut.copy(plainRect)) << "not the middle cut of the whole text";
}

} // namespace
