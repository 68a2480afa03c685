/*
 * Keeps a fixed-width grip flush with the right edge of the bar, over its full height.
 */
#include "ZelStatusBarGrip.h"

TZelStatusBarGrip::TZelStatusBarGrip(QWidget* bar) : QSizeGrip(bar)
{
    setObjectName(QStringLiteral("SizeGrip"));
}

void TZelStatusBarGrip::PlaceIn(const QRect& barRect)
{
    // QRect::right() is left + width - 1, hence the + 1: a bar 200 wide starting at 0 puts the
    // grip at 184.
    setGeometry(barRect.right() + 1 - Width, barRect.top(), Width, barRect.height());
}

void TZelStatusBarGrip::paintEvent(QPaintEvent*) {}
