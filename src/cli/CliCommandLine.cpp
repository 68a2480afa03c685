#include "CliCommandLine.h"

#include <algorithm>

namespace {

const char* const kProgram = "export-kredora-cli";
const size_t kHelpColumn = 29;
const size_t kUsageWidth = 100;

const char* const kPeriod = "Period:";
const char* const kWhat = "What is exported:";
const char* const kThisRun =
    "Settings of this run (they take precedence over the stored ones; nothing is written back):";
const char* const kChains = "Chains of pharmacies:";

struct TSection {
    const char* Heading;
    const char* Closing;  // text after the section's options, or nullptr
};

const TSection kSections[] = {
    {kPeriod, nullptr},
    {kWhat, nullptr},
    {kThisRun, nullptr},
    {kChains,
     "  The period and --operations, --delivery-type, --sale-type, --registry,\n"
     "  --accept-old-database and --wire-compression apply to every pharmacy. A summary ends the\n"
     "  chain on standard output: the period, DIR, start and end, then each pharmacy's outcome,\n"
     "  lines, duration, connection, the reason in words and whether its earlier files were kept\n"
     "  (with the path of its log when it did not succeed). Exit status 0 every pharmacy\n"
     "  succeeded, 1 any did not (or another chain run is\n"
     "  writing into DIR), 2 wrong arguments or a bad line in the list, 128+N a signal stopped it:\n"
     "  no pharmacy starts any more and the running ones get the signal.\n"},
};

const char* const kHelpHead =
    "Usage: export-kredora-cli --from DD.MM.YYYY --to DD.MM.YYYY [OPTION]...\n"
    "       export-kredora-cli --period YYYY-MM|last-month|this-month [OPTION]...\n"
    "       export-kredora-cli --check FILE... [--report PATH]\n"
    "       export-kredora-cli --chain LIST --output DIR --period ... [--jobs N] [--timeout SECONDS]\n"
    "                          [--report PATH] [--progress] [OPTION]...\n"
    "       export-kredora-cli -h | --help | --version\n"
    "\n"
    "Exports the deliveries and the sales of a pharmacy database into the two import files of\n"
    "the accounting program, with the settings of the window program.\n";

const char* const kHelpTail =
    "Where the settings come from:\n"
    "  The registry store in ~/.config/Orvanta/registry (or --registry DIR) holds the settings\n"
    "  under HKEY_LOCAL_MACHINE\\Software\\Orvanta\\ExportKredora\\Options, as the window program\n"
    "  saves them. The database location is read first from the pharmacy system's key\n"
    "  HKEY_LOCAL_MACHINE\\Software\\Orvanta\\Medikon2\\Options, then from the tool's key.\n"
    "  With --host, --database-folder, --deliveries-file and --sales-file the store is not\n"
    "  needed; the other settings then take their stored values or their defaults.\n"
    "  The environment variables ISC_USER and ISC_PASSWORD give the database user and password.\n"
    "\n"
    "Exit statuses:\n"
    "  0  the export finished\n"
    "  1  the export failed (the error is on standard error)\n"
    "  2  wrong arguments\n"
    "  3  no connection to the database\n"
    "  4  a stored procedure is missing from the database\n"
    "  5  stopped at an old database version (see --accept-old-database)\n"
    "  128+N  interrupted by signal N (130 for SIGINT, 143 for SIGTERM)\n"
    "  --check: 0 every file is valid, 1 a file has a bad line, 2 wrong arguments, a file that\n"
    "  cannot be read or a report that cannot be written\n";

// What a command's usage starts with; its other options follow in brackets.
struct TCommandForm {
    TCliCommand Command;
    std::vector<std::string> Form;
    std::vector<const char*> InForm;  // the options the form already names
};

const TCommandForm kCommandForms[] = {
    {TCliCommand::Export, {"(--from DD.MM.YYYY --to DD.MM.YYYY | --period YYYY-MM|last-month|this-month)"},
     {"--from", "--to", "--period"}},
    {TCliCommand::Check, {"--check FILE..."}, {"--check"}},
    {TCliCommand::Chain,
     {"--chain LIST", "--output DIR",
      "(--period YYYY-MM|last-month|this-month | --from DD.MM.YYYY --to DD.MM.YYYY)"},
     {"--chain", "--output", "--from", "--to", "--period"}},
};

const unsigned kRuns = ForExport | ForChain;

unsigned BitOf(TCliCommand command)
{
    switch (command) {
    case TCliCommand::Check: return ForCheck;
    case TCliCommand::Chain: return ForChain;
    case TCliCommand::Export: break;
    }
    return ForExport;
}

std::string FormOf(const TCliOption& option)
{
    return std::string(option.Name) + (option.Value ? std::string(" ") + option.Value : std::string());
}

void AppendHelpLine(std::string& text, const std::string& form, const std::string& help)
{
    text += "  " + form;
    if (text.size() - text.rfind('\n') - 1 < kHelpColumn)
        text.append(kHelpColumn - (text.size() - text.rfind('\n') - 1), ' ');
    else
        text += "\n" + std::string(kHelpColumn, ' ');
    for (const char c : help) {
        text += c;
        if (c == '\n')
            text.append(kHelpColumn, ' ');
    }
    text += "\n";
}

bool Names(const TCliOption& option, const std::string& arg)
{
    return arg == option.Name || (option.Alias && arg == option.Alias);
}

} // namespace

