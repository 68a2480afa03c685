#pragma once

#include "ChainOptions.h"

#include <ostream>

// export-kredora-cli --chain LIST --output DIR ...: exports every pharmacy of the list into
// DIR/NAME, each in a process of its own, side by side, and prints a summary. Exit status 0
// when every pharmacy succeeded, 1 when any did not (or another chain run holds DIR), 2 for
// wrong arguments or a bad list, 128 + n when signal n stopped the chain.
int RunChain(const TChainOptions& options, std::ostream& out, std::ostream& err);
