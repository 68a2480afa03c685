#pragma once

#include "MessageController.h"

#include <QFont>
#include <QSize>
#include <QString>

#include <array>

inline constexpr int MessageIconSize = 32;

// The measures of a message box, in pixels.
struct TMessageLayout {
    int HorzMargin = 0, VertMargin = 0, HorzSpacing = 0, VertSpacing = 0;
    int ButtonWidth = 0, ButtonHeight = 0, ButtonSpacing = 0;
    int TextWidth = 0, TextHeight = 0;
    int IconTextWidth = 0, IconTextHeight = 0;
    int ButtonGroupWidth = 0;
    int ClientWidth = 0, ClientHeight = 0;
};

// a * b / c rounded to the nearest integer (halves away from zero).
int MulDiv(int a, int b, int c);

// Width: the extent of "A".."Z" + "a".."z" divided by 52; height: the extent's height.
QSize GetAverageCharSize(const QFont& font);

// The text measured with word breaks in half the screen width. Measures the captions of the
// buttons in the set that ButtonWidthCache does not hold yet.
TMessageLayout LayoutMessageBox(const QFont& font, const QString& text, bool hasIcon, TMessageButtons buttons,
                                const std::array<QString, MessageButtonCount>& captions, QSize screen);
