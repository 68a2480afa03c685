#include "CliChainCommand.h"

#include "CliCommandLine.h"
#include "CliExporter.h"
#include "CliOptions.h"
#include "chain/Chain.h"
#include "platform/FileVersion.h"
#include "platform/Paths.h"
#include "platform/TextEncoding.h"

#include <csignal>
#include <stdexcept>

int RunCliChain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // A reader that has gone away must not end the chain halfway, nor turn a wrong argument
    // into a death by SIGPIPE; what is left to write is lost.
    std::signal(SIGPIPE, SIG_IGN);
    const TCliSpelling spelling = FindCliSpelling(args, TCliCommand::Chain);
    TChainOptions options;
    try {
        options = ParseChainOptions(args, Today());
    } catch (const std::invalid_argument& error) {
        err << "export-kredora-cli: " << PrintableText(error.what()) << "\n"
            << CliUsage(TCliCommand::Chain, spelling) << CliUsageHint(TCliCommand::Chain);
        return ExitWrongArguments;
    }
    if (options.Export.Help)
        return Answer(CliCommandHelpText(TCliCommand::Chain), out, err);
    if (options.Export.Version)
        return Answer("export-kredora-cli " + GetFileVersionText(ProgramFilePath(), true) + "\n", out, err);
    return RunChain(options, out, err);
}
