/*
 * Turns rows of the delivery and delivery correction queries into lines of the export. For both
 * record types, ReadFromQuery fills the members from the current row and derives the document
 * type, and BuildExportLine writes them in a fixed field order, with prices including or excluding
 * VAT as the settings say. Clear gives a record its neutral values. The helpers at the top hold
 * the rules for supplier codes, document types and unit prices.
 */
#include "Delivery.h"

#include "ExportConventions.h"
#include "LineRecordGuards.h"
#include "RowReader.h"
#include "settings/AppSettings.h"
#include "settings/Settings.h"

namespace {

// Takes the first identifier that is present: bulstat, then sticker, then the numeric id. With
// both texts empty and id 42 the code is "42". ReadFromQuery trims both texts, so a value of
// blanks alone counts as absent.
std::string SupplierCode(const std::string& bulstat, const std::string& sticker, int32_t supplierId)
{
    if (!bulstat.empty())
        return bulstat;
    if (!sticker.empty())
        return sticker;
    return std::to_string(supplierId);
}

// Invoices give 1, or 2 for delivery type 2; other documents give 13, or 14 for delivery type 2.
// Any delivery type other than 2 is treated alike.
uint8_t DeliveryDocumentType(bool isInvoice, int32_t deliveryTypeId)
{
    const bool healthFund = deliveryTypeId == 2;
    if (isInvoice)
        return healthFund ? 2 : 1;
    return healthFund ? 14 : 13;
}

// Without a credit note the result is 5 or 6 and isInvoice is ignored. A credit note gives 7 or 8
// for an invoice, 16 or 17 otherwise. The first of each pair is for correction type 1, the second
// for any other type.
uint8_t CorrectionDocumentType(bool isCreditNote, int32_t correctionTypeId, bool isInvoice)
{
    const bool freeSale = correctionTypeId == 1;
    if (!isCreditNote)
        return freeSale ? 5 : 6;
    if (freeSale)
        return isInvoice ? 7 : 16;
    return isInvoice ? 8 : 17;
}

// An extended-precision quotient kept as a double; 0 for a quantity of 0.
double UnitPrice(double total, double quantity)
{
    // A row with no quantity gets a price of 0 instead of an infinity or NaN from the division,
    // which could not be exported as a price.
    if (quantity == 0)
        return 0;
    return static_cast<double>(static_cast<long double>(total) / static_cast<long double>(quantity));
}

} // namespace

std::string GetSupplierCode(const TDelivery& record)
{
    return SupplierCode(record.SupplierBulstat, record.SupplierSticker, record.SupplierId);
}

std::string GetSupplierCode(const TDeliveryCorrectionInvoice& record)
{
    return SupplierCode(record.SupplierBulstat, record.SupplierSticker, record.SupplierId);
}

void TDelivery::Clear()
{
    DocumentType = 0;
    PaymentTime = 0;
    DocumentNo.clear();
    DocumentDate = Today();
    // Both dates come from one call to Today(), so they agree even if midnight passes during
    // Clear.
    PaymentDate = DocumentDate;
    // Keeps the payment date out of the line of a cleared record.
    PaymentDateRead = false;
    SupplierId = -1;
    SupplierName.clear();
    SupplierIsVatRegistered = true;
    SupplierSticker.clear();
    SupplierBulstat.clear();
    SupplierVatId.clear();
    ArticleId = -1;
    ArticleName.clear();
    ArticleCyrName.clear();
    MeasureAtomicFactor = 1;
    MeasureName.clear();
    MeasureShortName.clear();
    Quantity = 0;
    UnitPrice = 0;
    UnitPriceNoVat = 0;
    Total = 0;
    TotalNoVat = 0;
    ArticleGroupId = -1;
}

