/*
 * Builds the texts shown to the user after an export run, for success and for failure. Both
 * success messages begin with the same line and add one line per exported side. The short one
 * passes no line counts, while the summary adds the period and the counts it is given.
 */
#include "ExportMessages.h"

namespace {

const char* const kSuccessLine = "Процесът зашърши успешно!";

// " (1 ред)", " (62 реда)"; nothing when the count is not known.
std::string LineCountText(const std::optional<long long>& lines)
{
    if (!lines)
        return std::string();
    // Only exactly 1 takes the singular, so 21 gives "21 реда".
    return " (" + std::to_string(*lines) + (*lines == 1 ? " ред)" : " реда)");
}

std::string FileLine(const char* caption, const TExportedFile& file)
{
    // The CR stands in front, so each file line can be added to a message that has no trailing
    // line break.
    return std::string("\r") + caption + "\"" + file.Path + "\"" + LineCountText(file.Lines);
}

} // namespace

std::string BuildExportSuccessMessage(const TExportResult& result, const std::string& deliveriesFileName,
                                      const std::string& salesFileName)
{
    std::string message = kSuccessLine;
    if (result.DeliveriesExported)
        message += FileLine("Файл за доставките: ", {deliveriesFileName, std::nullopt});
    if (result.SalesExported)
        message += FileLine("Файл за продажбите: ", {salesFileName, std::nullopt});
    return message;
}

std::string BuildExportSummaryMessage(const TExportResult& result, TDateTime startDate, TDateTime endDate,
                                      const TExportedFile& deliveries, const TExportedFile& sales)
{
    std::string message = kSuccessLine;
    // When neither side was exported there is no period line either.
    if (!result.DeliveriesExported && !result.SalesExported)
        return message;
    message += "\rПериод: от " + FormatDate(startDate) + " до " + FormatDate(endDate);
    if (result.DeliveriesExported)
        message += FileLine("Файл за доставките: ", deliveries);
    if (result.SalesExported)
        message += FileLine("Файл за продажбите: ", sales);
    return message;
}

std::string WrapExportError(const std::string& errorText)
{
    return "Възникна грешка по време на процеса!\r" + errorText;
}
