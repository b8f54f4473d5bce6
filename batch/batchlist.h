// The batch list: up to 150 label files, each with its copies, and the dialog that types entries
// into it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/dospath.h"
#include "ui/colours.h"
#include "ui/dialog.h"
#include "ui/menu.h"

namespace batch {

// One entry: the label file as typed (path, separator, name, ".LBL") and its copies, 1 to 999.
struct BatchEntry {
    std::string name;  // at most 38 characters
    int16_t copies = 0;
};

constexpr int16_t kBatchSize = 150;
constexpr std::size_t kNameSize = 38;

// The entries of a batch in the order typed, at most kBatchSize of them. They are numbered 1 to
// Count(), as every batch screen shows them.
class BatchList {
public:
    int Count() const { return static_cast<int>(entries_.size()); }
    bool Empty() const { return entries_.empty(); }
    bool Full() const { return Count() >= kBatchSize; }

    // Entry number, 1 to Count().
    const BatchEntry& At(int number) const;
    // Appends the entry as the next number; false, with nothing added, when the list is full.
    bool Add(BatchEntry entry);
    // Removes entry number, and the entries after it move up one number; a number outside 1 to
    // Count() removes nothing.
    void Remove(int number);

    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<BatchEntry> entries_;
};

// What one batch keeps while it lives: the list and the default path of the next entry. One of
// these is a local of RunBatch; its dialogs work on it through a reference.
struct BatchState {
    BatchList list;
    std::string lastPath;
};

// The boxes of the batch dialogs, on the screen every one of them starts from: the whole screen
// as the text window, cleared to black, and the backdrop over rows 1 to 24.
constexpr ui::DialogLook kBatchLook{ui::kBatchFrame, ui::Backdrop::BottomRowBlack};

// A copies or entry-number answer of spaces and digits: its value after leading spaces, or 0
// when it is empty or not one number ("1 2").
int ParseBatchNumber(std::string_view answer);

// The default path a new batch starts from: the current directory as the program shows it (the
// home directory as "~"), or "." when that does not fit the 20-character path field.
std::string StartingPath(const dos::Files& files);

// A path answer completed with its closing separator; an empty answer becomes "/".
std::string CompletedPath(std::string_view answer);

// Whether a typed entry names a label file that entry accepts: it exists, its name has no
// wildcards and it is not a directory.
bool EntryFileExists(const dos::Files& files, std::string_view pathAndName);

// Asks for entries one after the other and appends the accepted ones, until Enter on an empty
// file name or the 150th entry. With a full list it only says so and waits for a key.
void EnterBatchList(BatchState& b, dos::Files& files);

}  // namespace batch
