// The controls of the settings dialog, placed as on the designed form.
#include "SettingsDlg.h"

#include "components/ZelBrowseComputerDialog.h"
#include "components/ZelBrowseFolderDialog.h"
#include "components/ZelEdit.h"
#include "components/ZelObjCtrls.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace {

// The captions are Cyrillic literals in UTF-8; fromLatin1, enough for the ASCII object names,
// would garble them.
QString Utf8(const char* text)
{
    return QString::fromUtf8(text);
}

// No layout manages these controls, so the label must be sized to its caption here; otherwise it
// would keep a default size and could cut the text. The parent owns it.
QLabel* AddLabel(QWidget* parent, const char* name, const char* caption, int x, int y)
{
    auto* label = new QLabel(Utf8(caption), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->adjustSize();
    label->move(x, y);
    return label;
}

TZelEdit* AddEdit(QWidget* parent, const char* name, TZelEditDataType type, const QRect& geometry)
{
    auto* edit = new TZelEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetEditDataType(type);
    edit->setGeometry(geometry);
    return edit;
}

// The button takes no focus, so a click leaves the focus in the edit and Tab passes it by. All
// speed buttons are 23 by 22 pixels.
QToolButton* AddSpeedButton(QWidget* parent, const char* name, const char* hint, QStyle::StandardPixmap glyph,
                            const QPoint& position)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(Utf8(hint));
    button->setIcon(QApplication::style()->standardIcon(glyph));
    button->setGeometry(QRect(position, QSize(23, 22)));
    return button;
}

TZelCheck* AddCheck(QWidget* parent, const char* name, const char* caption, const QRect& geometry)
{
    auto* check = new TZelCheck(Utf8(caption), parent);
    check->setObjectName(QString::fromLatin1(name));
    check->setGeometry(geometry);
    return check;
}

QGroupBox* AddGroup(QWidget* parent, const char* name, const char* caption, const QRect& geometry)
{
    auto* group = new QGroupBox(Utf8(caption), parent);
    group->setObjectName(QString::fromLatin1(name));
    group->setGeometry(geometry);
    return group;
}

// Edits of the group boxes start here, right of their labels.
const int kEditLeft = 100;
// Base width of the path edits; the rows of the database group add to it or take from it to fit
// their buttons.
const int kEditWidth = 298;
// The database group ends at 89, and this one runs from 91 to 357, where the 41 pixels of the
// button panel begin and fill the window to 398. A change to one of these heights must be matched
// in the others.
const int kExportDataTop = 91;
const int kExportDataHeight = 266;
const int kButtonPanelHeight = 41;

// A refusal's reason under its edit: from the edit's left edge to the end of its save button,
// in as many lines as it takes up to this many; a longer one loses its middle (the edit's
// hint keeps it whole).
const int kProblemWidth = kEditWidth + 21;
const int kProblemMaxLines = 4;
// Space between the edit and the reason; it also counts in the distance by which the rows below
// move.
const int kProblemGap = 2;

// Long paths hold no spaces: a zero-width space after each delimiter lets them wrap there.
QString WithPathBreaks(QString text)
{
    // The loop runs from the end, so an insertion shifts only characters already visited. "/a/b"
    // grows from 4 to 6 characters. The result is for display only, since it no longer equals the
    // path.
    const QChar zeroWidthSpace(0x200B);
    for (qsizetype i = text.size() - 1; i >= 0; --i)
        if (text.at(i) == QLatin1Char('/') || text.at(i) == QLatin1Char('\\'))
            text.insert(i + 1, zeroWidthSpace);
    return text;
}

} // namespace

