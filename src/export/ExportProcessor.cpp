/*
 * Runs an export: it reads rows from the database, turns each into a line and writes the lines to
 * a deliveries file and a sales file. Execute locks the files, hands the planned queries to a
 * prefetcher, then completes the deliveries side before the sales side. Each step goes through
 * RunStep, which takes its query, builds and writes a line per row, and keeps the observer, the
 * progress display and the wait window informed. The query plan and the steps must stay in the
 * same order. A side's file is replaced only after all its steps have succeeded.
 */
#include "ExportProcessor.h"

#include "Delivery.h"
#include "HealthFundInvoice.h"
#include "Izpiswane.h"
#include "SQLCommands.h"
#include "Sale.h"
#include "database/AppMisc.h"
#include "database/DataModule.h"
#include "database/QueryPrefetch.h"
#include "platform/SameFile.h"
#include "platform/ScopeExit.h"
#include "platform/TerminationSignals.h"
#include "settings/AppSettings.h"
#include "settings/Settings.h"

namespace {

// The flag that restricts a sales query, or NULL for no restriction.
Variant FlagOrNull(bool restrict, const char* flag)
{
    // NULL leaves the choice to the query, so a setting that is off sends no flag value at all.
    return restrict ? Variant(flag) : Variant::Null();
}

} // namespace

TExportOperations::TExportOperations(std::initializer_list<int> codes)
{
    for (const int code : codes)
        Include(code);
}

TExportOperations::TExportOperations(std::initializer_list<TExportSide> sides)
{
    for (const TExportSide side : sides)
        Include(OperationCodeOf(side));
}

void TExportOperations::Include(int code)
{
    // Codes outside 0..7 are ignored, which also keeps the shift within the byte. Codes 1 and 2
    // together give the bits 2 + 4 = 6.
    if (code >= 0 && code <= 7)
        m_bits = static_cast<uint8_t>(m_bits | (1u << code));
}

std::string BuildPaymentTypeFilter(TPaymentTypes paymentTypes)
{
    std::string list;
    // Bits 0 and 7 are not looked at. The value 0x0A has bits 1 and 3 set, so the list grows to
    // "1,3," and loses its last comma below.
    for (int code = 1; code <= 6; ++code)
        if ((paymentTypes >> code) & 1)
            list += std::to_string(code) + ",";
    // An empty set adds no condition, because "IN ()" is not valid SQL.
    if (list.empty())
        return std::string();
    list.pop_back();
    return " WHERE SP.SALE_PAYMENT_TYPE_ID IN (" + list + ") ";
}

// The message the window holds at this moment is kept as the resting text, which SetWaitMessage
// puts back after each step. Without a window it is empty.
TExportProcessor::TExportProcessor(IExportWaitWindow* waitForm, const std::string& deliveriesFileName,
                                   const std::string& salesFileName, IExportProgress* progress)
    : m_waitForm(waitForm),
      m_progress(progress),
      m_restingMessage(waitForm ? waitForm->MessageText() : std::string()),
      m_deliveriesFileName(deliveriesFileName),
      m_salesFileName(salesFileName)
{
}

void TExportProcessor::Execute(TExportOperations operations, TExportResult& result)
{
    // A program that is ending starts no export (a box answered by the signal that ends it).
    ThrowIfTerminationRequested();
    try {
        // The locks come before the queries, so a run that meets another export stops before it
        // asks the database for rows.
        HoldFiles(operations);
        TQueryPrefetch queries(DM().Database(), PlannedQueries(operations));
        m_queries = &queries;
        // Declared after the prefetcher, so it runs first on leaving the block and m_queries never
        // points to a destroyed object.
        TScopeExit forget([this] { m_queries = nullptr; });
        const bool deliveriesExported = ExportDeliveriesFile(operations);
        const bool salesExported = ExportSalesFile(operations);
        // The result is set only when both sides have ended. If the sales side raises, the
        // caller's values stay as they were, even though the deliveries file may already be
        // replaced.
        result.DeliveriesExported = deliveriesExported;
        result.SalesExported = salesExported;
    } catch (...) {
        // The side that did not end keeps its earlier file; a file it created goes.
        m_deliveriesFile.Abandon();
        m_salesFile.Abandon();
        throw;
    }
}

