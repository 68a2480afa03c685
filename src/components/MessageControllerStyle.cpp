/*
 * Dresses a message controller in one fixed look: caption mode, an 11-pixel font and a glyph for
 * each of four buttons. The glyphs are drawn from the running style's own icons, so a QApplication
 * must exist first.
 */
#include "MessageController.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QStyle>

namespace {

// Two images side by side: the icon as it is and as a disabled button shows it.
QPixmap TwoImageGlyph(QStyle::StandardPixmap standardIcon, int size)
{
    const QIcon icon = QApplication::style()->standardIcon(standardIcon);
    QPixmap glyph(2 * size, size);
    // A new pixmap holds undefined pixels, and the icons do not cover all of theirs.
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.drawPixmap(0, 0, icon.pixmap(size, size, QIcon::Normal));
    painter.drawPixmap(size, 0, icon.pixmap(size, size, QIcon::Disabled));
    return glyph;
}

} // namespace

void ApplyProgramMessageStyle(TMessageController& controller)
{
    controller.SetBGCaptions(true);
    // Must agree with TwoImageGlyph, which puts two images in each pixmap: size 16 gives 32 x 16,
    // size 18 gives 36 x 18.
    controller.SetNumGlyphs(2);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    controller.SetComponentsFont(font);
    controller.SetButtonGlyph(mbYes, TwoImageGlyph(QStyle::SP_DialogYesButton, 16));
    controller.SetButtonGlyph(mbNo, TwoImageGlyph(QStyle::SP_DialogNoButton, 16));
    controller.SetButtonGlyph(mbOK, TwoImageGlyph(QStyle::SP_DialogOkButton, 18));
    controller.SetButtonGlyph(mbCancel, TwoImageGlyph(QStyle::SP_DialogCancelButton, 18));
}
