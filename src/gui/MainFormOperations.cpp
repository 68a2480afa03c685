// The main window's choices: operations, period, filters and the values it remembers.
#include "MainForm.h"

#include "AppConst.h"
#include "CheckListBox.h"
#include "components/ZelObjectComboBox.h"
#include "components/ZelObjectDateTimePicker.h"
#include "platform/DateTime.h"
#include "platform/RegIniFile.h"
#include "platform/RegistryException.h"
#include "gui/SettingsDlg.h"

#include <QLabel>

#include <charconv>
#include <exception>
#include <functional>

namespace {

// The whole text as a decimal integer, else -1.
int CodeOf(const std::string& text)
{
    int code = 0;
    // from_chars takes a leading minus but no plus sign and no spaces. "12x" stops before the end,
    // and a number too large for int gives an error, so both return -1. No row of the list carries
    // that code, which lets LoadOperations skip such a piece.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), code);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return -1;
    return code;
}

// Checks the key as the box reports it after the set: a stored 7 ends as 0. The range 0 to 2
// matches the three items of each list. An error of the read is left to FormStoreRestoreSettings.
void RestoreKey(TZelObjectComboBox& box, const TRegIniFile& registry, const char* name)
{
    box.SetKeyValue(registry.ReadInteger("", name, 0));
    if (box.KeyValue() < 0 || box.KeyValue() > 2)
        box.SetKeyValue(0);
}

} // namespace

// Takes the code attached to a row, not its index. A code that is not in the list counts as
// unchecked, as all codes do before LoadOperations has filled it.
bool TMainFrm::IsOperationChecked(int code) const
{
    const int index = clbOperations->IndexOfObject(code);
    return index >= 0 && clbOperations->Checked(index);
}

void TMainFrm::LoadOperations(const TRegIniFile& registry)
{
    clbOperations->clear();
    // "All" has to stay in row 0: CheckedOperations, OperationsToText and EnsureOperationChecked
    // address it by index.
    clbOperations->AddItem(QString::fromUtf8(AppConst::OperationAll), 0);
    clbOperations->AddItem(QString::fromUtf8(AppConst::OperationDeliveries), 1);
    clbOperations->AddItem(QString::fromUtf8(AppConst::OperationSales), 2);
    // Read only after the rows are in place: if the read throws, the fallback in
    // FormStoreRestoreSettings still finds the row of code 0 to check.
    std::string rest = registry.ReadString("", "Operations", "0,");
    // A code counts only with its comma behind it: "1,2," checks both rows, "1,2" only the first.
    // Unknown or unreadable pieces are passed over.
    for (size_t comma = rest.find(','); comma != std::string::npos; comma = rest.find(',')) {
        const int index = clbOperations->IndexOfObject(CodeOf(rest.substr(0, comma)));
        if (index >= 0)
            clbOperations->SetChecked(index, true);
        rest = rest.substr(comma + 1);
    }
}

// Writes the form that LoadOperations reads. Row 0 checked gives "0," whatever else is checked,
// rows 1 and 2 give "1,2,", and no check at all gives "0," again.
std::string TMainFrm::OperationsToText() const
{
    const auto codeText = [this](int index) { return std::to_string(clbOperations->ObjectValue(index)) + ","; };
    // Must come first, because the lines below read row 0.
    if (clbOperations->count() == 0)
        return std::string();
    if (clbOperations->Checked(0))
        return codeText(0);
    std::string text;
    for (int i = 1; i < clbOperations->count(); ++i)
        if (clbOperations->Checked(i))
            text += codeText(i);
    return text.empty() ? codeText(0) : text;
}

void TMainFrm::EnsureOperationChecked()
{
    for (int i = 0; i < clbOperations->count(); ++i)
        if (clbOperations->Checked(i))
            return;
    if (clbOperations->count() > 0)
        clbOperations->SetChecked(0, true);
}

// The code here is the side, 0 for deliveries and 1 for sales, not the code of a list row, where 0
// is all, 1 deliveries and 2 sales.
std::string TMainFrm::GetExportFileName(int code) const
{
    if (code == 0)
        return m_settings->DeliveriesExportFileName;
    if (code == 1)
        return m_settings->SalesExportFileName;
    return std::string();
}

// Translates a side into list codes. With only the sales row checked, side 0 gives false and side
// 1 true, and ExportData then passes an empty name for the deliveries.
bool TMainFrm::NeedsExportFile(int code) const
{
    if (code == 0)
        return IsOperationChecked(0) || IsOperationChecked(1);
    if (code == 1)
        return IsOperationChecked(0) || IsOperationChecked(2);
    return false;
}

