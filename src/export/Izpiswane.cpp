/*
 * Fills a write-off record from one query row and turns it into a line of the sales file. Amounts
 * are kept both with and without VAT, and the settings choose between them when the line is built,
 * not when the row is read. A record that was only cleared still has type 0 and payment type 0,
 * which the guards refuse.
 */
#include "Izpiswane.h"

#include "ExportConventions.h"
#include "LineRecordGuards.h"
#include "RowReader.h"
#include "Sale.h"
#include "settings/AppSettings.h"
#include "settings/Settings.h"

namespace {

// Free-sale write-off documents; every other type is a health-fund one.
bool IsFreeSaleWriteOff(int32_t documentTypeId)
{
    return documentTypeId == 3 || documentTypeId == 4 || documentTypeId == 10;
}

} // namespace

void TIzpiswane::Clear()
{
    DocumentType = 0;
    PaymentType = 0;
    ArticleId = -1;
    ArticleName.clear();
    ArticleCyrName.clear();
    MeasureAtomicFactor = 1;
    MeasureName.clear();
    MeasureShortName.clear();
    CustomerId = -1;
    CustomerName.clear();
    InvoiceCompanyName.clear();
    // Null, not empty: GetCustomerCode takes any text that is present, even an empty one, and
    // falls back to the customer id only when all three are null.
    CustomerBarcode.reset();
    PatientEgn.reset();
    CustomerBulstat.reset();
    CustomerVatId.clear();
    DocumentNo.clear();
    DocumentDate = Today();
    Quantity = 0;
    UnitPrice = UnitPriceNoVat = 0;
    Total = TotalNoVat = 0;
}

void TIzpiswane::ReadFromQuery(const FbQuery& query)
{
    const TRowReader row(query);
    DocumentType = IsFreeSaleWriteOff(row.Integer("INV_COR_DOCUMENT_TYPE_ID")) ? 11 : 12;
    // No column is read for this; every write-off gets payment type 1.
    PaymentType = 1;
    ArticleId = row.Integer("ARTICLE_ID");
    ArticleName = row.Name("ARTICLE_NAME");
    ArticleCyrName = row.Name("ARTICLE_CYR_NAME");
    MeasureAtomicFactor = row.Integer("MEASURE_ATOMIC_FACTOR");
    MeasureName = row.Name("MEASURE_NAME");
    MeasureShortName = row.Name("MEASURE_SHORT_NAME");
    CustomerId = row.Integer("CUSTOMER_ID");
    CustomerName = row.Name("CUSTOMER_NAME");
    InvoiceCompanyName = row.Trimmed("INVOICE_COMPANY_NAME");
    CustomerBarcode = row.OptionalText("CUSTOMER_BARCODE");
    PatientEgn = row.OptionalTrimmed("PATIENT_EGN");
    CustomerBulstat = row.OptionalTrimmed("CUSTOMER_BULSTAT");
    CustomerVatId = row.Trimmed("CUSTOMER_VAT_ID");
    DocumentNo = row.Trimmed("DOC_NO");
    DocumentDate = row.Date("IZPISWANE_DATE");
    Quantity = row.Float("SUM_ICI_QUANTITY_PACK");
    UnitPrice = row.Amount("SUM_UNIT_BUY_PRICE");
    UnitPriceNoVat = row.Amount("SUM_UNIT_BUY_PRICE_NO_VAT");
    Total = row.Amount("SUM_BUY_PRICE");
    TotalNoVat = row.Amount("SUM_BUY_PRICE_NO_VAT");
}

std::string TIzpiswane::GetExportLine() const
{
    return BuildExportLine().Text;
}

TExportLine TIzpiswane::BuildExportLine() const
{
    CHECK_DOCUMENT_TYPE(DocumentType);
    CHECK_PAYMENT_TYPE(PaymentType);
    const TSettings& settings = AppSettings();
    // Rounding first leaves the formatter no tie to settle: 1.1250 becomes 1.13 here, while
    // FormatFixed4 alone would give 1.12.
    const Fixed4 unitPrice = RND(settings.IncludeVAT ? UnitPrice : UnitPriceNoVat, 2);
    const Fixed4 total = RND(settings.IncludeVAT ? Total : TotalNoVat, 2);
    // The quantity is a double, so it becomes a four-decimal amount before RND can take it to
    // three places.
    const Fixed4 quantity = RND(DoubleToFixed4(Quantity), 3);
    // When the setting is on, this leaves an empty field before the total and another before the
    // payment type, in the places where a sale line has its reimbursement amounts.
    const std::string reimbursement = settings.ExportReimbursment ? "|" : "";

    TLineBuilder line;
    line.Add(DocumentTypeToStr(DocumentType))
        .Add(DocumentNo)
        .Add(ExportDate(DocumentDate))
        .Add(GetCustomerCode(*this))
        .Add(CustomerNameFor(InvoiceCompanyName, CustomerName))
        .Add(CustomerVatId)
        .Add(ArticleId)
        .Add(ArticleCyrName)
        .Add(MeasureShortName)
        .Add(FormatFixed4(quantity, 3))
        .Add(FormatFixed4(unitPrice, 2))
        .Append("|" + reimbursement + FormatFixed4(total, 2))
        .Append("|" + reimbursement + PaymentTypeToStr(PaymentType));
    return line.Take();
}
