// The commands of export-kredora-cli on the program itself: their usage errors, their help, the
// bash completion made from their declarations and the manual page's account of them.
#include "TestProcess.h"
#include "chain/ChainList.h"
#include "cli/CliCommandLine.h"
#include "cli/CliHelp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>

namespace {

// Owns a fresh folder under /tmp for as long as the object lives and removes it with all its
// content at the end. File() joins a name to the folder without creating anything, so callers
// write the file themselves.
class TScratch {
public:
    TScratch()
    {
        char name[] = "/tmp/kredora-commands-XXXXXX";
        // A failed mkdtemp returns null, from which a string must not be built; the empty name
        // takes its place.
        m_folder = ::mkdtemp(name) ? name : "";
    }
    ~TScratch() { std::filesystem::remove_all(m_folder); }
    std::string File(const std::string& name) const { return m_folder + "/" + name; }

private:
    std::string m_folder;
};

TTestProcessEnd RunProgram(const std::string& program, const std::vector<std::string>& args, bool searchPath = false)
{
    // Declared before the process, so it is destroyed after it: the folder with both output files
    // is still there while Wait() gathers the result for the return.
    const TScratch scratch;
    TTestProcessOptions options;
    options.Out = TTestStream::ToFile(scratch.File("out"));
    options.Err = TTestStream::ToFile(scratch.File("err"));
    // Needed for a bare name such as bash; the program under test is started with the search left
    // off.
    options.SearchPath = searchPath;
    TTestProcess process(program, args, options);
    EXPECT_TRUE(process.Started()) << program;
    return process.Wait();
}

TTestProcessEnd RunCli(const std::vector<std::string>& args)
{
    return RunProgram(EXPORT_KREDORA_CLI, args);
}

std::set<std::string> Lines(const std::string& text)
{
    // A set drops order and repeats, so completions are compared by content alone. Empty lines are
    // skipped because printf prints one blank line for an empty COMPREPLY, which must come out as
    // no words at all.
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.insert(line);
    return lines;
}

} // namespace

