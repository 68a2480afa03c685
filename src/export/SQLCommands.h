#pragma once

#include <cstdint>
#include <string>

// The statements of the six export steps. The templates take one filter clause for their %s.
extern const char* const kDeliveriesSQL;
extern const char* const kDeliveryCorrectionsSQL;
extern const char* const kSalesSQLTemplate;
extern const char* const kSalesReportsSQLTemplate;
extern const char* const kWriteOffsSQLTemplate;
extern const char* const kHealthFundInvoicesSQL;

// The filter clauses for the sale type of the run (0 all, 1 direct sales, 2 NZOK
// prescriptions): for kSalesSQLTemplate and for kWriteOffsSQLTemplate.
std::string SalesFilterSQL(int32_t saleTypeId);
std::string WriteOffsFilterSQL(int32_t saleTypeId);
