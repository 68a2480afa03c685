/*
 * Describes, as constant tables, which fields an import line of each document type has, and
 * answers lookups on them. Field tables are wrapped into layouts, and the layouts are grouped into
 * a list per kind of document. A line passes through SplitImportLine, ParseDocumentType turns its
 * first field into a code, and the code, with the field count where needed, selects a layout. Code
 * 0 falls into the default branch of each lookup, so an unknown type yields no layout, no counts
 * and an unknown file kind. The switches on the document type are separate, so a new type or
 * layout has to be entered consistently in each of them.
 */
#include "ImportLineSchema.h"


namespace {

using F = TFieldFormat;
using C = TAmountColumn;

// Deliveries file.
constexpr TImportField kDeliveryFields[] = {
    {"document type", F::DocumentType, C::None},
    {"document number", F::Text, C::None},
    {"document date", F::Date, C::None},
    {"supplier code", F::Text, C::None},
    {"supplier name", F::Name, C::None},
    {"supplier VAT number", F::Text, C::None},
    {"article code", F::Integer, C::None},
    {"article name", F::Name, C::None},
    {"measure", F::Name, C::None},
    {"quantity", F::Quantity, C::Quantity},
    {"unit price", F::Price, C::Price},
    {"value", F::Price, C::Value},
    {"payment time", F::PaymentTime, C::None},
    {"article group code", F::Integer, C::None},
    {"payment date", F::Date, C::None},
};

// The first 13 fields of a delivery line, but with a whole-number quantity. It ends at the payment
// time, so neither the article group code nor the payment date follows.
constexpr TImportField kCorrectionFields[] = {
    {"document type", F::DocumentType, C::None},
    {"document number", F::Text, C::None},
    {"document date", F::Date, C::None},
    {"supplier code", F::Text, C::None},
    {"supplier name", F::Name, C::None},
    {"supplier VAT number", F::Text, C::None},
    {"article code", F::Integer, C::None},
    {"article name", F::Name, C::None},
    {"measure", F::Name, C::None},
    {"quantity", F::IntegerQuantity, C::Quantity},
    {"unit price", F::Price, C::Price},
    {"value", F::Price, C::Value},
    {"payment time", F::PaymentTime, C::None},
};

// Sales file, each with and without the reimbursement columns (12 and 14).
constexpr TImportField kSaleFields[] = {
    {"document type", F::DocumentType, C::None},
    {"document number", F::Text, C::None},
    {"document date", F::Date, C::None},
    {"customer code", F::Text, C::None},
    {"customer name", F::Text, C::None},
    {"customer VAT number", F::Text, C::None},
    {"article code", F::Integer, C::None},
    {"article name", F::Name, C::None},
    {"measure", F::Name, C::None},
    {"quantity", F::Quantity, C::Quantity},
    {"unit price", F::Price, C::Price},
    {"value", F::Price, C::Value},
    {"payment method", F::PaymentMethod, C::None},
    {"invoice flag", F::InvoiceFlag, C::None},
    {"article group code", F::Integer, C::None},
    {"remark", F::Text, C::None},
};

// The two reimbursement columns are not adjacent: one goes in before the value and one after it.
// The value therefore moves from field 12 to field 13, and the payment method from 13 to 15, so
// amounts have to be found through their column tag and not by a fixed position.
constexpr TImportField kHealthFundSaleFields[] = {
    {"document type", F::DocumentType, C::None},
    {"document number", F::Text, C::None},
    {"document date", F::Date, C::None},
    {"customer code", F::Text, C::None},
    {"customer name", F::Text, C::None},
    {"customer VAT number", F::Text, C::None},
    {"article code", F::Integer, C::None},
    {"article name", F::Name, C::None},
    {"measure", F::Name, C::None},
    {"quantity", F::Quantity, C::Quantity},
    {"unit price", F::Price, C::Price},
    {"reimbursement", F::Price, C::Reimbursement},
    {"value", F::Price, C::Value},
    {"total reimbursement", F::Price, C::TotalReimbursement},
    {"payment method", F::PaymentMethod, C::None},
    {"invoice flag", F::InvoiceFlag, C::None},
    {"article group code", F::Integer, C::None},
    {"remark", F::Text, C::None},
};

// Same positions as the table above, but both reimbursement fields have to be empty. They keep
// their column tags, so the layout still shows where those columns stand.
constexpr TImportField kFreeSaleReimbursementFields[] = {
    {"document type", F::DocumentType, C::None},
    {"document number", F::Text, C::None},
    {"document date", F::Date, C::None},
    {"customer code", F::Text, C::None},
    {"customer name", F::Text, C::None},
    {"customer VAT number", F::Text, C::None},
    {"article code", F::Integer, C::None},
    {"article name", F::Name, C::None},
    {"measure", F::Name, C::None},
    {"quantity", F::Quantity, C::Quantity},
    {"unit price", F::Price, C::Price},
    {"reimbursement", F::Empty, C::Reimbursement},
    {"value", F::Price, C::Value},
    {"total reimbursement", F::Empty, C::TotalReimbursement},
    {"payment method", F::PaymentMethod, C::None},
    {"invoice flag", F::InvoiceFlag, C::None},
    {"article group code", F::Integer, C::None},
    {"remark", F::Text, C::None},
};

// The document number is checked against the date in field 3, and the customer fields have to be
// empty. With no Text field here, ResolveSeparatorsInText has nothing to join, so a report line
// with surplus fields stays unresolved.
constexpr TImportField kSalesReportFields[] = {
    {"document type", F::DocumentType, C::None},
    {"document number", F::DateNumber, C::None},
    {"document date", F::Date, C::None},
    {"customer code", F::Empty, C::None},
    {"customer name", F::Empty, C::None},
    {"customer VAT number", F::Empty, C::None},
    {"article code", F::Integer, C::None},
    {"article name", F::Name, C::None},
    {"measure", F::Name, C::None},
    {"quantity", F::Quantity, C::Quantity},
    {"unit price", F::Price, C::Price},
    {"reimbursement", F::Empty, C::Reimbursement},
    {"value", F::Price, C::Value},
    {"total reimbursement", F::Empty, C::TotalReimbursement},
    {"payment method", F::PaymentMethod, C::None},
};

// Fields 12 and 14 of the table above are left out, which makes the value field 12 and the payment
// method field 13.
constexpr TImportField kSalesReportNoReimbursementFields[] = {
    {"document type", F::DocumentType, C::None},
    {"document number", F::DateNumber, C::None},
    {"document date", F::Date, C::None},
    {"customer code", F::Empty, C::None},
    {"customer name", F::Empty, C::None},
    {"customer VAT number", F::Empty, C::None},
    {"article code", F::Integer, C::None},
    {"article name", F::Name, C::None},
    {"measure", F::Name, C::None},
    {"quantity", F::Quantity, C::Quantity},
    {"unit price", F::Price, C::Price},
    {"value", F::Price, C::Value},
    {"payment method", F::PaymentMethod, C::None},
};

// Unlike a sales report of the same 15 fields, this one may carry customer data in Text fields, so
// surplus separators can be resolved. Price and value take two decimals here, not the decimals of
// the Price format.
constexpr TImportField kWriteOffFields[] = {
    {"document type", F::DocumentType, C::None},
    {"document number", F::Text, C::None},
    {"document date", F::Date, C::None},
    {"customer code", F::Text, C::None},
    {"customer name", F::Text, C::None},
    {"customer VAT number", F::Text, C::None},
    {"article code", F::Integer, C::None},
    {"article name", F::Name, C::None},
    {"measure", F::Name, C::None},
    {"quantity", F::Quantity, C::Quantity},
    {"unit price", F::TwoDecimals, C::Price},
    {"reimbursement", F::Empty, C::Reimbursement},
    {"value", F::TwoDecimals, C::Value},
    {"total reimbursement", F::Empty, C::TotalReimbursement},
    {"payment method", F::CashPayment, C::None},
};

// Has 13 fields, as the sales report without reimbursement has, so only the document type tells
// the two apart.
constexpr TImportField kWriteOffNoReimbursementFields[] = {
    {"document type", F::DocumentType, C::None},
    {"document number", F::Text, C::None},
    {"document date", F::Date, C::None},
    {"customer code", F::Text, C::None},
    {"customer name", F::Text, C::None},
    {"customer VAT number", F::Text, C::None},
    {"article code", F::Integer, C::None},
    {"article name", F::Name, C::None},
    {"measure", F::Name, C::None},
    {"quantity", F::Quantity, C::Quantity},
    {"unit price", F::TwoDecimals, C::Price},
    {"value", F::TwoDecimals, C::Value},
    {"payment method", F::CashPayment, C::None},
};

// The document number is the only Text field, so surplus separators can only belong there: a line
// of 17 fields is one too many for this layout, and fields 2 and 3 are joined into the number.
constexpr TImportField kValueInvoiceFields[] = {
    {"document type", F::DocumentType, C::None},
    {"document number", F::Text, C::None},
    {"document date", F::Date, C::None},
    {"customer code", F::Empty, C::None},
    {"customer name", F::Empty, C::None},
    {"customer VAT number", F::Empty, C::None},
    {"article code", F::Empty, C::None},
    {"article name", F::Empty, C::None},
    {"measure", F::Empty, C::None},
    {"quantity", F::One, C::Quantity},
    {"unit price", F::TwoDecimals, C::Price},
    {"reimbursement", F::Empty, C::Reimbursement},
    {"value", F::TwoDecimals, C::Value},
    {"total reimbursement", F::Empty, C::TotalReimbursement},
    {"payment method", F::CashPayment, C::None},
    {"invoice flag", F::ValueInvoiceMark, C::None},
};

// A line of this kind with two separators in its document number has 16 fields, the count of the
// table above. The count alone then points to the wrong table, and only the field formats show the
// difference.
constexpr TImportField kValueInvoiceNoReimbursementFields[] = {
    {"document type", F::DocumentType, C::None},
    {"document number", F::Text, C::None},
    {"document date", F::Date, C::None},
    {"customer code", F::Empty, C::None},
    {"customer name", F::Empty, C::None},
    {"customer VAT number", F::Empty, C::None},
    {"article code", F::Empty, C::None},
    {"article name", F::Empty, C::None},
    {"measure", F::Empty, C::None},
    {"quantity", F::One, C::Quantity},
    {"unit price", F::TwoDecimals, C::Price},
    {"value", F::TwoDecimals, C::Value},
    {"payment method", F::CashPayment, C::None},
    {"invoice flag", F::ValueInvoiceMark, C::None},
};

using D = TImportFileKind;

// Drops the payment date by taking the first 14 of 15 fields, so that field has to remain the last
// in the table.
constexpr TImportLineLayout kDelivery{"delivery line", D::Deliveries, false, std::span(kDeliveryFields).first(14)};
constexpr TImportLineLayout kDeliveryWithPaymentDate{"delivery line", D::Deliveries, false, kDeliveryFields};
constexpr TImportLineLayout kCorrection{"delivery correction line", D::Deliveries, false, kCorrectionFields};
constexpr TImportLineLayout kFreeSale{"sale line", D::Sales, false, kSaleFields};
constexpr TImportLineLayout kFreeSaleWithReimbursement{"sale line", D::Sales, true, kFreeSaleReimbursementFields};
// Shares its field table with kFreeSale: without reimbursement columns the two kinds of sale have
// the same fields, and a change to kSaleFields affects both.
constexpr TImportLineLayout kHealthFundSale{"sale line", D::Sales, false, kSaleFields};
constexpr TImportLineLayout kHealthFundSaleWithReimbursement{"sale line", D::Sales, true, kHealthFundSaleFields};
// The plain layout name goes with the table marked NoReimbursement, and the WithReimbursement name
// with the unmarked table. The flag and the table have to agree, since ResolveSeparatorsInText
// filters sales layouts by the flag.
constexpr TImportLineLayout kSalesReport{"sales report line", D::Sales, false, kSalesReportNoReimbursementFields};
constexpr TImportLineLayout kSalesReportWithReimbursement{"sales report line", D::Sales, true, kSalesReportFields};
constexpr TImportLineLayout kWriteOff{"write-off line", D::Sales, false, kWriteOffNoReimbursementFields};
constexpr TImportLineLayout kWriteOffWithReimbursement{"write-off line", D::Sales, true, kWriteOffFields};
constexpr TImportLineLayout kValueInvoice{"value invoice line", D::Sales, false, kValueInvoiceNoReimbursementFields};
constexpr TImportLineLayout kValueInvoiceWithReimbursement{"value invoice line", D::Sales, true, kValueInvoiceFields};

// The order decides which reading wins, as ResolveSeparatorsInText stops at the first layout that
// fits. A line of 16 fields is tried with one surplus separator against 15 fields, then two
// against 14, then three against 13.
constexpr const TImportLineLayout* kDeliveryLayouts[] = {&kDeliveryWithPaymentDate, &kDelivery, &kCorrection};
constexpr const TImportLineLayout* kDebitNoteLayouts[] = {&kCorrection};
constexpr const TImportLineLayout* kFreeSaleLayouts[] = {&kFreeSaleWithReimbursement, &kFreeSale};
constexpr const TImportLineLayout* kHealthFundSaleLayouts[] = {&kHealthFundSaleWithReimbursement, &kHealthFundSale};
constexpr const TImportLineLayout* kSalesReportLayouts[] = {&kSalesReportWithReimbursement, &kSalesReport};
constexpr const TImportLineLayout* kWriteOffLayouts[] = {&kWriteOffWithReimbursement, &kWriteOff};
constexpr const TImportLineLayout* kValueInvoiceLayouts[] = {&kValueInvoiceWithReimbursement, &kValueInvoice};

// These counts repeat the sizes of the layouts listed above and have to be changed together with
// them and with FindImportLineLayout.
constexpr std::size_t kDeliveryCounts[] = {13, 14, 15};
constexpr std::size_t kDebitNoteCounts[] = {13};
constexpr std::size_t kSaleCounts[] = {16, 18};
// Serves both sales reports and write-offs, whose layouts have the same two sizes.
constexpr std::size_t kReportCounts[] = {13, 15};
constexpr std::size_t kValueInvoiceCounts[] = {14, 16};

} // namespace