// Sets each member from the row without calling Clear first. The one exception is PaymentDate,
// which keeps its earlier value when its setting is off; PaymentDateRead records that, so a reused
// record does not export the previous row's date.
void TDelivery::ReadFromQuery(const FbQuery& query)
{
    const TRowReader row(query);
    DocumentType = DeliveryDocumentType(row.Flag("IS_INVOICE"), row.Integer("DELIVERY_TYPE_ID"));
    PaymentTime = static_cast<uint8_t>(row.Integer("PAYMENT_TIME_ID"));
    DocumentNo = row.Text("DOC_NO");
    DocumentDate = row.Date("DELIVERY_DEL_DATE");
    // The flag is stored with the record, so a later change of the setting does not alter how this
    // row's date is treated. The payment date column is read only when the setting is on.
    PaymentDateRead = AppSettings().ExportDeliveryPaymentDate;
    if (PaymentDateRead)
        PaymentDate = row.Date("DELIVERY_PAYMENT_DATE");
    SupplierId = row.Integer("SUPPLIER_ID");
    SupplierName = row.Name("SUPPLIER_NAME");
    SupplierIsVatRegistered = row.Flag("SUPPLIER_IS_TAX_REGISTERED");
    SupplierSticker = row.Trimmed("SUPPLIER_STICKER");
    SupplierBulstat = row.Trimmed("SUPPLIER_BULSTAT");
    SupplierVatId = row.Trimmed("SUPPLIER_VAT_ID");
    ArticleId = row.Integer("ARTICLE_ID");
    ArticleName = row.Name("ARTICLE_NAME");
    ArticleCyrName = row.Name("ARTICLE_CYR_NAME");
    MeasureAtomicFactor = row.Integer("MEASURE_ATOMIC_FACTOR");
    MeasureName = row.Name("MEASURE_NAME");
    MeasureShortName = row.Name("MEASURE_SHORT_NAME");
    Quantity = row.Float("DELIVERY_QUANTITY");
    Total = row.Float("TOTAL_BUY_PRICE");
    TotalNoVat = row.Float("TOTAL_BUY_PRICE_NO_VAT");
    // The unit price is derived from the row's total, not read from it. The :: is needed because
    // inside the class the member UnitPrice hides the function of that name.
    UnitPrice = ::UnitPrice(Total, Quantity);
    UnitPriceNoVat = ::UnitPrice(TotalNoVat, Quantity);
    ArticleGroupId = row.Integer("ARTICLE_GROUP_ID");
}

std::string TDelivery::GetExportLine() const
{
    return BuildExportLine().Text;
}

TExportLine TDelivery::BuildExportLine() const
{
    CHECK_DOCUMENT_TYPE(DocumentType);
    CHECK_PAYMENT_TIME(PaymentTime);
    const TSettings& settings = AppSettings();
    // The value passes through four decimals before RND takes it to two: a total of 10 for a
    // quantity of 3 gives 3.3333, then 3.33. Price and total are rounded separately, so the
    // exported price times the quantity may differ from the exported total, here 9.99 against
    // 10.00.
    const Fixed4 unitPrice = RND(DoubleToFixed4(settings.IncludeVAT ? UnitPrice : UnitPriceNoVat), 2);
    const Fixed4 total = RND(DoubleToFixed4(settings.IncludeVAT ? Total : TotalNoVat), 2);

    // The order of the calls is the order of the fields. There are 14, and a 15th follows only
    // when a payment date was read and is not today's.
    TLineBuilder line;
    line.Add(DocumentTypeToStr(DocumentType))
        .Add(DocumentNo)
        .Add(ExportDate(DocumentDate))
        .Add(GetSupplierCode(*this))
        .Add(SupplierName)
        .Add(SupplierVatId)
        .Add(ArticleId)
        .Add(ArticleCyrName)
        .Add(MeasureShortName)
        .Add(FormatFloatFixed(Quantity, 3))
        .Add(FormatPrice(unitPrice))
        .Add(FormatPrice(total))
        .Add(PaymentTimeToStr(PaymentTime))
        .Add(ArticleGroupId);
    // A payment date that was never read is today's by definition, also past midnight.
    if (PaymentDateRead && PaymentDate != Today())
        line.Add(ExportDate(PaymentDate));
    return line.Take();
}

