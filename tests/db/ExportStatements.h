// The export statements as the exporter sends them: the program's own texts, with a
// template's "%s" filled by the filter text the way the exporter fills it.
#pragma once

#include <string>

namespace exportsql {

std::string DeliveriesSql();
std::string DeliveryCorrectionsSql();
std::string SalesSql(const std::string& filter);
std::string SalesReportsSql(const std::string& filter);
std::string WriteOffsSql(const std::string& filter);
std::string HealthFundInvoicesSql();

}  // namespace exportsql
