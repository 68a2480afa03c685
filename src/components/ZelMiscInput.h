#pragma once

#include <QColor>
#include <Qt>

class QKeyEvent;
class QWidget;

// The data-entry conventions the input controls share.

enum class TEnterMove { None, Forward, Backward };

// Enter (or keypad Enter) moves to the next control, Shift+Enter to the previous one.
// With anyModifiers false only no modifier or Shift alone count.
TEnterMove EnterAsTabMove(const QKeyEvent* event, bool anyModifiers);
bool IsSelectAllKey(const QKeyEvent* event);

// A control is entered and left when the focus moves between controls, not when its window
// is deactivated or a popup opens.
bool IsControlFocusChange(Qt::FocusReason reason);

// The background colour of an input control (its palette's base colour).
QColor ControlColor(const QWidget* widget);
void SetControlColor(QWidget* widget, const QColor& color);