bool TExportProcessor::WritesDeliveries(TExportOperations operations) const
{
    // A side is written only when it has a file name and its operation is selected. Holding,
    // planning and exporting all ask this same question, so they agree on which sides take part.
    return !m_deliveriesFileName.empty() && operations.Contains(TExportSide::Deliveries);
}

bool TExportProcessor::WritesSales(TExportOperations operations) const
{
    return !m_salesFileName.empty() && operations.Contains(TExportSide::Sales);
}

bool TExportProcessor::OneFileForBothSides(TExportOperations operations) const
{
    return WritesDeliveries(operations) && WritesSales(operations) && IsSameFile(m_deliveriesFileName, m_salesFileName);
}

void TExportProcessor::HoldFiles(TExportOperations operations)
{
    const bool deliveries = WritesDeliveries(operations);
    // One file for both sides is held by the deliveries side, then by the sales side.
    const bool sales = WritesSales(operations) && !OneFileForBothSides(operations);
    // Every existing file first, so that a run that meets a held lock creates nothing.
    if (deliveries)
        m_deliveriesFile.HoldExisting(m_deliveriesFileName);
    if (sales)
        m_salesFile.HoldExisting(m_salesFileName);
    if (deliveries)
        m_deliveriesFile.Hold(m_deliveriesFileName);
    if (sales)
        m_salesFile.Hold(m_salesFileName);
}

bool TExportProcessor::ExportDeliveriesFile(TExportOperations operations)
{
    if (!WritesDeliveries(operations))
        return false;
    // Rewrite must come before the steps, which write to the open file without opening it
    // themselves.
    m_deliveriesFile.Rewrite(m_deliveriesFileName);
    ExportDeliveries();
    ExportDeliveryCorrections();
    CommitSide(m_deliveriesFile);
    // Release must follow the commit, since it drops the writer together with any uncommitted
    // content. It frees the lock so that the sales side can take the same file in its own Rewrite.
    if (OneFileForBothSides(operations))
        m_deliveriesFile.Release();
    return true;
}

bool TExportProcessor::ExportSalesFile(TExportOperations operations)
{
    if (!WritesSales(operations))
        return false;
    m_salesFile.Rewrite(m_salesFileName);
    ExportSales();
    ExportWriteOffs();
    // The payment types must be the same as in PlannedQueries, which prepares this step's query in
    // advance.
    ExportSalesReports(kAllPaymentTypes);
    ExportHealthFundInvoices();
    CommitSide(m_salesFile);
    return true;
}

// A signal that came during the side's last lines stops it before its file is replaced.
void TExportProcessor::CommitSide(TExportFile& file)
{
    ThrowIfTerminationSignalled();
    file.Commit();
}

void TExportProcessor::SetWaitMessage(const std::string& text)
{
    // A hidden window is left alone, so its text does not change while it is not showing.
    if (!m_waitForm || !m_waitForm->IsShowing())
        return;
    // An empty text means "back to rest", not a blank message.
    m_waitForm->SetMessageText(text.empty() ? m_restingMessage : text);
    m_waitForm->RepaintNow();
}

// The queries of the steps that Execute runs, in their order.
std::vector<TPlannedQuery> TExportProcessor::PlannedQueries(TExportOperations operations) const
{
    // The order must match the calls in ExportDeliveriesFile and ExportSalesFile, because each
    // step takes the next query from the prefetcher. A new step needs its query at the same place
    // here.
    std::vector<TPlannedQuery> queries;
    if (WritesDeliveries(operations)) {
        queries.push_back(DeliveriesQuery());
        queries.push_back(DeliveryCorrectionsQuery());
    }
    if (WritesSales(operations)) {
        queries.push_back(SalesQuery());
        queries.push_back(WriteOffsQuery());
        queries.push_back(SalesReportsQuery(kAllPaymentTypes));
        queries.push_back(HealthFundInvoicesQuery());
    }
    return queries;
}