TEST(CliCommands, EachUsageErrorSaysWhatWasWrongWithTheCommandsUsage)
{
    struct TCase {
        // The command whose usage the program has to print. It need not appear in the arguments: a
        // line that starts with --period belongs to the export.
        TCliCommand Command;
        std::vector<std::string> Args;
        std::string Message;
    };
    // A complete chain command line, to which most chain cases add a single fault. Cases that lack
    // a required argument or use the older spelling write out their own arguments.
    const std::vector<std::string> chain = {"chain", "l", "--output", "o", "--period", "2026-10"};
    const auto chainWith = [&chain](std::vector<std::string> more) {
        // The common part goes in front, so the list is already given when the extra arguments are
        // read. That is why 'second-list' is reported as unknown and not taken as the list.
        more.insert(more.begin(), chain.begin(), chain.end());
        return more;
    };
    const TCase cases[] = {
        // export, by its name and as the default
        {TCliCommand::Export, {"export", "--period", "2026-10", "--verbose"}, "unknown argument '--verbose'"},
        {TCliCommand::Export, {"--period", "2026-10", "stray"}, "unknown argument 'stray'"},
        {TCliCommand::Export, {"export", "--period", "2026-10", "--delivery-type"}, "--delivery-type: a value is missing"},
        {TCliCommand::Export, {"export", "--period", "2026-10", "--jobs", "2"}, "--jobs belongs to chain"},
        {TCliCommand::Export, {"--period", "2026-10", "--output", "o"}, "--output belongs to --chain"},
        {TCliCommand::Export, {"export", "--period", "2026-10", "--operations", "sales", "--operations", "all"},
         "--operations is given twice"},
        {TCliCommand::Export, {"export", "--period", "2026-10", "--delivery-type", "3"},
         "--delivery-type: expected 0, 1 or 2, got '3'"},
        {TCliCommand::Export, {"export", "--from", "31.02.2026", "--to", "01.03.2026"},
         "--from: '31.02.2026' is not a valid date"},
        {TCliCommand::Export, {"export"}, "--from and --to are required, or --period"},
        // check, by its name and by the older spelling
        {TCliCommand::Check, {"check", "a.txt", "--verbose"}, "check does not take --verbose"},
        {TCliCommand::Check, {"check", "a.txt", "--report"}, "--report: a file path is expected"},
        {TCliCommand::Check, {"check", "a.txt", "--period", "2026-10"}, "check does not take --period"},
        {TCliCommand::Check, {"--check", "a.txt", "--jobs", "2"}, "--check does not take --jobs"},
        {TCliCommand::Check, {"check", "a.txt", "--report", "x.json", "--report", "y.json"}, "--report given twice"},
        {TCliCommand::Check, {"check", "a.txt", "--report", ""}, "--report: a file path is expected"},
        {TCliCommand::Check, {"check"}, "check: at least one file path is expected"},
        // chain, by its name and by the older spelling
        {TCliCommand::Chain, chainWith({"--verbose"}), "unknown argument '--verbose'"},
        {TCliCommand::Chain, chainWith({"second-list"}), "unknown argument 'second-list'"},
        {TCliCommand::Chain, chainWith({"--jobs"}), "--jobs: a value is missing"},
        {TCliCommand::Chain, chainWith({"--host", "h"}), "--host cannot be given with chain (the list names each pharmacy)"},
        {TCliCommand::Chain, chainWith({"--timeout", "5", "--timeout", "6"}), "--timeout is given twice"},
        {TCliCommand::Chain, chainWith({"--jobs", "65"}), "--jobs: expected a whole number from 1 to 64, got '65'"},
        {TCliCommand::Chain, {"chain", "--output", "o", "--period", "2026-10"}, "chain: the list is missing"},
        {TCliCommand::Chain, {"--chain", "l", "--period", "2026-10"}, "--chain needs --output DIR"},
        {TCliCommand::Chain, {"--chain", "l", "--output", "o", "--period", "2026-10", "--sales-file", "s"},
         "--sales-file cannot be given with --chain (the list names each pharmacy)"},
        // "--name=value": an empty value never takes the next argument, a flag takes none
        {TCliCommand::Check, {"check", "--report=", "a.txt", "b.txt"}, "--report: the value is empty"},
        {TCliCommand::Export, {"export", "--period=", "2026-10"}, "--period: the value is empty"},
        {TCliCommand::Export, {"--period", "2026-10", "--report=", "--progress"}, "--report: the value is empty"},
        {TCliCommand::Chain, {"chain", "--report=", "l", "--output", "o", "--period", "2026-10"},
         "--report: the value is empty"},
        {TCliCommand::Export, {"--period", "2026-10", "--progress=false"}, "--progress: takes no value"},
        {TCliCommand::Export, {"--period", "2026-10", "--accept-old-database=1"}, "--accept-old-database: takes no value"},
        // help
        {TCliCommand::Help, {"help", "nothing"}, "help: 'nothing' is not a command"},
        {TCliCommand::Help, {"help", "--verbose"}, "unknown argument '--verbose'"},
        {TCliCommand::Help, {"help", "export", "check"}, "unknown argument 'check'"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Args));
        const TTestProcessEnd ended = RunCli(c.Args);
        EXPECT_TRUE(ended.Exited);
        EXPECT_EQ(ended.Status, 2);
        EXPECT_EQ(ended.Out, "");
        // Usage and hint are built by the same functions the test links, so this proves that the
        // right command and spelling were chosen. The wording itself is pinned down in
        // TheUsageIsTheCommandsOwn.
        EXPECT_EQ(ended.Err, "export-kredora-cli: " + c.Message + "\n" +
                                 CliUsage(c.Command, FindCliSpelling(c.Args, c.Command)) + CliUsageHint(c.Command));
    }
}

// Asking for the help twice still shows it, as the program always did.
TEST(CliCommands, TheHelpAskedTwiceIsTheHelp)
{
    const TTestProcessEnd once = RunCli({"--help"});
    // Covers the same form repeated and the two forms mixed; both must match the output of a
    // single --help.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-h", "-h"}, {"--help", "-h"}}) {
        const TTestProcessEnd twice = RunCli(args);
        EXPECT_EQ(twice.Status, 0) << twice.Err;
        EXPECT_EQ(twice.Out, once.Out);
    }
}

// A report path left empty in "--report=" never takes the place of a file to check.
TEST(CliCommands, AnEmptyValueNeverTakesTheNextArgument)
{
    char pattern[] = "/tmp/kredora-commands-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    const std::string file = folder + "/a.txt";
    std::ofstream(file, std::ios::binary) << "kept\r\n";
    // Were the empty value to swallow the next argument, the file would become the report's path
    // and be overwritten. The status alone would not show that, so the content is read back below.
    const TTestProcessEnd ended = RunCli({"check", "--report=", file});
    EXPECT_EQ(ended.Status, 2) << ended.Err;
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses around the first iterator keep this line from being parsed as the
    // declaration of a function.
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "kept\r\n");
    std::filesystem::remove_all(folder);
}

