#pragma once

#include "ExportLine.h"

#include "NumberFormat.h"
#include "platform/DateTime.h"

#include <cstdint>
#include <optional>
#include <string>

class FbQuery;

// One written-off article of a write-off document: a line of the sales file (type 11 or 12).
class TIzpiswane {
public:
    TIzpiswane() { Clear(); }
    void Clear();
    void ReadFromQuery(const FbQuery& query);
    std::string GetExportLine() const;
    TExportLine BuildExportLine() const;  // the line with its field ends

    uint8_t DocumentType;
    uint8_t PaymentType;
    int32_t ArticleId;
    std::string ArticleName;
    std::string ArticleCyrName;
    int32_t MeasureAtomicFactor;
    std::string MeasureName;
    std::string MeasureShortName;
    int32_t CustomerId;
    std::string CustomerName;
    std::string InvoiceCompanyName;
    std::optional<std::string> CustomerBarcode;
    std::optional<std::string> PatientEgn;
    std::optional<std::string> CustomerBulstat;
    std::string CustomerVatId;
    std::string DocumentNo;
    TDateTime DocumentDate;
    double Quantity;
    // Prices come as two-decimal numbers and are kept as exact four-decimal amounts.
    Fixed4 UnitPrice;
    Fixed4 UnitPriceNoVat;
    Fixed4 Total;
    Fixed4 TotalNoVat;
};