std::unique_ptr<FbQuery> TExportProcessor::OpenStepQuery(const TPlannedQuery& planned, const TExportStepTexts& texts)
{
    SetWaitMessage(texts.Fetching);
    // The guard puts the resting message back on every way out, also when the query raises.
    TScopeExit reset([this] { SetWaitMessage(std::string()); });
    // No prefetcher exists outside Execute, so a step that is called on its own opens its query
    // directly.
    if (!m_queries)
        return OpenPlannedQuery(planned);
    // While the rows travel the window stays alive: its Cancel, its repaints.
    return m_queries->TakeNext(planned, [this] {
        if (m_progress)
            m_progress->ProcessMessages();
    });
}

void TExportProcessor::RunStep(TExportStep step, const TPlannedQuery& planned, const TExportStepTexts& texts,
                               TExportFile& file, const LineFunction& lineOf)
{
    // The observer is told before the rows are known, so it also hears of a step that turns out to
    // be empty.
    if (m_lineObserver)
        m_lineObserver->StepStarted(step);
    const std::unique_ptr<FbQuery> owned = OpenStepQuery(planned, texts);
    FbQuery& query = *owned;
    // An empty result writes nothing and shows no progress.
    if (query.IsEmpty())
        return;
    int recordCount = 0;
    {
        // The inner block ends the counting message before the first row is processed.
        SetWaitMessage(texts.Counting);
        TScopeExit reset([this] { SetWaitMessage(std::string()); });
        recordCount = GetRecordCount(query);
    }
    // The progress text once per step, not once per row.
    const std::string processing = m_progress ? std::string(texts.Processing) : std::string();
    int recordNumber = 0;
    while (!query.Eof()) {
        ++recordNumber;
        // The line is built from the current row, so this must happen before Next moves the query
        // on.
        const TExportLine line = lineOf(query);
        file.WriteLine(line.Text);
        // Reported only after the write has returned, so a line whose write raised is not passed
        // on.
        if (m_lineObserver)
            m_lineObserver->LineWritten(step, line);
        query.Next();
        if (m_progress) {
            // The number is that of the row just written, counted from 1, although the query
            // already stands on the following row. With 3 rows the last call shows 3 of 3.
            m_progress->ShowExportProgress(processing, recordNumber, recordCount);
            m_progress->ProcessMessages();
        }
    }
}

template <class TRecord>
void TExportProcessor::RunRecordStep(TExportStep step, const TPlannedQuery& planned, const TExportStepTexts& texts,
                                     TExportFile& file)
{
    // A record type needs a default constructor, ReadFromQuery and BuildExportLine to be used
    // here. Each row gets a new record, so no value is carried over from the row before.
    RunStep(step, planned, texts, file, [](const FbQuery& row) {
        TRecord record;
        record.ReadFromQuery(row);
        return record.BuildExportLine();
    });
}

TPlannedQuery TExportProcessor::DeliveriesQuery() const
{
    // Names and values are matched by position, so both lists must change together.
    return {kDeliveriesSQL, {"START_DATE", "END_DATE", "DELIVERY_TYPE_ID"},
            {Variant(StartDate), Variant(EndDate), Variant(DeliveryTypeId)}};
}

// Only type 2 is changed, to 6; type 1, for example, is sent as 1. DeliveriesQuery sends the type
// unchanged.
TPlannedQuery TExportProcessor::DeliveryCorrectionsQuery() const
{
    // The corrections procedure knows the health fund as type 6.
    const int32_t deliveryType = DeliveryTypeId == 2 ? 6 : DeliveryTypeId;
    return {kDeliveryCorrectionsSQL, {"START_DATE", "END_DATE", "DELIVERY_TYPE_ID"},
            {Variant(StartDate), Variant(EndDate), Variant(deliveryType)}};
}

