#pragma once

#include <ostream>
#include <string>
#include <vector>

// The text of --help: every command and option, where the settings come from and the exit statuses.
extern const std::string kCliHelp;

// export-kredora-cli help [COMMAND]: the text of --help, or the options of one command. `args`:
// the whole command line.
int RunCliHelp(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
