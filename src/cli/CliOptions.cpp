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

TDateTime LastDayOfMonth(int year, int month)
{
    return month == 12 ? EncodeDate(year, 12, 31) : EncodeDate(year, month + 1, 1) - 1;
}

struct TPeriod {
    TDateTime From;
    TDateTime To;
};

TPeriod MonthPeriod(int year, int month)
{
    return {EncodeDate(year, month, 1), LastDayOfMonth(year, month)};
}

TPeriod ParsePeriod(const std::string& text, TDateTime today)
{
    const DateParts now = DecodeDate(today);
    if (text == "this-month")
        return {EncodeDate(now.Year, now.Month, 1), today};
    if (text == "last-month")
        return now.Month == 1 ? MonthPeriod(now.Year - 1, 12) : MonthPeriod(now.Year, now.Month - 1);
    static const std::regex shape(R"((\d{4})-(\d{2}))");
    std::smatch parts;
    if (std::regex_match(text, parts, shape)) {
        const int year = std::stoi(parts[1]);
        const int month = std::stoi(parts[2]);
        if (year >= 1 && month >= 1 && month <= 12) {
            if (EncodeDate(year, month, 1) > today)
                throw std::invalid_argument("--period: " + text + " has not begun yet");
            return MonthPeriod(year, month);
        }
    }
    throw std::invalid_argument("--period: expected YYYY-MM, last-month or this-month, got '" + text + "'");
}

const std::string& NonEmpty(const std::string& option, const std::string& text)
{
    if (text.empty())
        throw std::invalid_argument(option + ": the value is empty");
    return text;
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

TWireCompression ParseWireCompressionArgument(const std::string& option, const std::string& text)
{
    if (const auto mode = ParseWireCompression(text))
        return *mode;
    throw std::invalid_argument(option + ": expected auto, on or off, got '" + text + "'");
}

} // namespace

TCliOptions ParseCliOptions(const std::vector<std::string>& args, TDateTime today)
{
    TCliOptions options;
    bool haveFrom = false;
    bool haveTo = false;
    std::optional<TPeriod> period;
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
        } else if (option == "--period") {
            period = ParsePeriod(value(), today);
        } else if (option == "--host") {
            options.Host = NonEmpty(option, value());
        } else if (option == "--database-folder") {
            options.DatabaseFolder = NonEmpty(option, value());
        } else if (option == "--deliveries-file") {
            options.DeliveriesFile = NonEmpty(option, value());
        } else if (option == "--sales-file") {
            options.SalesFile = NonEmpty(option, value());
        } else if (option == "--wire-compression") {
            options.WireCompression = ParseWireCompressionArgument(option, value());
        } else if (option == "--report") {
            options.ReportFile = NonEmpty(option, value());
        } else if (option == "--accept-old-database") {
            options.AcceptOldDatabase = true;
        } else if (option == "--progress") {
            options.Progress = true;
        } else if (option == "--help" || option == "-h") {
            options.Help = true;
            return options;
        } else if (option == "--version") {
            options.Version = true;
            return options;
        } else {
            throw std::invalid_argument("unknown argument '" + option + "'");
        }
    }
    if (period) {
        if (haveFrom || haveTo)
            throw std::invalid_argument("--period cannot be given together with --from or --to");
        options.StartDate = period->From;
        options.EndDate = period->To;
        haveFrom = haveTo = true;
    }
    if (!haveFrom || !haveTo)
        throw std::invalid_argument("--from and --to are required");
    options.StartDate = std::min(options.StartDate, today);
    options.EndDate = std::min(options.EndDate, today);
    if (options.EndDate < options.StartDate)
        throw std::invalid_argument("the end date lies before the start date");
    return options;
}
