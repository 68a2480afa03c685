// The controls of the main window, placed as on the designed form.
#include "MainForm.h"

#include "AppConst.h"
#include "CheckListBox.h"
#include "components/ZelFormStore.h"
#include "components/ZelMisc.h"
#include "components/ZelObjCtrls.h"
#include "components/ZelObjectComboBox.h"
#include "components/ZelObjectDateTimePicker.h"
#include "components/ZelStatusBar.h"
#include "components/ZelStatusBarGrip.h"
#include "platform/RegIniFile.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString Utf8(const char* text)
{
    return QString::fromUtf8(text);
}

// Called after the window's font is set, since adjustSize measures the caption in the font the
// label inherits through its parent. No layout holds the label, so x and y stay as given.
QLabel* AddLabel(QWidget* parent, const char* name, const char* caption, int x, int y)
{
    auto* label = new QLabel(Utf8(caption), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->adjustSize();
    label->move(x, y);
    return label;
}

// The key of an item is its position as text: three items get "0", "1" and "2", and the first is
// selected. RunExport passes that number to the processor and FormStoreStoreSettings saves it, so
// reordering the items changes the meaning of values already stored, and a fourth item would also
// need the upper bound in RestoreKey raised.
TZelObjectComboBox* AddKeyList(QWidget* parent, const char* name, const std::vector<const char*>& items, int y)
{
    auto* box = new TZelObjectComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->SetStyle(csDropDownList);
    QStringList keys;
    for (size_t i = 0; i < items.size(); ++i) {
        box->addItem(Utf8(items[i]));
        keys << QString::number(i);
    }
    box->SetKeyValues(keys);
    box->SetKeyValue(0);
    box->setGeometry(84, y, 300, 22);
    return box;
}

// With x 8 and width 118 the button leaves 8 pixels free on both sides of the 134 wide panel. The
// callers step y by 34, which is the height of 28 and a gap of 6.
TZelBitBtn* AddButton(QWidget* parent, const char* name, QAction* action, int y)
{
    auto* button = new TZelBitBtn(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->SetAction(action);
    button->setAutoDefault(false);
    button->setGeometry(8, y, 118, 28);
    return button;
}

// Image list of the buttons: export, close, settings, (spare), information.
std::vector<QPixmap> ButtonImages()
{
    // Positions matter here: CreateActions picks its images by index 0, 2, 4 and 1, so a glyph
    // inserted before the last one would shift the pictures of the actions after it.
    const QStyle::StandardPixmap glyphs[] = {QStyle::SP_DialogSaveButton, QStyle::SP_DialogCloseButton,
                                             QStyle::SP_FileDialogDetailedView, QStyle::SP_DialogHelpButton,
                                             QStyle::SP_MessageBoxInformation};
    std::vector<QPixmap> images;
    for (QStyle::StandardPixmap glyph : glyphs)
        images.push_back(QApplication::style()->standardIcon(glyph).pixmap(TZelBitBtn::ActionImageSize));
    return images;
}

// Appends at the right end, so the order of the calls in CreateStatusBar fixes the indexes by
// which the rest of the window addresses the panels.
void AddPanel(TZelStatusBar& bar, TZelStatusPanelType type, int width, const char* text = "", bool autoFit = false)
{
    TZelStatusPanel& panel = bar.Panels().Add();
    panel.SetPanelType(type);
    panel.SetWidth(width);
    panel.SetText(Utf8(text));
    panel.SetAutoFit(autoFit);
}

} // namespace

// The order of the steps counts. The actions take their pictures from ilButtons, the buttons take
// the actions, the button panel continues the tab order from cbSaleType, and ArrangeControls
// measures the finished choices and the status bar.
void TMainFrm::CreateControls()
{
    setObjectName(QStringLiteral("MainFrm"));
    setWindowTitle(Utf8(AppConst::ApplicationTitle));
    // The designed font, MS Sans Serif of 11 pixels, has this stand-in on Linux.
    QFont formFont(QStringLiteral("DejaVu Sans"));
    formFont.setPixelSize(11);
    // Set before any child exists: a label sized under another font would keep that size, and its
    // caption could be cut off.
    setFont(formFont);
    resize(FormWidth, FormHeight);
    ilButtons = ButtonImages();
    CreateActions();
    CreateChoicePanel();
    CreateButtonPanel();
    CreateStatusBar();
    ArrangeControls();
    CreateFormStore();
}

void TMainFrm::CreateActions()
{
    // The image index is not range checked, so ilButtons must be filled first and hold at least
    // five pictures. The window is the parent of each action and deletes it.
    const auto addAction = [this](const char* name, const char* caption, int image) {
        auto* action = new QAction(ilButtons[size_t(image)], Utf8(caption), this);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    acExport = addAction("acExport", AppConst::ExportAction, 0);
    acSettings = addAction("acSettings", AppConst::SettingsAction, 2);
    acInformation = addAction("acInformation", AppConst::InformationAction, 4);
    acCancel = addAction("acCancel", AppConst::CancelAction, 1);
}

// Everything here has fixed coordinates and panMain gets no layout; ArrangeControls later derives
// the smallest window size from these rectangles. A caption beside a 22 pixel high control starts
// 5 pixels below the control's top, for example 17 against 12, to bring the text level with it.
void TMainFrm::CreateChoicePanel()
{
    panMain = new QWidget(this);
    panMain->setObjectName(QStringLiteral("panMain"));
    lblStartDate = AddLabel(panMain, "lblStartDate", AppConst::StartDateCaption, 10, 17);
    dtpStartDate = new TZelObjectDateTimePicker(panMain);
    dtpStartDate->setObjectName(QStringLiteral("dtpStartDate"));
    dtpStartDate->setGeometry(84, 12, 112, 22);
    lbEndDate = AddLabel(panMain, "lbEndDate", AppConst::EndDateCaption, 214, 17);
    dtpEndDate = new TZelObjectDateTimePicker(panMain);
    dtpEndDate->setObjectName(QStringLiteral("dtpEndDate"));
    dtpEndDate->setGeometry(272, 12, 112, 22);
    lblGroup = AddLabel(panMain, "lblGroup", AppConst::OperationsCaption, 10, 49);
    clbOperations = new TCheckListBox(panMain);
    clbOperations->setObjectName(QStringLiteral("clbOperations"));
    clbOperations->setGeometry(84, 46, 300, 72);
    lblDeliveryType = AddLabel(panMain, "lblDeliveryType", AppConst::DeliveryTypeCaption, 10, 135);
    cbDeliveryType = AddKeyList(panMain, "cbDeliveryType",
                                {AppConst::DeliveryTypeAll, AppConst::DeliveryTypeFreeSale, AppConst::DeliveryTypeHealthFund},
                                130);
    lblSaleType = AddLabel(panMain, "lblSaleType", AppConst::SaleTypeCaption, 10, 169);
    cbSaleType = AddKeyList(panMain, "cbSaleType",
                            {AppConst::SaleTypeAll, AppConst::SaleTypeDirect, AppConst::SaleTypePrescriptions}, 164);
    // The chain follows the rows from top to bottom, and CreateButtonPanel carries it on from
    // cbSaleType to the buttons. A new control has to be linked in at its place.
    setTabOrder(dtpStartDate, dtpEndDate);
    setTabOrder(dtpEndDate, clbOperations);
    setTabOrder(clbOperations, cbDeliveryType);
    setTabOrder(cbDeliveryType, cbSaleType);
}

void TMainFrm::CreateButtonPanel()
{
    panRight = new QWidget(this);
    panRight->setObjectName(QStringLiteral("panRight"));
    // This fixed width is also a term of the minimum window width in ArrangeControls.
    panRight->setFixedWidth(134);
    btnExport = AddButton(panRight, "btnExport", acExport, 10);
    btnSettings = AddButton(panRight, "btnSettings", acSettings, 44);
    btnInfo = AddButton(panRight, "btnInfo", acInformation, 78);
    btnCancel = AddButton(panRight, "btnCancel", acCancel, 112);
    setTabOrder(cbSaleType, btnExport);
    setTabOrder(btnExport, btnSettings);
    setTabOrder(btnSettings, btnInfo);
    setTabOrder(btnInfo, btnCancel);
}

// Panel 0 is the gauge, 1 and 3 hold the captions, 2 and 4 the record number and count that
// DrawProgress writes. FitStatusPanels sums panels 1 to 4, so a panel inserted among them means
// changing the indexes there as well.
void TMainFrm::CreateStatusBar()
{
    sbMain = new TZelStatusBar(this);
    sbMain->setObjectName(QStringLiteral("sbMain"));
    sbMain->BeginLoading();
    AddPanel(*sbMain, sptGauge, 220);
    sbMain->Panels()[0].SetAlignment(taCenter);
    sbMain->Panels()[0].GaugeAttrs().SetColor(QColor(0xA6, 0xCA, 0xF0));
    AddPanel(*sbMain, sptNormal, 78, AppConst::RecordNumberCaption, true);
    AddPanel(*sbMain, sptNormal, 80);
    AddPanel(*sbMain, sptNormal, 78, AppConst::RecordCountCaption, true);
    AddPanel(*sbMain, sptNormal, 80);
    AddPanel(*sbMain, sptNormal, 70);
    sbMain->Loaded();
}

void TMainFrm::FitStatusPanels()
{
    // The same 220 that CreateStatusBar gives the gauge at first; change the two together.
    const int gaugeWidth = 220;
    const int narrowestGauge = 60;
    int counts = 0;
    for (int i = 1; i <= 4; ++i)
        counts += sbMain->Panels()[i].Width();
    // With a bar 536 wide, no grip and counts of 78 + 80 + 78 + 80 = 316, the room is 536 - 1 -
    // 316 = 219 and the gauge gets 219. A room of 400 is cut to 220; a room of 30 is raised to 60,
    // and then the panels together are wider than the bar.
    const int room = sbMain->width() - 1 - (sbMain->SizeGrip() ? TZelStatusBarGrip::Width : 0) - counts;
    const int width = std::clamp(room, narrowestGauge, gaugeWidth);
    // An equal width is not set again, so resizing a window whose gauge already has its full 220
    // leaves the panel alone.
    if (sbMain->Panels()[0].Width() != width)
        sbMain->Panels()[0].SetWidth(width);
}

// Runs before the bar handles the event itself; at a resize Qt has already given the bar its new
// width. The event is only observed here and goes on through the base class.
bool TMainFrm::eventFilter(QObject* watched, QEvent* event)
{
    // Fitting panels take their width from their text once the bar has its font: after a
    // resize, at the show and on a font change.
    const bool sizeMayChange = event->type() == QEvent::Resize || event->type() == QEvent::Show ||
                               event->type() == QEvent::FontChange || event->type() == QEvent::Polish;
    if (watched == sbMain && sizeMayChange) {
        try {
            FitStatusPanels();
        } catch (...) {
            // Qt does not support exceptions that leave an event handler, so the error is dealt
            // with here and the event still takes its normal way.
            HandleCurrentException();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Both stretch factors of 1 belong to the choices: extra width goes to panMain and extra height to
// the row of columns, while the button panel and the status bar keep their size.
void TMainFrm::ArrangeControls()
{
    auto* columns = new QHBoxLayout;
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    columns->addWidget(panMain, 1);
    columns->addWidget(panRight);
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addLayout(columns, 1);
    rows->addWidget(sbMain);
    // FitStatusPanels reads panels 0 to 4 on the events this brings in, so they must have been
    // added by now.
    sbMain->installEventFilter(this);
    // The choices stand at fixed places: the window never becomes smaller than they need.
    QRect choices;
    // The union starts from a null rectangle, which adds nothing. All children of panMain must be
    // placed before this loop, or the minimum size would not allow for them.
    for (QObject* child : panMain->children())
        if (auto* control = qobject_cast<QWidget*>(child))
            choices = choices.united(control->geometry());
    const int margin = choices.left();
    // QRect::right() and bottom() name the last pixel inside, hence the + 1. The lists end at 84 +
    // 300 = 384 and the captions begin at 10, so unless a caption reaches further the width is 384
    // + 10 + 134 = 528.
    setMinimumSize(choices.right() + 1 + margin + panRight->width(),
                   choices.bottom() + 1 + margin + sbMain->sizeHint().height());
}

// The store calls these handlers later, on the window's controls, so the controls are created
// first.
void TMainFrm::CreateFormStore()
{
    FormStore = new TZelFormStore(this);
    FormStore->FormPosition = poScreenCenter;
    FormStore->FormBorderStyle = bsSizeable;
    FormStore->StoredProps = TStoredFormProps{sfpLeft, sfpTop};
    FormStore->DefaultHeight = 260;
    FormStore->DefaultWidth = 470;
    // The key ends in the window's object name, MainFrm. Renaming the window would therefore look
    // for its settings under another key.
    FormStore->OnGetKey = [this](TZelFormStore*, std::string& key) {
        key = std::string(AppConst::FormStoreKeyPrefix) + objectName().toStdString();
    };
    FormStore->OnRestoreSettings = [this](TZelFormStore*, TRegIniFile& registry) { FormStoreRestoreSettings(registry); };
    FormStore->OnStoreSettings = [this](TZelFormStore*, TRegIniFile& registry) { FormStoreStoreSettings(registry); };
}
