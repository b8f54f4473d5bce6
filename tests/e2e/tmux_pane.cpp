/*
 * Drives a program inside a private tmux server by running tmux command lines through the shell
 * and reading back what they print. The constructor prepares a temporary directory with the
 * configuration, and Run writes a script there and starts the one session, so it has to come
 * before keys are sent or the screen is read. Input goes out as send-keys commands; output comes
 * back as captures of the pane, which the waiting methods poll until the expected text shows. The
 * destructor stops the server and then removes the directory.
 */
#include "tmux_pane.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace e2e {

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds a record of 41 bytes for a text of up to 40: "abc" becomes the byte 3, the three letters
// and 37 zeros.
std::string Line(std::string_view text) {
    std::string r(1, static_cast<char>(text.size()));
    r += text;
    r.resize(41, '\0');
    return r;
}

namespace {

// Returns only what the command prints to its standard output. The exit status is dropped, so a
// command that fails or cannot be started shows up to callers just as missing output.
std::string run(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// Row 0 is left empty so that row numbers are the screen's.
std::vector<std::string> splitLines(const std::string& s) {
    std::vector<std::string> r{""};
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\n') {
            r.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    // A last piece without a newline still counts as a row, while a final newline adds none:
    // "a\nb\n" gives rows 1 and 2 only.
    if (start < s.size()) r.push_back(s.substr(start));
    return r;
}

// The name becomes TERM inside the pane, so the tmux entry is used only where its terminfo file is
// present; a program could not look up an entry that is missing.
std::string terminalType() {
    for (const char* d : {"/usr/share/terminfo/t/tmux-256color", "/lib/terminfo/t/tmux-256color"})
        if (fs::exists(d)) return "tmux-256color";
    return "xterm-256color";
}

// Applies one SGR parameter list to the cell style.
void applySgr(const std::string& params, PaneCell& st) {
    // An empty parameter counts as 0, and the loop runs once even for an empty list, so a bare
    // ESC[m resets the style. "38;5;196" and "38:5:196" both give 38, 5, 196.
    std::vector<int> p;
    std::size_t i = 0;
    while (i <= params.size()) {
        std::size_t j = params.find_first_of(";:", i);
        if (j == std::string::npos) j = params.size();
        p.push_back(j > i ? std::atoi(params.substr(i, j - i).c_str()) : 0);
        i = j + 1;
    }
    for (std::size_t k = 0; k < p.size(); ++k) {
        int c = p[k];
        if (c == 0) {
            bool lineDrawing = st.lineDrawing;  // not an attribute of SGR
            st = PaneCell{};
            st.lineDrawing = lineDrawing;
        } else if (c == 1) {
            st.bold = true;
        } else if (c == 5) {
            st.blink = true;
        } else if (c == 7) {
            st.reverse = true;
        } else if (c == 22) {
            st.bold = false;
        } else if (c == 25) {
            st.blink = false;
        } else if (c == 27) {
            st.reverse = false;
        } else if (c >= 30 && c <= 37) {
            st.fg = c - 30;
        } else if (c == 39) {
            st.fg = -1;
        } else if (c >= 40 && c <= 47) {
            st.bg = c - 40;
        } else if (c == 49) {
            st.bg = -1;
        } else if (c >= 90 && c <= 97) {
            // The bright colours follow the eight normal ones: 94 gives 12.
            st.fg = c - 90 + 8;
        } else if (c >= 100 && c <= 107) {
            st.bg = c - 100 + 8;
        } else if ((c == 38 || c == 48) && k + 2 < p.size() && p[k + 1] == 5) {
            (c == 38 ? st.fg : st.bg) = p[k + 2];
            // Steps over the mode and the colour index; otherwise the 5 in 38;5;1 would be taken
            // for blink and the 1 for bold.
            k += 2;
        } else if ((c == 38 || c == 48) && k + 4 < p.size() && p[k + 1] == 2) {
            (c == 38 ? st.fg : st.bg) = 1000;  // a true colour: none of the 16
            k += 4;
        }
    }
}

}  // namespace

// A single quote cannot stand inside single quotes, so the string is closed, an escaped quote
// added and the string opened again: it's becomes 'it'\''s'.
std::string Quote(std::string_view s) {
    std::string r = "'";
    for (char c : s) {
        if (c == '\'')
            r += "'\\''";
        else
            r += c;
    }
    return r + "'";
}

bool TmuxPane::TmuxAvailable() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

TmuxPane::TmuxPane() {
    // mkdtemp replaces the six X in place, so the template has to be a writable string.
    std::string tmpl = (fs::temp_directory_path() / "vantorel-e2e-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
    sock_ = dir_ + "/sock";
    // The stream is a temporary, closed at the end of the statement, so the configuration is on
    // disk before the first tmux command starts a server with it.
    std::ofstream(dir_ + "/tmux.conf") << "set -g status off\n"
                                          "set -g default-terminal "
                                       << terminalType() << "\n";
}

TmuxPane::~TmuxPane() {
    // The server goes first, since its socket and the program's working directory are inside dir_.
    // The error code keeps a failed removal from throwing out of the destructor.
    Tmux("kill-server");
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

// The arguments go into the shell line as they are, so callers quote whatever may hold spaces or
// special characters.
std::string TmuxPane::Tmux(const std::string& args) {
    return run("tmux -u -S " + Quote(sock_) + " -f " + Quote(dir_ + "/tmux.conf") + " " + args +
               " 2>/dev/null");
}

void TmuxPane::Run(const std::string& command, const std::vector<std::string>& env) {
    std::string prefix =
        "env -u NO_COLOR -u TMUX -u XDG_CONFIG_HOME -u VANTOREL_SETTINGS HOME=" + Quote(dir_) +
        " LC_ALL=C.UTF-8";
    // These words follow the defaults and env lets the later assignment win, so a caller can
    // replace LC_ALL.
    for (const std::string& e : env) prefix += " " + Quote(e);
    // The inner sh writes its own pid and then execs the command, which keeps that pid, so the
    // file names the program and not a shell around it. EXIT has to be echoed straight after it,
    // before another command changes $?.
    std::ofstream(dir_ + "/run.sh")
        << "cd " << Quote(dir_) << "\n"
        << "ulimit -c 0\n"
        << "stty -g > stty.before\n"
        << prefix << " sh -c 'echo $$ > pid; exec \"$@\"' sh " << command << "\n"
        << "echo EXIT=$?\n"
        << "stty -g > stty.after\n"
        << "cmp -s stty.before stty.after && echo TTY=SAME || echo TTY=CHANGED\n"
        << "exec sleep 600\n";  // the pane stays as the program left it
    // Quoted twice: once for the shell that runs tmux and once for the shell tmux starts in the
    // pane.
    Tmux("new-session -d -x 80 -y 25 -s e2e -c " + Quote(dir_) + " " +
         Quote("sh " + Quote(dir_ + "/run.sh")));
}

void TmuxPane::Keys(const std::vector<std::string>& keys) {
    std::string args = "send-keys -t e2e";
    for (const std::string& k : keys) args += " " + Quote(k);
    Tmux(args);
}

// With -l tmux looks up no key names, so "Enter" types five letters.
void TmuxPane::Literal(const std::string& text) { Tmux("send-keys -t e2e -l " + Quote(text)); }

void TmuxPane::Bytes(std::string_view bytes) {
    std::string args = "send-keys -t e2e -H";
    // The unsigned type matters: a negative char would print as ffffff82 and be cut to fit the
    // buffer. Each byte takes a space, two digits and the ending zero.
    for (unsigned char c : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02x", c);
        args += hex;
    }
    Tmux(args);
}

// Column 5, row 3 sends ESC[<0;5;3M for the press and the same with a small m for the release.
void TmuxPane::Click(int col, int row) {
    const std::string at = std::to_string(col) + ";" + std::to_string(row);
    Bytes("\x1b[<0;" + at + "M\x1b[<0;" + at + "m");
}

void TmuxPane::Close() { Tmux("kill-pane -t e2e"); }

void TmuxPane::Resize(int cols, int rows) {
    Tmux("resize-window -t e2e -x " + std::to_string(cols) + " -y " + std::to_string(rows));
}

std::vector<std::string> TmuxPane::Rows() { return splitLines(Tmux("capture-pane -p -t e2e")); }

std::vector<std::vector<PaneCell>> TmuxPane::Cells() {
    std::string s = Tmux("capture-pane -p -e -t e2e");
    // Rows 0 and 1: like Rows(), the result leaves index 0 empty.
    std::vector<std::vector<PaneCell>> rows(1);
    rows.emplace_back();
    // Carried across newlines; only the escape sequences and shift codes below change it.
    PaneCell style;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\n') {
            rows.emplace_back();
            ++i;
        } else if (c == 0x1B && i + 1 < s.size() && s[i + 1] == '[') {
            // Looks for the final byte of the sequence. Only m sets a style; others are skipped,
            // and an unfinished one ends the loop.
            std::size_t j = i + 2;
            while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7E)) ++j;
            if (j < s.size() && s[j] == 'm') applySgr(s.substr(i + 2, j - i - 2), style);
            i = j + 1;
        } else if (c == 0x1B && i + 2 < s.size() && s[i + 1] == '(') {
            style.lineDrawing = s[i + 2] == '0';
            i += 3;
        } else if (c == 0x0E || c == 0x0F) {  // shift out / in: the line-drawing set
            style.lineDrawing = c == 0x0E;
            ++i;
        } else if (c == 0x1B) {
            i += 2;
        } else {
            // The lead byte gives the length of the UTF-8 character: 0xC3 starts two bytes, 0xE2
            // three, 0xF0 four.
            std::size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            PaneCell cell = style;
            cell.ch = s.substr(i, len);
            rows.back().push_back(cell);
            i += len;
        }
    }
    return rows;
}

