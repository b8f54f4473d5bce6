// The documentation viewer: VANTOR.DOC read page by page on the screen or printed line by line.
// The manual is read through the file layer, looked for in the current directory, then in the
// directory the program was started in, then in the installed data folder; when none has it
// the program ends with exit code 10.
#pragma once

#include <string>
#include <vector>

#include "platform/files/dospath.h"
#include "platform/printer/printerdev.h"

namespace manual {

// The viewer's menu: print the manual on port, read it on the screen, or go back.
void ShowManualMenu(prn::Ports& ports, prn::Port port, const dos::Files& files);

// The host paths tried for the manual, in order, without repeats: the manual in the current
// directory (empty when that has no host path), in the start directory, and in
// ../share/vantorel/ beside the program's own directory (empty when unknown).
std::vector<std::string> ManualPlaces(const std::string& current, const std::string& startDir,
                                      const std::string& programDir);

}  // namespace manual