// The usage follows the spelling the user chose, and its last line points to the help.
TEST(CliCommands, TheUsageIsTheCommandsOwn)
{
    EXPECT_EQ(CliUsage(TCliCommand::Check, TCliSpelling::Named), "Usage: export-kredora-cli check FILE... [--report PATH]\n");
    EXPECT_EQ(CliUsage(TCliCommand::Check, TCliSpelling::Older), "Usage: export-kredora-cli --check FILE... [--report PATH]\n");
    EXPECT_EQ(CliUsage(TCliCommand::Help, TCliSpelling::Named), "Usage: export-kredora-cli help [COMMAND]\n");
    // rfind with position 0 can match at the very start and nowhere else, so this tests a prefix.
    // The options that follow DIR are left open.
    EXPECT_EQ(CliUsage(TCliCommand::Chain, TCliSpelling::Named).rfind("Usage: export-kredora-cli chain LIST --output DIR", 0),
              0u);
    EXPECT_EQ(CliUsage(TCliCommand::Chain, TCliSpelling::Older).rfind("Usage: export-kredora-cli --chain LIST --output DIR", 0),
              0u);
    for (const TCliCommandDescription& command : CliCommands()) {
        const std::string hint = CliUsageHint(command.Command);
        EXPECT_NE(hint.find("'export-kredora-cli help"), std::string::npos) << hint;
        EXPECT_EQ(hint.back(), '\n');
        // The last character is a line feed and the first line feed is the last character, so
        // there is exactly one.
        EXPECT_EQ(hint.find('\n'), hint.size() - 1) << "one line";
    }
}

TEST(CliCommands, HelpShowsTheOptionsOfOneCommand)
{
    const TTestProcessEnd whole = RunCli({"help"});
    EXPECT_EQ(whole.Status, 0);
    // The whole help is compared with the constant; each command's help below is compared with the
    // text made from its declarations.
    EXPECT_EQ(whole.Out, kCliHelp);
    EXPECT_EQ(RunCli({"--help"}).Out, kCliHelp);
    for (const TCliCommandDescription& command : CliCommands()) {
        SCOPED_TRACE(command.Name);
        const TTestProcessEnd help = RunCli({"help", command.Name});
        EXPECT_EQ(help.Status, 0);
        EXPECT_EQ(help.Err, "");
        EXPECT_EQ(help.Out, CliCommandHelpText(command.Command));
        EXPECT_EQ(help.Out.rfind(CliUsage(command.Command, TCliSpelling::Named), 0), 0u) << help.Out;
        const TTestProcessEnd asked = RunCli({command.Name, "--help"});
        EXPECT_EQ(asked.Status, 0);
        EXPECT_EQ(asked.Out, help.Out);
        EXPECT_EQ(RunCli({command.Name, "-h"}).Out, help.Out);
        for (const TCliArgument& argument : command.Arguments) {
            // An argument with an alias is listed as the alias, a comma and the form, the same
            // shape the manual page test expects.
            const std::string form = argument.Alias.empty() ? argument.Form() : argument.Alias + ", " + argument.Form();
            // Older spellings are exempt here, so a command's own help may leave them out. The
            // whole help further down must still name them.
            if (!argument.OlderSpelling) {
                EXPECT_NE(help.Out.find("\n  " + form), std::string::npos) << form;
            }
        }
        // and nothing of the commands that do not take it
        for (const TCliOption& option : CliOptionTable()) {
            // The line break and two blanks limit the search to the start of an entry, so a
            // description may still mention another command's option.
            if (!command.Find(option.Name)) {
                EXPECT_EQ(help.Out.find("\n  " + std::string(option.Name)), std::string::npos) << option.Name;
            }
        }
        // the whole help names every option of every command
        for (const TCliArgument& argument : command.Arguments)
            EXPECT_NE(whole.Out.find(argument.Name), std::string::npos) << argument.Name;
    }
    // the older spellings answer --help with their command's options
    EXPECT_EQ(RunCli({"--check", "--help"}).Out, CliCommandHelpText(TCliCommand::Check));
    // The required --output is missing here, yet the help must be shown and not the usage error.
    EXPECT_EQ(RunCli({"--chain", "l", "--help"}).Out, CliCommandHelpText(TCliCommand::Chain));
}

