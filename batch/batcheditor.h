// The batch list editor: the statistics of a batch, and listing, adding and removing entries.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "batch/batchlist.h"

namespace batch {

// A menu of the batch dialogs: "What would you like to do?" over the topics, one per line, in the
// standard colours, Esc not allowed.
ui::MenuRequest BatchMenu(std::initializer_list<std::string_view> topics);

// The copies of every entry added up; 150 entries of 999 give 149850.
uint32_t TotalLabels(const BatchState& b);

// What the batch editor ends with: print the batch, give it up, or nothing to do (the list
// is empty).
enum class BatchChoice { Print, Abort, Nothing };

// Shows the statistics and asks whether to print, edit or give the batch up; an empty list
// ends it at once.
BatchChoice EditBatch(BatchState& b, dos::Files& files);

}  // namespace batch
