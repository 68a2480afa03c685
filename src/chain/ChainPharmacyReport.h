#pragma once

#include "ChainPharmacy.h"

// Completes the report of a pharmacy's run in DIR/NAME/reports: the run's own report with a
// "chain" part added (the pharmacy's outcome in the chain, whether its import files were
// replaced or the earlier ones kept) and its file paths naming where the files lie now; when
// the run could not write its report (it was killed, or never started), one written by the
// chain in the same form. Also takes the run's error text into the outcome when the chain has
// none of its own.
void CompletePharmacyReport(TChainOutcome& outcome, const TCliOptions& options);
