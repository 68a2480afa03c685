/*
 * Collects what a run does while it exports: each step started opens a new record, and each line
 * written is added to the control totals of the newest record. The report later reads the steps
 * from here, together with the files whose side was begun. Both questions are answered from the
 * same list of steps, so a step has to be announced before its lines.
 */
#include "CliRunRecord.h"

#include <algorithm>

void TCliRunRecord::StepStarted(TExportStep step)
{
    m_steps.push_back({step, TControlTotals()});
}

void TCliRunRecord::LineWritten(TExportStep, const TExportLine& line)
{
    // Steps run one after the other: a line belongs to the last one begun.
    if (m_steps.empty())
        return;
    // The columns as the line was built: a "|" inside a text cannot move an amount.
    TImportLineFields fields;
    // The count stays the line's true one even above the capacity; only the copying stops there,
    // which keeps it inside the array.
    fields.Count = line.FieldCount();
    for (std::size_t i = 0; i < std::min(fields.Count, TImportLineFields::Capacity); ++i)
        fields.Fields[i] = line.Field(i);
    // The first field gives the document type, so a line without fields must not be looked up and
    // goes on with a null layout.
    const TImportLineLayout* layout =
        fields.Count > 0 ? FindImportLineLayout(ParseDocumentType(fields.Fields[0]), fields.Count) : nullptr;
    m_steps.back().Totals.AddSplitLine(fields, layout);
}

bool TCliRunRecord::AnyStepStarted(std::initializer_list<TExportStep> steps) const
{
    return std::any_of(m_steps.begin(), m_steps.end(), [&](const TCliStepRecord& record) {
        return std::find(steps.begin(), steps.end(), record.Step) != steps.end();
    });
}

void TCliRunRecord::SetFiles(const std::string& deliveriesFile, const std::string& salesFile)
{
    m_deliveriesFile = deliveriesFile;
    m_salesFile = salesFile;
}

std::vector<std::string> TCliRunRecord::WrittenFiles() const
{
    std::vector<std::string> files;
    // A name alone is not enough: a run that failed before its first delivery step leaves the
    // deliveries file out.
    if (!m_deliveriesFile.empty() && AnyStepStarted({TExportStep::Deliveries, TExportStep::DeliveryCorrections}))
        files.push_back(m_deliveriesFile);
    if (!m_salesFile.empty() &&
        AnyStepStarted({TExportStep::Sales, TExportStep::WriteOffs, TExportStep::SalesReports,
                        TExportStep::HealthFundInvoices}))
        files.push_back(m_salesFile);
    return files;
}

const char* ExportStepName(TExportStep step)
{
    switch (step) {
    case TExportStep::Deliveries: return "deliveries";
    case TExportStep::DeliveryCorrections: return "deliveryCorrections";
    case TExportStep::Sales: return "sales";
    case TExportStep::WriteOffs: return "writeOffs";
    case TExportStep::SalesReports: return "salesReports";
    case TExportStep::HealthFundInvoices: return "healthFundInvoices";
    }
    return "";
}
