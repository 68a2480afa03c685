#pragma once

#include "platform/Exception.h"

#include <QColor>
#include <QRect>
#include <QString>

#include <functional>

class TZelStatusBar;
class TZelStatusPanel;

enum TZelStatusPanelType {
    sptNormal,
    sptCapsLock,
    sptNumLock,
    sptScrollLock,
    sptDate,
    sptTime,
    sptDateTime,
    sptTimeDate,
    sptEllipsisText,
    sptEllipsisPath,
    sptGlyph,
    sptGauge,
    sptOwnerDraw
};

enum TZelGaugeStyle { gsPercent, gsIndeterminate, gsIndeterminate2 };

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

enum TStatusPanelBevel { pbNone, pbLowered, pbRaised };

// 0..100; setters clamp values outside the range.
using TPercent = int;

using TZelDrawPanelEvent = std::function<void(TZelStatusBar* bar, TZelStatusPanel* panel, const QRect& rect)>;
using TZelPanelHintTextEvent = std::function<void(TZelStatusBar* bar, TZelStatusPanel* panel, QString& hint)>;
using TZelPanelNotifyEvent = std::function<void(TZelStatusPanel* sender)>;

// The list-index error of the class library: "List index out of bounds (%d)".
class EListError : public Exception {
public:
    using Exception::Exception;
};

// The sky blue of the platform's colour table (the main window's progress gauge).
constexpr QRgb clSkyBlue = 0xFFA6CAF0;

// Virtual-key codes of the three lock keys.
constexpr int VK_CAPITAL = 20;
constexpr int VK_NUMLOCK = 144;
constexpr int VK_SCROLL = 145;
