#pragma once

// The statements of the six export steps. The templates take one filter clause for their %s.
extern const char* const kDeliveriesSQL;
extern const char* const kDeliveryCorrectionsSQL;
extern const char* const kSalesSQLTemplate;
extern const char* const kSalesReportsSQLTemplate;
extern const char* const kWriteOffsSQLTemplate;
extern const char* const kHealthFundInvoicesSQL;
