#include "CliOptions.h"

#include "platform/Exception.h"

#include <algorithm>
#include <regex>
#include <stdexcept>

const char* const kCliUsage =
    "Usage: export-kredora-cli --from DD.MM.YYYY --to DD.MM.YYYY\n"
    "                          [--operations all|deliveries|sales] [--delivery-type 0|1|2]\n"
    "                          [--sale-type 0|1|2] [--registry DIR] [--accept-old-database] [--progress]\n";

namespace {

TDateTime ParseDateArgument(const std::string& option, const std::string& text)
{
    static const std::regex shape(R"(\d{2}\.\d{2}\.\d{4})");
    if (!std::regex_match(text, shape))
        throw std::invalid_argument(option + ": expected a date DD.MM.YYYY, got '" + text + "'");
    try {
        return ParseDate(text);
    } catch (const EConvertError&) {
        throw std::invalid_argument(option + ": '" + text + "' is not a valid date");
    }
}

int ParseTypeArgument(const std::string& option, const std::string& text)
{
    if (text != "0" && text != "1" && text != "2")
        throw std::invalid_argument(option + ": expected 0, 1 or 2, got '" + text + "'");
    return text[0] - '0';
}

TCliOperations ParseOperations(const std::string& text)
{
    if (text == "all")
        return TCliOperations::All;
    if (text == "deliveries")
        return TCliOperations::Deliveries;
    if (text == "sales")
        return TCliOperations::Sales;
    throw std::invalid_argument("--operations: expected all, deliveries or sales, got '" + text + "'");
}

} // namespace

TCliOptions ParseCliOptions(const std::vector<std::string>& args, TDateTime today)
{
    TCliOptions options;
    bool haveFrom = false;
    bool haveTo = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw std::invalid_argument(option + ": a value is missing");
            return args[++i];
        };
        if (option == "--from") {
            options.StartDate = ParseDateArgument(option, value());
            haveFrom = true;
        } else if (option == "--to") {
            options.EndDate = ParseDateArgument(option, value());
            haveTo = true;
        } else if (option == "--operations") {
            options.Operations = ParseOperations(value());
        } else if (option == "--delivery-type") {
            options.DeliveryTypeId = ParseTypeArgument(option, value());
        } else if (option == "--sale-type") {
            options.SaleTypeId = ParseTypeArgument(option, value());
        } else if (option == "--registry") {
            options.RegistryFolder = value();
        } else if (option == "--accept-old-database") {
            options.AcceptOldDatabase = true;
        } else if (option == "--progress") {
            options.Progress = true;
        } else if (option == "--help" || option == "-h") {
            options.Help = true;
            return options;
        } else {
            throw std::invalid_argument("unknown argument '" + option + "'");
        }
    }
    if (!haveFrom || !haveTo)
        throw std::invalid_argument("--from and --to are required");
    options.StartDate = std::min(options.StartDate, today);
    options.EndDate = std::min(options.EndDate, today);
    if (options.EndDate < options.StartDate)
        throw std::invalid_argument("the end date lies before the start date");
    return options;
}
