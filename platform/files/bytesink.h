// Where bytes go as they are made (a file, a printer's document), kept only when committed.
#pragma once

#include <string_view>

#include "platform/process/error.h"

namespace platform {

// One that goes out of scope uncommitted is given up: a file keeps its old contents, a job is
// cancelled, a command ended.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual Result<void> Write(std::string_view bytes) = 0;
    // Everything written is kept (a file in place, a job ended), or why not.
    virtual Result<void> Commit() = 0;
};

}  // namespace platform
