#pragma once

// The text of --help: every option, where the settings come from and the exit statuses.
extern const char* const kCliHelp;
