/*
 * Holds one panel's state and draws it. Setters store a value and then either redraw this panel
 * through the collection or, when width or bevel changes, invalidate the whole bar surface.
 * Drawing comes back through HandleDrawRequest to PaintPanel, which picks a routine by panel type
 * and composes into an off-screen bitmap. Lock panels are registered for key monitoring and clocks
 * and busy gauges for timing, while the panel is enabled; Registered_ records this. Registration
 * depends on the current type, so it has to be dropped before the type changes.
 */
#include "ZelStatusBarPanel.h"

#include "ZelKbLockKeys.h"
#include "ZelStatusBar.h"
#include "ZelStatusBarPanels.h"
#include "ZelStatusBarPathEllipsis.h"

#include <QBitmap>
#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QPalette>

#include <array>

namespace {

// Indexed by type - sptCapsLock, so the order must follow the enum: Caps, Num, Scroll.
const QString LockTexts[] = {QStringLiteral(" CAPS "), QStringLiteral(" NUM "), QStringLiteral(" SCROLL ")};

// Indexed directly by the panel type, so the order and number of entries must match the enum.
constexpr std::array<const char*, 13> PanelTypeNames = {"sptNormal", "sptCapsLock", "sptNumLock",
    "sptScrollLock", "sptDate", "sptTime", "sptDateTime", "sptTimeDate", "sptEllipsisText", "sptEllipsisPath",
    "sptGlyph", "sptGauge", "sptOwnerDraw"};

// MulDiv of the platform: a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c)
{
    // The product is formed in 64 bits so that it cannot overflow. With 7 * 50 / 100 it is 350,
    // plus half of 100 gives 400, result 4; -350 gives -4.
    long long product = static_cast<long long>(a) * b;
    long long half = c / 2;
    return int(product >= 0 ? (product + half) / c : (product - half) / c);
}

} // namespace

TZelStatusPanel::TZelStatusPanel(TZelStatusPanels& collection)
    : Collection_(collection), GaugeAttrs_(std::make_unique<TZelGaugeAttrs>(*this))
{
    // A new panel is sptNormal, which has nothing to register, so setting the flag is enough.
    // Enabled() asks the bar, so the collection must already be able to reach it.
    Registered_ = Enabled();
}

TZelStatusPanel::~TZelStatusPanel()
{
    Detach();
}

// DropRegistrations clears Registered_, so a second call does nothing and the destructor can
// follow an earlier Detach without touching the bar.
void TZelStatusPanel::Detach()
{
    if (Registered_)
        DropRegistrations();
}

TZelStatusBar& TZelStatusPanel::StatusBar() const
{
    return Collection_.StatusBar();
}

int TZelStatusPanel::Index() const
{
    return Collection_.IndexOf(this);
}

void TZelStatusPanel::SetIndex(int index)
{
    Collection_.Move(Index(), index);
}

void TZelStatusPanel::Redraw()
{
    Collection_.Update(this);
}

void TZelStatusPanel::SetAlignment(TAlignment alignment)
{
    if (alignment == Alignment_)
        return;
    Alignment_ = alignment;
    Redraw();
}

void TZelStatusPanel::SetBevel(TStatusPanelBevel bevel)
{
    if (bevel == Bevel_)
        return;
    Bevel_ = bevel;
    StatusBar().InvalidateSurface();
}

void TZelStatusPanel::SetBorderWidth(int width)
{
    if (width == BorderWidth_ || width < 0)
        return;
    BorderWidth_ = width;
    UpdateAutoFitWidth();
    Redraw();
}

