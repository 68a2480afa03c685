#pragma once

#include <string>
#include <vector>

// The command line of export-kredora-cli in one table: its commands and every option with its
// value, the commands it belongs to and its help text. The parser, --help and the usage after
// a wrong argument are all made from it.

enum class TCliCommand { Export, Check, Chain };

// The commands an option belongs to, as bits.
enum TCliCommandSet : unsigned { ForExport = 1u << 0, ForCheck = 1u << 1, ForChain = 1u << 2 };

// One line of --help: the option as shown (empty: its name and value) and its text; further
// lines of the text follow a "\n".
struct TCliHelpLine {
    const char* Form;
    const char* Text;
};

struct TCliOption {
    const char* Name;      // "--from"
    const char* Alias;     // "-h", or nullptr
    const char* Value;     // "DD.MM.YYYY", or nullptr when the option takes none
    unsigned Commands;     // TCliCommandSet
    const char* Section;   // the heading of --help it is listed under
    std::vector<TCliHelpLine> Help;
};

// In the order of --help. An option that means different things in different commands
// (--report, --progress) has a row for each.
const std::vector<TCliOption>& CliOptionTable();

// The row of `arg` (a name or an alias) for `command`, or nullptr.
const TCliOption* FindCliOption(const std::string& arg, TCliCommand command);
// Whether `arg` names an option of any command.
bool IsCliOption(const std::string& arg);

// The command of a command line: the first of --check and --chain that stands where an
// option does (a value such as a file named "--chain" is no command), else the export.
TCliCommand FindCliCommand(const std::vector<std::string>& args);

// "--chain", "--check", or "" for the export.
const char* CliCommandName(TCliCommand command);

// The short usage printed after a wrong argument: the command's form and every option of it.
std::string CliUsage(TCliCommand command);

// The text of --help.
std::string CliHelpText();
