// The bash completion the package installs, run by bash with the bash-completion library.
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/tempdir.h"
#include "tmux_pane.h"

namespace {

constexpr const char* kLibrary = "/usr/share/bash-completion/bash_completion";

// What the completion offers for the words typed so far (the last one being completed), one
// line per case, the offers sorted and separated by spaces.
constexpr const char* kScript = R"(source /usr/share/bash-completion/bash_completion
source "$1"
cd "$2"
offers() {
    COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"; COMP_POINT=${#COMP_LINE}
    COMPREPLY=(); _vantorel vantorel "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '; echo
}
offers vantorel pr
offers vantorel print --co
offers vantorel print -p l
offers vantorel show ''
offers vantorel print ''
offers vantorel import ''
offers vantorel export -o ''
)";

std::string Output(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(command.c_str(), "r"), pclose);
    if (!p) return out;
    std::array<char, 4096> buf{};
    for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), p.get())) > 0;)
        out.append(buf.data(), n);
    return out;
}

TEST(Completion, CommandsOptionsPortsAndFiles) {
    if (!std::filesystem::exists(kLibrary)) GTEST_SKIP() << "bash-completion is not installed";
    TempDir dir;
    for (const char* name : {"A.LBL", "b.csv", "c.txt"}) dir.Write(name, "");
    dir.Write("offers.sh", kScript);
    const std::string out =
        Output("bash " + e2e::Quote((dir / "offers.sh").string()) + " " +
               e2e::Quote(VANTOREL_SOURCE_DIR "/packaging/vantorel.bash-completion") + " " +
               e2e::Quote(dir.Path().string()) + " 2>&1");
    EXPECT_EQ(out,
              "print \n"
              "--copies \n"
              "LPT1 LPT2 \n"
              "A.LBL \n"
              "A.LBL b.csv \n"
              "b.csv \n"
              "b.csv \n");
}

}  // namespace
