#pragma once

#include "platform/DateTime.h"
#include "platform/WireCompression.h"

#include <optional>
#include <string>
#include <vector>

enum class TCliOperations { All, Deliveries, Sales };

struct TCliOptions {
    TDateTime StartDate = 0;
    TDateTime EndDate = 0;
    TCliOperations Operations = TCliOperations::All;
    int DeliveryTypeId = 0;
    int SaleTypeId = 0;
    std::optional<std::string> RegistryFolder;
    bool AcceptOldDatabase = false;
    bool Progress = false;
    bool Help = false;
    bool Version = false;

    // Values of this run that take the place of the stored ones; nothing is written back.
    std::optional<std::string> Host;
    std::optional<std::string> DatabaseFolder;
    std::optional<std::string> DeliveriesFile;
    std::optional<std::string> SalesFile;
    std::optional<TWireCompression> WireCompression;

    // Where the run report goes (none when absent).
    std::optional<std::string> ReportFile;
};

// Parses the command line; throws std::invalid_argument with a message for the user.
// Dates after `today` are taken as today. --period YYYY-MM|last-month|this-month stands for
// --from and --to.
TCliOptions ParseCliOptions(const std::vector<std::string>& args, TDateTime today);

extern const char* const kCliUsage;
