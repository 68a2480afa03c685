#pragma once

#include "ImportFileChecker.h"

#include <string>
#include <vector>

// The summary of one checked file as the command line shows it (see docs/check.md).
std::string FormatImportCheckText(const TImportFileCheck& check);
// The closing line after the summaries of all files.
std::string FormatImportCheckVerdict(const std::vector<TImportFileCheck>& checks);
// The same summaries as a JSON document (see docs/check.md).
std::string FormatImportCheckJson(const std::vector<TImportFileCheck>& checks);
