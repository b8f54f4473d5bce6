// Batch printing: a list of label files typed in, reviewed and printed in one run, as often as
// the user asks, until the batch is dropped.
#pragma once

#include <string>

#include "batch/batchlist.h"
#include "printing/labelrun.h"

namespace batch {

// The print run of a batch on port: every entry's label read afresh from its file and printed
// its number of copies (on continuous stock a pair at every step of two on 2-up; on the port's
// sheet or roll one document sent at the end, a sheet asking where to start); an entry that
// cannot be read is skipped with a message, and a run that skipped any tells their number at
// its end and waits for a key. The answer is what the closing menu says of the run: where a
// file got it, or that nothing was sent.
std::string PrintBatch(const printing::PrintSetup& setup, const BatchState& b);

// The main menu's batch choice: a new batch from an empty list.
void RunBatch(const printing::PrintSetup& setup);

}  // namespace batch