const char* AmountColumnName(TAmountColumn column)
{
    switch (column) {
    case TAmountColumn::Quantity: return "quantity";
    case TAmountColumn::Price: return "price";
    case TAmountColumn::Reimbursement: return "reimbursement";
    case TAmountColumn::Value: return "value";
    case TAmountColumn::TotalReimbursement: return "totalReimbursement";
    case TAmountColumn::None: break;
    }
    // Reached for None. The switch has no default label, so compilers can warn when a new column
    // lacks a case.
    return "";
}

// The length is tested before any character is read, so an empty field is safe to pass. The match
// is exact: "12" gives 10 + 2 = 12, while "01", " 1" and "16" give 0.
int ParseDocumentType(std::string_view field)
{
    int code = 0;
    if (field.size() == 1 && field[0] >= '1' && field[0] <= '9')
        code = field[0] - '0';
    else if (field.size() == 2 && field[0] == '1' && field[1] >= '0' && field[1] <= '5')
        code = 10 + (field[1] - '0');
    // 7 and 8 pass the digit test above but are not codes of the format, so they are turned into 0
    // here.
    return code == 7 || code == 8 ? 0 : code;
}

TImportFileKind FileKindOfDocumentType(int documentType)
{
    switch (documentType) {
    case 1: case 2: case 5: case 6: case 13: case 14: return TImportFileKind::Deliveries;
    case 3: case 4: case 9: case 10: case 11: case 12: case 15: return TImportFileKind::Sales;
    default: return TImportFileKind::Unknown;
    }
}

