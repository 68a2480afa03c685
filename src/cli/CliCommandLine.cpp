/*
 * Declares the program's commands and options with CLI11 and derives everything else from those
 * declarations: parsing, usage, help, the option table and the bash completion. DeclareCommand
 * builds a parser whose callbacks write through a TParseState into a TCliArguments.
 * ParseCliArguments runs that parser on a real command line, while Describe builds one only to
 * read its options back as plain data. These descriptions are made once, on first use, and the
 * option table is made from them. A caller finds the command and its spelling first, removes the
 * command's name with CliCommandArguments and then parses the rest.
 */
#include "CliCommandLine.h"

#include "CliOptions.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <type_traits>

namespace {

const char* const kPeriod = "Period:";
const char* const kWhat = "What is exported:";
const char* const kThisRun =
    "Settings of this run (they take precedence over the stored ones; nothing is written back):";
const char* const kCheckSection = "Checking import files:";
const char* const kChains = "Chains of pharmacies:";
const char* const kOther = "Other options:";
// The older spellings --check and --chain; the command's usage does not offer them.
const char* const kOlderSpelling = "Older spelling:";

// What one command line's declarations fill, and what its checks share while it is read.
struct TParseState {
    // Not owned. The parser's callbacks hold references to this state and to the arguments behind
    // the pointer, so both must live until parsing is over.
    TCliArguments* Into;
    TCliCommand Command;
    TCliSpelling Spelling;
    // Keys of the options met so far. Two names that set the same target share one key.
    std::set<std::string> Given;
    bool OlderSpellingGiven = false;

    std::string Spelled() const { return CliCommandSpelled(Command, Spelling); }

    // The key decides what counts as a repetition, while the message shows the name as typed. LIST
    // and --chain share the key "LIST", so giving both is refused as giving the list twice.
    void Once(const std::string& key, const std::string& name)
    {
        if (!Given.insert(key).second)
            throw TCliUsageError(Command == TCliCommand::Check ? name + " given twice" : name + " is given twice");
    }