void TZelStatusPanel::SetPanelType(TZelStatusPanelType type)
{
    if (type == PanelType_)
        return;
    // Must run before PanelType_ changes: DropRegistrations looks at the type to know whether to
    // stop lock monitoring or timing. Afterwards a former clock would stay registered as a timed
    // panel.
    if (Registered_)
        DropRegistrations();
    PanelType_ = type;
    switch (type) {
    case sptCapsLock:
    case sptNumLock:
    case sptScrollLock:
        SetText(LockTexts[type - sptCapsLock]);
        SetAutoFit(true);
        if (Enabled())
            AddRegistrations();
        break;
    case sptDate:
    case sptTime:
    case sptDateTime:
    case sptTimeDate:
        SetAutoFit(false);
        if (Enabled())
            AddRegistrations();
        UpdateDateTimeText();
        break;
    case sptEllipsisText:
    case sptEllipsisPath:
        SetAutoFit(false);
        // This hint makes DoHintText show the full text; a hint that is already set is kept.
        if (Hint_.isEmpty())
            Hint_ = QStringLiteral("...");
        break;
    case sptGlyph:
        SetAutoFit(true);
        break;
    case sptGauge:
        SetAutoFit(false);
        SetAlignment(taCenter);
        // A busy gauge starts switched off and moves only after SetEnabled(true). ResetAnimation
        // is called here as well because SetEnabled does nothing when the panel's own flag is
        // already false.
        if (IsBusyGauge()) {
            SetEnabled(false);
            ResetAnimation();
        }
        break;
    case sptNormal:
    case sptOwnerDraw:
        SetAutoFit(false);
        break;
    }
    // For lock and clock panels that registered above this is a no-op, as Registered_ is already
    // set.
    if (Enabled())
        AddRegistrations();
    Redraw();
}

void TZelStatusPanel::SetGlyph(const QPixmap& glyph)
{
    // Pixmaps are not compared, so on a glyph panel setting the same glyph again does redraw.
    Glyph_ = glyph;
    GlyphChanged();
}

void TZelStatusPanel::GlyphChanged()
{
    if (PanelType_ != sptGlyph)
        return;
    Redraw();
    UpdateAutoFitWidth();
}

void TZelStatusPanel::SetText(const QString& text)
{
    if (text == Text_)
        return;
    Text_ = text;
    // UpdateAutoFitWidth ends in a redraw or a surface invalidation itself, so a further Redraw
    // would paint twice.
    if (AutoFit_ && StatusBar().HasWindow())
        UpdateAutoFitWidth();
    else
        Redraw();
}

void TZelStatusPanel::SetDateFormat(const QString& format)
{
    if (format == DateFormat_)
        return;
    DateFormat_ = format;
    if (IsDateTimePanel())
        UpdateDateTimeText();
}

void TZelStatusPanel::SetTimeFormat(const QString& format)
{
    if (format == TimeFormat_)
        return;
    TimeFormat_ = format;
    if (IsDateTimePanel())
        UpdateDateTimeText();
}

bool TZelStatusPanel::Enabled() const
{
    return OwnEnabled_ && StatusBar().isEnabled();
}

void TZelStatusPanel::SetEnabled(bool enabled)
{
    if (enabled == OwnEnabled_)
        return;
    OwnEnabled_ = enabled;
    EnabledChanged();
}

void TZelStatusPanel::EnabledChanged()
{
    // The type decides what gets registered; Registered_ makes repeated calls harmless when the
    // combined state has not changed.
    if (Enabled())
        AddRegistrations();
    else
        DropRegistrations();
    Redraw();
    // Starts a busy gauge from the left edge when it is enabled again. The redraw above does not
    // move it, as a disabled panel is painted blank.
    if (!Enabled())
        ResetAnimation();
}

void TZelStatusPanel::SetWidth(int width)
{
    // The old offset may lie outside the new width, so the animation restarts, even if the width
    // then turns out to be unchanged or refused.
    if (IsBusyGauge())
        ResetAnimation();
    // An auto-fit panel computes its own width, so outside values are taken only while the bar is
    // loading.
    if (AutoFit_ && !StatusBar().Loading())
        return;
    if (width == Width_ || width < 0)
        return;
    Width_ = width;
    StatusBar().InvalidateSurface();
}

void TZelStatusPanel::SetAutoFit(bool autoFit)
{
    if (autoFit == AutoFit_)
        return;
    AutoFit_ = autoFit;
    // Switching auto-fit off returns at once from this call and leaves the last fitted width in
    // place.
    UpdateAutoFitWidth();
}

int TZelStatusPanel::LockKey() const
{
    switch (PanelType_) {
    case sptNumLock: return VK_NUMLOCK;
    case sptScrollLock: return VK_SCROLL;
    // Panels that are not lock panels also end up here, so the result means something only when
    // IsLockPanel() is true.
    default: return VK_CAPITAL;
    }
}

void TZelStatusPanel::AddRegistrations()
{
    if (Registered_)
        return;
    // One flag covers both kinds of registration; a panel type needs at most one of them.
    Registered_ = true;
    if (IsLockPanel())
        StatusBar().StartLockMonitoring(this);
    if (IsTimed())
        Collection_.RegisterTimedPanel(this);
}