void TSettingsFrm::CreateControls()
{
    setObjectName(QStringLiteral("SettingsFrm"));
    setWindowTitle(Utf8("Настройки на програмата"));
    // The font is set before any child exists, because the labels inherit it and measure
    // themselves by it in AddLabel. A pixel size keeps the text fitting the fixed coordinates
    // whatever the screen's logical DPI.
    QFont formFont(QStringLiteral("DejaVu Sans"));
    formFont.setPixelSize(11);
    setFont(formFont);
    // This is the size with no reason shown; PlaceFileProblems replaces it when the window has to
    // grow.
    setFixedSize(ClientWidth, ClientHeight);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    CreateDatabaseGroup();
    CreateExportDataGroup();
    // The actions come before the button panel, which hands them to its buttons, and the tab order
    // comes last because it names controls from several groups.
    CreateActions();
    CreateButtonPanel();
    CreateDialogs();
    SetTabOrder();
}

QGroupBox* TSettingsFrm::CreateDatabaseGroup()
{
    QGroupBox* group = AddGroup(this, "gbDatabase", "База данни", QRect(0, 0, ClientWidth, 89));
    AddLabel(group, "lblDBHost", "Компютър :", 10, 27);
    // The host edit is narrowed to 284 to make room for two buttons: it ends at 384, the computer
    // button spans 388 to 411 and the login button 414 to 437.
    edDBHost = AddEdit(group, "edDBHost", etString, QRect(kEditLeft, 22, kEditWidth - 14, 22));
    sbComputer = AddSpeedButton(group, "sbComputer", "Изберете компютър, където се намира базата данни",
                                QStyle::SP_ComputerIcon, QPoint(kEditLeft + kEditWidth - 10, 22));
    sbLogin = AddSpeedButton(group, "sbLogin", "Потребител и парола за базата данни", QStyle::SP_DialogApplyButton,
                             QPoint(kEditLeft + kEditWidth + 16, 22));
    AddLabel(group, "lblDBPath", "Път до БД :", 10, 57);
    // With a single button in this row the edit can reach 410; its button stands at 414, in line
    // with the login button above.
    edDBFolder = AddEdit(group, "edDBFolder", etString, QRect(kEditLeft, 52, kEditWidth + 12, 22));
    edDBFolder->setToolTip(Utf8("Въведете локалният път (на диска на избрания компютър) до файлът с базата данни "
                                "(MEDIKON2.GDB)"));
    sbDBDir = AddSpeedButton(group, "sbDBDir", "Изберете път до базата данни", QStyle::SP_DirOpenIcon,
                             QPoint(kEditLeft + kEditWidth + 16, 52));
    return group;
}

QGroupBox* TSettingsFrm::CreateExportDataGroup()
{
    QGroupBox* group = AddGroup(this, "gbExportData", "Данни за експорта",
                                QRect(0, kExportDataTop, ClientWidth, kExportDataHeight));
    // Kept so that PlaceFileProblems can make the group taller when a reason is shown inside it.
    m_exportDataGroup = group;
    // The deliveries group must be created first: each group appends its problem row, and
    // PlaceFileProblems adds up the shifts in that order, from top to bottom.
    CreateDeliveriesGroup(group);
    CreateSalesGroup(group);
    return group;
}

QGroupBox* TSettingsFrm::CreateDeliveriesGroup(QWidget* parent)
{
    QGroupBox* group = AddGroup(parent, "GroupBox1", "Файл за доставки", QRect(6, 16, ClientWidth - 12, 106));
    AddLabel(group, "lblDeliveries", "Доставки:", 8, 27);
    edDeliveries = AddEdit(group, "edDeliveries", etString, QRect(kEditLeft - 6, 22, kEditWidth, 22));
    SpeedButton2 = AddSpeedButton(group, "SpeedButton2", "Изберете файл, в който да се запишат доставките ",
                                  QStyle::SP_DialogSaveButton, QPoint(kEditLeft + kEditWidth - 2, 22));
    AddLabel(group, "Label3", "Закръгляне до:", 8, 55);
    edDeliveryPricesRoundFactor =
        AddEdit(group, "edDeliveryPricesRoundFactor", etInteger, QRect(kEditLeft + 2, 50, 51, 22));
    // One character is enough for the digits 2 to 5 that the dialog's event filter lets through.
    edDeliveryPricesRoundFactor->setMaxLength(1);
    AddLabel(group, "Label4", "знак", kEditLeft + 58, 55);
    cbExportDeliveryPaymentDate = AddCheck(group, "cbExportDeliveryPaymentDate",
                                           "Експортирай информация за дата на плащане по фактура",
                                           QRect(8, 78, ClientWidth - 30, 20));
    // This must follow the creation of the group's other controls, since only those that exist by
    // now are recorded as rows to move.
    lblDeliveriesProblem = AddFileProblemRow(group, edDeliveries, "lblDeliveriesProblem");
    return group;
}

