/*
 * Turns one query row straight into an invoice line with no record object in between; the
 * text-only call just takes the text of that line.
 */
#include "HealthFundInvoice.h"

#include "ExportConventions.h"
#include "RowReader.h"
#include "settings/AppSettings.h"
#include "settings/Settings.h"

TExportLine BuildHealthFundInvoiceLine(const FbQuery& query)
{
    const TRowReader row(query);
    const std::string invoiceNo = row.Trimmed("INVOICE_NO");
    const TDateTime invoiceDate = row.Date("INVOICE_DATE");
    // Formatted without RND first, so a tie goes to the even digit: 0.1250 gives 0.12.
    const std::string total = FormatFixed4(row.Amount("TOTAL"), 2);
    // Put before a value, this extra "|" leaves an empty field ahead of it, once before the total
    // and once before the payment type.
    const std::string reimbursement = AppSettings().ExportReimbursment ? "|" : "";

    TLineBuilder line;
    line.Add(DocumentTypeToStr(15))
        .Add(invoiceNo)
        .Add(ExportDate(invoiceDate))
        .Append("|||||||1")
        .Append("|" + total)
        .Append("|" + reimbursement + total)
        .Append("|" + reimbursement + PaymentTypeToStr(1))
        .Append("|Tuk da izleze");
    return line.Take();
}

std::string GetHealthFundInvoiceLine(const FbQuery& query)
{
    return BuildHealthFundInvoiceLine(query).Text;
}
