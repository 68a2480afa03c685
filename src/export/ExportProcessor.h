#pragma once

#include "ExportFile.h"
#include "ExportInterfaces.h"
#include "ExportLineObserver.h"
#include "ExportStrings.h"
#include "database/QueryPrefetch.h"
#include "platform/DateTime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class FbQuery;

// The two sides of an export, each with a file of its own.
enum class TExportSide { Deliveries, Sales };

// The operation code that selects a side: 1 the deliveries, 2 the sales (the window's list and
// the stored operations carry these codes).
constexpr int OperationCodeOf(TExportSide side)
{
    return side == TExportSide::Deliveries ? 1 : 2;
}

// Operation codes 0..7 in one byte; code 1 selects the deliveries side, code 2 the sales side.
class TExportOperations {
public:
    TExportOperations() = default;
    explicit TExportOperations(uint8_t bits) : m_bits(bits) {}
    TExportOperations(std::initializer_list<int> codes);
    TExportOperations(std::initializer_list<TExportSide> sides);
    bool Contains(int code) const { return code >= 0 && code <= 7 && (m_bits >> code) & 1; }
    bool Contains(TExportSide side) const { return Contains(OperationCodeOf(side)); }
    void Include(int code);
    bool Empty() const { return m_bits == 0; }
    uint8_t Bits() const { return m_bits; }

private:
    uint8_t m_bits = 0;
};

// Payment method codes 1..6 in one byte (bit n = code n).
using TPaymentTypes = uint8_t;
inline constexpr TPaymentTypes kAllPaymentTypes = 0x7E;

struct TExportResult {
    bool DeliveriesExported = false;
    bool SalesExported = false;
};

// " WHERE SP.SALE_PAYMENT_TYPE_ID IN (1,2,...) " for the codes 1..6 in the set; empty for none.
std::string BuildPaymentTypeFilter(TPaymentTypes paymentTypes);

// One export run: the deliveries file (deliveries, then corrections) and the sales file (sales,
// write-offs, sales reports, health-fund value invoices). Each file is replaced when its side is
// complete; a run that fails or is interrupted leaves the earlier file of the unfinished side as
// it was. The run holds both files against other exports until the processor goes.
class TExportProcessor {
public:
    // The wait window and the progress display may be absent (nullptr).
    TExportProcessor(IExportWaitWindow* waitForm, const std::string& deliveriesFileName,
                     const std::string& salesFileName, IExportProgress* progress = nullptr);

    void Execute(TExportOperations operations, TExportResult& result);
    void SetWaitMessage(const std::string& text);

    TDateTime StartDate = 0;
    TDateTime EndDate = 0;
    int32_t DeliveryTypeId = 0;
    int32_t SaleTypeId = 0;

    const std::string& RestingMessage() const { return m_restingMessage; }
    // Sees every line written; none by default.
    void SetLineObserver(IExportLineObserver* observer) { m_lineObserver = observer; }

    // The steps; each writes to the open file of its side.
    void ExportDeliveries();
    void ExportDeliveryCorrections();
    void ExportSales();
    void ExportWriteOffs();
    void ExportSalesReports(TPaymentTypes paymentTypes);
    void ExportHealthFundInvoices();

private:
    using LineFunction = std::function<TExportLine(const FbQuery&)>;

    bool WritesDeliveries(TExportOperations operations) const;
    bool WritesSales(TExportOperations operations) const;
    bool OneFileForBothSides(TExportOperations operations) const;
    // Every file of the run is held before anything is written; the locks last until the
    // processor goes.
    void HoldFiles(TExportOperations operations);
    // Each side replaces its file when it is complete.
    bool ExportDeliveriesFile(TExportOperations operations);
    bool ExportSalesFile(TExportOperations operations);
    void CommitSide(TExportFile& file);
    TPlannedQuery DeliveriesQuery() const;
    TPlannedQuery DeliveryCorrectionsQuery() const;
    TPlannedQuery SalesQuery() const;
    TPlannedQuery WriteOffsQuery() const;
    TPlannedQuery SalesReportsQuery(TPaymentTypes paymentTypes) const;
    TPlannedQuery HealthFundInvoicesQuery() const;
    std::vector<TPlannedQuery> PlannedQueries(TExportOperations operations) const;
    // The step's query with its rows: fetched ahead during Execute, else here.
    std::unique_ptr<FbQuery> OpenStepQuery(const TPlannedQuery& planned, const TExportStepTexts& texts);
    void RunStep(TExportStep step, const TPlannedQuery& planned, const TExportStepTexts& texts, TExportFile& file,
                 const LineFunction& lineOf);
    template <class TRecord>
    void RunRecordStep(TExportStep step, const TPlannedQuery& planned, const TExportStepTexts& texts, TExportFile& file);

    IExportWaitWindow* m_waitForm;
    IExportProgress* m_progress;
    IExportLineObserver* m_lineObserver = nullptr;
    std::string m_restingMessage;
    std::string m_deliveriesFileName;
    std::string m_salesFileName;
    TExportFile m_deliveriesFile;
    TExportFile m_salesFile;
    TQueryPrefetch* m_queries = nullptr;  // while Execute runs
};
