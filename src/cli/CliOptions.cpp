#include "CliOptions.h"

#include "CliCommandLine.h"
#include "platform/Exception.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <utility>
#include <regex>
#include <stdexcept>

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

const int kMaxJobs = 64;
const int kMaxTimeoutSeconds = 7 * 24 * 3600;

int ParseCount(const std::string& option, const std::string& text, int maximum)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > maximum)
        throw std::invalid_argument(option + ": expected a whole number from 1 to " + std::to_string(maximum) +
                                    ", got '" + text + "'");
    return value;
}

// The options that name one pharmacy's server and files, which the chain's list gives.
bool IsPerPharmacyOption(const std::string& option)
{
    return option == "--host" || option == "--database-folder" || option == "--deliveries-file" ||
           option == "--sales-file";
}

// An option that belongs to another command than the one given.
[[noreturn]] void RefuseOtherCommandsOption(const std::string& option, TCliCommand command)
{
    if (command == TCliCommand::Chain && IsPerPharmacyOption(option))
        throw std::invalid_argument(option + " cannot be given with --chain (the list names each pharmacy)");
    if (command == TCliCommand::Chain && option == "--check")
        throw std::invalid_argument(option + " cannot be given with --chain");
    for (const TCliCommand other : {TCliCommand::Chain, TCliCommand::Check})
        if (other != command && FindCliOption(option, other))
            throw std::invalid_argument(option + " belongs to " + CliCommandName(other));
    throw std::invalid_argument("unknown argument '" + option + "'");
}

class TRunParser {
public:
    TRunParser(const std::vector<std::string>& args, TDateTime today, TCliCommand command)
        : m_args(args), m_today(today), m_command(command)
    {
    }

    TChainOptions Parse()
    {
        try {
            ParseArguments();
            if (!m_parsed.Export.Help && !m_parsed.Export.Version)
                Complete();
        } catch (const std::invalid_argument&) {
            // "--output --period 2024-03": the option took the next option for its value.
            if (m_optionAsValue)
                throw std::invalid_argument(m_optionAsValue->first + ": a value is missing ('" +
                                            m_optionAsValue->second + "' is the next option)");
            throw;
        }
        return m_parsed;
    }

private:
    void ParseArguments()
    {
        std::set<std::string> given;
        for (m_next = 0; m_next < m_args.size();) {
            const std::string& arg = m_args[m_next++];
            const TCliOption* option = FindCliOption(arg, m_command);
            if (!option)
                RefuseOtherCommandsOption(arg, m_command);
            if (!given.insert(option->Name).second)
                throw std::invalid_argument(std::string(option->Name) + " is given twice");
            Take(option->Name, option->Value ? Value(option->Name) : std::string());
            if (m_parsed.Export.Help || m_parsed.Export.Version)
                return;
        }
    }

    std::string Value(const std::string& option)
    {
        if (m_next >= m_args.size())
            throw std::invalid_argument(option + ": a value is missing");
        const std::string& value = m_args[m_next++];
        if (!m_optionAsValue && IsCliOption(value))
            m_optionAsValue.emplace(option, value);
        return value;
    }

    // The chain's own options take no empty value.
    std::string ChainValue(const std::string& option, const std::string& value) const
    {
        if (value.empty())
            throw std::invalid_argument(option + ": a value is missing");
        return value;
    }

    void Take(const std::string& option, const std::string& value)
    {
        TCliOptions& run = m_parsed.Export;
        if (option == "--from") {
            run.StartDate = ParseDateArgument(option, value);
            m_haveFrom = true;
        } else if (option == "--to") {
            run.EndDate = ParseDateArgument(option, value);
            m_haveTo = true;
        } else if (option == "--operations") {
            run.Operations = ParseOperations(value);
        } else if (option == "--delivery-type") {
            run.DeliveryTypeId = ParseTypeArgument(option, value);
        } else if (option == "--sale-type") {
            run.SaleTypeId = ParseTypeArgument(option, value);
        } else if (option == "--registry") {
            run.RegistryFolder = value;
        } else if (option == "--period") {
            m_period = ParsePeriod(value, m_today);
        } else if (option == "--host") {
            run.Host = NonEmpty(option, value);
        } else if (option == "--database-folder") {
            run.DatabaseFolder = NonEmpty(option, value);
        } else if (option == "--deliveries-file") {
            run.DeliveriesFile = NonEmpty(option, value);
        } else if (option == "--sales-file") {
            run.SalesFile = NonEmpty(option, value);
        } else if (option == "--wire-compression") {
            run.WireCompression = ParseWireCompressionArgument(option, value);
        } else if (option == "--report" && m_command == TCliCommand::Chain) {
            m_parsed.ReportFile = ChainValue(option, value);
        } else if (option == "--report") {
            run.ReportFile = NonEmpty(option, value);
        } else if (option == "--accept-old-database") {
            run.AcceptOldDatabase = true;
        } else if (option == "--progress" && m_command == TCliCommand::Chain) {
            m_parsed.Progress = true;
        } else if (option == "--progress") {
            run.Progress = true;
        } else if (option == "--help") {
            run.Help = true;
        } else if (option == "--version") {
            run.Version = true;
        } else if (option == "--chain") {
            m_parsed.ListFile = ChainValue(option, value);
        } else if (option == "--output") {
            m_parsed.OutputFolder = ChainValue(option, value);
        } else if (option == "--jobs") {
            m_parsed.Jobs = ParseCount(option, ChainValue(option, value), kMaxJobs);
        } else if (option == "--timeout") {
            m_parsed.TimeoutSeconds = ParseCount(option, ChainValue(option, value), kMaxTimeoutSeconds);
        }
    }

    void Complete()
    {
        TCliOptions& run = m_parsed.Export;
        if (m_period) {
            if (m_haveFrom || m_haveTo)
                throw std::invalid_argument("--period cannot be given together with --from or --to");
            run.StartDate = m_period->From;
            run.EndDate = m_period->To;
            m_haveFrom = m_haveTo = true;
        }
        if (!m_haveFrom || !m_haveTo)
            throw std::invalid_argument("--from and --to are required, or --period");
        if (run.StartDate > m_today)
            throw std::invalid_argument("--from: " + FormatDate(run.StartDate) + " lies after today");
        run.EndDate = std::min(run.EndDate, m_today);
        if (run.EndDate < run.StartDate)
            throw std::invalid_argument("the end date lies before the start date");
        if (m_command != TCliCommand::Chain)
            return;
        if (m_parsed.ListFile.empty())
            throw std::invalid_argument("--chain: the list is missing");
        if (m_parsed.OutputFolder.empty())
            throw std::invalid_argument("--chain needs --output DIR");
    }

    const std::vector<std::string>& m_args;
    const TDateTime m_today;
    const TCliCommand m_command;
    size_t m_next = 0;
    TChainOptions m_parsed;
    bool m_haveFrom = false;
    bool m_haveTo = false;
    std::optional<TPeriod> m_period;
    std::optional<std::pair<std::string, std::string>> m_optionAsValue;
};

} // namespace

TCliOptions ParseCliOptions(const std::vector<std::string>& args, TDateTime today)
{
    return TRunParser(args, today, TCliCommand::Export).Parse().Export;
}

TChainOptions ParseChainOptions(const std::vector<std::string>& args, TDateTime today)
{
    return TRunParser(args, today, TCliCommand::Chain).Parse();
}
