#pragma once

#include "ExportLine.h"

#include <string>

class FbQuery;

// The line of a health-fund value invoice (document type 15), built straight from the row.
std::string GetHealthFundInvoiceLine(const FbQuery& query);
TExportLine BuildHealthFundInvoiceLine(const FbQuery& query);  // with its field ends
