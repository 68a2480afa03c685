/*
 * Hands out the exporter's statement texts; three of them are templates in which FormatText puts
 * the caller's filter, so a filter brings its own WHERE and a blank one leaves the rows
 * unrestricted.
 */
#include "ExportStatements.h"

#include "database/AppMisc.h"
#include "export/SQLCommands.h"

namespace exportsql {

std::string DeliveriesSql()
{
    return kDeliveriesSQL;
}

std::string DeliveryCorrectionsSql()
{
    return kDeliveryCorrectionsSQL;
}

std::string SalesSql(const std::string& filter)
{
    return FormatText(kSalesSQLTemplate, {filter});
}

std::string SalesReportsSql(const std::string& filter)
{
    return FormatText(kSalesReportsSQLTemplate, {filter});
}

std::string WriteOffsSql(const std::string& filter)
{
    return FormatText(kWriteOffsSQLTemplate, {filter});
}

std::string HealthFundInvoicesSql()
{
    return kHealthFundInvoicesSQL;
}

}  // namespace exportsql
