#pragma once

#include "ExportLine.h"

#include "platform/DateTime.h"
#include "platform/Exception.h"

#include <cstdint>
#include <optional>
#include <string>

class FbQuery;

// One sold article of a sale: a line of the sales file (document type 3 or 4).
class TSale {
public:
    TSale() { Clear(); }
    void Clear();
    void ReadFromQuery(const FbQuery& query);
    std::string GetExportLine() const;
    TExportLine BuildExportLine() const;  // the line with its field ends

    uint8_t DocumentType;
    uint8_t PaymentType;
    int32_t SaleId;
    int32_t ArticleId;
    std::string ArticleName;
    std::string ArticleCyrName;
    int32_t MeasureAtomicFactor;
    std::string MeasureName;
    std::string MeasureShortName;
    std::string DocumentNo;  // the invoice number as the row gives it, or the document number
    int32_t HasInvoice;      // 1 when the sale has an invoice number
    TDateTime SaleDate;
    int32_t CustomerId;
    std::string CustomerName;
    std::string InvoiceCompanyName;
    std::optional<std::string> CustomerBarcode;
    std::optional<std::string> PatientEgn;
    std::optional<std::string> CustomerBulstat;
    std::string CustomerVatId;
    double Quantity;
    double UnitPrice;
    double UnitPriceNoVat;
    double Value;
    double ValueNoVat;
    double UnitReimbursement;
    double UnitReimbursementNoVat;
    double TotalReimbursement;
    double TotalReimbursementNoVat;
    int32_t ArticleGroupId;
    std::string Remark;
};

// One row of a sales report (document type 9 or 10): sales without an invoice, by day.
class TSalesReport {
public:
    TSalesReport() { Clear(); }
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
    TDateTime SaleDate;
    std::string DocumentNo;  // the sale date as yyyymmdd
    double Quantity;
    double UnitPrice;
    double UnitPriceNoVat;
    double Value;
    double ValueNoVat;
};

class TIzpiswane;

// Customer code: the BULSTAT, else the barcode, else the EGN (the first that is not NULL,
// even when empty), else the customer ID. Only sale and write-off records have one.
std::string GetCustomerCode(const TSale& record);
std::string GetCustomerCode(const TIzpiswane& record);
template <class TRecord>
std::string GetCustomerCode(const TRecord&)
{
    RaiseAssertion("Assertion failure", __FILE__, __LINE__);
}

// Customer name: the invoice company name when it is not empty, else the customer name.
std::string CustomerNameFor(const std::string& invoiceCompanyName, const std::string& customerName);