// Goes by the exact count, which separators inside a text can distort: a 13-field correction with
// one "|" in its supplier code arrives with 14 fields and gets kDelivery. A match is therefore
// only a candidate until FitsImportLineLayout has checked the fields. The pointer refers to a
// static constant, so it stays valid and must not be freed.
const TImportLineLayout* FindImportLineLayout(int documentType, std::size_t fieldCount)
{
    switch (documentType) {
    case 1: case 2: case 13: case 14:
        if (fieldCount == 13)
            return &kCorrection;
        if (fieldCount == 14)
            return &kDelivery;
        return fieldCount == 15 ? &kDeliveryWithPaymentDate : nullptr;
    case 5: case 6:
        // Only the correction layout applies to these types, so 14 or 15 fields give no layout
        // although types 1 and 2 accept them.
        return fieldCount == 13 ? &kCorrection : nullptr;
    case 3:
        return fieldCount == 16 ? &kFreeSale : fieldCount == 18 ? &kFreeSaleWithReimbursement : nullptr;
    case 4:
        return fieldCount == 16 ? &kHealthFundSale : fieldCount == 18 ? &kHealthFundSaleWithReimbursement : nullptr;
    case 9: case 10:
        return fieldCount == 13 ? &kSalesReport : fieldCount == 15 ? &kSalesReportWithReimbursement : nullptr;
    case 11: case 12:
        return fieldCount == 13 ? &kWriteOff : fieldCount == 15 ? &kWriteOffWithReimbursement : nullptr;
    case 15:
        // Here 16 fields mean that the reimbursement columns are present, whereas for types 3 and
        // 4 the same count means that they are absent.
        return fieldCount == 14 ? &kValueInvoice : fieldCount == 16 ? &kValueInvoiceWithReimbursement : nullptr;
    default:
        return nullptr;
    }
}

