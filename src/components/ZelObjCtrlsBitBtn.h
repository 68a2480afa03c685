#pragma once

#include <QPixmap>
#include <QPointer>
#include <QPushButton>

class QAction;

// A push button with a glyph bitmap. The bitmap holds NumGlyphs images side by side (normal,
// disabled, ...); the first one is shown. A bitmap without transparency is transparent where
// it has the colour of its bottom-left pixel. Bound to an action, the button follows the
// action's text, state and icon and triggers it when clicked.
class TZelBitBtn : public QPushButton {
    Q_OBJECT
public:
    explicit TZelBitBtn(QWidget* parent = nullptr);

    QPixmap Glyph() const { return m_glyph; }
    void SetGlyph(const QPixmap& glyph);
    int NumGlyphs() const { return m_numGlyphs; }
    void SetNumGlyphs(int numGlyphs);
    QAction* Action() const { return m_action; }
    void SetAction(QAction* action);

    // Size of the glyph an action's icon gives (the image size of an image list).
    static constexpr int ActionImageSize = 16;

private:
    void UpdateIcon();
    void ActionChanged();

    QPixmap m_glyph;
    int m_numGlyphs = 1;
    QPointer<QAction> m_action;
};
