#pragma once

#include "ZelStatusBarTypes.h"

#include <QColor>

// Gauge settings of one status panel; bound to that panel for its whole life.
class TZelGaugeAttrs {
public:
    explicit TZelGaugeAttrs(TZelStatusPanel& panel);
    TZelGaugeAttrs(const TZelGaugeAttrs&) = delete;
    TZelGaugeAttrs& operator=(const TZelGaugeAttrs&) = delete;

    TZelGaugeStyle Style() const { return Style_; }
    void SetStyle(TZelGaugeStyle style);
    TPercent Position() const { return Position_; }
    void SetPosition(TPercent position);
    // Pixels per animation step. Only positive values are taken.
    int Speed() const { return Speed_; }
    void SetSpeed(int speed);
    QColor Color() const { return Color_; }
    void SetColor(const QColor& color);
    QColor TextColor() const { return TextColor_; }
    void SetTextColor(const QColor& color);

    // Copies Position, then Style, through the setters.
    void Assign(const TZelGaugeAttrs& source);

    static bool IsBusyStyle(TZelGaugeStyle style) { return style != gsPercent; }

private:
    TZelStatusPanel& Panel_;
    TZelGaugeStyle Style_ = gsPercent;
    TPercent Position_ = 0;
    int Speed_ = 4;
    QColor Color_;
    QColor TextColor_;
};
