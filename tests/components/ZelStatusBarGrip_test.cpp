// The status bar's size grip on a real window (offscreen), dragged with mouse events sent to
// the window as the windowing system sends them.
#include "components/ZelStatusBar.h"

#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct GripCase {
    const char* Name;
    bool SizeGrip;
    // A function instead of a fixed point, because the bar gets its size only when the window is
    // laid out.
    QPoint (*PressAt)(const TZelStatusBar& bar);  // in the bar
    QSize ExpectedGrowth;
};

class StatusBarGrip : public ::testing::TestWithParam<GripCase> {};

TEST_P(StatusBarGrip, DraggingTheCornerResizesTheWindow)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretch takes the free height, which puts the bar at the bottom edge with its grip in
    // the window's corner.
    layout->addStretch();
    auto* bar = new TZelStatusBar;
    layout->addWidget(bar);
    bar->SetColor(QColor(clSkyBlue));
    bar->Panels().Add().SetWidth(120);
    bar->Panels().Add().SetWidth(80);
    bar->SetSizeGrip(GetParam().SizeGrip);
    window.setGeometry(60, 50, 320, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const QPoint place = window.pos();
    QWindow* screenWindow = window.windowHandle();
    const QPoint from = bar->mapTo(&window, GetParam().PressAt(*bar));
    const QPoint to = from + QPoint(40, 30);
    // The events go to the native window, so Qt itself finds the widget under the cursor.
    // Positions are therefore in window coordinates, which is why the press point was mapped from
    // the bar.
    QTest::mousePress(screenWindow, Qt::LeftButton, {}, from);
    // A stop halfway shows that growth is measured from the press point: the result must be 40 by
    // 30, not the sum of both offsets, 60 by 45.
    QTest::mouseMove(screenWindow, from + QPoint(20, 15));
    QTest::mouseMove(screenWindow, to);
    QTest::mouseRelease(screenWindow, Qt::LeftButton, {}, to);

    EXPECT_EQ(window.size(), QSize(320, 200) + GetParam().ExpectedGrowth) << GetParam().Name;
    // Dragging this corner moves the right and bottom edges; the top left one has to stay.
    EXPECT_EQ(window.pos(), place) << "the window stays in place";
    EXPECT_EQ(bar->width(), window.width()) << "the bar follows the window";
}

INSTANTIATE_TEST_SUITE_P(Drags, StatusBarGrip,
    ::testing::Values(
        GripCase{"grip", true, [](const TZelStatusBar& bar) { return QPoint(bar.width() - 5, bar.height() - 5); },
            QSize(40, 30)},
        GripCase{"grip top", true, [](const TZelStatusBar& bar) { return QPoint(bar.width() - 10, 4); }, QSize(40, 30)},
        GripCase{"panel", true, [](const TZelStatusBar& bar) { return QPoint(bar.width() - 40, bar.height() / 2); },
            QSize(0, 0)},
        GripCase{"grip off", false, [](const TZelStatusBar& bar) { return QPoint(bar.width() - 5, bar.height() - 5); },
            QSize(0, 0)}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "grip top"
        // becomes "grip_top".
        std::string name = info.param.Name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

} // namespace
