// The export statements, word for word as the exporter sends them (lines joined by CR LF).
// A template's "%s" takes the filter text.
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
