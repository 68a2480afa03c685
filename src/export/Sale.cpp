/*
 * Turns rows of sales and of sales reports into lines of the sales file, and holds the customer
 * code and name rules that write-offs share. A record is filled from one row and then builds its
 * line, choosing between amounts with and without VAT by the settings of that moment. The
 * reimbursement setting changes the number of fields in a line, so it has to stay the same while
 * one file is written.
 */
#include "Sale.h"

#include "ExportConventions.h"
#include "Izpiswane.h"
#include "LineRecordGuards.h"
#include "RowReader.h"
#include "database/AppMisc.h"
#include "settings/AppSettings.h"
#include "settings/Settings.h"

namespace {

std::string CustomerCode(const std::optional<std::string>& bulstat, const std::optional<std::string>& barcode,
                         const std::optional<std::string>& egn, int32_t customerId)
{
    // The first identifier that is not null wins, and the customer id is the last resort. An empty
    // text counts as present, so it ends the search and gives an empty code.
    if (bulstat)
        return *bulstat;
    if (barcode)
        return *barcode;
    if (egn)
        return *egn;
    return std::to_string(customerId);
}

// Quantity in packs: a four-decimal amount rounded to three places.
std::string PackQuantity(double quantity)
{
    // The two roundings can add up: 2.00046 becomes 2.0005 and then 2.001, although rounding once
    // to three places would give 2.000.
    return FormatFixed4(RND(DoubleToFixed4(quantity), 3), 3);
}

} // namespace

std::string GetCustomerCode(const TSale& record)
{
    return CustomerCode(record.CustomerBulstat, record.CustomerBarcode, record.PatientEgn, record.CustomerId);
}

std::string GetCustomerCode(const TIzpiswane& record)
{
    return CustomerCode(record.CustomerBulstat, record.CustomerBarcode, record.PatientEgn, record.CustomerId);
}

std::string CustomerNameFor(const std::string& invoiceCompanyName, const std::string& customerName)
{
    // Both records read the company name trimmed, so one made only of blanks gives way to the
    // customer name.
    return invoiceCompanyName.empty() ? customerName : invoiceCompanyName;
}

void TSale::Clear()
{
    DocumentType = 0;
    PaymentType = 0;
    SaleId = -1;
    ArticleId = -1;
    ArticleName.clear();
    ArticleCyrName.clear();
    MeasureAtomicFactor = 1;
    MeasureName.clear();
    MeasureShortName.clear();
    DocumentNo = "0";
    HasInvoice = 0;
    SaleDate = Now();
    CustomerId = -1;
    CustomerName.clear();
    InvoiceCompanyName.clear();
    // Barcode and EGN are cleared to empty texts, not to null, so a cleared sale has an empty
    // customer code and not "-1". Reading a row replaces both.
    CustomerBarcode = std::string();
    PatientEgn = std::string();
    CustomerBulstat.reset();
    CustomerVatId.clear();
    Quantity = 0;
    UnitPrice = UnitPriceNoVat = 0;
    Value = ValueNoVat = 0;
    UnitReimbursement = UnitReimbursementNoVat = 0;
    TotalReimbursement = TotalReimbursementNoVat = 0;
    ArticleGroupId = -1;
    Remark.clear();
}