QGroupBox* TSettingsFrm::CreateSalesGroup(QWidget* parent)
{
    QGroupBox* group = AddGroup(parent, "GroupBox2", "Данни за продажби", QRect(6, 120, ClientWidth - 12, 144));
    AddLabel(group, "lblSales", "Продажби:", 8, 27);
    edSales = AddEdit(group, "edSales", etString, QRect(kEditLeft - 6, 22, kEditWidth, 22));
    SpeedButton1 = AddSpeedButton(group, "SpeedButton1", "Изберете файл, в който да се запишат продажбите",
                                  QStyle::SP_DialogSaveButton, QPoint(kEditLeft + kEditWidth - 2, 22));
    QLabel* roundingLabel = AddLabel(group, "Label1", "Закръгляне до:", 8, 55);
    edSalePricesRoundFactor = AddEdit(group, "edSalePricesRoundFactor", etInteger, QRect(kEditLeft + 2, 50, 51, 22));
    QLabel* decimalsLabel = AddLabel(group, "Label2", "знак", kEditLeft + 58, 55);
    // The factor is kept and shown only: every price of both files takes the deliveries' decimals.
    const QString unusedFactorHint = Utf8("Пази се, но не променя файловете: цените и в двата файла "
                                          "се закръглят до знаците, зададени за доставките");
    // The casts give the list one element type; the edit and the labels would otherwise keep it
    // from being deduced. The hint covers the whole row.
    for (QWidget* widget : {static_cast<QWidget*>(edSalePricesRoundFactor), static_cast<QWidget*>(roundingLabel),
                            static_cast<QWidget*>(decimalsLabel)})
        widget->setToolTip(unusedFactorHint);
    cbxExportReimbursmentSum = AddCheck(group, "cbxExportReimbursmentSum", "Експортирай реимбурсацията",
                                        QRect(kEditLeft + 90, 51, 222, 20));
    // Right-to-left direction puts the box to the right of its caption.
    cbxExportReimbursmentSum->setLayoutDirection(Qt::RightToLeft);
    cbExportAllSales = AddCheck(group, "cbExportAllSales", "Експортирай всички продажби",
                                QRect(8, 76, ClientWidth - 30, 20));
    // The indent of 24 against 8 marks this check and the next as subordinate to the one above,
    // which disables both while it is ticked.
    cbExportSalesWhenTicketIsPrinted =
        AddCheck(group, "cbExportSalesWhenTicketIsPrinted", "Експортирай само продажби, на които е отпечатан фиск. бон",
                 QRect(24, 97, ClientWidth - 46, 20));
    cbExportSalesWhenHasInvoice =
        AddCheck(group, "cbExportSalesWhenHasInvoice", "Експортирай само продажби, към които има издадена фактура",
                 QRect(24, 118, ClientWidth - 46, 20));
    lblSalesProblem = AddFileProblemRow(group, edSales, "lblSalesProblem");
    return group;
}

void TSettingsFrm::CreateActions()
{
    // The actions do nothing until BindHandlers connects them.
    acOK = new QAction(Utf8("Потвърди"), this);
    acOK->setObjectName(QStringLiteral("acOK"));
    acOK->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogOkButton));
    acCancel = new QAction(Utf8("Откажи"), this);
    acCancel->setObjectName(QStringLiteral("acCancel"));
    acCancel->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogCancelButton));
}

