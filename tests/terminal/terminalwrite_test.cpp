// Writing frames to a terminal that another program left non-blocking, or that has gone away:
// every byte arrives in order, or the write gives up without spinning.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/files/fd.h"

namespace {

// A pipe standing for the terminal: the write end non-blocking and already full.
struct FullPipe {
    int fds[2] = {-1, -1};
    std::size_t filled = 0;
    FullPipe() {
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
        const std::string chunk(4096, 'f');
        for (ssize_t n; (n = write(fds[1], chunk.data(), chunk.size())) > 0;)
            filled += static_cast<std::size_t>(n);
    }
    ~FullPipe() {
        for (int fd : fds)
            if (fd >= 0) close(fd);
    }
    void CloseReadEnd() {
        close(fds[0]);
        fds[0] = -1;
    }
};

TEST(TerminalWrite, AFullNonBlockingTerminalIsWaitedFor) {
    FullPipe p;
    ASSERT_GT(p.filled, 0u);
    std::string frame;
    for (int i = 0; i < 300000; ++i) frame += static_cast<char>('a' + i % 26);
    std::string got;
    std::thread reader([&] {
        char buf[8192];
        const std::size_t want = p.filled + frame.size();
        std::size_t total = 0;
        while (total < want) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));  // a slow terminal
            ssize_t n = read(p.fds[0], buf, sizeof buf);
            if (n <= 0) break;
            total += static_cast<std::size_t>(n);
            got.append(buf, static_cast<std::size_t>(n));
        }
    });
    const int e = platform::WriteAll(p.fds[1], frame);
    reader.join();
    EXPECT_EQ(e, 0);
    ASSERT_EQ(got.size(), p.filled + frame.size());
    EXPECT_EQ(got.substr(p.filled), frame) << "every byte once, in order";
}

TEST(TerminalWrite, GivesUpWhenTheTerminalFailsOrStaysFull) {
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
    const std::string frame(1000, 'x');
    {
        FullPipe p;
        p.CloseReadEnd();  // the terminal has gone: EPIPE, not a wait
        EXPECT_EQ(platform::WriteAll(p.fds[1], frame), EPIPE);
    }
    {
        FullPipe p;  // nobody reads: the wait ends
        EXPECT_EQ(platform::WriteAll(p.fds[1], frame, 50), EAGAIN);
    }
    {
        FullPipe p;  // the terminal goes while the writer waits for room
        std::thread closer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            p.CloseReadEnd();
        });
        EXPECT_NE(platform::WriteAll(p.fds[1], frame), 0);
        closer.join();
    }
    EXPECT_EQ(platform::WriteAll(-1, frame), EBADF) << "a closed descriptor";
    sigaction(SIGPIPE, &old, nullptr);
}

}  // namespace
