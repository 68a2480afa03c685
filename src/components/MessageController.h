#pragma once

#include <QFont>
#include <QObject>
#include <QPixmap>
#include <QString>

#include <array>
#include <cstdint>
#include <initializer_list>

class TTarvoMessageForm;
class TZelBitBtn;
struct TMessageLayout;

enum TMessageKind : uint8_t { mkWarning, mkError, mkInformation, mkConfirmation, mkCustom };

enum TMessageButton : uint8_t {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp
};
inline constexpr int MessageButtonCount = 11;

// Results of a message box: the modal result of the button pressed.
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10
};

// A set of buttons, bit n for button n ({mbOK} is 4, {mbYes, mbNo} is 3).
class TMessageButtons {
public:
    constexpr TMessageButtons() = default;
    constexpr TMessageButtons(std::initializer_list<TMessageButton> buttons)
    {
        for (TMessageButton button : buttons)
            m_bits = static_cast<uint16_t>(m_bits | (1u << button));
    }
    static constexpr TMessageButtons FromBits(uint16_t bits)
    {
        TMessageButtons set;
        set.m_bits = bits;
        return set;
    }
    constexpr uint16_t Bits() const { return m_bits; }
    constexpr bool Contains(TMessageButton button) const { return (m_bits >> button) & 1u; }
    // Buttons 0 to 10 only.
    int Count() const;

private:
    uint16_t m_bits = 0;
};

// Measured width + 8 of each button's caption, 0 until first measured; shared by all message
// controllers of the process.
std::array<int, MessageButtonCount>& ButtonWidthCache();

// Shows the program's modal message boxes: glyph buttons with captions the controller holds
// (Bulgarian by default), its font, a system icon per kind of message.
class TMessageController : public QObject {
    Q_OBJECT
public:
    explicit TMessageController(QObject* owner = nullptr);

    int ShowError(const QString& text, TMessageButtons buttons);
    int ShowInformation(const QString& text, TMessageButtons buttons);
    // Yes and No; true exactly when Yes was pressed.
    bool AskConfirmation(const QString& text);
    // Builds, shows modally and frees a box; answers the modal result (mrCancel for Escape and
    // the title bar). The help context is not used.
    int ShowMessageDialog(const QString& text, TMessageKind kind, TMessageButtons buttons, int helpContext = 0);
    // A laid-out box, not shown; the caller owns it. A "\r" in the text breaks the line.
    TTarvoMessageForm* BuildMessageDialog(const QString& text, TMessageKind kind, TMessageButtons buttons);

    QString GetButtonCaption(int button) const;
    QString GetKindCaption(int kind) const;
    QPixmap GetButtonGlyph(int button) const;

    // Glyphs and captions by button (BtnYesGlyph ... BtnHelpGlyph, BtnYesCaption ... ).
    QPixmap ButtonGlyph(TMessageButton button) const { return m_glyphs[button]; }
    void SetButtonGlyph(TMessageButton button, const QPixmap& glyph) { m_glyphs[button] = glyph.copy(); }
    QString ButtonCaption(TMessageButton button) const { return m_captions[button]; }
    void SetButtonCaption(TMessageButton button, const QString& caption) { m_captions[button] = caption; }

    QString WarningMsgCaption() const { return m_warningCaption; }
    void SetWarningMsgCaption(const QString& caption) { m_warningCaption = caption; }
    QString ErrorMsgCaption() const { return m_errorCaption; }
    void SetErrorMsgCaption(const QString& caption) { m_errorCaption = caption; }
    QString InformationMsgCaption() const { return m_informationCaption; }
    void SetInformationMsgCaption(const QString& caption) { m_informationCaption = caption; }
    QString ConfirmationMSgCaption() const { return m_confirmationCaption; }
    void SetConfirmationMSgCaption(const QString& caption) { m_confirmationCaption = caption; }

    // 1 to 4: values above 4 give 4, zero or below 1.
    int NumGlyphs() const { return m_numGlyphs; }
    void SetNumGlyphs(int numGlyphs);
    // Selects the Bulgarian (true) or English caption set; overwrites all fifteen captions
    // when the value changes.
    bool BGCaptions() const { return m_bgCaptions; }
    void SetBGCaptions(bool bgCaptions);
    QFont ComponentsFont() const { return m_componentsFont; }
    void SetComponentsFont(const QFont& font) { m_componentsFont = font; }

private:
    void ApplyCaptionSet(bool bulgarian);
    void AddButtons(TTarvoMessageForm* form, TMessageButtons buttons, const TMessageLayout& layout) const;
    TZelBitBtn* NewButton(TTarvoMessageForm* form, int index) const;

    std::array<QPixmap, MessageButtonCount> m_glyphs;
    std::array<QString, MessageButtonCount> m_captions;
    QString m_warningCaption, m_errorCaption, m_informationCaption, m_confirmationCaption;
    int m_numGlyphs = 1;
    bool m_bgCaptions = false;
    QFont m_componentsFont;
};

// The settings of the program's one controller: Bulgarian captions, two images per glyph,
// the message font (DejaVu Sans, 11 pixels, in place of MS Sans Serif) and glyphs for Yes, No
// (16 x 16), OK and Cancel (18 x 18).
void ApplyProgramMessageStyle(TMessageController& controller);
