/*
 * Computes the size and places of a message box from the font, the text and the buttons, without
 * creating a widget. Distances are given in dialog units, a quarter of the average character width
 * and an eighth of its height, so the box grows with the font. The text block with its icon and
 * the row of buttons are measured apart, and the wider of them sets the width.
 */
#include "MessageControllerLayout.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

int MulDiv(int a, int b, int c)
{
    // Multiplies before it divides and rounds to the nearest, halves away from zero: 10 * 7 / 4 =
    // 17.5 gives 18.
    return static_cast<int>(std::llround(static_cast<double>(a) * b / c));
}

QSize GetAverageCharSize(const QFont& font)
{
    QString letters;
    for (char c = 'A'; c <= 'Z'; ++c)
        letters += QLatin1Char(c);
    for (char c = 'a'; c <= 'z'; ++c)
        letters += QLatin1Char(c);
    const QSize extent = QFontMetrics(font).size(Qt::TextSingleLine, letters);
    // The width is an average over the 52 letters, rounded down: 365 pixels give 7.
    return QSize(extent.width() / 52, extent.height());
}

TMessageLayout LayoutMessageBox(const QFont& font, const QString& text, bool hasIcon, TMessageButtons buttons,
                                const std::array<QString, MessageButtonCount>& captions, QSize screen)
{
    const QFontMetrics metrics(font);
    const QSize average = GetAverageCharSize(font);
    const int cx = average.width();
    const int cy = average.height();
    TMessageLayout layout;
    // With characters of 6 x 13 pixels the margins are 12 and 13, the spacings 15 and 16, and a
    // button is at least 105 wide.
    layout.HorzMargin = MulDiv(8, cx, 4);
    layout.VertMargin = MulDiv(8, cy, 8);
    layout.HorzSpacing = MulDiv(10, cx, 4);
    layout.VertSpacing = MulDiv(10, cy, 8);
    layout.ButtonWidth = MulDiv(70, cx, 4);

    auto& cache = ButtonWidthCache();
    for (int button = 0; button < MessageButtonCount; ++button) {
        if (!buttons.Contains(static_cast<TMessageButton>(button)))
            continue;
        // Measured once per process and then kept, so a later caption or font does not change the
        // width.
        if (cache[button] == 0)
            cache[button] = metrics.size(Qt::TextSingleLine | Qt::TextShowMnemonic, captions[button]).width() + 8;
        // All buttons share one width, that of the widest caption in the set or the minimum.
        layout.ButtonWidth = std::max(layout.ButtonWidth, cache[button]);
    }
    layout.ButtonHeight = MulDiv(15, cy, 8);
    layout.ButtonSpacing = MulDiv(4, cx, 4);

    // The text wraps at half the screen's width, 960 on a screen of 1920; the height of 0 is no
    // limit, as the result grows with the lines.
    const QRect textRect =
        metrics.boundingRect(QRect(0, 0, screen.width() / 2, 0), Qt::TextWordWrap | Qt::TextExpandTabs, text);
    layout.TextWidth = textRect.width();
    layout.TextHeight = textRect.height();

    layout.IconTextWidth = layout.TextWidth;
    layout.IconTextHeight = layout.TextHeight;
    if (hasIcon) {
        layout.IconTextWidth += MessageIconSize + layout.HorzSpacing;
        layout.IconTextHeight = std::max(layout.IconTextHeight, MessageIconSize);
    }
    const int buttonCount = buttons.Count();
    // Without the check, a box with no buttons would get a negative width of one spacing.
    layout.ButtonGroupWidth =
        buttonCount == 0 ? 0 : layout.ButtonWidth * buttonCount + layout.ButtonSpacing * (buttonCount - 1);
    layout.ClientWidth = std::max(layout.IconTextWidth, layout.ButtonGroupWidth) + 2 * layout.HorzMargin;
    layout.ClientHeight = layout.IconTextHeight + layout.ButtonHeight + layout.VertSpacing + 2 * layout.VertMargin;
    return layout;
}
