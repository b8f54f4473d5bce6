// The real program on its own 80x25 pseudo-terminal, for the benchmarks that measure it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace bench {

// Runs the program (VANTOREL_BINARY unless named) in a temporary directory that is also its
// home, with TERM=xterm-256color, LC_ALL=C.UTF-8, PATH and the extra VAR=value words; killed
// when the object goes.
class PtyProgram {
public:
    explicit PtyProgram(const std::vector<std::string>& env = {},
                        const std::string& program = VANTOREL_BINARY);
    ~PtyProgram();
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    bool Ok() const { return pid_ > 0 && master_ >= 0; }
    const std::string& Dir() const { return dir_; }

    // Reads the output until it contains the text and then stays quiet for a while (the
    // program waits for a key); false after a few seconds without it. got receives the bytes
    // read by this call.
    bool Settle(const std::string& text, std::string& got);
    // Reads the output until the text has come (since the text last waited for); false after
    // the timeout.
    bool WaitFor(const std::string& text, int timeoutMs = 5000);
    // A new window size: the program repaints everything.
    void Resize(int rows, int cols);
    void Type(const std::string& bytes);
    // CPU time the program has used so far, in seconds.
    double CpuSeconds() const;
    // Peak resident memory so far, in KiB.
    long PeakKiB() const;

private:
    std::string dir_;
    int master_ = -1;
    pid_t pid_ = -1;
    std::string seen_;  // output read by waitFor and not yet matched
};

}  // namespace bench
