#pragma once

#include "ZelStatusBarGauge.h"
#include "ZelStatusBarTypes.h"

#include <QImage>
#include <QPixmap>
#include <QString>

#include <memory>

class QPainter;
class TZelStatusPanels;

// One panel of TZelStatusBar: text, clock, lock indicator, ellipsis text, glyph, gauge or
// drawn by the application. Every change that alters what the panel shows redraws only
// this panel, at once; setting a value it already has draws nothing.
class TZelStatusPanel {
public:
    explicit TZelStatusPanel(TZelStatusPanels& collection);
    ~TZelStatusPanel();
    TZelStatusPanel(const TZelStatusPanel&) = delete;
    TZelStatusPanel& operator=(const TZelStatusPanel&) = delete;

    TZelStatusPanels& Collection() const { return Collection_; }
    TZelStatusBar& StatusBar() const;
    int Index() const;
    void SetIndex(int index);

    TZelGaugeAttrs& GaugeAttrs() { return *GaugeAttrs_; }
    const TZelGaugeAttrs& GaugeAttrs() const { return *GaugeAttrs_; }
    void SetGaugeAttrs(const TZelGaugeAttrs& attrs) { GaugeAttrs_->Assign(attrs); }

    TAlignment Alignment() const { return Alignment_; }
    void SetAlignment(TAlignment alignment);
    TStatusPanelBevel Bevel() const { return Bevel_; }
    void SetBevel(TStatusPanelBevel bevel);
    int BorderWidth() const { return BorderWidth_; }
    void SetBorderWidth(int width);
    Qt::LayoutDirection BiDiMode() const { return BiDiMode_; }
    void SetBiDiMode(Qt::LayoutDirection mode) { BiDiMode_ = mode; ParentBiDiMode_ = false; }
    bool ParentBiDiMode() const { return ParentBiDiMode_; }
    void SetParentBiDiMode(bool value) { ParentBiDiMode_ = value; }
    TZelStatusPanelType PanelType() const { return PanelType_; }
    void SetPanelType(TZelStatusPanelType type);
    const QPixmap& Glyph() const { return Glyph_; }
    void SetGlyph(const QPixmap& glyph);
    const QString& Text() const { return Text_; }
    void SetText(const QString& text);
    // Patterns of QDateTime::toString; empty means the system's short date / long time pattern.
    const QString& DateFormat() const { return DateFormat_; }
    void SetDateFormat(const QString& format);
    const QString& TimeFormat() const { return TimeFormat_; }
    void SetTimeFormat(const QString& format);
    // True only when the panel's own flag and the bar's enabled state are both true.
    bool Enabled() const;
    void SetEnabled(bool enabled);
    int Width() const { return Width_; }
    void SetWidth(int width);
    bool AutoFit() const { return AutoFit_; }
    void SetAutoFit(bool autoFit);
    const QString& Hint() const { return Hint_; }
    void SetHint(const QString& hint) { Hint_ = hint; }

    TZelDrawPanelEvent OnDrawPanel;
    TZelPanelHintTextEvent OnHintText;
    TZelPanelNotifyEvent OnClick;

    void Assign(const TZelStatusPanel& source);
    // Name shown for the panel in lists: its Text for text panels, else the type's name.
    QString DisplayName() const;

    void UpdateAutoFitWidth();
    void UpdateDateTimeText();
    void GlyphChanged();
    void HandleDrawRequest(QPainter& canvas, const QRect& rect);
    void EnabledChanged();
    // The panel's hint as shown: "..." on an ellipsis panel stands for the full Text;
    // OnHintText has the last word.
    QString DoHintText();
    void PaintPanel(QPainter& canvas, const QRect& rect);
    void DoClick();

    // Called by the gauge attributes.
    void GaugeStyleChanged(TZelGaugeStyle oldStyle, TZelGaugeStyle newStyle);
    void GaugeSpeedChanged(int speed);
    void GaugeColorChanged();
    void HandleGaugeChange() { Redraw(); }

    bool IsLockPanel() const { return PanelType_ >= sptCapsLock && PanelType_ <= sptScrollLock; }
    bool IsDateTimePanel() const { return PanelType_ >= sptDate && PanelType_ <= sptTimeDate; }
    bool IsBusyGauge() const { return PanelType_ == sptGauge && TZelGaugeAttrs::IsBusyStyle(GaugeAttrs_->Style()); }
    bool IsTimed() const { return IsDateTimePanel() || IsBusyGauge(); }
    int LockKey() const;

    // Monitor-library mode: the cached toggle state of the panel's lock key.
    int LockState() const { return LockState_; }
    void SetLockState(int state) { LockState_ = state; }
    int GaugeOffset() const { return GaugeOffset_; }
    int GaugeStep() const { return GaugeStep_; }
    // How many times the panel was drawn (for checks that an unchanged value draws nothing).
    quint64 PaintCount() const { return PaintCount_; }

    // Drops every registration before the bar goes.
    void Detach();

private:
    void Redraw();
    void AddRegistrations();
    void DropRegistrations();
    void ResetAnimation();
    void DrawKeyLock(QPainter& canvas, const QRect& rect);
    void DrawTextPanel(QPainter& canvas, const QRect& rect);
    void DrawGlyph(QPainter& canvas, const QRect& rect);
    void DrawGauge(QPainter& canvas, const QRect& rect);
    void DrawIndeterminateGauge(QPainter& canvas, const QRect& rect);
    QImage CreateGaugeGradient() const;
    int HorizontalFlags(bool centred) const;
    void DrawAlignedText(QPainter& canvas, const QRect& rect, int horizontal, const QString& text) const;

    TZelStatusPanels& Collection_;
    std::unique_ptr<TZelGaugeAttrs> GaugeAttrs_;
    TAlignment Alignment_ = taLeftJustify;
    TStatusPanelBevel Bevel_ = pbLowered;
    int BorderWidth_ = 0;
    Qt::LayoutDirection BiDiMode_ = Qt::LeftToRight;
    bool ParentBiDiMode_ = true;
    TZelStatusPanelType PanelType_ = sptNormal;
    QPixmap Glyph_;
    QString Text_;
    QString DateFormat_;
    QString TimeFormat_;
    bool OwnEnabled_ = true;
    int Width_ = 50;
    bool AutoFit_ = false;
    QString Hint_;
    int LockState_ = 0;
    int GaugeOffset_ = 0;
    int GaugeStep_ = 1;
    QImage GaugeGradient_;
    QImage Bitmap_;
    quint64 PaintCount_ = 0;
    bool Registered_ = false;
};
