#pragma once

// The program's string table: captions, messages and status texts (UTF-8).
namespace AppConst {

inline constexpr const char* ApplicationTitle = "Експорт към Кредора";
inline constexpr const char* ConnectErrorMessage = "Грешка при свързване с базата данни!";
inline constexpr const char* ConnectLocationCaption = "База данни: ";
inline constexpr const char* ConnectReasonCaption = "Причина: ";
inline constexpr const char* NoDatabaseLocationReason =
    "Не е зададено местоположение на базата данни (бутон \"Настройки\").";
// Reasons of a failed connect that the server's or the system's words would hide.
inline constexpr const char* UserNameTooLongReason =
    "Сървърът не приема потребителско име, по-дълго от 31 байта (31 латински или 15 кирилски букви).";
inline constexpr const char* PasswordTooLongReason = "Паролата е твърде дълга (най-много 255 байта).";
inline constexpr const char* ServerDidNotAnswerReason =
    "Сървърът прие връзката, но не отговори за %d секунди (зает, спрян или не е сървър на база данни).";
inline constexpr const char* RememberCredentialsFailed = "Потребителят и паролата не можаха да бъдат запомнени.";
inline constexpr const char* ExportFileCaption = "Файл: ";
// An export file where none may go: "Файлът за доставките "P" е папка!", a line break and
// what to do.
inline constexpr const char* DeliveriesFileSubject = "Файлът за доставките";
inline constexpr const char* SalesFileSubject = "Файлът за продажбите";
inline constexpr const char* DeliveriesFileAsOther = "е същият като файла за доставките ";
inline constexpr const char* SalesFileAsOther = "е същият като файла за продажбите ";
inline constexpr const char* FolderRefusal = "е папка!";
inline constexpr const char* DatabaseFileRefusal = "е файлът на базата данни!";
inline constexpr const char* SettingsFileRefusal = "е файлът с настройки ";
inline constexpr const char* NothingWrittenChooseAnother =
    "Не е записан нито един файл. Изберете друг файл (бутон \"Настройки\").";
inline constexpr const char* ExportFileBusyMessage = "Друг експорт записва във файла ";
inline constexpr const char* WaitForExportMessage = "Моля, изчакайте експорта на данните!";
// The wait window's button that stops a running export, and the status bar after it did.
inline constexpr const char* CancelExportCaption = "&Прекъсни";
inline constexpr const char* ExportCancelledStatus = "Експортът е прекъснат!";
inline constexpr const char* ConnectingMessage = "Установяване на връзка с базата данни...";
inline constexpr const char* RedirectDatabaseQuestion = "Желаете ли да пренасочите пътя до базата данни \"%s\"?";
inline constexpr const char* NoRecords = "Няма записи!";
inline constexpr const char* RecordNumberCaption = "No. на запис:";
inline constexpr const char* RecordCountCaption = "Брой записи:";

inline constexpr const char* OperationAll = "Всички";
inline constexpr const char* OperationDeliveries = "Доставки";
inline constexpr const char* OperationSales = "Продажби";

inline constexpr const char* DeliveryTypeAll = "Всички";
inline constexpr const char* DeliveryTypeFreeSale = "Само за свободна продажба";
inline constexpr const char* DeliveryTypeHealthFund = "Само за здравна каса";
inline constexpr const char* SaleTypeAll = "Всички";
inline constexpr const char* SaleTypeDirect = "Директна продажба";
inline constexpr const char* SaleTypePrescriptions = "Рецепти НЗОК";

inline constexpr const char* StartDateCaption = "От дата:";
inline constexpr const char* EndDateCaption = "До дата:";
inline constexpr const char* OperationsCaption = "Тип:";
inline constexpr const char* DeliveryTypeCaption = "Доставка:";
inline constexpr const char* SaleTypeCaption = "Продажба:";

inline constexpr const char* ExportAction = "Експортирай";
inline constexpr const char* SettingsAction = "Настройки";
inline constexpr const char* InformationAction = "Информация";
inline constexpr const char* CancelAction = "Затвори";

// The per-user key of the main window's remembered values, followed by the window's name.
inline constexpr const char* FormStoreKeyPrefix = "Software\\Orvanta\\ExportKredora\\";

} // namespace AppConst
