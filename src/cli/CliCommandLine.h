#pragma once

#include "chain/ChainOptions.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The command line of export-kredora-cli: its commands, and every option declared once (with
// CLI11, in CliCommandLine.cpp) with its value, its check, its help text and the variable it
// fills. The parser, --help, `help COMMAND`, the usage after a wrong argument, the bash
// completion and the manual page's test are all made from those declarations.

enum class TCliCommand { Export, Check, Chain, Help };

// The commands an option belongs to, as bits.
enum TCliCommandSet : unsigned { ForExport = 1u << 0, ForCheck = 1u << 1, ForChain = 1u << 2, ForHelp = 1u << 3 };

// An option or a positional argument of a command, as declared.
struct TCliArgument {
    std::string Name;         // "--from"; a positional argument: its value's name, "FILE"
    std::string Alias;        // "-h", or empty
    std::string Value;        // "DD.MM.YYYY"; empty for a flag
    bool Positional = false;
    bool Many = false;        // FILE...: as many as given
    bool OlderSpelling = false;  // --check, --chain: the older spelling of the command itself
    std::string Section;      // the heading of the help it is listed under
    std::string Text;         // its help text; further lines follow a "\n"

    // "--from DD.MM.YYYY", "FILE...", "--progress"
    std::string Form() const;
};

struct TCliCommandDescription {
    TCliCommand Command;
    std::string Name;     // "export"
    std::string Summary;  // one line for the list of commands
    // What the command's usage starts with: items, each one or more alternatives of argument
    // names ("(--from DD.MM.YYYY --to DD.MM.YYYY | --period ...)").
    std::vector<std::vector<std::vector<std::string>>> Form;
    std::vector<TCliArgument> Arguments;  // in the order of its help
    // Text of the command's help after its options, or empty.
    std::string Closing;

    const TCliArgument* Find(const std::string& name) const;
};

// The commands in the order of the help, read off the declarations.
const std::vector<TCliCommandDescription>& CliCommands();
const TCliCommandDescription& CliCommandDescription(TCliCommand command);

// One option of some command, as the manual page and --help name it.
struct TCliOption {
    const char* Name;   // "--from"
    const char* Alias;  // "-h", or nullptr
    const char* Value;  // "DD.MM.YYYY", or nullptr when the option takes none
    unsigned Commands;  // TCliCommandSet
};

// Every named option of every command, each name once (positional arguments are not options).
const std::vector<TCliOption>& CliOptionTable();

// The row of `arg` (a name or an alias) for `command`, or nullptr.
const TCliOption* FindCliOption(const std::string& arg, TCliCommand command);
// Whether `arg` names an option of any command.
bool IsCliOption(const std::string& arg);

// The command of a command line: `export`, `check`, `chain` or `help` as its first argument;
// else the first of --check and --chain that stands where an option does (a value such as a
// file named "--chain" is no command); else the export.
TCliCommand FindCliCommand(const std::vector<std::string>& args);

// How the command was spelled: its name first, the older --check/--chain anywhere, or none
// (the export when the first argument is an option).
enum class TCliSpelling { Named, Older, Default };
TCliSpelling FindCliSpelling(const std::vector<std::string>& args, TCliCommand command);

// The command's arguments: `args` without the command's name when it stands first.
std::vector<std::string> CliCommandArguments(const std::vector<std::string>& args, TCliCommand command);

// "chain", "--chain" or "" (the export spelled by its options), as the user wrote it.
std::string CliCommandSpelled(TCliCommand command, TCliSpelling spelling);

// A wrong command line: the message says what was wrong, in the user's terms.
class TCliUsageError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// What a command line gives, filled by the declarations. Dates and the period stay text until
// the day they are measured against is known.
struct TCliArguments {
    TChainOptions Chain;  // Chain.Export: the options of an export, and of each pharmacy of a chain
    std::optional<TDateTime> From;
    std::optional<TDateTime> To;
    std::optional<std::string> Period;
    std::vector<std::string> CheckFiles;
    std::optional<std::string> CheckReport;
    std::optional<std::string> HelpTopic;
    bool Help = false;
    bool Version = false;
    // The first value that names an option ("--output --period 2024-03"): the option and it.
    std::optional<std::pair<std::string, std::string>> OptionAsValue;
};

// Reads the arguments of one command (without its name) by its declarations. Throws
// TCliUsageError. Checks each value; rules between options are the caller's.
TCliArguments ParseCliArguments(TCliCommand command, TCliSpelling spelling, const std::vector<std::string>& args);

// The short usage printed after a wrong argument: the command's form and every option of it.
std::string CliUsage(TCliCommand command, TCliSpelling spelling = TCliSpelling::Default);

// The last line after a wrong argument: where the command's options and the other commands are told.
std::string CliUsageHint(TCliCommand command);

// The command's line in the synopsis: "export-kredora-cli check FILE... [--report PATH]",
// "export-kredora-cli chain LIST --output DIR (...) [OPTION]...".
std::string CliSynopsis(TCliCommand command);

// The text of --help: every command with its options, the settings and the exit statuses.
std::string CliHelpText();

// The text of `help COMMAND` and `COMMAND --help`.
std::string CliCommandHelpText(TCliCommand command);

// The bash completion script of the program.
std::string CliBashCompletion();
