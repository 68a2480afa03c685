#pragma once

#include "platform/DateTime.h"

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
};

// Parses the command line; throws std::invalid_argument with a message for the user.
// Dates after `today` are taken as today.
TCliOptions ParseCliOptions(const std::vector<std::string>& args, TDateTime today);

extern const char* const kCliUsage;