const std::vector<TCliOption>& CliOptionTable()
{
    static const std::vector<TCliOption> table = {
        {"--from", nullptr, "DD.MM.YYYY", kRuns, kPeriod, {{"", "first day of the period"}}},
        {"--to", nullptr, "DD.MM.YYYY", kRuns, kPeriod,
         {{"", "last day of the period (dates after today are taken as today)"}}},
        {"--period", nullptr, "YYYY-MM|last-month|this-month", kRuns, kPeriod,
         {{"--period YYYY-MM", "one calendar month, instead of --from and --to"},
          {"--period last-month", "the previous calendar month"},
          {"--period this-month", "the current month up to today"}}},
        {"--operations", nullptr, "all|deliveries|sales", kRuns, kWhat,
         {{"", "both files (default), or the deliveries or the sales file only"}}},
        {"--delivery-type", nullptr, "0|1|2", kRuns, kWhat,
         {{"", "deliveries: 0 all (default), 1 free sale only, 2 health fund only"}}},
        {"--sale-type", nullptr, "0|1|2", kRuns, kWhat, {{"", "sales: 0 all (default), 1 direct sales, 2 NZOK prescriptions"}}},
        {"--host", nullptr, "HOST", ForExport, kThisRun, {{"", "database server"}}},
        {"--database-folder", nullptr, "DIR", ForExport, kThisRun, {{"", "folder of Medikon2.gdb on that server"}}},
        {"--deliveries-file", nullptr, "PATH", ForExport, kThisRun, {{"", "the deliveries import file"}}},
        {"--sales-file", nullptr, "PATH", ForExport, kThisRun, {{"", "the sales import file"}}},
        {"--wire-compression", nullptr, "auto|on|off", kRuns, kThisRun,
         {{"--wire-compression auto|on|off",
           "ask the server to compress the connection (auto, the default:\n"
           "unless the host is this computer; stored setting WireCompression)"}}},
        {"--registry", nullptr, "DIR", kRuns, kThisRun, {{"", "the registry store's folder"}}},
        {"--accept-old-database", nullptr, nullptr, kRuns, kThisRun,
         {{"", "go on with a database older than the supported version"}}},
        {"--progress", nullptr, nullptr, ForExport, kThisRun, {{"", "show the progress of each step on standard error"}}},
        {"--report", nullptr, "PATH", ForExport | ForCheck, kThisRun,
         {{"", "write a JSON report of the run, whatever its outcome"}}},
        {"--check", nullptr, "FILE...", ForCheck, kThisRun,
         {{"", "check import files written by the exporter and print their\n"
               "control totals (with --report PATH also as JSON)"}}},
        {"--help", "-h", nullptr, kRuns, kThisRun, {{"-h, --help", "show this text"}}},
        {"--version", nullptr, nullptr, kRuns, kThisRun, {{"", "show the program's version"}}},
        {"--chain", nullptr, "LIST", ForChain, kChains,
         {{"", "export every pharmacy of LIST, one a line: NAME HOST DATABASE_FOLDER\n"
               "(the folder may hold blanks; blank lines and # comments are\n"
               "skipped; NAME: letters, digits, '.', '_', '-', not starting with '.')"}}},
        {"--output", nullptr, "DIR", ForChain, kChains,
         {{"", "DIR/NAME/Import_Deliveries.txt and Import_Sales.txt, replaced only\n"
               "by a run that succeeded, and DIR/NAME/reports/PERIOD-STAMP.json\n"
               "with the run's output in a .log file beside it"}}},
        {"--jobs", nullptr, "N", ForChain, kChains,
         {{"", "pharmacies exported at once, each in a process of its own\n(default 4)"}}},
        {"--timeout", nullptr, "SECONDS", ForChain, kChains,
         {{"", "a pharmacy still running after that long gets SIGTERM, and\n"
               "SIGKILL 10 s later (outcome timedOut; default: no limit)"}}},
        {"--report", nullptr, "PATH", ForChain, kChains,
         {{"", "the chain's JSON report: each pharmacy's outcome, files and times"}}},
        {"--progress", nullptr, nullptr, ForChain, kChains,
         {{"", "a line on standard error when a pharmacy starts and ends"}}},
    };
    return table;
}

