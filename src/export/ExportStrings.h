#pragma once

// The wait-window texts of the export steps: fetching, counting, processing.
struct TExportStepTexts {
    const char* Fetching;
    const char* Counting;
    const char* Processing;
};

namespace ExportStrings {

inline constexpr TExportStepTexts Deliveries{
    "Получаване на данни за доставки!", "Преброяване на доставките!", "Обработване на доставките"};
inline constexpr TExportStepTexts DeliveryCorrections{
    "Получаване на данни за корекционни към доставки!", "Преброяване на корекциите към доставки!",
    "Обработване на корекционни към доставки"};
inline constexpr TExportStepTexts Sales{
    "Получаване на данни за продажби!", "Преброяване на продажбите!", "Обработване на продажбите"};
inline constexpr TExportStepTexts WriteOffs{
    "Получаване на данни за изписванията!", "Преброяване на изписванията!", "Обработване на изписвания"};
// The processing text is written with a Latin "a" in "нa", as the program has always shown it.
inline constexpr TExportStepTexts SalesReports{
    "Получаване на данни за отчет на продажбите!", "Преброяване на отчетите на продажби!",
    "Обработване н\x61 отчети за извършени продажби"};
inline constexpr TExportStepTexts HealthFundInvoices{
    "Получаване на данни за стойностните фактури към НЗОК!", "Преброяване на стойностните фактури към НЗОК!",
    "Обработване на стойностните фактури към НЗОК!"};

} // namespace ExportStrings
