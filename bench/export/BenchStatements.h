#pragma once

#include "platform/DateTime.h"
#include "platform/Variant.h"

#include <string>
#include <vector>

// One parameter of an export statement: the value the export run binds.
struct TBenchParam {
    std::string Name;
    Variant Value;
};

// One statement of an export step, exactly as the export run sends it.
struct TBenchStatement {
    std::string Step;  // short name for the figures
    std::string Sql;   // the text with :NAME parameters
    std::vector<TBenchParam> Params;
};

struct TBenchStatementOptions {
    TDateTime StartDate = 0;
    TDateTime EndDate = 0;
    int32_t DeliveryTypeId = 0;
    int32_t SaleTypeId = 0;
    bool ExportSalesWhenHasInvoice = false;
    bool ExportSalesWhenTicketIsPrinted = true;
};

// The statements of the deliveries side (deliveries, corrections) and of the sales side (sales,
// write-offs, sales reports, value invoices), with the filter clauses and parameter values that
// the export run uses for these options.
std::vector<TBenchStatement> DeliveriesSideStatements(const TBenchStatementOptions& options);
std::vector<TBenchStatement> SalesSideStatements(const TBenchStatementOptions& options);

// The statement with every parameter written in as an SQL literal (DATE 'yyyy-mm-dd', integers,
// quoted texts, NULL), for tools that take no parameters.
std::string WithLiterals(const TBenchStatement& statement);