const TCliOption* FindCliOption(const std::string& arg, TCliCommand command)
{
    for (const TCliOption& option : CliOptionTable())
        if ((option.Commands & BitOf(command)) && Names(option, arg))
            return &option;
    return nullptr;
}

bool IsCliOption(const std::string& arg)
{
    const auto& table = CliOptionTable();
    return std::any_of(table.begin(), table.end(), [&](const TCliOption& option) { return Names(option, arg); });
}

TCliCommand FindCliCommand(const std::vector<std::string>& args)
{
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--check")
            return TCliCommand::Check;
        if (args[i] == "--chain")
            return TCliCommand::Chain;
        // The options of a single run take one value each: a value never names the command.
        const TCliOption* option = FindCliOption(args[i], TCliCommand::Export);
        if (option && option->Value)
            ++i;
    }
    return TCliCommand::Export;
}

const char* CliCommandName(TCliCommand command)
{
    switch (command) {
    case TCliCommand::Check: return "--check";
    case TCliCommand::Chain: return "--chain";
    case TCliCommand::Export: break;
    }
    return "";
}

std::string CliUsage(TCliCommand command)
{
    const TCommandForm* form = nullptr;
    for (const TCommandForm& candidate : kCommandForms)
        if (candidate.Command == command)
            form = &candidate;
    std::vector<std::string> items = form->Form;
    for (const TCliOption& option : CliOptionTable()) {
        const bool inForm = std::any_of(form->InForm.begin(), form->InForm.end(),
                                        [&](const char* name) { return std::string(name) == option.Name; });
        const bool answer = std::string(option.Name) == "--help" || std::string(option.Name) == "--version";
        if ((option.Commands & BitOf(command)) && !inForm && !answer)
            items.push_back("[" + FormOf(option) + "]");
    }
    const std::string head = std::string("Usage: ") + kProgram;
    std::string usage = head;
    size_t lineStart = 0;
    for (const std::string& item : items) {
        if (usage.size() - lineStart + 1 + item.size() > kUsageWidth && usage.size() - lineStart > head.size()) {
            usage += "\n";
            lineStart = usage.size();
            usage += std::string(head.size(), ' ');
        }
        usage += " " + item;
    }
    return usage + "\n";
}

std::string CliHelpText()
{
    std::string text = kHelpHead;
    for (const TSection& section : kSections) {
        text += std::string("\n") + section.Heading + "\n";
        for (const TCliOption& option : CliOptionTable()) {
            if (std::string(option.Section) != section.Heading)
                continue;
            for (const TCliHelpLine& line : option.Help)
                AppendHelpLine(text, *line.Form ? line.Form : FormOf(option), line.Text);
        }
        if (section.Closing)
            text += section.Closing;
    }
    return text + "\n" + kHelpTail;
}
