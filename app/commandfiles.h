// Reading the files named to a command: label files and lists, from regular files, pipes and
// FIFOs (`<(cmd)`, /dev/stdin) alike.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/commandline.h"
#include "labels/labelfile.h"
#include "lists/labelrows.h"
#include "lists/listsource.h"
#include "platform/files/hoststream.h"

namespace app {

// What a command takes a file for: a label file (show, export), a list (import), or either
// (print).
enum class Expect { Label, List, Either };

// A label, a list to read, or the message for a file that cannot be used ("FILE: ...",
// "FILE:ROW: ..."). A name ending in ".csv" (any case) is a list and one ending in ".lbl" a
// label file, of which the first 164 bytes are read. Any other name is a label file only when
// it holds exactly 164 bytes whose four length bytes are valid, and a list otherwise; so is
// "-", standard input. A label file where a list is expected is refused, saying so.
using CommandFile = std::variant<labels::Label, lists::ListSource, std::string>;
// namedCharset: the list's charset is given (--encoding), so NUL bytes may be text. stopped
// (may be empty): true ends the reading (a stop signal), with a message the caller replaces.
CommandFile ReadCommandFile(const std::string& path, Expect expect, bool namedCharset = false,
                            std::function<bool()> stopped = {});

// Whether a stop signal has come: reading a list ends then.
bool Stopped();

// The line templates of the command line, which has checked them already.
lists::LineTemplates ParsedTemplates(const TemplateTexts& texts);

// The label of a list's row.
labels::Label LabelOf(const lists::LabelRow& row);

}  // namespace app
