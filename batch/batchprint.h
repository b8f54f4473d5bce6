// Batch printing: a list of label files typed in, reviewed and printed in one run, as often as
// the user asks, until the batch is dropped.
#pragma once

#include "batch/batchlist.h"

namespace batch {

// The print run of a batch: every entry's label read afresh from its file and printed its number
// of copies (in pairs, 2-up); an entry that cannot be read is skipped with a message, and a run
// that skipped any tells their number at its end and waits for a key.
void PrintBatch(BatchState& b);

// The main menu's batch choice: a new batch from an empty list.
void RunBatch();

}  // namespace batch
