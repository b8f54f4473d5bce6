// Reading the files named to a command: label files and lists, from regular files, pipes and
// FIFOs (`<(cmd)`, /dev/stdin) alike.
#pragma once

#include <string>
#include <variant>

#include "labels/labelfile.h"
#include "lists/csv.h"

namespace app {

// What a command takes a file for: a label file (show, export), a list (import), or either
// (print).
enum class Expect { Label, List, Either };

// A label, a list's table, or the message for a file that cannot be used ("FILE: ...",
// "FILE:ROW: ..."). A name ending in ".csv" (any case) is a list and one ending in ".lbl" a
// label file, of which the first 164 bytes are read. Any other name is a label file only when
// it holds exactly 164 bytes whose four length bytes are valid, and a list otherwise. A label
// file where a list is expected is refused, saying so.
using CommandFile = std::variant<labels::Label, lists::CsvTable, std::string>;
CommandFile ReadCommandFile(const std::string& path, Expect expect, char delimiter = ',');

// "FILE: cannot be read (why)" for a file the system refused with the error number err.
std::string CannotRead(const std::string& path, int err);

}  // namespace app
