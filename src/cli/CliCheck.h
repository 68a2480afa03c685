#pragma once

#include <ostream>
#include <string>
#include <vector>

// export-kredora-cli check FILE... [--report PATH] (or --check FILE...): checks import files written by the exporter
// (see docs/check.md). Exit status 0 when every file is valid, 1 when a file has a bad line, 2 for
// an argument error, an unreadable file or a report that cannot be written.

// `args`: the whole command line, with the command's name or --check.
int RunCliCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
