#include "HealthFundInvoice.h"

#include "ExportConventions.h"
#include "RowReader.h"
#include "settings/AppSettings.h"
#include "settings/Settings.h"

std::string GetHealthFundInvoiceLine(const FbQuery& query)
{
    const TRowReader row(query);
    const std::string invoiceNo = row.Trimmed("INVOICE_NO");
    const TDateTime invoiceDate = row.Date("INVOICE_DATE");
    const std::string total = FormatFixed4(row.Amount("TOTAL"), 2);
    const std::string reimbursement = AppSettings().ExportReimbursment ? "|" : "";

    std::string line;
    line.reserve(64 + invoiceNo.size());
    line += DocumentTypeToStr(15);
    line += "|" + invoiceNo;
    line += "|" + ExportDate(invoiceDate);
    line += "|||||||";
    line += "1";
    line += "|" + total;
    line += "|" + reimbursement + total;
    line += "|" + reimbursement + PaymentTypeToStr(1);
    line += "|Tuk da izleze";
    return line;
}
