// Where bytes go as they are made (a file, a printer's document), kept only when committed.
#pragma once

#include <string>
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

// Keeps the bytes in a string of the caller's (a document held for standard output or a test).
class StringSink final : public ByteSink {
public:
    explicit StringSink(std::string& bytes) : bytes_(bytes) {}
    Result<void> Write(std::string_view bytes) override {
        bytes_.append(bytes);
        return {};
    }
    Result<void> Commit() override { return {}; }

private:
    std::string& bytes_;
};

}  // namespace platform
