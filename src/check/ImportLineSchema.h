#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The layouts of the lines of both import files: which field holds what, and in which format the
// exporter writes it. A layout follows from the line's document type (field 1) and its number of
// fields, which depends on the line kind and on the settings (reimbursement columns, payment date).

enum class TImportFileKind : uint8_t { Unknown, Deliveries, Sales };

enum class TFieldFormat : uint8_t {
    DocumentType,
    Text,             // may hold the separator: the exporter writes some texts without removing it
    Name,             // a text from which the exporter removes the separator
    Date,             // dd.MM.yyyy
    DateNumber,       // yyyyMMdd, the date of field 3
    Integer,          // a 32-bit signed integer
    IntegerQuantity,  // an integer quantity
    Quantity,         // three decimals
    Price,            // the round factor's decimals (2 to 5), the same in the whole file
    TwoDecimals,
    Empty,
    PaymentTime,      // 1 or 2
    PaymentMethod,    // 1 to 255: 1 to 6 are the known methods, the database may hold more
    CashPayment,      // always "1"
    InvoiceFlag,      // "0" or "1"
    One,              // the literal "1"
    ValueInvoiceMark, // the literal "Tuk da izleze"
};

// The amount columns whose sums are the control totals, in file order.
enum class TAmountColumn : uint8_t { None, Quantity, Price, Reimbursement, Value, TotalReimbursement };
inline constexpr std::size_t kAmountColumnCount = 5;
// "quantity", "price", "reimbursement", "value", "totalReimbursement"
const char* AmountColumnName(TAmountColumn column);

struct TImportField {
    const char* Name;
    TFieldFormat Format;
    TAmountColumn Column;
};

struct TImportLineLayout {
    const char* Kind;  // e.g. "sale line"
    TImportFileKind File;
    bool ReimbursementColumns;  // a sales-file layout with the reimbursement columns
    std::span<const TImportField> Fields;
};

// The document type codes of the format (1 to 6, 9 to 15), 0 for any other text.
int ParseDocumentType(std::string_view field);
TImportFileKind FileKindOfDocumentType(int documentType);
// The layout of a line of `documentType` with `fieldCount` fields; nullptr when there is none.
const TImportLineLayout* FindImportLineLayout(int documentType, std::size_t fieldCount);
// Every layout of the document type, the one with the most fields first.
std::span<const TImportLineLayout* const> ImportLineLayouts(int documentType);
// The field counts that the document type allows, in ascending order (empty for an unknown type).
std::span<const std::size_t> AllowedFieldCounts(int documentType);

// The fields of one line. Only the first Capacity fields are kept; Count counts them all. A remark
// of the database may hold many "|": room for a line with 230 of them in its texts.
struct TImportLineFields {
    static constexpr std::size_t Capacity = 256;
    std::array<std::string_view, Capacity> Fields;
    std::size_t Count = 0;
};
void SplitImportLine(std::string_view line, TImportLineFields& fields);
