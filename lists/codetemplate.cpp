/*
 * Pairs names with values by index, label lines ahead of list columns, and lets the line template
 * fill itself from them.
 */
#include "lists/codetemplate.h"

#include "platform/text/ascii.h"

namespace lists {

// The length is tested first, so name[4] exists: "LINE4" passes, "line5" and "line10" do not.
bool IsLineField(std::string_view name) {
    return name.size() == 5 && platform::StartsWithIgnoringCase(name, "line") && name[4] >= '1' &&
           name[4] <= '4';
}

std::string ExpandCode(const LineTemplate& data, const std::array<std::string, 4>& lines,
                       const std::vector<std::string>& header,
                       const std::vector<std::string>& fields) {
    // The label's lines come first, so that they win over columns of the same names.
    std::vector<std::string> names{"line1", "line2", "line3", "line4"};
    std::vector<std::string> values;
    for (const std::string& line : lines) {
        std::string text = line;
        while (!text.empty() && text.back() == ' ') text.pop_back();
        values.push_back(std::move(text));
    }
    names.insert(names.end(), header.begin(), header.end());
    values.insert(values.end(), fields.begin(), fields.end());
    // Keeps one value per name: 3 columns make 7 names, so a row of 2 fields gains an empty value
    // and a row of 5 loses its last 2.
    values.resize(names.size());
    return data.Expand(names, values).text;
}

}  // namespace lists
