#pragma once

#include "ImportLineSchema.h"

#include <optional>
#include <vector>

// Whether every field of a line with the layout's field count is well-formed for the layout.
bool FitsImportLineLayout(const TImportLineFields& fields, const TImportLineLayout& layout);

// A line read with a text field that holds the separator.
struct TResolvedImportLine {
    const TImportLineLayout* Layout = nullptr;
    TImportLineFields Fields;     // the line's fields with that text field whole
    std::size_t TextField = 0;    // from 1
    // Every text field (from 1) that gives a well-formed line: the line alone cannot tell them apart.
    std::vector<std::size_t> TextFields;
    bool TwoTexts = false;  // two of the text fields hold separators
    // Three or more text fields hold separators; TextFields then names those of the first reading.
    bool SeveralTexts = false;
};

// The exporter writes some texts without removing "|" (document numbers, supplier and customer
// codes, company names, VAT numbers, remarks), which gives the line more fields than its layout.
// Finds the layout of the document type with fewer fields, and the text fields, whose joining
// with the fields after them gives a line where every field is well-formed; the line is read with
// the first of them (the amounts land in the same fields whichever it is). One text field
// holding all the separators is tried first, then two sharing them, then any number of them (the
// first reading found is taken). `reimbursementColumns`, when known, keeps to the sales layouts
// with or without the reimbursement columns.
bool ResolveSeparatorsInText(const TImportLineFields& fields, int documentType,
    std::optional<bool> reimbursementColumns, TResolvedImportLine& resolved);