    // Only a note, not an error, since a file may really be named like an option. It matters if
    // parsing fails later, when ParseCliArguments prefers it to the message at hand. The first
    // such case is kept, being the likeliest cause of those after it.
    void NoteOptionAsValue(const std::string& name, const std::string& value)
    {
        if (!Into->OptionAsValue && IsCliOption(value))
            Into->OptionAsValue.emplace(name, value);
    }
};

// A value's conversion: the value for the target, or a TCliUsageError with the text after
// "NAME: ".
template <class T>
using TConvert = std::function<T(const std::string& name, const std::string& text)>;

// One option as its Declare function states it. The section and the text are also what the help
// prints, so they are not just internal labels.
struct TDeclaration {
    const char* Names;  // CLI11's "-h,--help"
    const char* Value;  // nullptr: a flag
    const char* Section;
    const char* Text;
};

// Takes what follows the last comma: "-h,--help" gives "--help", and "--from" is returned whole.
// Messages therefore use the long name.
std::string NameOf(const char* names)
{
    const std::string all = names;
    const size_t comma = all.rfind(',');
    return comma == std::string::npos ? all : all.substr(comma + 1);
}

// T is deduced from the target alone; type_identity_t keeps the conversion out of the deduction,
// so that a plain function such as Date or NonEmpty can be passed where a std::function is
// expected. Without a key of its own the option is counted under its name.
template <class T>
CLI::Option* DeclareValue(CLI::App& app, TParseState& state, const TDeclaration& declaration, T& target,
                          std::type_identity_t<TConvert<T>> convert, const std::string& onceKey = std::string())
{
    const std::string name = NameOf(declaration.Names);
    const std::string key = onceKey.empty() ? name : onceKey;
    // The callback outlives this call, so it copies the name, the key and the conversion; the
    // state and the target are held by reference and must outlive the parser.
    CLI::Option* option = app.add_option_function<std::string>(
        declaration.Names,
        [&state, &target, convert, name, key](const std::string& text) {
            // The order matters: the note is made before the conversion, which may throw. In
            // "--from --to 01.02.2024" the text "--to" is noted first, so the user reads that a
            // value is missing rather than that "--to" is a bad date.
            state.Once(key, name);
            state.NoteOptionAsValue(name, text);
            target = convert(name, text);
        },
        declaration.Text);
    // trigger_on_parse runs the callback at each occurrence instead of once after parsing. This
    // lets Once see a repetition, and faults come up in the order of the command line.
    option->type_name(declaration.Value)->group(declaration.Section)->trigger_on_parse();
    return option;
}

CLI::Option* DeclareFlag(CLI::App& app, TParseState& state, const TDeclaration& declaration, bool& target,
                         bool once = true)
{
    const std::string name = NameOf(declaration.Names);
    // The count that CLI11 passes is ignored, as one occurrence is enough to set the target. With
    // disable_flag_override the parser refuses a value attached to the flag, as in
    // "--progress=false".
    CLI::Option* option = app.add_flag_function(
        declaration.Names,
        [&state, &target, name, once](std::int64_t) {
            if (once)
                state.Once(name, name);
            target = true;
        },
        declaration.Text);
    option->group(declaration.Section)->trigger_on_parse()->disable_flag_override();
    return option;
}

[[noreturn]] void Refused(const std::string& name, const std::string& why)
{
    throw TCliUsageError(name + ": " + why);
}

// Conversions of the values.
std::optional<std::string> AnyText(const std::string& /*name*/, const std::string& text)
{
    // An empty text is accepted and still sets the optional, so "given but empty" stays distinct
    // from "not given".
    return text;
}
std::optional<std::string> NonEmpty(const std::string& name, const std::string& text)
{
    if (text.empty())
        Refused(name, "the value is empty");
    return std::optional<std::string>(text);
}
// The chain's own options take no empty value.
std::string ChainText(const std::string& name, const std::string& text)
{
    if (text.empty())
        Refused(name, "a value is missing");
    return text;
}
std::optional<TDateTime> Date(const std::string& name, const std::string& text)
{
    return std::optional<TDateTime>(ParseDateArgument(name, text));
}
std::optional<std::string> PeriodText(const std::string& name, const std::string& text)
{
    // The text is only checked here and kept as written; it is not turned into dates at this
    // point.
    CheckPeriodArgument(name, text);
    return std::optional<std::string>(text);
}
TCliOperations Operations(const std::string& name, const std::string& text)
{
    return ParseOperationsArgument(name, text);
}
int FilterType(const std::string& name, const std::string& text)
{
    return ParseTypeArgument(name, text);
}
std::optional<TWireCompression> Wire(const std::string& name, const std::string& text)
{
    return std::optional<TWireCompression>(ParseWireCompressionArgument(name, text));
}
// The same two limits stand in CliChainOptions.cpp, and both places have to change together for
// the two readers to agree. The longest timeout is 604800 seconds, which is seven days.
const int kMaxJobs = 64;
const int kMaxTimeoutSeconds = 7 * 24 * 3600;
int Jobs(const std::string& name, const std::string& text)
{
    // ChainText goes first so that an empty value is reported as missing rather than as a bad
    // number.
    return ParseCountArgument(name, ChainText(name, text), kMaxJobs);
}
std::optional<int> Timeout(const std::string& name, const std::string& text)
{
    return std::optional<int>(ParseCountArgument(name, ChainText(name, text), kMaxTimeoutSeconds));
}
std::optional<std::string> ChainReport(const std::string& name, const std::string& text)
{
    return std::optional<std::string>(ChainText(name, text));
}
std::optional<std::string> CheckReport(const std::string& name, const std::string& text)
{
    if (text.empty())
        Refused(name, "a file path is expected");
    return std::optional<std::string>(text);
}

// The options of an export that a chain gives each of its pharmacies too; `perPharmacy`: also
// those that name one pharmacy's server and files, which a chain's list gives instead.
void DeclareRunOptions(CLI::App& app, TParseState& state, bool perPharmacy)
{
    // The period options go to `into` as given, and the others straight into the export's
    // settings. The order of the declarations is also the order in which the help lists them.
    TCliArguments& into = *state.Into;
    TCliOptions& run = into.Chain.Export;
    DeclareValue(app, state, {"--from", "DD.MM.YYYY", kPeriod, "first day of the period"}, into.From, Date);
    DeclareValue(app, state,
                 {"--to", "DD.MM.YYYY", kPeriod, "last day of the period (dates after today are taken as today)"},
                 into.To, Date);
    DeclareValue(app, state,
                 {"--period", "YYYY-MM|last-month|this-month", kPeriod,
                  "one calendar month (YYYY-MM), instead of --from and --to;\n"
                  "last-month: the previous calendar month;\n"
                  "this-month: the current month up to today"},
                 into.Period, PeriodText);
    DeclareValue(app, state,
                 {"--operations", "all|deliveries|sales", kWhat,
                  "both files (default), or the deliveries or the sales file only"},
                 run.Operations, Operations);
    DeclareValue(app, state,
                 {"--delivery-type", "0|1|2", kWhat, "deliveries: 0 all (default), 1 free sale only, 2 health fund only"},
                 run.DeliveryTypeId, FilterType);
    DeclareValue(app, state,
                 {"--sale-type", "0|1|2", kWhat, "sales: 0 all (default), 1 direct sales, 2 NZOK prescriptions"},
                 run.SaleTypeId, FilterType);
    // For a chain these four stay undeclared. The parser then leaves them over as extra arguments,
    // and NotTaken explains why they are refused.
    if (perPharmacy) {
        DeclareValue(app, state, {"--host", "HOST", kThisRun, "database server"}, run.Host, NonEmpty);
        DeclareValue(app, state, {"--database-folder", "DIR", kThisRun, "folder of Medikon2.gdb on that server"},
                     run.DatabaseFolder, NonEmpty);
        DeclareValue(app, state, {"--deliveries-file", "PATH", kThisRun, "the deliveries import file"},
                     run.DeliveriesFile, NonEmpty);
        DeclareValue(app, state, {"--sales-file", "PATH", kThisRun, "the sales import file"}, run.SalesFile,
                     NonEmpty);
    }
    DeclareValue(app, state,
                 {"--wire-compression", "auto|on|off", kThisRun,
                  "ask the server to compress the connection (auto, the default:\n"
                  "unless the host is this computer; stored setting WireCompression)"},
                 run.WireCompression, Wire);
    DeclareValue(app, state, {"--registry", "DIR", kThisRun, "the registry store's folder"}, run.RegistryFolder,
                 AnyText);
    DeclareFlag(app, state,
                {"--accept-old-database", nullptr, kThisRun, "go on with a database older than the supported version"},
                run.AcceptOldDatabase);
}

void DeclareAnswers(CLI::App& app, TParseState& state, bool version)
{
    // Asking twice for an answer is no error ("-h -h" shows the help, as it always has).
    DeclareFlag(app, state, {"-h,--help", nullptr, kOther, "show the options of this command"}, state.Into->Help,
                false);
    if (version)
        DeclareFlag(app, state, {"--version", nullptr, kOther, "show the program's version"}, state.Into->Version,
                    false);
}

void DeclareExport(CLI::App& app, TParseState& state)
{
    // A single export fills the same settings inside Chain that a chain passes to its pharmacies,
    // which is why both commands can share DeclareRunOptions.
    TCliOptions& run = state.Into->Chain.Export;
    DeclareRunOptions(app, state, true);
    DeclareFlag(app, state, {"--progress", nullptr, kThisRun, "show the progress of each step on standard error"},
                run.Progress);
    DeclareValue(app, state, {"--report", "PATH", kThisRun, "write a JSON report of the run, whatever its outcome"},
                 run.ReportFile, NonEmpty);
    DeclareAnswers(app, state, true);
}

void DeclareCheck(CLI::App& app, TParseState& state)
{
    TCliArguments& into = *state.Into;
    // Bound to a vector, so the parser takes any number of paths. That no path at all is an error
    // is left to ParseCheckArguments.
    app.add_option("FILE", into.CheckFiles,
                   "import files written by the exporter: each is checked line by line\n"
                   "and its control totals are printed")
        ->type_name("FILE")
        ->group(kCheckSection);
    DeclareValue(app, state, {"--report", "PATH", kCheckSection, "the checks' results also as JSON"}, into.CheckReport,
                 CheckReport);
    // CliCommandArguments leaves --check among the arguments in the older spelling, so it must be
    // declared or it would be refused as unknown. By then the command has been chosen, so the flag
    // has no further effect on the parse, and repeating it is allowed.
    DeclareFlag(app, state, {"--check", nullptr, kOlderSpelling, "the older spelling of the check command"},
                state.OlderSpellingGiven, false);
    DeclareAnswers(app, state, false);
}

void DeclareChain(CLI::App& app, TParseState& state)
{
    TChainOptions& chain = state.Into->Chain;
    const TConvert<std::string> list = ChainText;
    const char* const listText = "export every pharmacy of LIST, one a line: NAME HOST DATABASE_FOLDER\n"
                                 "(the folder may hold blanks; blank lines and # comments are\n"
                                 "skipped; NAME: letters, digits, '.', '_', '-', not starting with '.')";
    // The older spelling takes the list as the value of --chain only: a positional argument
    // would take the value of an option that the chain refuses ("--host h").
    if (state.Spelling != TCliSpelling::Older) {
        // This callback has no trigger_on_parse and so runs after the options have been read. In
        // "chain a.txt --chain b.txt" the option claims the key first, and the positional list is
        // then refused as given twice.
        app.add_option_function<std::string>(
               "LIST",
               [&state, &chain, list](const std::string& text) {
                   state.Once("LIST", "LIST");
                   chain.ListFile = list("LIST", text);
               },
               listText)
            ->type_name("LIST")
            ->group(kChains);
    }
    // Counted under the key "LIST" and written to the same target as the positional argument.
    DeclareValue(app, state, {"--chain", "LIST", kOlderSpelling, "the older spelling of the chain command"},
                 chain.ListFile, list, "LIST");
    DeclareValue(app, state,
                 {"--output", "DIR", kChains,
                  "DIR/NAME/Import_Deliveries.txt and Import_Sales.txt, replaced only\n"
                  "by a run that succeeded, and DIR/NAME/reports/PERIOD-STAMP.json\n"
                  "with the run's output in a .log file beside it"},
                 chain.OutputFolder, ChainText);
    // The chain's own --report and --progress are declared below with texts of their own.
    // CliHelpText compares those texts with the export's to decide what to show for the chain.
    DeclareRunOptions(app, state, false);
    DeclareValue(app, state,
                 {"--jobs", "N", kChains, "pharmacies exported at once, each in a process of its own\n(default 4)"},
                 chain.Jobs, Jobs);
    DeclareValue(app, state,
                 {"--timeout", "SECONDS", kChains,
                  "a pharmacy still running after that long gets SIGTERM, and\n"
                  "SIGKILL 10 s later (outcome timedOut; default: no limit)"},
                 chain.TimeoutSeconds, Timeout);
    DeclareValue(app, state,
                 {"--report", "PATH", kChains, "the chain's JSON report: each pharmacy's outcome, files and times"},
                 chain.ReportFile, ChainReport);
    DeclareFlag(app, state, {"--progress", nullptr, kChains, "a line on standard error when a pharmacy starts and ends"},
                chain.Progress);
    DeclareAnswers(app, state, true);
}

void DeclareHelp(CLI::App& app, TParseState& state)
{
    // The topic is stored unchecked, so whoever reads HelpTopic has to deal with a name that is no
    // command.
    TCliArguments& into = *state.Into;
    app.add_option_function<std::string>(
           "COMMAND", [&into](const std::string& text) { into.HelpTopic = text; },
           "the command whose options are shown: export, check or chain")
        ->type_name("COMMAND")
        ->group(kOther);
    DeclareAnswers(app, state, false);
}

std::unique_ptr<CLI::App> DeclareCommand(TParseState& state)
{
    auto app = std::make_unique<CLI::App>();
    // Removes CLI11's built-in help flag, whose place the declared -h,--help takes; the built-in
    // one would end parsing with an exception.
    app->set_help_flag();
    // Unknown arguments are collected instead of thrown. ParseCliArguments can then word the
    // refusal itself, and can let a request for help win over them.
    app->allow_extras();
    switch (state.Command) {
    case TCliCommand::Export: DeclareExport(*app, state); break;
    case TCliCommand::Check: DeclareCheck(*app, state); break;
    case TCliCommand::Chain: DeclareChain(*app, state); break;
    case TCliCommand::Help: DeclareHelp(*app, state); break;
    }
    return app;
}

struct TCommandText {
    TCliCommand Command;
    const char* Name;
    const char* Summary;
    // Three levels: the items of the usage line, the alternatives of each item, and the names
    // within one alternative. The export has one item with two alternatives, which prints as
    // "(--from DD.MM.YYYY --to DD.MM.YYYY | --period ...)". Each name must be one the command
    // declares, because UsageItems looks it up and uses the result unchecked.
    std::vector<std::vector<std::vector<std::string>>> Form;
    const char* Closing;
};

const std::vector<TCommandText>& CommandTexts()
{
    // The export must stay first: CliCommandDescription falls back to the first entry. The order
    // is also that of the commands in the help and the completion. A summary starts in lower case
    // and has no full stop, as CliCommandHelpText adds the capital and the stop.
    static const std::vector<TCommandText> texts = {
    {TCliCommand::Export, "export",
     "export the period into the two import files (the default command\n"
     "when the first argument is an option)",
     {{{"--from", "--to"}, {"--period"}}},
     ""},
    {TCliCommand::Check, "check",
     "check import files and print their control totals\n(older spelling: --check FILE...)",
     {{{"FILE"}}},
     "  Exit status 0 every file is valid, 1 a file has a bad line, 2 wrong arguments, a file\n"
     "  that cannot be read or a report that cannot be written.\n"},
    {TCliCommand::Chain, "chain",
     "export every pharmacy of a list, each in a process of its own\n(older spelling: --chain LIST)",
     {{{"LIST"}}, {{"--output"}}, {{"--period"}, {"--from", "--to"}}},
     "  The period and --operations, --delivery-type, --sale-type, --registry,\n"
     "  --accept-old-database and --wire-compression apply to every pharmacy. A summary ends the\n"
     "  chain on standard output: the period, DIR, start and end, then each pharmacy's outcome,\n"
     "  lines, duration, connection, the reason in words and whether its earlier files were kept\n"
     "  (with the path of its log when it did not succeed). Exit status 0 every pharmacy\n"
     "  succeeded, 1 any did not (or another chain run is\n"
     "  writing into DIR), 2 wrong arguments or a bad line in the list, 128+N a signal stopped it:\n"
     "  no pharmacy starts any more and the running ones get the signal.\n"},
    {TCliCommand::Help, "help", "show the commands, or the options of one command", {{{"COMMAND"}}}, ""},
    };
    return texts;
}

TCliCommandDescription Describe(const TCommandText& text)
{
    // Nothing is parsed here, so no callback runs and these arguments stay untouched. The named
    // spelling is used because the chain declares its positional LIST only outside the older one.
    TCliArguments ignored;
    TParseState state{&ignored, text.Command, TCliSpelling::Named, {}};
    const auto app = DeclareCommand(state);
    TCliCommandDescription description{text.Command, text.Name, text.Summary, text.Form, {}, text.Closing};
    // What is needed is copied into strings, since the parser and its options are gone when this
    // function returns.
    for (const CLI::Option* option : app->get_options()) {
        TCliArgument argument;
        // CLI11 can give one option both a positional and a long name; only an option without a
        // long name counts as positional here.
        argument.Positional = option->get_positional() && option->get_lnames().empty();
        argument.Name = argument.Positional ? option->get_name(true) : option->get_name();
        // CLI11 keeps short names without their dash, so it is put back; only the first one
        // becomes the alias.
        if (!option->get_snames().empty())
            argument.Alias = "-" + option->get_snames().front();
        // An option that takes no item is a flag, and its Value stays empty. The rest of the file
        // relies on this: an empty Value, or a null one in the option table, means a flag.
        if (option->get_items_expected_max() > 0)
            argument.Value = option->get_type_name();
        // True for FILE, which fills a vector; Form then writes it as "FILE...".
        argument.Many = option->get_items_expected_max() > 1;
        argument.Section = option->get_group();
        argument.OlderSpelling = argument.Section == kOlderSpelling;
        argument.Text = option->get_description();
        description.Arguments.push_back(argument);
    }
    return description;
}

const char* MissingValue(TCliCommand command)
{
    return command == TCliCommand::Check ? "a file path is expected" : "a value is missing";
}

// The message for an argument that the command does not take.
std::string NotTaken(const TParseState& state, const std::string& arg)
{
    const std::string spelled = state.Spelled();
    switch (state.Command) {
    case TCliCommand::Check: return spelled + " does not take " + arg;
    case TCliCommand::Chain:
        // Known to the export but not to the check means an option that names one pharmacy: --host
        // is refused with the hint about the list. --check is known to the check alone and gets
        // the shorter text below. Options that the chain declares do not come here.
        if (FindCliOption(arg, TCliCommand::Export) && !FindCliOption(arg, TCliCommand::Check))
            return arg + " cannot be given with " + spelled + " (the list names each pharmacy)";
        if (FindCliOption(arg, TCliCommand::Check))
            return arg + " cannot be given with " + spelled;
        break;
    case TCliCommand::Export:
        // Names the command that does know the option. With "export --jobs 4" the text is "--jobs
        // belongs to chain"; without the command's name it is "--jobs belongs to --chain", so the
        // hint follows the spelling in use.
        for (const TCliCommand other : {TCliCommand::Chain, TCliCommand::Check})
            if (FindCliOption(arg, other))
                return arg + " belongs to " +
                       CliCommandSpelled(other, state.Spelling == TCliSpelling::Named ? TCliSpelling::Named
                                                                                      : TCliSpelling::Older);
        break;
    case TCliCommand::Help: break;
    }
    return "unknown argument '" + arg + "'";
}

std::string Join(const std::vector<std::string>& items, const std::string& between)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : between) + item;
    return text;
}

