#pragma once

#include <string>

// The text of --help: every option, where the settings come from and the exit statuses.
extern const std::string kCliHelp;
