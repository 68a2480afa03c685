#pragma once

#include "platform/DateTime.h"
#include "platform/WireCompression.h"

#include <optional>
#include <string>

// The options of one export run: what the command line gives a single run, and what the chain
// gives the run of each of its pharmacies.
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
