#pragma once

#include "ExportLine.h"

#include "platform/DateTime.h"
#include "platform/Exception.h"

#include <cstdint>
#include <string>

class FbQuery;

// One delivered article: a line of the deliveries file.
class TDelivery {
public:
    TDelivery() { Clear(); }
    void Clear();
    void ReadFromQuery(const FbQuery& query);
    std::string GetExportLine() const;
    TExportLine BuildExportLine() const;  // the line with its field ends

    uint8_t DocumentType;
    uint8_t PaymentTime;
    std::string DocumentNo;
    TDateTime DocumentDate;
    TDateTime PaymentDate;
    bool PaymentDateRead;
    int32_t SupplierId;
    std::string SupplierName;
    bool SupplierIsVatRegistered;
    std::string SupplierSticker;
    std::string SupplierBulstat;
    std::string SupplierVatId;
    int32_t ArticleId;
    std::string ArticleName;
    std::string ArticleCyrName;
    int32_t MeasureAtomicFactor;
    std::string MeasureName;
    std::string MeasureShortName;
    double Quantity;
    double UnitPrice;
    double UnitPriceNoVat;
    double Total;
    double TotalNoVat;
    int32_t ArticleGroupId;
};

// One article item of a credit or debit note against a delivery: a line of the deliveries file.
class TDeliveryCorrectionInvoice {
public:
    TDeliveryCorrectionInvoice() { Clear(); }
    void Clear();
    void ReadFromQuery(const FbQuery& query);
    std::string GetExportLine() const;
    TExportLine BuildExportLine() const;  // the line with its field ends

    uint8_t DocumentType;
    uint8_t PaymentTime;
    int32_t CorrectionItemId;
    int32_t CorrectionId;
    int32_t ArticleId;
    std::string ArticleName;
    std::string ArticleCyrName;
    int32_t MeasureAtomicFactor;
    std::string MeasureName;
    std::string MeasureShortName;
    int32_t SupplierId;
    std::string SupplierName;
    bool SupplierIsVatRegistered;
    std::string SupplierSticker;
    std::string SupplierBulstat;
    std::string SupplierVatId;
    std::string DocumentNo;
    TDateTime DocumentDate;
    int32_t Quantity;
    double UnitPrice;
    double UnitPriceNoVat;
    double Total;
    double TotalNoVat;
};

// Supplier code: the BULSTAT, else the sticker, else the supplier ID. Only delivery and
// delivery correction records have one; any other record is a programming error.
std::string GetSupplierCode(const TDelivery& record);
std::string GetSupplierCode(const TDeliveryCorrectionInvoice& record);
template <class TRecord>
std::string GetSupplierCode(const TRecord&)
{
    RaiseAssertion("Assertion failure", __FILE__, __LINE__);
}