void TSale::ReadFromQuery(const FbQuery& query)
{
    const TRowReader row(query);
    // Sale type 1 gives document type 3; any other value gives 4, the type whose lines carry
    // reimbursement amounts.
    DocumentType = row.Integer("N_SALE_TYPE_ID") == 1 ? 3 : 4;
    // A payment type of 0 is accepted here and refused only when the line is built.
    PaymentType = static_cast<uint8_t>(row.Integer("SALE_PAYMENT_TYPE_ID"));
    SaleId = row.Integer("SALE_ID");
    ArticleId = row.Integer("ARTICLE_ID");
    // Read raw, separators included: the line takes ArticleCyrName and MeasureShortName, which are
    // cleaned, and neither this name nor MeasureName.
    ArticleName = row.Text("ARTICLE_NAME");
    ArticleCyrName = row.Name("ARTICLE_CYR_NAME");
    MeasureAtomicFactor = row.Integer("MEASURE_ATOMIC_FACTOR");
    MeasureName = row.Text("MEASURE_NAME");
    MeasureShortName = row.Name("MEASURE_SHORT_NAME");
    // Null means a sale without an invoice, which then goes out under its own document number with
    // the invoice flag 0. An empty number that is not null still counts as an invoice.
    const auto invoiceNo = row.OptionalText("SALE_INVOICE_NO");
    HasInvoice = invoiceNo ? 1 : 0;
    DocumentNo = invoiceNo ? *invoiceNo : std::to_string(row.Integer("SALE_DOCUMENT_NO"));
    SaleDate = row.Date("SALE_DATE");
    CustomerId = row.Integer("CUSTOMER_ID");
    CustomerName = row.Name("CUSTOMER_NAME");
    InvoiceCompanyName = row.Trimmed("INVOICE_COMPANY_NAME");
    CustomerBarcode = row.OptionalText("CUSTOMER_BARCODE");
    PatientEgn = row.OptionalText("PATIENT_EGN");
    CustomerBulstat = row.OptionalText("CUSTOMER_BULSTAT");
    CustomerVatId = row.Trimmed("CUSTOMER_VAT_ID");
    Quantity = row.Float("SUM_GIVEN_QUANTITY_PACK");
    // Prices stay doubles, unlike the Fixed4 amounts of a write-off, and reach FormatPrice without
    // passing through RND here.
    UnitPrice = row.Float("AVG_ARTICLE_UNIT_CLIENT_PRICE");
    UnitPriceNoVat = row.Float("AVG_ARTICLE_UNIT_C_PRICE_NO_VAT");
    Value = row.Float("SALE_SPR_TOTAL_CLIENT_PRICE");
    ValueNoVat = row.Float("SALE_SPR_T_CLIENT_PRICE_NO_VAT");
    UnitReimbursement = row.Float("AVG_ARTICLE_R_UNIT_PRICE");
    UnitReimbursementNoVat = row.Float("AVG_ARTICLE_R_UNIT_PRICE_NO_VAT");
    TotalReimbursement = row.Float("SALE_ARTICLE_TOTAL_R_PRICE");
    TotalReimbursementNoVat = row.Float("SALE_ARTICLE_T_R_PRICE_NO_VAT");
    ArticleGroupId = row.Integer("ARTICLE_GROUP_ID");
    Remark = row.Trimmed("REMARK");
}

std::string TSale::GetExportLine() const
{
    return BuildExportLine().Text;
}

TExportLine TSale::BuildExportLine() const
{
    // Both guards come before any field is added, so a record that was only cleared is refused.
    CHECK_DOCUMENT_TYPE(DocumentType);
    CHECK_PAYMENT_TYPE(PaymentType);
    const TSettings& settings = AppSettings();
    const bool vat = settings.IncludeVAT;
    const bool healthFund = DocumentType == 4;

    TLineBuilder line;
    line.Add(DocumentTypeToStr(DocumentType))
        .Add(DocumentNo)
        .Add(ExportDate(SaleDate))
        .Add(GetCustomerCode(*this))
        .Add(CustomerNameFor(InvoiceCompanyName, CustomerName))
        .Add(CustomerVatId)
        .Add(ArticleId)
        .Add(ArticleCyrName)
        .Add(MeasureShortName)
        .Add(PackQuantity(Quantity))
        .Add(FormatPrice(vat ? UnitPrice : UnitPriceNoVat));
    // With the setting on, every sale gets the column, left empty for document type 3, so that
    // sale lines agree in their field count: 18 with the two reimbursement columns, 16 without.
    if (settings.ExportReimbursment)
        line.Add(healthFund ? FormatPrice(vat ? UnitReimbursement : UnitReimbursementNoVat) : std::string());
    line.Add(FormatPrice(vat ? Value : ValueNoVat));
    if (settings.ExportReimbursment)
        line.Add(healthFund ? FormatPrice(vat ? TotalReimbursement : TotalReimbursementNoVat) : std::string());
    line.Add(PaymentTypeToStr(PaymentType))
        .Add(HasInvoice ? "1" : "0")
        .Add(ArticleGroupId)
        .Add(Remark);
    return line.Take();
}

