#pragma once

#include "ExportProcessor.h"
#include "platform/DateTime.h"

#include <optional>
#include <string>

// "Процесът зашърши успешно!" followed by the written files, lines separated by CR.
std::string BuildExportSuccessMessage(const TExportResult& result, const std::string& deliveriesFileName,
                                      const std::string& salesFileName);
// A file that a run put in place, with its line ends as they lie on disk (none when they could
// not be counted).
struct TExportedFile {
    std::string Path;
    std::optional<long long> Lines;
};

// The success message of the window program: the first line of BuildExportSuccessMessage, then,
// when a file was written, the period and each written file with its line count, lines
// separated by CR. (The command line keeps the short message: its output is compared byte for
// byte by the scripts that read it.)
std::string BuildExportSummaryMessage(const TExportResult& result, TDateTime startDate, TDateTime endDate,
                                      const TExportedFile& deliveries, const TExportedFile& sales);
// "Възникна грешка по време на процеса!", CR and the error's own text.
std::string WrapExportError(const std::string& errorText);
