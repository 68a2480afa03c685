/*
 * Answers the help command by picking one of three texts: the help of the help command itself, the
 * general help, or that of the command named as topic.
 */
#include "CliHelp.h"

#include "CliCommandLine.h"
#include "CliExporter.h"
#include "platform/TextEncoding.h"

// Built during static initialisation, so CliHelpText must not depend on globals of other source
// files that may not be constructed yet.
const std::string kCliHelp = CliHelpText();

int RunCliHelp(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    try {
        const TCliArguments parsed =
            ParseCliArguments(TCliCommand::Help, TCliSpelling::Named, CliCommandArguments(args, TCliCommand::Help));
        if (parsed.Help)
            return Answer(CliCommandHelpText(TCliCommand::Help), out, err);
        if (!parsed.HelpTopic)
            return Answer(kCliHelp, out, err);
        for (const TCliCommandDescription& command : CliCommands())
            if (command.Name == *parsed.HelpTopic)
                return Answer(CliCommandHelpText(command.Command), out, err);
        // Reached only when no command name equals the topic exactly.
        throw TCliUsageError("help: '" + *parsed.HelpTopic + "' is not a command");
    } catch (const std::invalid_argument& error) {
        err << "export-kredora-cli: " << PrintableText(error.what()) << "\n"
            << CliUsage(TCliCommand::Help, TCliSpelling::Named) << CliUsageHint(TCliCommand::Help);
        return ExitWrongArguments;
    }
}
