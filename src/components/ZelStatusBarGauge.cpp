/*
 * Each setter compares first, stores the new value and only then calls the panel, so the panel
 * sees the new state when it reacts. A value equal to the stored one ends in the setter and causes
 * no redraw or timer change.
 */
#include "ZelStatusBarGauge.h"

#include "ZelStatusBarPanel.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>

TZelGaugeAttrs::TZelGaugeAttrs(TZelStatusPanel& panel)
    : Panel_(panel),
      Color_(QGuiApplication::palette().color(QPalette::Highlight)),
      TextColor_(QGuiApplication::palette().color(QPalette::HighlightedText))
{
}

void TZelGaugeAttrs::SetStyle(TZelGaugeStyle style)
{
    if (style == Style_)
        return;
    // The old style is passed along because Style_ already holds the new one when the panel works
    // out what to unregister.
    TZelGaugeStyle oldStyle = Style_;
    Style_ = style;
    Panel_.GaugeStyleChanged(oldStyle, style);
}

void TZelGaugeAttrs::SetPosition(TPercent position)
{
    // Clamping comes before the comparison, so 150 on a gauge already at 100 counts as unchanged.
    position = std::clamp(position, 0, 100);
    if (position == Position_)
        return;
    Position_ = position;
    Panel_.HandleGaugeChange();
}

void TZelGaugeAttrs::SetSpeed(int speed)
{
    if (speed <= 0 || Speed_ <= 0 || speed == Speed_)
        return;
    Speed_ = speed;
    Panel_.GaugeSpeedChanged(speed);
}

void TZelGaugeAttrs::SetColor(const QColor& color)
{
    if (color == Color_)
        return;
    Color_ = color;
    Panel_.GaugeColorChanged();
}

void TZelGaugeAttrs::SetTextColor(const QColor& color)
{
    if (color == TextColor_)
        return;
    TextColor_ = color;
    Panel_.HandleGaugeChange();
}

void TZelGaugeAttrs::Assign(const TZelGaugeAttrs& source)
{
    if (&source == this)
        return;
    SetPosition(source.Position());
    SetStyle(source.Style());
}
