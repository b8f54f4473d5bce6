// One-shot file faults for tests: the next ReplaceFile fails at the given step with err (ENOSPC
// for a full disk), or the next read fails to open with err. The faults are put in place when
// first injected and stay so for the test program; ClearFaults takes back what is pending.
// Header only, so that every test and fuzz target can use it as it is.
#pragma once

#include <optional>
#include <utility>

#include "platform/files/dospath.h"

namespace dos {

class OneShotFaults final : public FileFaults {
public:
    int writeFault(WriteStep step) override {
        if (!write || write->first != step) return 0;
        const int err = write->second;
        write.reset();
        return err;
    }
    int readFault() override {
        const int err = read.value_or(0);
        read.reset();
        return err;
    }

    std::optional<std::pair<WriteStep, int>> write;
    std::optional<int> read;
};

inline OneShotFaults& TestFaults() {
    static OneShotFaults faults;
    static FileFaultsScope scope(faults);
    return faults;
}

inline void InjectWriteFault(WriteStep step, int err) { TestFaults().write = {step, err}; }
inline void InjectReadFault(int err) { TestFaults().read = err; }
inline void ClearFaults() { TestFaults() = {}; }

}  // namespace dos