QWidget* TSettingsFrm::CreateButtonPanel()
{
    auto* panBottom = new QWidget(this);
    panBottom->setObjectName(QStringLiteral("panBottom"));
    panBottom->setGeometry(0, ClientHeight - kButtonPanelHeight, ClientWidth, kButtonPanelHeight);
    // Kept so that PlaceFileProblems can move the panel down as the window grows.
    m_buttonPanel = panBottom;
    auto* panButtons = new QWidget(panBottom);
    panButtons->setObjectName(QStringLiteral("panButtons"));
    // The inner panel is aligned to the right edge and holds two buttons of 100 pixels, at 6 to
    // 106 and at 110 to 210.
    panButtons->setGeometry(ClientWidth - 216, 0, 216, 41);
    btnOK = new TZelBitBtn(panButtons);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->SetNumGlyphs(2);
    btnOK->SetAction(acOK);
    btnOK->setGeometry(6, 8, 100, 26);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in an edit could
    // then press one and close the window.
    btnOK->setAutoDefault(false);
    btnCancel = new TZelBitBtn(panButtons);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->SetNumGlyphs(2);
    btnCancel->SetAction(acCancel);
    btnCancel->setGeometry(110, 8, 100, 26);
    btnCancel->setAutoDefault(false);
    return panBottom;
}

void TSettingsFrm::CreateDialogs()
{
    dlgBrowsePC = new TZelBrowseComputerDialog(this);
    dlgBrowsePC->setObjectName(QStringLiteral("dlgBrowsePC"));
    // A starting caption only: sbComputerClick replaces it with its button's hint before the
    // dialog runs.
    dlgBrowsePC->Caption = Utf8("Компютър на който е инсталиран сървера");
    dlgBrowseFolder = new TZelBrowseFolderDialog(this);
    dlgBrowseFolder->setObjectName(QStringLiteral("dlgBrowseFolder"));
    // One save dialog serves both export files, so ChooseExportFile sets its folder, name and
    // title before each use.
    SaveDialog = new QFileDialog(this);
    SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
    SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog->setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension gets one, so "report" becomes "report.txt" and passes the
    // dialog's own check. "report.csv" stays as typed and is refused later.
    SaveDialog->setDefaultSuffix(QStringLiteral("txt"));
    SaveDialog->setNameFilter(QStringLiteral("Text Documents (*.txt)"));
    // Choosing a name writes nothing yet, so no question about overwriting is asked here.
    SaveDialog->setOption(QFileDialog::DontConfirmOverwrite);
    SaveDialog->setOption(QFileDialog::DontUseNativeDialog);
}