TPlannedQuery TExportProcessor::SalesQuery() const
{
    const TSettings& settings = AppSettings();
    // The sale type goes into the SQL text through the filter here, while SalesReportsQuery passes
    // it as a parameter. REMOVE_POSTPONED_SALES is always "F" in both queries.
    return {FormatText(kSalesSQLTemplate, {SalesFilterSQL(SaleTypeId)}),
            {"START_DATE", "END_DATE", "SALE_HAS_INVOICE", "IS_TICKET_PRINTED", "REMOVE_POSTPONED_SALES"},
            {Variant(StartDate), Variant(EndDate), FlagOrNull(settings.ExportSalesWhenHasInvoice, "T"),
             FlagOrNull(settings.ExportSalesWhenTicketIsPrinted, "T"), Variant("F")}};
}

TPlannedQuery TExportProcessor::WriteOffsQuery() const
{
    return {FormatText(kWriteOffsSQLTemplate, {WriteOffsFilterSQL(SaleTypeId)}), {"START_DATE", "END_DATE"},
            {Variant(StartDate), Variant(EndDate)}};
}

TPlannedQuery TExportProcessor::SalesReportsQuery(TPaymentTypes paymentTypes) const
{
    const TSettings& settings = AppSettings();
    // The two settings send "F" here where SalesQuery sends "T", so with a setting on the two
    // steps ask for opposite values of the same flag. With it off both send NULL.
    return {FormatText(kSalesReportsSQLTemplate, {BuildPaymentTypeFilter(paymentTypes)}),
            {"START_DATE", "END_DATE", "SALE_TYPE_ID", "REMOVE_POSTPONED_SALES", "SALE_HAS_INVOICE",
             "IS_TICKET_PRINTED"},
            {Variant(StartDate), Variant(EndDate), Variant(SaleTypeId), Variant("F"),
             FlagOrNull(settings.ExportSalesWhenHasInvoice, "F"),
             FlagOrNull(settings.ExportSalesWhenTicketIsPrinted, "F")}};
}

TPlannedQuery TExportProcessor::HealthFundInvoicesQuery() const
{
    return {kHealthFundInvoicesSQL, {"START_DATE", "END_DATE"}, {Variant(StartDate), Variant(EndDate)}};
}

void TExportProcessor::ExportDeliveries()
{
    RunRecordStep<TDelivery>(TExportStep::Deliveries, DeliveriesQuery(), ExportStrings::Deliveries,
                             m_deliveriesFile);
}

void TExportProcessor::ExportDeliveryCorrections()
{
    RunRecordStep<TDeliveryCorrectionInvoice>(TExportStep::DeliveryCorrections, DeliveryCorrectionsQuery(),
                                              ExportStrings::DeliveryCorrections, m_deliveriesFile);
}

void TExportProcessor::ExportSales()
{
    RunRecordStep<TSale>(TExportStep::Sales, SalesQuery(), ExportStrings::Sales, m_salesFile);
}

void TExportProcessor::ExportWriteOffs()
{
    RunRecordStep<TIzpiswane>(TExportStep::WriteOffs, WriteOffsQuery(), ExportStrings::WriteOffs, m_salesFile);
}

void TExportProcessor::ExportSalesReports(TPaymentTypes paymentTypes)
{
    RunRecordStep<TSalesReport>(TExportStep::SalesReports, SalesReportsQuery(paymentTypes),
                                ExportStrings::SalesReports, m_salesFile);
}

void TExportProcessor::ExportHealthFundInvoices()
{
    // This step has no record class: a free function builds the line straight from the row, so it
    // calls RunStep directly.
    RunStep(TExportStep::HealthFundInvoices, HealthFundInvoicesQuery(), ExportStrings::HealthFundInvoices,
            m_salesFile, BuildHealthFundInvoiceLine);
}