void TZelStatusPanel::DropRegistrations()
{
    if (!Registered_)
        return;
    Registered_ = false;
    if (IsLockPanel())
        StatusBar().StopLockMonitoring(this);
    if (IsTimed())
        Collection_.UnregisterTimedPanel(this);
}

void TZelStatusPanel::ResetAnimation()
{
    GaugeOffset_ = 0;
    GaugeStep_ = GaugeAttrs_->Speed();
}

// Runs after the new style is stored, so IsBusyGauge() already answers for the new one and the old
// style has to come as a parameter. Registered_ is left alone: it follows the enabled state, while
// only the timer entry changes here. Going from one busy style to another unregisters and
// registers again.
void TZelStatusPanel::GaugeStyleChanged(TZelGaugeStyle oldStyle, TZelGaugeStyle newStyle)
{
    bool gauge = PanelType_ == sptGauge;
    if (gauge && Enabled() && TZelGaugeAttrs::IsBusyStyle(oldStyle))
        Collection_.UnregisterTimedPanel(this);
    Redraw();
    if (gauge && Enabled() && TZelGaugeAttrs::IsBusyStyle(newStyle))
        Collection_.RegisterTimedPanel(this);
}

void TZelStatusPanel::GaugeSpeedChanged(int speed)
{
    // Keeps the direction of travel: at step -4 a new speed of 6 gives -6.
    GaugeStep_ = GaugeStep_ < 0 ? -speed : speed;
}

void TZelStatusPanel::GaugeColorChanged()
{
    // A null image makes the next paint build the gradient again in the new colour.
    GaugeGradient_ = QImage();
    Redraw();
}

void TZelStatusPanel::Assign(const TZelStatusPanel& source)
{
    if (&source == this)
        return;
    GaugeAttrs_->Assign(source.GaugeAttrs());
    SetAlignment(source.Alignment_);
    SetBevel(source.Bevel_);
    BiDiMode_ = source.BiDiMode_;
    ParentBiDiMode_ = source.ParentBiDiMode_;
    SetGlyph(source.Glyph_);
    SetText(source.Text_);
    SetDateFormat(source.DateFormat_);
    SetTimeFormat(source.TimeFormat_);
    SetEnabled(source.OwnEnabled_);
    SetWidth(source.Width_);
    SetAutoFit(source.AutoFit_);
    SetHint(source.Hint_);
    OnDrawPanel = source.OnDrawPanel;
    OnHintText = source.OnHintText;
    // Comes last, so when the type changes, its own choices win over the values copied above:
    // auto-fit for every type, the text for lock panels, centring for gauges, and the disabled
    // start of a busy gauge.
    SetPanelType(source.PanelType_);
}

QString TZelStatusPanel::DisplayName() const
{
    QString name;
    if (PanelType_ == sptNormal || PanelType_ == sptEllipsisText || PanelType_ == sptEllipsisPath)
        name = Text_;
    else
        name = QString::fromLatin1(PanelTypeNames[PanelType_]);
    return name.isEmpty() ? QStringLiteral("TZelStatusPanel") : name;
}

void TZelStatusPanel::UpdateAutoFitWidth()
{
    TZelStatusBar& bar = StatusBar();
    // Without a window there is no measuring; the stored width stays until a later call.
    if (!AutoFit_ || !bar.HasWindow())
        return;
    int textWidth = bar.PanelFontMetrics().horizontalAdvance(Text_);
    // With a text of 40 pixels, border 1 and a glyph 16 wide: text alone gives 40 + 1 + 6 = 47,
    // glyph with text 40 + 2 + 16 + 6 = 64, glyph alone 16 + 1 + 4 = 21.
    int width = 0;
    if (PanelType_ == sptGlyph && Text_.isEmpty())
        width = Glyph_.width() + BorderWidth_ + 4;
    else if (PanelType_ == sptGlyph)
        width = textWidth + 2 * BorderWidth_ + Glyph_.width() + 6;
    else
        width = textWidth + BorderWidth_ + 6;
    // A new width shifts the neighbouring panels, so the whole surface is invalidated; otherwise
    // repainting this panel is enough.
    if (width != Width_) {
        Width_ = width;
        bar.InvalidateSurface();
    } else {
        Redraw();
    }
}