std::string TmuxPane::Format(const std::string& format) {
    std::string r = Tmux("display-message -p -t e2e " + Quote(format));
    while (!r.empty() && r.back() == '\n') r.pop_back();
    return r;
}

bool TmuxPane::WaitFor(std::string_view text, int row, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The screen is looked at before the clock, so even a timeout of 0 gets one try.
    do {
        std::vector<std::string> rows = Rows();
        for (std::size_t r = 1; r < rows.size(); ++r)
            if ((row == 0 || static_cast<int>(r) == row) && rows[r].find(text) != std::string::npos)
                return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

bool TmuxPane::WaitForLastRow(std::string_view text, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        std::vector<std::string> rows = Rows();
        // Ends one past the last row with text, or at 1 when the whole screen is blank. Unlike
        // WaitFor, the row has to equal the text, not just contain it.
        std::size_t r = rows.size();
        while (r > 1 && rows[r - 1].find_first_not_of(' ') == std::string::npos) --r;
        if (r > 1 && rows[r - 1] == text) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

// Each key waits for its screen. The menu counts as there only when both its title and its last
// choice are in place.
bool TmuxPane::PastStartup() {
    if (!WaitFor("<Press Any Key to Continue>", 24)) return false;
    Keys({"Enter"});
    if (!WaitFor("Do you have 1-up or 2-up labels?")) return false;
    Keys({"Enter"});
    return WaitFor("Vantorel v2.5", 7) && WaitFor("8 - Quit from Vantorel and Exit to DOS", 18);
}

bool TmuxPane::TypeAndSaveLabel(const std::vector<std::string>& lines, const std::string& name) {
    Literal("1");
    if (!WaitFor("Input Label", 2)) return false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) Keys({"Down"});
        Literal(lines[i]);
    }
    // The typed text has to be on the screen before F1 goes out; a label without lines has nothing
    // to wait for.
    if (!lines.empty() && !WaitFor(lines[0], 4)) return false;
    Keys({"F1"});
    if (!WaitFor("What would you like to do?")) return false;
    Keys({"Enter"});
    if (!WaitFor("Would you like to save this label to disk?")) return false;
    Keys({"Enter"});
    if (!WaitFor("(Press [ENTER] for ~): ", 5)) return false;
    Keys({"Enter"});
    Literal(name);
    Keys({"Enter"});
    return WaitFor("Do you want to print this label?");
}

std::string TmuxPane::Dump() {
    std::string r;
    std::vector<std::string> rows = Rows();
    for (std::size_t i = 1; i < rows.size(); ++i) r += std::to_string(i) + "|" + rows[i] + "\n";
    return r;
}

// Gives 0 while the file is missing or holds no number. Do not pass that to kill, where 0 means
// the caller's own process group.
int TmuxPane::Pid() {
    std::ifstream in(dir_ + "/pid");
    int pid = 0;
    in >> pid;
    return pid;
}

}  // namespace e2e
