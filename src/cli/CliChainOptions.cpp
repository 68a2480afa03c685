/*
 * Reads the command line of a chain given with --chain. IsChainCommand tells whether such a chain
 * is asked for, and ParseChainOptions then walks the arguments once: it keeps the chain's own
 * options, refuses those that the list supplies, and passes the rest in their order to
 * ParseCliOptions. The required options are checked last, so that a request for help or the
 * version needs neither a list nor a folder. Faults found here are thrown as
 * std::invalid_argument.
 */
#include "CliChainOptions.h"

#include <charconv>
#include <set>
#include <stdexcept>

const char* const kChainUsage =
    "Usage: export-kredora-cli --chain LIST --output DIR (--period YYYY-MM|last-month|this-month |\n"
    "                          --from DD.MM.YYYY --to DD.MM.YYYY) [--jobs N] [--timeout SECONDS]\n"
    "                          [--report PATH] [--progress] [OPTION]...\n";

namespace {

const int kMaxJobs = 64;
const int kMaxTimeoutSeconds = 7 * 24 * 3600;

// The whole text must be digits that fit: "4x" is refused because parsing stops before its end,
// "0" by the lower bound, and a number too large for int by the error code.
int ParseCount(const std::string& option, const std::string& text, int maximum)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > maximum)
        throw std::invalid_argument(option + ": expected a whole number from 1 to " + std::to_string(maximum) +
                                    ", got '" + text + "'");
    return value;
}

bool IsPerPharmacyOption(const std::string& option)
{
    return option == "--host" || option == "--database-folder" || option == "--deliveries-file" ||
           option == "--sales-file" || option == "--check";
}

bool TakesValue(const std::string& option)
{
    // An option that takes a value must stand here, or IsChainCommand would read its value as an
    // option of its own.
    static const std::set<std::string> withValue = {
        "--from",        "--to",        "--period",      "--operations",      "--delivery-type",
        "--sale-type",   "--registry",  "--host",        "--database-folder", "--deliveries-file",
        "--sales-file",  "--report",    "--output",      "--jobs",            "--timeout",
        "--wire-compression"};
    return withValue.contains(option);
}

} // namespace

bool IsChainCommand(const std::vector<std::string>& args)
{
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--chain")
            return true;
        if (TakesValue(args[i]))
            ++i;  // a single run's file may be named "--chain"
    }
    return false;
}

TChainOptions ParseChainOptions(const std::vector<std::string>& args, TDateTime today)
{
    TChainOptions options;
    std::vector<std::string> exportArgs;
    bool haveList = false;
    bool haveOutput = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        // Moves i on to the value, so the loop's own step then passes it; an empty value counts as
        // missing. `option` still refers to the name, which the messages need.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size() || args[i + 1].empty())
                throw std::invalid_argument(option + ": a value is missing");
            return args[++i];
        };
        if (option == "--chain") {
            options.ListFile = value();
            haveList = true;
        } else if (option == "--output") {
            options.OutputFolder = value();
            haveOutput = true;
        } else if (option == "--jobs") {
            options.Jobs = ParseCount(option, value(), kMaxJobs);
        } else if (option == "--timeout") {
            options.TimeoutSeconds = ParseCount(option, value(), kMaxTimeoutSeconds);
        } else if (option == "--report") {
            options.ReportFile = value();
        } else if (option == "--progress") {
            options.Progress = true;
        } else if (IsPerPharmacyOption(option)) {
            throw std::invalid_argument(option + " cannot be given with --chain (the list names each pharmacy)");
        } else {
            // Values of these options come here too, on the next turn: "--from 01.02.2024" is
            // passed on as two arguments.
            exportArgs.push_back(option);
        }
    }
    options.Export = ParseCliOptions(exportArgs, today);
    if (options.Export.Help || options.Export.Version)
        return options;
    if (!haveList)
        throw std::invalid_argument("--chain: the list is missing");
    if (!haveOutput)
        throw std::invalid_argument("--chain needs --output DIR");
    return options;
}