// A command by its name and by its older spelling or as the default do the same.
TEST(CliCommands, EachSpellingOfACommandDoesTheSame)
{
    const TScratch scratch;
    const std::string good = scratch.File("Import_Sales.txt");
    std::ofstream(good, std::ios::binary) << "3|1|01.10.2026|||1|1|1|2.500|1.00|1.00|2.50|2.50|0.00\r\n";
    const std::string bad = scratch.File("bad.txt");
    std::ofstream(bad, std::ios::binary) << "no import line\n";
    for (const std::string& file : {good, bad}) {
        // The two spellings are compared with each other and not with a fixed verdict, so a change
        // in the checking rules does not touch this test.
        const TTestProcessEnd older = RunCli({"--check", file});
        const TTestProcessEnd named = RunCli({"check", file});
        EXPECT_EQ(named.Status, older.Status) << file;
        EXPECT_EQ(named.Out, older.Out) << file;
        EXPECT_EQ(named.Err, older.Err) << file;
        // Guards the comparison above: two runs that both print nothing would also be equal.
        EXPECT_NE(named.Out, "");
    }
    const TTestProcessEnd version = RunCli({"export", "--version"});
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out, RunCli({"--version"}).Out);
}

namespace {

// The words the completion offers for a command line whose last word is being typed.
std::set<std::string> Completions(const std::vector<std::string>& words)
{
    // Each word is put in single quotes so that an empty last word survives as an element of the
    // array. A word must not contain a single quote itself.
    std::string array;
    for (const std::string& word : words)
        array += " '" + word + "'";
    // Plays the part of bash at a Tab key: load the completion, fill COMP_WORDS and COMP_CWORD,
    // call the function, print COMPREPLY one word to a line. For the words export-kredora-cli and
    // ch the index is 1, the last word. There must be at least one word, or the subtraction wraps
    // around. Exit codes 3 and 4 tell a failed load from a failed function.
    const std::string script = "source '" + std::string(KREDORA_CLI_COMPLETION) + "' || exit 3\n" +
                               "COMP_WORDS=(" + array + ")\nCOMP_CWORD=" + std::to_string(words.size() - 1) +
                               "\n_export_kredora_cli || exit 4\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
    const TTestProcessEnd ended = RunProgram("bash", {"-c", script}, true);
    EXPECT_EQ(ended.Status, 0) << ended.Err;
    EXPECT_EQ(ended.Err, "");
    return Lines(ended.Out);
}

std::set<std::string> LongOptions(TCliCommand command)
{
    std::set<std::string> names;
    // Only positional arguments are left out. There is no test for OlderSpelling, so such an
    // option is expected among the completions too.
    for (const TCliArgument& argument : CliCommandDescription(command).Arguments)
        if (!argument.Positional)
            names.insert(argument.Name);
    return names;
}

} // namespace

TEST(CliCommands, BashCompletesTheDeclaredCommandsAndOptions)
{
    // complete -p prints the registration back as a command, which shows that sourcing the file
    // ties the function to the program's name.
    const TTestProcessEnd registered =
        RunProgram("bash", {"-c", "source '" + std::string(KREDORA_CLI_COMPLETION) + "' && complete -p export-kredora-cli"}, true);
    EXPECT_EQ(registered.Status, 0) << registered.Err;
    EXPECT_EQ(registered.Out, "complete -F _export_kredora_cli export-kredora-cli\n");

    std::set<std::string> commands;
    for (const TCliCommandDescription& command : CliCommands())
        commands.insert(command.Name);
    // The empty last word stands for a cursor after a blank, where every command fits. The next
    // line has a prefix that two commands share.
    EXPECT_EQ(Completions({"export-kredora-cli", ""}), commands);
    EXPECT_EQ(Completions({"export-kredora-cli", "ch"}), (std::set<std::string>{"check", "chain"}));
    EXPECT_EQ(Completions({"export-kredora-cli", "help", ""}), commands);

    EXPECT_EQ(Completions({"export-kredora-cli", "export", "--"}), LongOptions(TCliCommand::Export));
    // the export as the default, and the older spellings of the others
    EXPECT_EQ(Completions({"export-kredora-cli", "--period", "2026-10", "--"}), LongOptions(TCliCommand::Export));
    EXPECT_EQ(Completions({"export-kredora-cli", "check", "a.txt", "--"}), LongOptions(TCliCommand::Check));
    EXPECT_EQ(Completions({"export-kredora-cli", "--check", "a.txt", "--"}), LongOptions(TCliCommand::Check));
    EXPECT_EQ(Completions({"export-kredora-cli", "chain", "l", "--"}), LongOptions(TCliCommand::Chain));
    EXPECT_EQ(Completions({"export-kredora-cli", "--chain", "l", "--output", "o", "--"}), LongOptions(TCliCommand::Chain));
    EXPECT_EQ(Completions({"export-kredora-cli", "chain", "l", "--w"}), (std::set<std::string>{"--wire-compression"}));

    // the values an option's declaration names
    EXPECT_EQ(Completions({"export-kredora-cli", "export", "--operations", ""}),
              (std::set<std::string>{"all", "deliveries", "sales"}));
    EXPECT_EQ(Completions({"export-kredora-cli", "--period", ""}), (std::set<std::string>{"last-month", "this-month"}));
    EXPECT_EQ(Completions({"export-kredora-cli", "chain", "l", "--wire-compression", "o"}),
              (std::set<std::string>{"on", "off"}));
    EXPECT_EQ(Completions({"export-kredora-cli", "export", "--sale-type", ""}), (std::set<std::string>{"0", "1", "2"}));
    // No values are offered for a date, unlike --period just above, which has named ones.
    EXPECT_EQ(Completions({"export-kredora-cli", "export", "--from", ""}), std::set<std::string>{});
    // a path: the files there
    const TScratch scratch;
    std::ofstream(scratch.File("report-one.json")) << "{}";
    // The offered word must be the full path, because it replaces the whole word being typed and
    // not just the part after the prefix.
    EXPECT_EQ(Completions({"export-kredora-cli", "export", "--report", scratch.File("report-")}),
              (std::set<std::string>{scratch.File("report-one.json")}));
}

