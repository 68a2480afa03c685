#include "ZelObjCtrlsBitBtn.h"

#include <QAction>
#include <QBitmap>
#include <QImage>
#include <QPainter>

namespace {

const QColor clFuchsia(0xFF, 0x00, 0xFF);

QPixmap FirstImage(const QPixmap& glyph, int numGlyphs)
{
    if (glyph.isNull())
        return glyph;
    QPixmap image = glyph.copy(0, 0, glyph.width() / numGlyphs, glyph.height());
    const QImage pixels = image.toImage();
    const QColor transparent = pixels.pixelColor(0, pixels.height() - 1);
    if (transparent.alpha() == 255)
        image.setMask(image.createMaskFromColor(transparent, Qt::MaskInColor));
    return image;
}

QPixmap GlyphFromIcon(const QIcon& icon)
{
    const int size = TZelBitBtn::ActionImageSize;
    QPixmap glyph(size, size);
    glyph.fill(clFuchsia);
    QPainter painter(&glyph);
    icon.paint(&painter, QRect(0, 0, size, size), Qt::AlignCenter, QIcon::Normal);
    return glyph;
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
        disconnect(m_action, nullptr, this, nullptr);
        disconnect(this, &QPushButton::clicked, m_action, nullptr);
    }
    m_action = action;
    if (!action)
        return;
    connect(this, &QPushButton::clicked, action, [action] { action->trigger(); });
    connect(action, &QAction::changed, this, &TZelBitBtn::ActionChanged);
    ActionChanged();
}

void TZelBitBtn::ActionChanged()
{
    setText(m_action->text());
    setEnabled(m_action->isEnabled());
    if (parentWidget())
        setVisible(m_action->isVisible());
    setToolTip(m_action->toolTip());
    if (!m_action->icon().isNull())
        SetGlyph(GlyphFromIcon(m_action->icon()));
}
