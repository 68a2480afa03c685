#pragma once

#include "ImportLineSchema.h"

#include <optional>

// Whether every field of a line with the layout's field count is well-formed for the layout.
bool FitsImportLineLayout(const TImportLineFields& fields, const TImportLineLayout& layout);

// A line read with a text field that holds the separator.
struct TResolvedImportLine {
    const TImportLineLayout* Layout = nullptr;
    TImportLineFields Fields;     // the line's fields with that text field whole
    std::size_t TextField = 0;    // from 1
};

// The exporter writes some texts without removing "|" (document numbers, supplier and customer
// codes, company names, VAT numbers, remarks), which gives the line more fields than its layout.
// Finds the layout of the document type with fewer fields, and the first text field, whose
// joining with the fields after it gives a line where every field is well-formed. Only one text
// field is taken to hold separators. `reimbursementColumns`, when known, keeps to the sales layouts
// with or without the reimbursement columns.
bool ResolveSeparatorsInText(const TImportLineFields& fields, int documentType,
    std::optional<bool> reimbursementColumns, TResolvedImportLine& resolved);