void TSettingsFrm::SetTabOrder()
{
    // The order differs from the layout in one place: cbExportAllSales comes after the two checks
    // that stand below it. The speed buttons are absent because they take no focus.
    const QList<QWidget*> order = {edDBHost,
                                   edDBFolder,
                                   edDeliveries,
                                   edDeliveryPricesRoundFactor,
                                   cbExportDeliveryPaymentDate,
                                   edSales,
                                   edSalePricesRoundFactor,
                                   cbxExportReimbursmentSum,
                                   cbExportSalesWhenTicketIsPrinted,
                                   cbExportSalesWhenHasInvoice,
                                   cbExportAllSales,
                                   btnOK,
                                   btnCancel};
    // Each call links one neighbouring pair, so the loop starts at the second widget.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

QLabel* TSettingsFrm::AddFileProblemRow(QGroupBox* group, TZelEdit* edit, const char* name)
{
    TFileProblemRow row;
    row.Group = group;
    // The designed geometry is stored because each placement is computed from it; starting from
    // the current one would add up the shifts of repeated calls.
    row.GroupGeometry = group->geometry();
    // Only direct children are taken, since deeper ones move with their parents. The edit covers
    // 22 to 43, so its label at 27 stays while controls at 50 and below are recorded. The reason's
    // label is created afterwards and so is not among them.
    for (QWidget* child : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->y() > edit->geometry().bottom())
            row.RowsBelow.emplace_back(child, child->pos());
    row.Label = new QLabel(group);
    row.Label->setObjectName(QString::fromLatin1(name));
    row.Label->setWordWrap(true);
    row.Label->setTextFormat(Qt::PlainText);
    row.Label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette palette = row.Label->palette();
    palette.setColor(QPalette::WindowText, QColor(0xA0, 0x00, 0x00));
    row.Label->setPalette(palette);
    // It starts at 46, two pixels under the edit, with no height until PlaceFileProblems gives it
    // one.
    row.Label->setGeometry(edit->x(), edit->geometry().bottom() + 1 + kProblemGap, kProblemWidth, 0);
    row.Label->hide();
    m_fileProblemRows.push_back(row);
    return row.Label;
}

void TSettingsFrm::ShowFileProblem(QLabel* label, const QString& problem)
{
    // This runs at every idle moment, so an unchanged reason returns before any measuring or
    // moving. The hint is compared because the text may be shortened and hold break characters.
    // isHidden, unlike isVisible, answers correctly even before the dialog itself is shown.
    if (label->toolTip() == problem && label->isHidden() == problem.isEmpty())
        return;
    label->setToolTip(problem);
    QString shown = WithPathBreaks(problem);
    const QFontMetrics metrics(label->font());
    // Counts the wrapped lines by dividing the text's height by the line spacing: 65 pixels at a
    // spacing of 13 make 5. The huge rectangle height leaves the text unbounded downwards, and
    // max() prevents a division by zero.
    const auto lines = [&metrics](const QString& text) {
        return metrics.boundingRect(QRect(0, 0, kProblemWidth, 1 << 20), Qt::TextWordWrap, text).height() /
            std::max(1, metrics.lineSpacing());
    };
    // The untouched reason is shortened to three lines' width, 957 pixels, one line less than
    // allowed, because wrapping seldom fills lines completely. The breaks are added again
    // afterwards.
    if (lines(shown) > kProblemMaxLines)
        shown = WithPathBreaks(metrics.elidedText(problem, Qt::ElideMiddle, kProblemWidth * (kProblemMaxLines - 1)));
    label->setText(shown);
    // Visibility is set before the placement, which reads it to tell whether the row needs room.
    label->setVisible(!problem.isEmpty());
    PlaceFileProblems();
}

void TSettingsFrm::PlaceFileProblems()
{
    // Each shown reason pushes down what lies below its edit; the window grows by their sum.
    int shift = 0;
    // With a 26 pixel reason under the deliveries edit, `extra` is 28: that group grows from 106
    // to 134 and the sales group moves from 120 to 148. If the sales name is accepted, the total
    // shift stays 28.
    for (const TFileProblemRow& row : m_fileProblemRows) {
        const int extra =
            row.Label->isHidden() ? 0 : row.Label->heightForWidth(kProblemWidth) + kProblemGap;
        // A hidden label has an `extra` of 0, which would make the height -2 without max().
        row.Label->resize(kProblemWidth, std::max(0, extra - kProblemGap));
        for (const auto& [widget, designed] : row.RowsBelow)
            widget->move(designed.x(), designed.y() + extra);
        // The group moves by the shifts of the groups above it and grows by its own, hence `shift`
        // is raised only afterwards.
        const QRect designed = row.GroupGeometry;
        row.Group->setGeometry(designed.x(), designed.y() + shift, designed.width(), designed.height() + extra);
        shift += extra;
    }
    // These need the final sum, so they follow the loop. With a shift of 28 the panel moves from
    // 357 to 385 and the window grows from 398 to 426; with 0 everything returns to its designed
    // place.
    m_exportDataGroup->resize(ClientWidth, kExportDataHeight + shift);
    m_buttonPanel->move(0, ClientHeight - kButtonPanelHeight + shift);
    setFixedSize(ClientWidth, ClientHeight + shift);
}