void TDeliveryCorrectionInvoice::Clear()
{
    DocumentType = 0;
    PaymentTime = 0;
    CorrectionItemId = -1;
    CorrectionId = -1;
    ArticleId = -1;
    ArticleName.clear();
    ArticleCyrName.clear();
    MeasureAtomicFactor = 1;
    MeasureName.clear();
    MeasureShortName.clear();
    SupplierId = -1;
    SupplierName.clear();
    SupplierIsVatRegistered = true;
    SupplierSticker.clear();
    SupplierBulstat.clear();
    SupplierVatId.clear();
    DocumentNo.clear();
    DocumentDate = Today();
    Quantity = 0;
    UnitPrice = 0;
    UnitPriceNoVat = 0;
    Total = 0;
    TotalNoVat = 0;
}

// Overwrites each member that Clear sets, so a record can be reused from row to row.
void TDeliveryCorrectionInvoice::ReadFromQuery(const FbQuery& query)
{
    const TRowReader row(query);
    // The type depends on three columns together; see CorrectionDocumentType for the combinations.
    DocumentType = CorrectionDocumentType(row.Flag("IS_CREDIT_NOTIFICATION"), row.Integer("N_INV_COR_TYPE_ID"),
                                          row.Flag("IS_INVOICE"));
    // Fixed for corrections; no payment time is read from the row.
    PaymentTime = 1;
    CorrectionItemId = row.Integer("INV_COR_ITEM_ID");
    CorrectionId = row.Integer("INV_COR_ID");
    ArticleId = row.Integer("ARTICLE_ID");
    ArticleName = row.Name("ARTICLE_NAME");
    ArticleCyrName = row.Name("ARTICLE_CYR_NAME");
    MeasureAtomicFactor = row.Integer("MEASURE_ATOMIC_FACTOR");
    MeasureName = row.Name("MEASURE_NAME");
    MeasureShortName = row.Name("MEASURE_SHORT_NAME");
    SupplierId = row.Integer("SUPPLIER_ID");
    SupplierName = row.Name("SUPPLIER_NAME");
    SupplierIsVatRegistered = row.Flag("SUPPLIER_IS_TAX_REGISTERED");
    SupplierSticker = row.Trimmed("SUPPLIER_STICKER");
    SupplierBulstat = row.Trimmed("SUPPLIER_BULSTAT");
    SupplierVatId = row.Trimmed("SUPPLIER_VAT_ID");
    DocumentNo = row.Trimmed("DOC_NO");
    DocumentDate = row.Date("INV_COR_DOCUMENT_DATE");
    // Read as a whole number and exported as it stands, unlike a delivery's quantity, which is a
    // fraction written with three decimals.
    Quantity = row.Integer("INV_COR_ITEM_QUANTITY");
    // Corrections take their unit prices from the row, so no division and no zero-quantity case
    // arises here.
    UnitPrice = row.Float("UNIT_COR_PRICE");
    UnitPriceNoVat = row.Float("UNIT_COR_PRICE_NO_VAT");
    Total = row.Float("TOTAL_COR_PRICE");
    TotalNoVat = row.Float("TOTAL_COR_PRICE_NO_VAT");
}

std::string TDeliveryCorrectionInvoice::GetExportLine() const
{
    return BuildExportLine().Text;
}

TExportLine TDeliveryCorrectionInvoice::BuildExportLine() const
{
    CHECK_DOCUMENT_TYPE(DocumentType);
    CHECK_PAYMENT_TIME(PaymentTime);
    const bool includeVat = AppSettings().IncludeVAT;
    TLineBuilder line;
    // The first 13 fields have the same order as in a delivery line, but the line ends at the
    // payment time: no article group and no payment date follow. Prices go straight to
    // FormatPrice, without the RND step used for deliveries.
    line.Add(DocumentTypeToStr(DocumentType))
        .Add(DocumentNo)
        .Add(ExportDate(DocumentDate))
        .Add(GetSupplierCode(*this))
        .Add(SupplierName)
        .Add(SupplierVatId)
        .Add(ArticleId)
        .Add(ArticleCyrName)
        .Add(MeasureShortName)
        .Add(Quantity)
        .Add(FormatPrice(includeVat ? UnitPrice : UnitPriceNoVat))
        .Add(FormatPrice(includeVat ? Total : TotalNoVat))
        .Add(PaymentTimeToStr(PaymentTime));
    return line.Take();
}
