#include "ExportMessages.h"

std::string BuildExportSuccessMessage(const TExportResult& result, const std::string& deliveriesFileName,
                                      const std::string& salesFileName)
{
    std::string message = "Процесът зашърши успешно!";
    if (result.DeliveriesExported)
        message += "\rФайл за доставките: \"" + deliveriesFileName + "\"";
    if (result.SalesExported)
        message += "\rФайл за продажбите: \"" + salesFileName + "\"";
    return message;
}

std::string WrapExportError(const std::string& errorText)
{
    return "Възникна грешка по време на процеса!\r" + errorText;
}
