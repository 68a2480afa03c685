#pragma once

#include "ExportProcessor.h"

#include <string>

// "Процесът зашърши успешно!" followed by the written files, lines separated by CR.
std::string BuildExportSuccessMessage(const TExportResult& result, const std::string& deliveriesFileName,
                                      const std::string& salesFileName);
// "Възникна грешка по време на процеса!", CR and the error's own text.
std::string WrapExportError(const std::string& errorText);