namespace {

// The words of a manual page's line as the reader sees them: without font macros and escapes.
std::string Shown(const std::string& line)
{
    // A line such as .BI \-\-report " PATH" passes through in three steps: it is split into the
    // parts \-\-report and " PATH" without its quotes, the parts are joined without a blank since
    // BI has two letters, and the escapes are resolved, which leaves --report PATH.
    std::string text = line;
    if (!line.empty() && line[0] == '.') {
        const size_t space = line.find(' ');
        // Without a blank the macro is the rest of the line and there are no parts, so the line is
        // shown as empty text.
        const std::string macro = line.substr(1, space == std::string::npos ? std::string::npos : space - 1);
        std::vector<std::string> parts;
        if (space != std::string::npos) {
            std::string part;
            bool quoted = false, inPart = false;
            for (size_t i = space + 1; i < line.size(); ++i) {
                const char c = line[i];
                if (c == '"') {
                    // A quote only switches the state and is not copied. It also marks a part as
                    // begun, so that "" counts as an empty part and blanks between quotes stay in
                    // the part.
                    quoted = !quoted;
                    inPart = true;
                } else if (c == ' ' && !quoted) {
                    // Several blanks in a row end one part and do not add empty ones.
                    if (inPart)
                        parts.push_back(part);
                    part.clear();
                    inPart = false;
                } else {
                    part += c;
                    inPart = true;
                }
            }
            // The last part has no blank after it to end it, so it is added here.
            if (inPart)
                parts.push_back(part);
        }
        // .BI, .BR, .IR, .RB, .RI: the parts alternate fonts and join without blanks.
        const std::string between = macro.size() == 2 ? "" : " ";
        text.clear();
        for (const std::string& part : parts)
            text += (text.empty() ? "" : between) + part;
    }
    text = std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
    text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
    return text;
}

std::string Collapsed(const std::string& text)
{
    // The inner replacement runs first, leaving at most one blank at either end for the outer one
    // to remove.
    return std::regex_replace(std::regex_replace(text, std::regex(R"(\s+)"), " "), std::regex(R"(^ | $)"), "");
}

// The page's sections by their .SH heading: their lines.
std::map<std::string, std::vector<std::string>> PageSections()
{
    // A page that cannot be opened gives an empty map; the callers notice through their assertions
    // on a section or a line.
    std::ifstream page(std::string(KREDORA_SOURCE_DIR) + "/packaging/man/export-kredora-cli.1");
    std::map<std::string, std::vector<std::string>> sections;
    std::string current;
    for (std::string line; std::getline(page, line);) {
        // The heading is kept exactly as written after the macro. Lines before the first heading
        // go under the empty name, and a section without lines gets no entry.
        if (line.rfind(".SH ", 0) == 0)
            current = line.substr(4);
        else
            sections[current].push_back(line);
    }
    return sections;
}

} // namespace