// The span views a static array, so nothing is copied. For an unknown type it is empty, and the
// loop in ResolveSeparatorsInText simply finds no layout to try.
std::span<const TImportLineLayout* const> ImportLineLayouts(int documentType)
{
    switch (documentType) {
    case 1: case 2: case 13: case 14: return kDeliveryLayouts;
    case 5: case 6: return kDebitNoteLayouts;
    case 3: return kFreeSaleLayouts;
    case 4: return kHealthFundSaleLayouts;
    case 9: case 10: return kSalesReportLayouts;
    case 11: case 12: return kWriteOffLayouts;
    case 15: return kValueInvoiceLayouts;
    default: return {};
    }
}

std::span<const std::size_t> AllowedFieldCounts(int documentType)
{
    switch (documentType) {
    case 1: case 2: case 13: case 14: return kDeliveryCounts;
    case 5: case 6: return kDebitNoteCounts;
    case 3: case 4: return kSaleCounts;
    case 9: case 10: case 11: case 12: return kReportCounts;
    case 15: return kValueInvoiceCounts;
    default: return {};
    }
}

// The fields are views into the line, so its characters have to outlive them. JoinFields relies on
// this too: it rebuilds a text by stretching a view from one field to the end of a later one,
// separators included. Entries past Count are not cleared when the struct is reused.
void SplitImportLine(std::string_view line, TImportLineFields& fields)
{
    // A plain loop: fields are short, where a search call per field costs more than it saves.
    std::size_t count = 0;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '|')
            continue;
        // Past the capacity, fields are counted but not stored. A line with 300 separators gives
        // Count 301 with 256 entries filled, so Count has to be compared with Capacity before it
        // is used as an index bound, as ResolveSeparatorsInText does.
        if (count < TImportLineFields::Capacity)
            fields.Fields[count] = line.substr(begin, i - begin);
        ++count;
        begin = i + 1;
    }
    // The last field has no separator after it. If the line ends in "|", begin equals the line's
    // size, which substr accepts, giving an empty field: "a|b|" has three fields. An empty line
    // has one empty field, so Count is at least 1.
    if (count < TImportLineFields::Capacity)
        fields.Fields[count] = line.substr(begin);
    fields.Count = count + 1;
}
