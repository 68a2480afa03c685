#include "CliHelp.h"

#include "CliCommandLine.h"

const std::string kCliHelp = CliHelpText();
