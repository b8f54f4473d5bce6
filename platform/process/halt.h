// Ending the program from deep inside a dialog: the halt unwinds to main(), so every open
// file, device and the terminal are released by their owners before the process exits.
#pragma once

#include <string>

namespace platform {

struct ProgramHalt {
    int code = 0;
    std::string report;  // printed on stderr once the terminal is restored; may be empty
};

// Ends the program with the given exit code; a report is printed on stderr once the terminal
// is restored.
[[noreturn]] void Halt(int code, std::string report = {});

// The general input/output error stop: ends the program with a one-line report that names the
// host error number and its text, and that number as the exit code.
[[noreturn]] void IoErrorStop(int err);

}  // namespace platform
