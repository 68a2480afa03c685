/*
 * Turns the arguments of an export or chain run into checked options. ParseRun splits them into
 * TCliArguments, then CompleteRun applies the rules that need several options or today's date, and
 * both public parsers go through it. The Parse...Argument functions and CheckPeriodArgument judge
 * a single value and name the option in their error. Bad input is reported by throwing
 * TCliUsageError, so a returned value has passed the checks.
 */
#include "CliOptions.h"

#include "CliCommandLine.h"
#include "platform/Exception.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <regex>

namespace {

TDateTime LastDayOfMonth(int year, int month)
{
    // The day before the first of the next month spares a table of month lengths and gets leap
    // years right: for 2024-02 it is 1 March 2024 minus 1, so 29 February. December is apart
    // because month 13 does not exist.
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

// The month of "YYYY-MM", or none.
std::optional<std::pair<int, int>> PeriodMonth(const std::string& text)
{
    static const std::regex shape(R"((\d{4})-(\d{2}))");
    std::smatch parts;
    if (!std::regex_match(text, parts, shape))
        return std::nullopt;
    const int year = std::stoi(parts[1]);
    const int month = std::stoi(parts[2]);
    // The pattern only ensures digits, so 2024-13, 2024-00 and year 0000 are turned down here.
    if (year < 1 || month < 1 || month > 12)
        return std::nullopt;
    return std::pair{year, month};
}

// Except for the two words, `text` must already have passed CheckPeriodArgument: the month is
// dereferenced below without a test.
TPeriod ParsePeriod(const std::string& text, TDateTime today)
{
    const DateParts now = DecodeDate(today);
    if (text == "this-month")
        return {EncodeDate(now.Year, now.Month, 1), today};
    // In January the previous month belongs to the year before: on 15.01.2024 this gives
    // 01.12.2023 to 31.12.2023.
    if (text == "last-month")
        return now.Month == 1 ? MonthPeriod(now.Year - 1, 12) : MonthPeriod(now.Year, now.Month - 1);
    const auto month = PeriodMonth(text);
    // Only the first day counts, so the current month is accepted: on 10.03.2024, 2024-03 passes
    // and 2024-04 is refused.
    if (EncodeDate(month->first, month->second, 1) > today)
        throw TCliUsageError("--period: " + text + " has not begun yet");
    return MonthPeriod(month->first, month->second);
}

// The rules between the options of a run, once the day they are measured against is known.
TChainOptions CompleteRun(const TCliArguments& parsed, TCliCommand command, TCliSpelling spelling, TDateTime today)
{
    TChainOptions options = parsed.Chain;
    TCliOptions& run = options.Export;
    run.Help = parsed.Help;
    run.Version = parsed.Version;
    // Help and version return before the date rules, so they work without --from, --to or
    // --period.
    if (run.Help || run.Version)
        return options;
    if (parsed.From)
        run.StartDate = *parsed.From;
    if (parsed.To)
        run.EndDate = *parsed.To;
    if (parsed.Period) {
        if (parsed.From || parsed.To)
            throw TCliUsageError("--period cannot be given together with --from or --to");
        const TPeriod period = ParsePeriod(*parsed.Period, today);
        run.StartDate = period.From;
        run.EndDate = period.To;
    } else if (!parsed.From || !parsed.To) {
        throw TCliUsageError("--from and --to are required, or --period");
    }
    if (run.StartDate > today)
        throw TCliUsageError("--from: " + FormatDate(run.StartDate) + " lies after today");
    // A period may reach past today and is cut, not refused: 2024-03 asked for on 10.03.2024 ends
    // on 10.03.2024. As the start is already known not to lie after today, the cut cannot put the
    // end before it; the next check therefore catches only dates given in the wrong order.
    run.EndDate = std::min(run.EndDate, today);
    if (run.EndDate < run.StartDate)
        throw TCliUsageError("the end date lies before the start date");
    if (command != TCliCommand::Chain)
        return options;
    const std::string spelled = CliCommandSpelled(command, spelling);
    if (options.ListFile.empty())
        throw TCliUsageError(spelled + ": the list is missing");
    if (options.OutputFolder.empty())
        throw TCliUsageError(spelled + " needs --output DIR");
    return options;
}

TChainOptions ParseRun(TCliCommand command, const std::vector<std::string>& args, TDateTime today)
{
    const TCliSpelling spelling = FindCliSpelling(args, command);
    const TCliArguments parsed = ParseCliArguments(command, spelling, CliCommandArguments(args, command));
    // Only the rules between options are covered; errors from ParseCliArguments above pass
    // unchanged. When an option has swallowed the next one, the rule that fails is often a mere
    // consequence, so the missing value is reported in its place.
    try {
        return CompleteRun(parsed, command, spelling, today);
    } catch (const TCliUsageError& error) {
        // "--output --period 2024-03": the option took the next option for its value.
        if (parsed.OptionAsValue)
            throw TCliUsageError(parsed.OptionAsValue->first + ": a value is missing ('" +
                                 parsed.OptionAsValue->second + "' is the next option)");
        throw;
    }
}

} // namespace

TCliOptions ParseCliOptions(const std::vector<std::string>& args, TDateTime today)
{
    return ParseRun(TCliCommand::Export, args, today).Export;
}

TChainOptions ParseChainOptions(const std::vector<std::string>& args, TDateTime today)
{
    return ParseRun(TCliCommand::Chain, args, today);
}

TDateTime ParseDateArgument(const std::string& option, const std::string& text)
{
    // The pattern fixes the digit count and the dots, so 1.3.2024 stops here, while 31.02.2024
    // fits and is left for ParseDate to judge.
    static const std::regex shape(R"(\d{2}\.\d{2}\.\d{4})");
    if (!std::regex_match(text, shape))
        throw TCliUsageError(option + ": expected a date DD.MM.YYYY, got '" + text + "'");
    try {
        return ParseDate(text);
    } catch (const EConvertError&) {
        throw TCliUsageError(option + ": '" + text + "' is not a valid date");
    }
}

void CheckPeriodArgument(const std::string& option, const std::string& text)
{
    // Checks the form only; whether the month has begun depends on today and is left to
    // ParsePeriod.
    if (text != "this-month" && text != "last-month" && !PeriodMonth(text))
        throw TCliUsageError(option + ": expected YYYY-MM, last-month or this-month, got '" + text + "'");
}

int ParseTypeArgument(const std::string& option, const std::string& text)
{
    if (text != "0" && text != "1" && text != "2")
        throw TCliUsageError(option + ": expected 0, 1 or 2, got '" + text + "'");
    // The text is exactly one digit here, so its distance from '0' is its value.
    return text[0] - '0';
}

TCliOperations ParseOperationsArgument(const std::string& option, const std::string& text)
{
    if (text == "all")
        return TCliOperations::All;
    if (text == "deliveries")
        return TCliOperations::Deliveries;
    if (text == "sales")
        return TCliOperations::Sales;
    throw TCliUsageError(option + ": expected all, deliveries or sales, got '" + text + "'");
}

TWireCompression ParseWireCompressionArgument(const std::string& option, const std::string& text)
{
    if (const auto mode = ParseWireCompression(text))
        return *mode;
    throw TCliUsageError(option + ": expected auto, on or off, got '" + text + "'");
}

int ParseCountArgument(const std::string& option, const std::string& text, int maximum)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that does not fit, so "12x" yields 12 and is caught
    // by the end test. Empty text and numbers too large for int set the error; 0 and "-3" parse
    // but fall below 1.
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > maximum)
        throw TCliUsageError(option + ": expected a whole number from 1 to " + std::to_string(maximum) + ", got '" +
                             text + "'");
    return value;
}
