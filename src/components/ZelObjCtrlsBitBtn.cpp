/*
 * Turns a glyph strip or an action's icon into the button's icon. Setting the glyph or the image
 * count rebuilds the icon from the first image of the strip. A bound action feeds the same path:
 * each change it signals copies its text, state and icon to the button, and a click on the button
 * triggers it.
 */
#include "ZelObjCtrlsBitBtn.h"

#include <QAction>
#include <QBitmap>
#include <QImage>

namespace {

const QColor clFuchsia(0xFF, 0x00, 0xFF);

QPixmap FirstImage(const QPixmap& glyph, int numGlyphs)
{
    if (glyph.isNull())
        return glyph;
    // A strip 32 pixels wide with 2 images gives a first image 16 pixels wide.
    QPixmap image = glyph.copy(0, 0, glyph.width() / numGlyphs, glyph.height());
    const QImage pixels = image.toImage();
    const QColor transparent = pixels.pixelColor(0, pixels.height() - 1);
    // An opaque corner means the image brings no transparency there, so its colour becomes the
    // mask; otherwise the image's own alpha is kept.
    if (transparent.alpha() == 255)
        image.setMask(image.createMaskFromColor(transparent, Qt::MaskInColor));
    return image;
}

// The icon on a fuchsia background with a one-bit mask, as an image list draws it: pixels at
// least half opaque keep their colour, the rest become the background (a blended edge would
// otherwise show a fuchsia fringe once the background is made transparent).
QPixmap GlyphFromIcon(const QIcon& icon)
{
    const int size = TZelBitBtn::ActionImageSize;
    const QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    QImage glyph(size, size, QImage::Format_RGB32);
    glyph.fill(clFuchsia);
    // The icon may deliver a pixmap smaller than asked for; the part it does not cover stays
    // background.
    for (int y = 0; y < qMin(size, image.height()); ++y) {
        for (int x = 0; x < qMin(size, image.width()); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() >= 128)
                glyph.setPixelColor(x, y, QColor(pixel.red(), pixel.green(), pixel.blue()));
        }
    }
    return QPixmap::fromImage(glyph);
}

} // namespace

TZelBitBtn::TZelBitBtn(QWidget* parent) : QPushButton(parent) {}

void TZelBitBtn::SetGlyph(const QPixmap& glyph)
{
    m_glyph = glyph;
    UpdateIcon();
}

void TZelBitBtn::SetNumGlyphs(int numGlyphs)
{
    // The lower bound keeps the division in FirstImage away from zero: 0 becomes 1, and 9 becomes
    // 4.
    m_numGlyphs = qBound(1, numGlyphs, 4);
    UpdateIcon();
}

void TZelBitBtn::UpdateIcon()
{
    const QPixmap image = FirstImage(m_glyph, m_numGlyphs);
    setIcon(QIcon(image));
    if (!image.isNull())
        setIconSize(image.size());
}

void TZelBitBtn::SetAction(QAction* action)
{
    if (m_action) {
        // Both directions are cut, or the old action would go on updating the button and being
        // triggered by it.
        disconnect(m_action, nullptr, this, nullptr);
        disconnect(this, &QPushButton::clicked, m_action, nullptr);
    }
    m_action = action;
    if (!action)
        return;
    // The action is the context object, so the connection ends when the action is destroyed.
    connect(this, &QPushButton::clicked, action, [action] { action->trigger(); });
    connect(action, &QAction::changed, this, &TZelBitBtn::ActionChanged);
    ActionChanged();
}

void TZelBitBtn::ActionChanged()
{
    setText(m_action->text());
    setEnabled(m_action->isEnabled());
    // Showing a widget without a parent would open it as a window of its own.
    if (parentWidget())
        setVisible(m_action->isVisible());
    setToolTip(m_action->toolTip());
    // An action without an icon leaves the present glyph in place.
    if (!m_action->icon().isNull())
        SetGlyph(GlyphFromIcon(m_action->icon()));
}
