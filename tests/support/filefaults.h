// One-shot file faults for tests: given to a dos::Files, the next ReplaceFile fails at the
// chosen step with err (ENOSPC for a full disk), or the next read fails to open with err.
// Header only, so that every test and fuzz target can use it as it is.
#pragma once

#include <optional>
#include <utility>

#include "platform/files/dospath.h"

namespace dos {

class OneShotFaults final : public FileFaults {
public:
    int WriteFault(WriteStep step) override {
        if (!write || write->first != step) return 0;
        const int err = write->second;
        write.reset();
        return err;
    }
    int ReadFault() override {
        const int err = read.value_or(0);
        read.reset();
        return err;
    }

    void FailWrite(WriteStep step, int err) { write = {step, err}; }
    void FailRead(int err) { read = err; }
    void Clear() {
        write.reset();
        read.reset();
    }

    std::optional<std::pair<WriteStep, int>> write;
    std::optional<int> read;
};

}  // namespace dos
