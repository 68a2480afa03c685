/*
 * Builds and shows modal message boxes. A request passes from the ShowError, ShowInformation or
 * AskConfirmation shortcut to ShowMessageDialog, which has BuildMessageDialog measure the text,
 * place icon, message and buttons, and then runs the form until a button or a cancel ends it with
 * a modal result. Captions, glyphs, names and results are all looked up by the button's number, so
 * their tables must keep the order of TMessageButton. Captions and font are read when a box is
 * built, so later changes do not touch a box that exists.
 */
#include "MessageController.h"

#include "MessageControllerForm.h"
#include "MessageControllerLayout.h"
#include "ZelMisc.h"
#include "ZelObjCtrlsBitBtn.h"
#include "ZelObjCtrlsStatic.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QStyle>

#include <memory>

namespace {

// What a button needs besides caption and glyph: its object name and the modal result it ends the
// box with.
struct ButtonInfo {
    const char* Name;
    int Result;
};

// Entry n belongs to button n, as NewButton indexes this table directly. Help has mrNone because
// it does not end the box.
const std::array<ButtonInfo, MessageButtonCount> kButtons = {{{"Yes", mrYes},
                                                             {"No", mrNo},
                                                             {"OK", mrOk},
                                                             {"Cancel", mrCancel},
                                                             {"Abort", mrAbort},
                                                             {"Retry", mrRetry},
                                                             {"Ignore", mrIgnore},
                                                             {"All", mrAll},
                                                             {"NoToAll", mrNoToAll},
                                                             {"YesToAll", mrYesToAll},
                                                             {"Help", mrNone}}};

// One language's texts, the button captions in the order of TMessageButton; an "&" marks the
// letter that works as the shortcut key.
struct CaptionSet {
    std::array<const char*, MessageButtonCount> Buttons;
    const char* Warning;
    const char* Error;
    const char* Information;
    const char* Confirmation;
};

// "&Дa" ends in a Latin a.
const CaptionSet kBulgarianCaptions = {{"&Дa", "&Не", "OK", "&Отказ", "От&каз", "О&тново", "&Игнорирай",
                                        "&Всички", "Н&е за всички", "Д&а за всички", "&Помощ"},
                                       "Предупреждение",
                                       "Грешка",
                                       "Информация",
                                       "Потвърждение"};
const CaptionSet kEnglishCaptions = {{"&Yes", "&No", "OK", "Cancel", "&Abort", "&Retry", "&Ignore", "&All",
                                      "N&o to All", "Yes to &All", "&Help"},
                                     "Warning",
                                     "Error",
                                     "Information",
                                     "Confirm"};

// KindIcon has no entry for mkCustom, so its callers must ask here first; the layout also reserves
// the icon's space by this answer.
bool KindHasIcon(TMessageKind kind)
{
    return kind != mkCustom;
}

QPixmap KindIcon(TMessageKind kind)
{
    // Indexed by the kind's value, 0 for mkWarning to 3 for mkConfirmation; mkCustom is 4 and
    // would read past the end.
    static const std::array<QStyle::StandardPixmap, 4> icons = {
        QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxInformation,
        QStyle::SP_MessageBoxQuestion};
    return QApplication::style()->standardIcon(icons[kind]).pixmap(MessageIconSize, MessageIconSize);
}

QString WithLineBreaks(QString text)
{
    // The pairs go first: were single "\r" replaced before them, each "\r\n" would become two line
    // breaks. "a\r\nb\rc" gives "a\nb\nc".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

void AddIcon(TTarvoMessageForm* form, TMessageKind kind, const TMessageLayout& layout)
{
    auto* image = new QLabel(form);
    image->setObjectName(QStringLiteral("Image"));
    image->setPixmap(KindIcon(kind));
    image->setGeometry(layout.HorzMargin, layout.VertMargin, MessageIconSize, MessageIconSize);
}

void AddMessage(TTarvoMessageForm* form, const QString& text, const TMessageLayout& layout)
{
    auto* message = new TZelStatic(form);
    message->setObjectName(QStringLiteral("Message"));
    // The label has to wrap as the layout did when it measured the text, otherwise the text would
    // not fit its rectangle.
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    message->setText(text);
    message->setFont(form->font());
    // The difference of the two widths is the space taken by the icon and its gap, or 0 without an
    // icon, so the text then starts right at the margin.
    int left = layout.IconTextWidth - layout.TextWidth + layout.HorzMargin;
    if (form->layoutDirection() == Qt::RightToLeft)
        left = layout.ClientWidth - left - layout.TextWidth;
    message->setGeometry(left, layout.VertMargin, layout.TextWidth, layout.TextHeight);
    form->SetMessage(message);
}

} // namespace

int TMessageButtons::Count() const
{
    // Bits above the last button are not counted: a set made by FromBits(0xFFFF) has 11 buttons.
    int count = 0;
    for (int button = 0; button < MessageButtonCount; ++button)
        count += Contains(static_cast<TMessageButton>(button)) ? 1 : 0;
    return count;
}

std::array<int, MessageButtonCount>& ButtonWidthCache()
{
    // Must start out as zeros, since 0 is what tells the layout that a caption is not measured
    // yet.
    static std::array<int, MessageButtonCount> cache{};
    return cache;
}

TMessageController::TMessageController(QObject* owner) : QObject(owner), m_componentsFont(QApplication::font())
{
    // The flag starts as false, so this call counts as a change and fills in the captions; with
    // false it would return early and leave them empty.
    SetBGCaptions(true);
}

void TMessageController::ApplyCaptionSet(bool bulgarian)
{
    const CaptionSet& set = bulgarian ? kBulgarianCaptions : kEnglishCaptions;
    for (int button = 0; button < MessageButtonCount; ++button)
        m_captions[button] = QString::fromUtf8(set.Buttons[button]);
    m_warningCaption = QString::fromUtf8(set.Warning);
    m_errorCaption = QString::fromUtf8(set.Error);
    m_informationCaption = QString::fromUtf8(set.Information);
    m_confirmationCaption = QString::fromUtf8(set.Confirmation);
}

void TMessageController::SetBGCaptions(bool bgCaptions)
{
    // Setting the same language again keeps captions that were set one by one; only a real change
    // overwrites them.
    if (bgCaptions == m_bgCaptions)
        return;
    m_bgCaptions = bgCaptions;
    ApplyCaptionSet(bgCaptions);
}

void TMessageController::SetNumGlyphs(int numGlyphs)
{
    m_numGlyphs = qBound(1, numGlyphs, 4);
}

QString TMessageController::GetButtonCaption(int button) const
{
    // A number outside the table answers with the caption of Yes, as GetButtonGlyph does with its
    // glyph.
    return (button < 0 || button >= MessageButtonCount) ? m_captions[mbYes] : m_captions[button];
}

QString TMessageController::GetKindCaption(int kind) const
{
    switch (kind) {
    case mkError:
        return m_errorCaption;
    case mkInformation:
        return m_informationCaption;
    case mkConfirmation:
        return m_confirmationCaption;
    case mkCustom:
        return QString();
    // mkWarning comes here too, along with any value outside the enumeration.
    default:
        return m_warningCaption;
    }
}

QPixmap TMessageController::GetButtonGlyph(int button) const
{
    return (button < 0 || button >= MessageButtonCount) ? m_glyphs[mbYes] : m_glyphs[button];
}

TTarvoMessageForm* TMessageController::BuildMessageDialog(const QString& text, TMessageKind kind,
                                                          TMessageButtons buttons)
{
    auto* form = new TTarvoMessageForm();
    form->setLayoutDirection(QApplication::layoutDirection());
    // The font must be set before the layout, which measures with the form's font; it also
    // replaces the one the form chose in its constructor.
    form->setFont(m_componentsFont);

    const QString message = WithLineBreaks(text);
    // The geometry of the primary screen serves twice: its size limits the text's width and its
    // origin shifts the box onto that screen. With a screen that begins at 1920 and is 1280 wide,
    // a box of 300 goes to 1920 + 640 - 150 = 2410.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    std::array<QString, MessageButtonCount> captions;
    for (int button = 0; button < MessageButtonCount; ++button)
        captions[button] = GetButtonCaption(button);
    const TMessageLayout layout =
        LayoutMessageBox(form->font(), message, KindHasIcon(kind), buttons, captions, screen.size());

    form->resize(layout.ClientWidth, layout.ClientHeight);
    form->move(screen.x() + screen.width() / 2 - layout.ClientWidth / 2,
               screen.y() + screen.height() / 2 - layout.ClientHeight / 2);
    // A box of kind mkCustom has no caption of its own, so the application's title stands in.
    form->setWindowTitle(kind == mkCustom ? ApplicationTitle() : GetKindCaption(kind));
    if (KindHasIcon(kind))
        AddIcon(form, kind, layout);
    AddMessage(form, message, layout);

    AddButtons(form, buttons, layout);
    return form;
}

// In button order, centred under the text; the first takes the focus when the box opens.
void TMessageController::AddButtons(TTarvoMessageForm* form, TMessageButtons buttons,
                                    const TMessageLayout& layout) const
{
    // Equal space is left on both sides: in a client width of 300, two buttons of 80 with a gap of
    // 6 form a group of 166, so they begin at 67 and 153 and the last one ends 67 before the edge.
    int x = (layout.ClientWidth - layout.ButtonGroupWidth) / 2;
    const int y = layout.IconTextHeight + layout.VertMargin + layout.VertSpacing;
    bool first = true;
    for (int index = 0; index < MessageButtonCount; ++index) {
        // A button left out takes no space, since x moves on only after one was placed.
        if (!buttons.Contains(static_cast<TMessageButton>(index)))
            continue;
        TZelBitBtn* button = NewButton(form, index);
        button->setGeometry(x, y, layout.ButtonWidth, layout.ButtonHeight);
        if (first)
            form->SetFirstButton(button);
        first = false;
        x += layout.ButtonWidth + layout.ButtonSpacing;
    }
}

TZelBitBtn* TMessageController::NewButton(TTarvoMessageForm* form, int index) const
{
    auto* button = new TZelBitBtn(form);
    button->setObjectName(QString::fromLatin1(kButtons[index].Name));
    button->SetNumGlyphs(m_numGlyphs);
    button->SetGlyph(GetButtonGlyph(index));
    button->setText(GetButtonCaption(index));
    button->setFont(form->font());
    // Copied into the handler by value, as the click comes long after this method has returned.
    const int result = kButtons[index].Result;
    // Help must not call done, which would close the box with mrNone.
    if (index == mbHelp)
        QObject::connect(button, &QPushButton::clicked, form, &TTarvoMessageForm::HelpButtonClick);
    else
        QObject::connect(button, &QPushButton::clicked, form, [form, result] { form->done(result); });
    return button;
}

int TMessageController::ShowMessageDialog(const QString& text, TMessageKind kind, TMessageButtons buttons, int)
{
    // The form has no parent, so this pointer is its only owner; it frees the form, with its child
    // widgets, after exec has returned.
    std::unique_ptr<TTarvoMessageForm> form(BuildMessageDialog(text, kind, buttons));
    // Replaces the title set while building, so a shown mkCustom box gets an empty caption and not
    // the application's title.
    form->setWindowTitle(GetKindCaption(kind));
    form->setFixedSize(form->size());
    // The flags are set before exec because changing them hides a visible window. With
    // CustomizeWindowHint the default decorations are off, so title, system menu and close button
    // are asked for one by one.
    form->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    form->setWindowIcon(QApplication::windowIcon());
    return form->exec();
}

int TMessageController::ShowError(const QString& text, TMessageButtons buttons)
{
    return ShowMessageDialog(text, mkError, buttons);
}

int TMessageController::ShowInformation(const QString& text, TMessageButtons buttons)
{
    return ShowMessageDialog(text, mkInformation, buttons);
}

bool TMessageController::AskConfirmation(const QString& text)
{
    // No, Escape and the title bar all give false, so a question should be put so that Yes is the
    // answer that acts.
    return ShowMessageDialog(text, mkConfirmation, {mbYes, mbNo}) == mrYes;
}