// A disabled list keeps its key, and RunExport still hands that key to the processor.
void TMainFrm::alMainUpdate()
{
    cbDeliveryType->setEnabled(IsOperationChecked(0) || IsOperationChecked(1));
    cbSaleType->setEnabled(IsOperationChecked(0) || IsOperationChecked(2));
    lblDeliveryType->setEnabled(cbDeliveryType->isEnabled());
    lblSaleType->setEnabled(cbSaleType->isEnabled());
}

// The start date wins here and moves the end. With today the 10th, a start of the 12th becomes the
// 10th, and an end of the 3rd follows to the 10th. Capping the start first keeps the moved end
// from passing today. Whole days are compared, so the time of day has no effect.
void TMainFrm::dtpStartDateChange()
{
    if (DayNumber(dtpStartDate->DateTime()) > DayNumber(Today()))
        dtpStartDate->SetDateTime(Today());
    if (DayNumber(dtpEndDate->DateTime()) < DayNumber(dtpStartDate->DateTime()))
        dtpEndDate->SetDateTime(dtpStartDate->DateTime());
}

// The mirror case: the end date wins and pulls a later start back to itself.
void TMainFrm::dtpEndDateChange()
{
    if (DayNumber(dtpEndDate->DateTime()) > DayNumber(Today()))
        dtpEndDate->SetDateTime(Today());
    if (DayNumber(dtpEndDate->DateTime()) < DayNumber(dtpStartDate->DateTime()))
        dtpStartDate->SetDateTime(dtpEndDate->DateTime());
}

// Start first, so it prevails: a start of the 8th with an end of the 5th gives the 8th for both.
// The second call then only has to cap the end at today, which cannot fall before the start any
// more.
void TMainFrm::ApplyPeriodRules()
{
    dtpStartDateChange();
    dtpEndDateChange();
}

void TMainFrm::clbOperationsClickCheck()
{
    EnsureOperationChecked();
}

// Enter (13) and Tab (9) both leave the list along the tab order. Qt passes over disabled
// controls, so with only sales checked the focus skips cbDeliveryType.
bool TMainFrm::clbOperationsKeyPress(QChar key)
{
    if (key != QChar(13) && key != QChar(9))
        return false;
    focusNextChild();
    return true;
}

void TMainFrm::FormStoreRestoreSettings(TRegIniFile& registry)
{
    // The period is not among the stored values. It runs from the first of the current month to
    // today, so on the 17th it covers the 1st to the 17th.
    const TDateTime today = Today();
    dtpEndDate->SetDateTime(today);
    const DateParts parts = DecodeDate(today);
    dtpStartDate->SetDateTime(EncodeDate(parts.Year, parts.Month, 1));
    // A value stored with another type takes its default and leaves the others to be read; the
    // first such error is then raised for the form store to show.
    std::exception_ptr unreadable;
    // Only registry errors are replaced by a default; any other exception leaves at once, with the
    // remaining values unread.
    const auto readOrDefault = [&unreadable](const std::function<void()>& read, const std::function<void()>& fallback) {
        try {
            read();
        } catch (const ERegistryException&) {
            if (!unreadable)
                unreadable = std::current_exception();
            fallback();
        }
    };
    readOrDefault([&] { LoadOperations(registry); },
                  [this] {
                      const int all = clbOperations->IndexOfObject(0);
                      if (all >= 0)
                          clbOperations->SetChecked(all, true);
                  });
    readOrDefault([&] { RestoreKey(*cbDeliveryType, registry, "cbDeliveryType"); },
                  [this] { cbDeliveryType->SetKeyValue(0); });
    readOrDefault([&] { RestoreKey(*cbSaleType, registry, "cbSaleType"); }, [this] { cbSaleType->SetKeyValue(0); });
    if (unreadable)
        std::rethrow_exception(unreadable);
}

// Names and value types must match what FormStoreRestoreSettings reads, or the next start falls
// back to the defaults.
void TMainFrm::FormStoreStoreSettings(TRegIniFile& registry)
{
    registry.WriteInteger("", "cbDeliveryType", cbDeliveryType->KeyValue());
    registry.WriteInteger("", "cbSaleType", cbSaleType->KeyValue());
    registry.WriteString("", "Operations", OperationsToText());
}
