#pragma once

#include <QSizeGrip>

// The bar's size grip: dragging it resizes the window. The bar draws the grip itself (in its
// own Color), so this one only takes the mouse and paints nothing.
class TZelStatusBarGrip : public QSizeGrip {
public:
    static constexpr int Width = 16;

    explicit TZelStatusBarGrip(QWidget* bar);

    // Covers the bar's bottom-right corner, where the grip is drawn.
    void PlaceIn(const QRect& barRect);

protected:
    void paintEvent(QPaintEvent* event) override;
};