void TSalesReport::Clear()
{
    DocumentType = 0;
    PaymentType = 0;
    ArticleId = -1;
    ArticleName.clear();
    ArticleCyrName.clear();
    MeasureAtomicFactor = 1;
    MeasureName.clear();
    MeasureShortName.clear();
    SaleDate = Now();
    DocumentNo.clear();
    Quantity = 0;
    UnitPrice = UnitPriceNoVat = 0;
    Value = ValueNoVat = 0;
}

void TSalesReport::ReadFromQuery(const FbQuery& query)
{
    const TRowReader row(query);
    // Here sale type 2 is singled out, while a sale singles out 1, so a value such as 3 gives
    // document type 9 here but 4 there.
    DocumentType = row.Integer("N_SALE_TYPE_ID") == 2 ? 10 : 9;
    PaymentType = static_cast<uint8_t>(row.Integer("SALE_PAYMENT_TYPE_ID"));
    ArticleId = row.Integer("ARTICLE_ID");
    ArticleName = row.Text("ARTICLE_NAME");
    ArticleCyrName = row.Name("ARTICLE_CYR_NAME");
    MeasureAtomicFactor = row.Integer("MEASURE_ATOMIC_FACTOR");
    MeasureName = row.Text("MEASURE_NAME");
    MeasureShortName = row.Name("MEASURE_SHORT_NAME");
    SaleDate = row.Date("SALE_DATE");
    // The sale date also serves as the document number, so reports of the same day share one.
    // SaleDate must be read before this.
    DocumentNo = DateToCompactStr(SaleDate);
    Quantity = row.Float("SUM_GIVEN_QUANTITY_PACK");
    UnitPrice = row.Float("AVG_SALE_ITEM_SPR_CLIENT_PRICE");
    UnitPriceNoVat = row.Float("AVG_SI_SPR_C_PRICE_NO_VAT");
    Value = row.Float("SALE_SPR_TOTAL_CLIENT_PRICE");
    ValueNoVat = row.Float("SALE_SPR_T_CLIENT_PRICE_NO_VAT");
}

std::string TSalesReport::GetExportLine() const
{
    return BuildExportLine().Text;
}

TExportLine TSalesReport::BuildExportLine() const
{
    CHECK_DOCUMENT_TYPE(DocumentType);
    CHECK_PAYMENT_TYPE(PaymentType);
    const TSettings& settings = AppSettings();
    const bool vat = settings.IncludeVAT;

    TLineBuilder line;
    // The three empty texts hold the places of customer code, name and VAT number, so the article
    // id is field 7, as in a sale line.
    line.Add(DocumentTypeToStr(DocumentType))
        .Add(DocumentNo)
        .Add(ExportDate(SaleDate))
        .Add(std::string())
        .Add(std::string())
        .Add(std::string())
        .Add(ArticleId)
        .Add(ArticleCyrName)
        .Add(MeasureShortName)
        .Add(PackQuantity(Quantity))
        .Add(FormatPrice(vat ? UnitPrice : UnitPriceNoVat));
    // A report has no reimbursement amounts, but the empty columns are still needed: the checker
    // wants all sales lines of a file to agree on having them.
    if (settings.ExportReimbursment)
        line.Add(std::string());
    line.Add(FormatPrice(vat ? Value : ValueNoVat));
    if (settings.ExportReimbursment)
        line.Add(std::string());
    // The line ends here, without the invoice flag, article group and remark of a sale: 13 fields,
    // or 15 with the reimbursement columns.
    line.Add(PaymentTypeToStr(PaymentType));
    return line.Take();
}
