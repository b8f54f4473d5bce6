// A barcode's data made from a label's row: a line template whose fields are the list's
// columns and {line1} to {line4}, the label's own lines as the line templates made them.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lists/labelrows.h"
#include "platform/process/error.h"

namespace lists {

struct CodeRule {
    LineTemplate data;
    std::string shown;  // how a fault names the code: --barcode "{Zip}": imb
    // Why data cannot be the code.
    std::function<platform::Result<void>(std::string_view data)> fault;
};

// Whether a field names a label line (line1 to line4, any case) rather than a column.
bool IsLineField(std::string_view name);

// The data for a row (UTF-8, never cut): a line field gives the label's line (UTF-8),
// another field the row's column; header and fields are empty for a label file.
std::string ExpandCode(const LineTemplate& data, const std::array<std::string, 4>& lines,
                       const std::vector<std::string>& header = {},
                       const std::vector<std::string>& fields = {});

}  // namespace lists