void TZelStatusPanel::UpdateDateTimeText()
{
    QLocale locale = QLocale::system();
    QString date = DateFormat_.isEmpty() ? locale.dateFormat(QLocale::ShortFormat) : DateFormat_;
    QString time = TimeFormat_.isEmpty() ? locale.timeFormat(QLocale::LongFormat) : TimeFormat_;
    QString pattern;
    switch (PanelType_) {
    case sptDate: pattern = date; break;
    case sptTime: pattern = time; break;
    case sptDateTime: pattern = date + QLatin1Char(' ') + time; break;
    case sptTimeDate: pattern = time + QLatin1Char(' ') + date; break;
    default: return;
    }
    // SetText ignores an equal string, so a tick that does not change the visible time draws
    // nothing: with the pattern "HH:mm" that is one redraw a minute.
    SetText(locale.toString(QDateTime::currentDateTime(), pattern));
}

void TZelStatusPanel::HandleDrawRequest(QPainter& canvas, const QRect& rect)
{
    // An owner-drawn panel without a handler falls back to PaintPanel and appears as a text panel.
    // Calls that go to the handler do not raise PaintCount_.
    if (PanelType_ == sptOwnerDraw && OnDrawPanel)
        OnDrawPanel(&StatusBar(), this, rect);
    else
        PaintPanel(canvas, rect);
}

QString TZelStatusPanel::DoHintText()
{
    QString hint = Hint_;
    if ((PanelType_ == sptEllipsisText || PanelType_ == sptEllipsisPath) && Hint_ == QLatin1String("..."))
        hint = Text_;
    if (OnHintText)
        OnHintText(&StatusBar(), this, hint);
    return hint;
}

void TZelStatusPanel::DoClick()
{
    if (OnClick)
        OnClick(this);
}

void TZelStatusPanel::PaintPanel(QPainter& canvas, const QRect& rect)
{
    TZelStatusBar& bar = StatusBar();
    // Leaves a one-pixel frame of the panel's rectangle untouched; a rectangle of 2 pixels or less
    // in either direction has nothing left to draw.
    QRect target = rect.adjusted(1, 1, -1, -1);
    if (!bar.HasWindow() || target.isEmpty())
        return;
    // The bitmap is kept between paints and replaced only when the size changes.
    if (Bitmap_.size() != target.size())
        Bitmap_ = QImage(target.size(), QImage::Format_RGB32);
    Bitmap_.fill(bar.Color());
    // A disabled panel shows just the background colour filled in above.
    if (Enabled()) {
        // This painter ends with the block, before the bitmap is copied to the canvas.
        QPainter painter(&Bitmap_);
        painter.setFont(canvas.font());
        QRect inner = Bitmap_.rect();
        if (BorderWidth_ > 0)
            inner.adjust(BorderWidth_, BorderWidth_, -BorderWidth_, -BorderWidth_);
        if (IsLockPanel())
            DrawKeyLock(painter, inner);
        else if (PanelType_ == sptGlyph)
            DrawGlyph(painter, inner);
        else if (IsBusyGauge())
            DrawIndeterminateGauge(painter, inner);
        else if (PanelType_ == sptGauge)
            DrawGauge(painter, inner);
        else
            DrawTextPanel(painter, inner);
    }
    canvas.drawImage(target.topLeft(), Bitmap_);
    ++PaintCount_;
}

// Single-line text, vertically centred, placed by the horizontal flag: cheaper than the
// painter's rectangle layout, which matters for panels redrawn on every exported line.
void TZelStatusPanel::DrawAlignedText(QPainter& canvas, const QRect& rect, int horizontal, const QString& text) const
{
    const QFontMetrics& metrics = StatusBar().PanelFontMetrics();
    int x = rect.left();
    // In a rectangle from 0, 100 wide, a text of 40 pixels starts at 60 when right-aligned and at
    // 30 when centred.
    if (horizontal != Qt::AlignLeft) {
        int width = metrics.horizontalAdvance(text);
        x = horizontal == Qt::AlignRight ? rect.right() + 1 - width : rect.left() + (rect.width() - width) / 2;
    }
    // drawText takes the baseline, so the ascent is added to the top of the centred line: height
    // 20 with metrics height 14 and ascent 11 gives 3 + 11 = 14.
    int y = rect.top() + (rect.height() - metrics.height()) / 2 + metrics.ascent();
    canvas.drawText(QPoint(x, y), text);
}