// The synopsis gives each command's form as its declarations make it; each command's section
// gives every option of it, with its value's name, and no other.
TEST(CliCommands, ManualPageHasEveryFormAndOptionOfEachCommand)
{
    const auto sections = PageSections();
    ASSERT_TRUE(sections.count("SYNOPSIS")) << "the manual page cannot be read";
    std::set<std::string> synopsis;
    std::string form;
    for (const std::string& line : sections.at("SYNOPSIS")) {
        // A .br ends one form. Until then the lines are joined, so a form may run over several
        // source lines; Collapsed removes the blank put in front of the first.
        if (line == ".br") {
            synopsis.insert(Collapsed(form));
            form.clear();
        } else {
            form += " " + Shown(line);
        }
    }
    // The last form has no .br after it and would otherwise be lost.
    synopsis.insert(Collapsed(form));
    // This form belongs to no command, so it is the one written out by hand. The sets are then
    // compared as a whole: a form missing from the page fails as well as one too many.
    std::set<std::string> declared = {"export-kredora-cli -h | --help | --version"};
    for (const TCliCommandDescription& command : CliCommands())
        declared.insert(CliSynopsis(command.Command));
    EXPECT_EQ(synopsis, declared);

    for (const TCliCommandDescription& command : CliCommands()) {
        std::string heading = command.Name;
        std::transform(heading.begin(), heading.end(), heading.begin(), [](char c) { return char(std::toupper(c)); });
        ASSERT_TRUE(sections.count(heading)) << "no section " << heading;
        const std::vector<std::string>& lines = sections.at(heading);
        std::set<std::string> inPage;
        // The option stands on the line after .TP or .TQ. Comparing i + 1 with the size keeps a
        // macro on the section's last line from reading past the end.
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            if (lines[i] == ".TP" || lines[i] == ".TQ")
                inPage.insert(Collapsed(Shown(lines[i + 1])));
        std::set<std::string> inDeclarations;
        for (const TCliArgument& argument : command.Arguments)
            inDeclarations.insert(argument.Alias.empty() ? argument.Form() : argument.Alias + ", " + argument.Form());
        // Equality works both ways, so an option that was removed from the declarations but is
        // still described in the page fails too.
        EXPECT_EQ(inPage, inDeclarations) << heading;
    }
}

// The page tells the line ends of a chain's list that the reader takes, and no other.
TEST(CliCommands, ManualPageTellsTheListsLineEndsAsTheReaderTakesThem)
{
    // Holds the last line of the CHAIN section that speaks of line ends. The words it names must
    // stand on that one source line, as nothing is joined here.
    std::string rule;
    for (const auto& [heading, lines] : PageSections())
        for (const std::string& line : lines)
            if (line.find("line ends") != std::string::npos && heading == "CHAIN")
                rule = line;
    ASSERT_NE(rule, "") << "the page says nothing of the list's line ends";
    // Named in the rule: CR LF first, then what is left of CR and LF.
    std::set<std::string> named;
    // CR CR LF is taken out first, or its tail would count as a named CR LF.
    std::string rest = std::regex_replace(rule, std::regex("CR CR LF"), " ");
    if (rest.find("CR LF") != std::string::npos)
        named.insert("\r\n");
    // Without this removal the CR and the LF of a pair would be found as line ends of their own. A
    // rule reading "LF or CR LF" thus gives the pair and LF, but not CR.
    rest = std::regex_replace(rest, std::regex("CR LF"), " ");
    if (std::regex_search(rest, std::regex(R"(\bCR\b)")))
        named.insert("\r");
    if (std::regex_search(rest, std::regex(R"(\bLF\b)")))
        named.insert("\n");
    for (const std::string end : {"\n", "\r\n", "\r"}) {
        bool taken = false;
        // A list refused with invalid_argument counts as not taken. An exception of another type
        // is not caught and fails the test.
        try {
            const auto pharmacies = ParseChainList("a localhost /srv/a" + end + "b localhost /srv/b" + end);
            taken = pharmacies.size() == 2 && pharmacies[1].DatabaseFolder == "/srv/b" && pharmacies[1].Line == 2;
        } catch (const std::invalid_argument&) {
        }
        // Fails in both directions: for an end the page names but the reader refuses, and for one
        // the reader takes but the page leaves out.
        EXPECT_EQ(named.count(end) == 1, taken) << ::testing::PrintToString(end) << " in: " << rule;
    }
}
