#pragma once

#include <ostream>
#include <string>
#include <vector>

// export-kredora-cli chain LIST --output DIR ... (or --chain LIST ...): reads the chain's command
// line and runs the chain (see chain/Chain.h). Status 2 with the usage for wrong arguments.
int RunCliChain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