int TZelStatusPanel::HorizontalFlags(bool centred) const
{
    if (centred || Alignment_ == taCenter)
        return Qt::AlignHCenter;
    return Alignment_ == taRightJustify ? Qt::AlignRight : Qt::AlignLeft;
}

void TZelStatusPanel::DrawTextPanel(QPainter& canvas, const QRect& rect)
{
    QRect r = rect;
    if (!AutoFit_ && Alignment_ == taRightJustify)
        r.setRight(r.right() - 1);
    // Only this copy is shortened; Text_ stays whole for the hint and for the next width.
    QString text = Text_;
    const QFontMetrics& metrics = StatusBar().PanelFontMetrics();
    if (PanelType_ == sptEllipsisText)
        text = metrics.elidedText(Text_, Qt::ElideRight, r.width());
    else if (PanelType_ == sptEllipsisPath)
        text = ElidePath(Text_, metrics, r.width());
    canvas.setPen(StatusBar().FontColor());
    // An auto-fit panel is always centred, whatever its alignment, which spreads the spare pixels
    // added to its width over both sides.
    DrawAlignedText(canvas, r, HorizontalFlags(AutoFit_), text);
}

void TZelStatusPanel::DrawKeyLock(QPainter& canvas, const QRect& rect)
{
    // In monitor-library mode the cached LockState_ counts, so it has to be set before the
    // repaint; otherwise the key state is asked for at each paint.
    bool on = StatusBar().UseMonitorDLL() ? LockState_ == 1 : ZelKbIsLockOn(LockKey());
    QColor off = QGuiApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
    canvas.setPen(on ? StatusBar().FontColor() : off);
    DrawAlignedText(canvas, rect, HorizontalFlags(AutoFit_), Text_);
}

void TZelStatusPanel::DrawGlyph(QPainter& canvas, const QRect& rect)
{
    // The 2 extra pixels are the gap between glyph and text. Centred in 100 pixels, a glyph of 16
    // and a text of 40 give left = (100 - 16 - 42) / 2 = 21, and the text starts at 39.
    int textWidth = Text_.isEmpty() ? 0 : StatusBar().PanelFontMetrics().horizontalAdvance(Text_) + 2;
    int glyphWidth = Glyph_.width();
    int left = rect.left();
    if (Alignment_ == taCenter || AutoFit_)
        left = rect.left() + (rect.width() - glyphWidth - textWidth) / 2;
    else if (Alignment_ == taRightJustify)
        left = rect.right() + 1 - glyphWidth;
    int top = rect.top() + (rect.height() - Glyph_.height()) / 2;
    if (!Glyph_.isNull()) {
        // The mask goes onto a copy, so Glyph_ stays as it was set. A glyph without an alpha
        // channel takes its bottom-left pixel as the mask colour.
        QPixmap glyph = Glyph_;
        if (!glyph.hasAlphaChannel()) {
            QImage image = glyph.toImage();
            QColor transparent = image.pixelColor(0, image.height() - 1);
            glyph.setMask(QBitmap::fromImage(image.createMaskFromColor(transparent.rgb(), Qt::MaskInColor)));
        }
        canvas.drawPixmap(left, top, glyph);
    }
    if (Text_.isEmpty())
        return;
    // Right-justified, the glyph sits at the right edge and the text goes to its left: in 100
    // pixels the glyph starts at 84 and a text of 40 at 84 - 44 = 40.
    int textLeft = Alignment_ == taRightJustify && !AutoFit_ ? left - (textWidth + 2) : left + glyphWidth + 2;
    QRect textRect(QPoint(textLeft, rect.top()), QPoint(rect.right(), rect.bottom()));
    canvas.setPen(StatusBar().FontColor());
    canvas.drawText(textRect, Qt::TextSingleLine | Qt::AlignVCenter | Qt::AlignLeft, Text_);
}