// The column where help texts start, counted from the start of the line.
const size_t kHelpColumn = 29;
const size_t kUsageWidth = 100;
const char* const kProgram = "export-kredora-cli";

// Writes one entry in two columns. A line break inside the help text starts a new line at the same
// column, so the declared texts break their own lines and carry no indentation.
void AppendHelpLine(std::string& text, const std::string& form, const std::string& help)
{
    text += "  " + form;
    // Measures the current line from the last line break. "  --from DD.MM.YYYY" is 19 characters
    // long and gets 10 blanks to reach 29. A form that already reaches the column keeps its line
    // to itself, and the help starts on the next one. Before any line break rfind returns npos,
    // and the unsigned arithmetic then yields the whole length.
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

bool IsAnswer(const TCliArgument& argument)
{
    return argument.Name == "--help" || argument.Name == "--version";
}

// The usage's items: the command's form, then every other argument in brackets.
std::vector<std::string> UsageItems(const TCliCommandDescription& command, TCliSpelling spelling)
{
    // Collects the names that the form has already shown, so that the loop at the end does not
    // list them a second time in brackets.
    std::set<std::string> inForm;
    std::vector<std::string> items;
    const std::string older = command.Command == TCliCommand::Check ? "--check" : "--chain";
    for (const auto& item : command.Form) {
        std::vector<std::string> alternatives;
        for (const auto& alternative : item) {
            std::vector<std::string> forms;
            for (const std::string& name : alternative) {
                inForm.insert(name);
                const TCliArgument* argument = command.Find(name);
                // In the older spelling a positional argument follows its option, giving "--check
                // FILE..." or "--chain LIST".
                if (argument->Positional && spelling == TCliSpelling::Older)
                    forms.push_back(older + " " + argument->Form());
                else
                    forms.push_back(argument->Form());
            }
            alternatives.push_back(Join(forms, " "));
        }
        const bool optional = command.Command == TCliCommand::Help;
        // Several alternatives are put in parentheses. The help command's single argument may be
        // left out and so gets brackets; other single items stand bare.
        items.push_back(alternatives.size() > 1 ? "(" + Join(alternatives, " | ") + ")"
                        : optional              ? "[" + alternatives.front() + "]"
                                                : alternatives.front());
    }
    // These follow the form's items, which CliSynopsis relies on when it cuts the list after the
    // form. Older spellings and the answers -h and --version are left out of the usage.
    for (const TCliArgument& argument : command.Arguments)
        if (!inForm.count(argument.Name) && !argument.OlderSpelling && !IsAnswer(argument))
            items.push_back("[" + argument.Form() + "]");
    return items;
}

std::string WrapUsage(const std::string& head, const std::vector<std::string>& items)
{
    std::string usage = head;
    size_t lineStart = 0;
    for (const std::string& item : items) {
        // A line may be exactly 100 characters long: after 80 characters an item of 19 still fits
        // with its blank, and one of 20 moves to the next line. The second condition forbids a
        // break while the line holds no item yet, so an overlong item is written anyway instead of
        // leaving an empty line before it.
        if (usage.size() - lineStart + 1 + item.size() > kUsageWidth && usage.size() - lineStart > head.size()) {
            usage += "\n";
            lineStart = usage.size();
            usage += std::string(head.size(), ' ');
        }
        usage += " " + item;
    }
    return usage + "\n";
}

std::string OptionsText(const TCliCommandDescription& command, const std::function<bool(const TCliArgument&)>& shown)
{
    // Sections appear in the order of their first shown argument. One whose arguments are all
    // hidden gets no heading.
    std::vector<std::string> sections;
    for (const TCliArgument& argument : command.Arguments)
        if (shown(argument) && std::find(sections.begin(), sections.end(), argument.Section) == sections.end())
            sections.push_back(argument.Section);
    std::string text;
    for (const std::string& section : sections) {
        text += "\n" + section + "\n";
        // Goes through all arguments again for each section, so that options declared far apart
        // still come together under one heading.
        for (const TCliArgument& argument : command.Arguments) {
            if (argument.Section != section || !shown(argument))
                continue;
            const std::string form = argument.Alias.empty() ? argument.Form() : argument.Alias + ", " + argument.Form();
            AppendHelpLine(text, form, argument.Text);
        }
    }
    return text;
}

const char* const kAbout =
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
    "  check: 0 every file is valid, 1 a file has a bad line, 2 wrong arguments, a file that\n"
    "  cannot be read or a report that cannot be written\n";

// The words of a value that completion offers: the literal alternatives of "auto|on|off",
// "YYYY-MM|last-month|this-month" (a placeholder has capitals).
std::vector<std::string> LiteralValues(const std::string& value)
{
    std::vector<std::string> words;
    size_t start = 0;
    while (start <= value.size()) {
        // The last word has no bar after it, so the end of the text takes its place; `start` then
        // becomes size + 1 and ends the loop. "YYYY-MM|last-month|this-month" gives the last two
        // words, "0|1|2" gives all three and "DIR" none.
        const size_t bar = std::min(value.find('|', start), value.size());
        const std::string word = value.substr(start, bar - start);
        if (!word.empty() && std::none_of(word.begin(), word.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
            words.push_back(word);
        start = bar + 1;
    }
    return words;
}

std::string ShellWords(const std::vector<std::string>& words)
{
    // Joined with blanks because compgen -W splits its list on them; a word must therefore hold no
    // blank, and no single quote either, as the script puts the list in single quotes.
    return Join(words, " ");
}

std::string ShellFunctionName(const std::string& command)
{
    // The script's last part builds the same name from $command, so the prefix here and the one
    // there must stay equal.
    return "_export_kredora_cli_" + command;
}

} // namespace

std::string TCliArgument::Form() const
{
    // Gives "FILE..." or "LIST" for a positional argument, "--jobs N" for an option with a value,
    // and the bare name for a flag.
    if (Positional)
        return Value + (Many ? "..." : "");
    return Value.empty() ? Name : Name + " " + Value;
}

const TCliArgument* TCliCommandDescription::Find(const std::string& name) const
{
    // Accepts the short alias as well as the name. The result points into this description and is
    // valid only as long as its list of arguments stays as it is; nullptr means no such argument.
    for (const TCliArgument& argument : Arguments)
        if (argument.Name == name || (!argument.Alias.empty() && argument.Alias == name))
            return &argument;
    return nullptr;
}

const std::vector<TCliCommandDescription>& CliCommands()
{
    // Built once and kept to the end of the program without change. CliOptionTable stores pointers
    // into these strings, so the list must not be altered after it has been built.
    static const std::vector<TCliCommandDescription> commands = [] {
        std::vector<TCliCommandDescription> described;
        for (const TCommandText& text : CommandTexts())
            described.push_back(Describe(text));
        return described;
    }();
    return commands;
}

const TCliCommandDescription& CliCommandDescription(TCliCommand command)
{
    for (const TCliCommandDescription& description : CliCommands())
        if (description.Command == command)
            return description;
    return CliCommands().front();
}

const std::vector<TCliOption>& CliOptionTable()
{
    // Rows are merged by name: --report, declared by the export, the check and the chain, becomes
    // one row with three command bits. Its alias and value are those of the first command that
    // declares it. Positional arguments have no name to look up on a command line and are left
    // out.
    static const std::vector<TCliOption> table = [] {
        std::vector<TCliOption> rows;
        for (const TCliCommandDescription& command : CliCommands()) {
            const unsigned bit = 1u << static_cast<unsigned>(command.Command);
            for (const TCliArgument& argument : command.Arguments) {
                if (argument.Positional)
                    continue;
                const auto row = std::find_if(rows.begin(), rows.end(),
                                              [&](const TCliOption& r) { return argument.Name == r.Name; });
                if (row != rows.end()) {
                    row->Commands |= bit;
                    continue;
                }
                // The row keeps pointers into the strings of CliCommands and copies nothing; a
                // null alias means there is none, and a null value marks a flag.
                rows.push_back({argument.Name.c_str(), argument.Alias.empty() ? nullptr : argument.Alias.c_str(),
                                argument.Value.empty() ? nullptr : argument.Value.c_str(), bit});
            }
        }
        return rows;
    }();
    return table;
}

const TCliOption* FindCliOption(const std::string& arg, TCliCommand command)
{
    // The command's enumerator is the position of its bit, just as when the table was built. The
    // argument must match a name or alias exactly, so "--from=01.02.2024" is not found here;
    // RefuseBadValueSpellings cuts off the value before it asks.
    const unsigned bit = 1u << static_cast<unsigned>(command);
    for (const TCliOption& option : CliOptionTable())
        if ((option.Commands & bit) && (arg == option.Name || (option.Alias && arg == option.Alias)))
            return &option;
    return nullptr;
}

bool IsCliOption(const std::string& arg)
{
    // Asks about the options of all commands together, because a value that looks like an option
    // is suspicious whichever command knows it.
    const auto& table = CliOptionTable();
    return std::any_of(table.begin(), table.end(),
                       [&](const TCliOption& option) { return arg == option.Name || (option.Alias && arg == option.Alias); });
}

TCliCommand FindCliCommand(const std::vector<std::string>& args)
{
    // A command's name counts only as the very first argument; further on, the same word is left
    // to the parser.
    if (!args.empty())
        for (const TCliCommandDescription& command : CliCommands())
            if (args.front() == command.Name)
                return command.Command;
    // Otherwise the first --check or --chain that stands in an option's place decides. In
    // "--report --check" the second word is the report's path, so the command stays the export.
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
    // Also the answer for an empty command line.
    return TCliCommand::Export;
}

TCliSpelling FindCliSpelling(const std::vector<std::string>& args, TCliCommand command)
{
    // Expects the command that FindCliCommand found for the same arguments. A check or chain not
    // named first must have been found by its option, hence the older spelling.
    if (!args.empty() && args.front() == CliCommandDescription(command).Name)
        return TCliSpelling::Named;
    return command == TCliCommand::Export ? TCliSpelling::Default : TCliSpelling::Older;
}

std::vector<std::string> CliCommandArguments(const std::vector<std::string>& args, TCliCommand command)
{
    // Only a leading command name is removed. The options --check and --chain stay in the list,
    // since the parser declares them.
    if (FindCliSpelling(args, command) == TCliSpelling::Named)
        return {args.begin() + 1, args.end()};
    return args;
}

std::string CliCommandSpelled(TCliCommand command, TCliSpelling spelling)
{
    switch (spelling) {
    case TCliSpelling::Named: return CliCommandDescription(command).Name;
    case TCliSpelling::Older:
        return command == TCliCommand::Check ? "--check" : command == TCliCommand::Chain ? "--chain" : "";
    case TCliSpelling::Default: break;
    }
    // An export given by its options alone has no word of its own to show.
    return "";
}

// "--name=value" is the parser's other spelling of "--name value". An empty value there would
// make it take the next argument for the value (a file to check as the report's path), and a flag
// takes no value at all: both are refused before parsing.
void RefuseBadValueSpellings(TCliCommand command, const std::vector<std::string>& args)
{
    for (const std::string& arg : args) {
        const size_t equals = arg.find('=');
        if (!arg.starts_with("--") || equals == std::string::npos)
            continue;
        const std::string name = arg.substr(0, equals);
        const TCliOption* option = FindCliOption(name, command);
        // An unknown name is left to the parser, which collects it for the refusal in
        // ParseCliArguments.
        if (!option)
            continue;
        // Catches "--progress=yes"; the next check catches "--report=", where the equals sign is
        // the last character.
        if (!option->Value)
            Refused(name, "takes no value");
        if (equals + 1 == arg.size())
            Refused(name, "the value is empty");
    }
}

TCliArguments ParseCliArguments(TCliCommand command, TCliSpelling spelling, const std::vector<std::string>& args)
{
    TCliArguments parsed;
    // The callbacks made by the next statement refer to this state and to `parsed`, so both are
    // declared before the parser and stay in place while it runs.
    TParseState state{&parsed, command, spelling, {}};
    const auto app = DeclareCommand(state);
    // Failures from the parsing below pass through here, so that an option swallowed as a value is
    // named as the cause instead of the fault that followed from it. If none was noted, the
    // message goes out as it is.
    const auto withOptionAsValue = [&parsed](const std::string& message) {
        // "--output --period 2024-03": the option took the next option for its value.
        if (parsed.OptionAsValue)
            return TCliUsageError(parsed.OptionAsValue->first + ": a value is missing ('" +
                                  parsed.OptionAsValue->second + "' is the next option)");
        return TCliUsageError(message);
    };
    // Runs outside the try block: nothing has been parsed yet, so there is no noted option that
    // could improve its message.
    RefuseBadValueSpellings(command, args);
    // This overload of CLI11's parse expects the arguments in reverse order, as it takes them from
    // the back of the vector.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        // The handlers go from the special to the general: ArgumentMismatch derives from
        // ParseError and must be caught before it, or an option missing its value would get the
        // library's wording.
        app->parse(reversed);
    } catch (const TCliUsageError& error) {
        throw withOptionAsValue(error.what());
    } catch (const CLI::ArgumentMismatch& error) {
        // A value is missing only at the end: the values an option needs are taken whatever they are.
        if (!args.empty() && FindCliOption(args.back(), command))
            throw withOptionAsValue(std::string(FindCliOption(args.back(), command)->Name) + ": " +
                                    MissingValue(command));
        throw withOptionAsValue(error.what());
    } catch (const CLI::ParseError& error) {
        throw withOptionAsValue(error.what());
    }
    // Decided before the leftover arguments are looked at, so "-h" together with an unknown
    // argument still shows the help. A fault thrown during parsing, such as a bad date, does win
    // over it.
    if (parsed.Help || parsed.Version)
        return parsed;
    const std::vector<std::string> extra = app->remaining();
    // Only the first leftover argument is reported.
    if (!extra.empty())
        throw withOptionAsValue(NotTaken(state, extra.front()));
    return parsed;
}

std::string CliUsage(TCliCommand command, TCliSpelling spelling)
{
    const TCliCommandDescription& description = CliCommandDescription(command);
    std::string head = std::string("Usage: ") + kProgram;
    // The other spellings add nothing here: the older one shows its option through UsageItems, and
    // the export's default form has no word of its own.
    if (spelling == TCliSpelling::Named)
        head += " " + description.Name;
    return WrapUsage(head, UsageItems(description, spelling));
}

std::string CliUsageHint(TCliCommand command)
{
    if (command == TCliCommand::Help)
        return std::string("Run '") + kProgram + " help' for the commands.\n";
    return std::string("Run '") + kProgram + " help " + CliCommandDescription(command).Name + "' for its options, '" +
           kProgram + " help' for the other commands.\n";
}

std::string CliSynopsis(TCliCommand command)
{
    const TCliCommandDescription& description = CliCommandDescription(command);
    std::vector<std::string> items = UsageItems(description, TCliSpelling::Named);
    // A command with options besides its form: they follow as [OPTION]...
    if (items.size() > description.Form.size() + 1) {
        // One optional argument is shown in full, as in "check FILE... [--report PATH]", where two
        // items do not exceed 1 + 1. The chain has three items in its form and many options, so
        // everything after the third is replaced by [OPTION]... .
        items.resize(description.Form.size());
        items.push_back("[OPTION]...");
    }
    const std::string name = command == TCliCommand::Export ? "[export]" : description.Name;
    return std::string(kProgram) + " " + name + " " + Join(items, " ");
}

std::string CliHelpText()
{
    std::string text = "Usage: ";
    const std::string indent(std::string("Usage: ").size(), ' ');
    // The first command follows "Usage: " on the same line, and the others are indented by its
    // seven characters. The comparison is by address, which works because CliCommands returns the
    // same list each time.
    for (const TCliCommandDescription& command : CliCommands())
        text += (&command == &CliCommands().front() ? "" : indent) + CliSynopsis(command.Command) + "\n";
    text += indent + kProgram + " -h | --help | --version\n\n" + kAbout + "\nCommands:\n";
    for (const TCliCommandDescription& command : CliCommands())
        AppendHelpLine(text, command.Name, command.Summary);
    text += "\nThe export (export-kredora-cli export, or export-kredora-cli OPTION...):\n";
    text += OptionsText(CliCommandDescription(TCliCommand::Export), [](const TCliArgument&) { return true; });
    const TCliCommandDescription& check = CliCommandDescription(TCliCommand::Check);
    text += "\nThe check (export-kredora-cli check, older spelling --check):\n";
    // The export's list above has already shown -h, so the answers are not repeated for the check.
    text += OptionsText(check, [](const TCliArgument& argument) { return !argument.OlderSpelling && !IsAnswer(argument); });
    text += "\n" + check.Closing;
    // The chain's options that the export does not have, or has with another meaning.
    const TCliCommandDescription& chain = CliCommandDescription(TCliCommand::Chain);
    const TCliCommandDescription& run = CliCommandDescription(TCliCommand::Export);
    text += "\nThe chain (export-kredora-cli chain, older spelling --chain LIST):\n";
    text += OptionsText(chain, [&run](const TCliArgument& argument) {
        // An option shared through DeclareRunOptions has the same text in both commands and is
        // left out. --report and --progress have their own text in the chain and are shown. The
        // wording thus decides: a chain option given exactly the export's text would vanish from
        // this part.
        const TCliArgument* same = run.Find(argument.Name);
        return !argument.OlderSpelling && !IsAnswer(argument) && (!same || same->Text != argument.Text);
    });
    text += "\n" + chain.Closing;
    return text + "\n" + kHelpTail;
}

std::string CliCommandHelpText(TCliCommand command)
{
    const TCliCommandDescription& description = CliCommandDescription(command);
    std::string text = CliUsage(command, TCliSpelling::Named);
    // Turns the summary into a sentence, so "check import files ..." becomes "Check import files
    // ... ." with a capital and a full stop. The summary must not be empty, as its first character
    // is read.
    text += "\n" + std::string(1, static_cast<char>(std::toupper(description.Summary.front()))) +
            description.Summary.substr(1) + ".\n";
    text += OptionsText(description, [](const TCliArgument& argument) { return !argument.OlderSpelling; });
    if (command == TCliCommand::Help) {
        text += "\nCommands:\n";
        for (const TCliCommandDescription& other : CliCommands())
            AppendHelpLine(text, other.Name, other.Summary);
    }
    if (!description.Closing.empty())
        text += "\n" + description.Closing;
    return text;
}

// Builds the script in two parts: one function for each command, which completes that command's
// values, options and positional argument, and a last function that works out the command and
// calls the matching one. A newly declared option therefore appears in the script by itself.
std::string CliBashCompletion()
{
    std::vector<std::string> names;
    for (const TCliCommandDescription& command : CliCommands())
        names.push_back(command.Name);
    std::string script =
        "# bash completion for export-kredora-cli, made from the program's declarations of its\n"
        "# commands and options.\n";
    // The words each command's options take: literal values, files, folders, hosts.
    for (const TCliCommandDescription& command : CliCommands()) {
        std::vector<std::string> options;
        std::string values;
        for (const TCliArgument& argument : command.Arguments) {
            if (argument.Positional)
                continue;
            for (const std::string& name : {argument.Alias, argument.Name})
                if (!name.empty())
                    options.push_back(name);
            if (argument.Value.empty())
                continue;
            // The fallback offers nothing, which is what numbers and dates get, such as N, SECONDS
            // or DD.MM.YYYY. Literal words are tried first; otherwise the placeholder's exact text
            // chooses files, folders or hosts, so a new placeholder needs a branch of its own to
            // be completed.
            std::string words = "COMPREPLY=()";
            const std::vector<std::string> literal = LiteralValues(argument.Value);
            if (!literal.empty())
                words = "COMPREPLY=($(compgen -W '" + ShellWords(literal) + "' -- \"$cur\"))";
            else if (argument.Value == "PATH" || argument.Value == "FILE" || argument.Value == "LIST")
                words = "COMPREPLY=($(compgen -f -- \"$cur\"))";
            else if (argument.Value == "DIR")
                words = "COMPREPLY=($(compgen -d -- \"$cur\"))";
            else if (argument.Value == "HOST")
                words = "COMPREPLY=($(compgen -A hostname -- \"$cur\"))";
            // One branch of the script's `case $prev`. Its "return 0" keeps the function from
            // going on to offer options where a value is expected.
            values += "        " + argument.Name + ") " + words + "; return 0 ;;\n";
        }
        // Stays empty for the export, which declares no positional argument. The help command
        // offers the commands' names; FILE and LIST offer files.
        std::string positional = "COMPREPLY=()";
        for (const TCliArgument& argument : command.Arguments)
            if (argument.Positional)
                positional = argument.Value == "COMMAND"
                                 ? "COMPREPLY=($(compgen -W '" + ShellWords(names) + "' -- \"$cur\"))"
                                 : "COMPREPLY=($(compgen -f -- \"$cur\"))";
        // The generated function looks at the previous word first, so a value is completed even if
        // it begins with a dash; only then does a leading dash in the current word bring up the
        // options.
        script += ShellFunctionName(command.Name) +
                  "()\n"
                  "{\n"
                  "    local cur=$1 prev=$2\n"
                  "    case $prev in\n" +
                  values +
                  "    esac\n"
                  "    if [[ $cur == -* ]]; then\n"
                  "        COMPREPLY=($(compgen -W '" +
                  ShellWords(options) +
                  "' -- \"$cur\"))\n"
                  "    else\n"
                  "        " +
                  positional +
                  "\n"
                  "    fi\n"
                  "}\n\n";
    }
    // At the first word the commands' names are offered, unless it begins with a dash. Later the
    // first word selects the function if it is a command's name; otherwise the words before the
    // cursor are searched for --check and --chain, and without either the export's function is
    // called.
    script +=
        "_export_kredora_cli()\n"
        "{\n"
        "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
        "    COMPREPLY=()\n"
        "    if ((COMP_CWORD == 1)) && [[ $cur != -* ]]; then\n"
        "        COMPREPLY=($(compgen -W '" +
        ShellWords(names) +
        "' -- \"$cur\"))\n"
        "        return 0\n"
        "    fi\n"
        "    # The command: its name first, else the export (or the older --check and --chain).\n"
        "    local command=export word\n"
        "    case ${COMP_WORDS[1]} in\n"
        "        " +
        Join(names, "|") +
        ") command=${COMP_WORDS[1]} ;;\n"
        "        *)\n"
        "            for word in \"${COMP_WORDS[@]:1:COMP_CWORD-1}\"; do\n"
        "                case $word in\n"
        "                    --check) command=check ;;\n"
        "                    --chain) command=chain ;;\n"
        "                esac\n"
        "            done ;;\n"
        "    esac\n"
        "    " +
        "_export_kredora_cli_$command \"$cur\" \"$prev\"\n"
        "}\n"
        "complete -F _export_kredora_cli export-kredora-cli\n";
    return script;
}