void TZelStatusPanel::DrawGauge(QPainter& canvas, const QRect& rect)
{
    int position = GaugeAttrs_->Position();
    // A rectangle 33 wide at 50 percent gives 16.5, rounded to 17 filled pixels; the other 16 go
    // to rest.
    int filled = MulDiv(rect.width(), position, 100);
    QRect done(rect.left(), rect.top(), filled, rect.height());
    QRect rest(rect.left() + filled, rect.top(), rect.width() - filled, rect.height());
    if (!done.isEmpty())
        canvas.fillRect(done, GaugeAttrs_->Color());
    QString text = Text_.isEmpty() ? QString::number(position) + QLatin1Char('%') : Text_;
    int horizontal = HorizontalFlags(false);
    // The text is drawn twice at the same place, each time clipped to one part, so its colour
    // switches exactly at the edge of the bar, even inside a letter. At 0 or 100 percent one part
    // is empty and a single unclipped pass does it.
    if (!done.isEmpty()) {
        canvas.setPen(GaugeAttrs_->TextColor());
        if (!rest.isEmpty())
            canvas.setClipRect(done);
        DrawAlignedText(canvas, rect, horizontal, text);
    }
    if (!rest.isEmpty()) {
        canvas.setPen(StatusBar().FontColor());
        if (!done.isEmpty())
            canvas.setClipRect(rest);
        DrawAlignedText(canvas, rect, horizontal, text);
    }
    canvas.setClipping(false);
}

void TZelStatusPanel::DrawIndeterminateGauge(QPainter& canvas, const QRect& rect)
{
    // Every paint moves the animation by one step, so repaints for other reasons advance it too.
    GaugeOffset_ += GaugeStep_;
    int speed = GaugeAttrs_->Speed();
    if (GaugeAttrs_->Style() == gsIndeterminate) {
        canvas.setPen(GaugeAttrs_->Color());
        canvas.setBrush(GaugeAttrs_->Color());
        QRect r = rect.adjusted(0, rect.height() / 3, 0, -(rect.height() / 3));
        int diameter = r.height();
        // The circle turns once it reaches the right side: at width 100, diameter 6 and speed 4
        // the offset goes 92, then 96, where 96 + 7 >= 100 flips the step, and next comes 92. On
        // the way back it turns at 1 or below.
        if (GaugeStep_ > 0 && GaugeOffset_ + diameter + 1 >= r.width())
            GaugeStep_ = -speed;
        else if (GaugeStep_ < 0 && GaugeOffset_ <= 1)
            GaugeStep_ = speed;
        canvas.setRenderHint(QPainter::Antialiasing);
        canvas.drawEllipse(QRect(r.left() + GaugeOffset_, r.top(), diameter, diameter).adjusted(-1, -1, 1, 1));
        return;
    }
    // The gradient is cached, since a busy gauge paints at each step; a changed height or a
    // cleared image rebuilds it.
    if (GaugeGradient_.isNull() || GaugeGradient_.height() != rect.height())
        GaugeGradient_ = CreateGaugeGradient().scaled(100, rect.height());
    int stripWidth = GaugeGradient_.width();
    // The strip leaves the panel completely before it turns: at width 200 and speed 4 it runs to
    // offset 200 and back to -100.
    if (GaugeStep_ > 0 && GaugeOffset_ + 1 >= rect.width())
        GaugeStep_ = -speed;
    else if (GaugeStep_ < 0 && GaugeOffset_ <= -stripWidth)
        GaugeStep_ = speed;
    int left = rect.left() + GaugeOffset_;
    int space = rect.right() + 1 - left;
    int width = stripWidth < space ? stripWidth : space;
    if (width <= 0)
        return;
    bool movingRight = GaugeStep_ > 0;
    // Mirroring keeps the end in the gauge colour in front in both directions.
    QImage strip = movingRight ? GaugeGradient_ : GaugeGradient_.mirrored(true, false);
    int sourceLeft = movingRight ? 0 : stripWidth - width;
    canvas.drawImage(QPoint(left, rect.top()), strip, QRect(sourceLeft, 0, width, rect.height()));
}

QImage TZelStatusPanel::CreateGaugeGradient() const
{
    // At least one row, as an image of height 0 would be null.
    int height = std::max(1, StatusBar().height());
    QImage strip(100, height, QImage::Format_RGB32);
    QColor from = StatusBar().Color();
    QColor to = GaugeAttrs_->Color();
    for (int i = 0; i < 100; ++i) {
        // Dividing by 99 makes column 0 exactly the bar's colour and column 99 exactly the
        // gauge's: from red 0 to 198, column 50 gets 100.
        QColor colour(int(from.red() + (to.red() - from.red()) * i / 99.0),
            int(from.green() + (to.green() - from.green()) * i / 99.0),
            int(from.blue() + (to.blue() - from.blue()) * i / 99.0));
        for (int y = 0; y < height; ++y)
            strip.setPixel(i, y, colour.rgb());
    }
    return strip;
}
