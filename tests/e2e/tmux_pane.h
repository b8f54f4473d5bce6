// A program run in a real terminal: a private tmux server (its own socket in a temporary
// directory, which is also the program's working and home directory) with one 80x25 pane.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace e2e {

// One cell of the pane as tmux shows it. Colours: 0-15, or -1 for the terminal's default.
struct PaneCell {
    std::string ch;  // the glyph as UTF-8
    int fg = -1, bg = -1;
    bool bold = false, reverse = false, blink = false;
    bool lineDrawing = false;  // ch is a letter of the VT100 line-drawing set
};

// The bytes of a file (empty when it cannot be read).
std::string ReadBytes(const std::string& path);
// One line of a label file: its length byte and its 40 places, zero-filled.
std::string Line(std::string_view text);

class TmuxPane {
public:
    TmuxPane();
    ~TmuxPane();
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    static bool TmuxAvailable();
    const std::string& Dir() const { return dir_; }

    // Runs the command line (already quoted for sh) in the pane, as a script that then prints
    // "EXIT=<code>" and "TTY=SAME" when the terminal's modes are back as they were. `env` are
    // VAR=value words put in front of it. The program's pid is written to the file "pid".
    void Run(const std::string& command, const std::vector<std::string>& env = {});

    // tmux key names (F1, Up, C-c, M-d, Escape, ...), or literal text.
    void Keys(const std::vector<std::string>& keys);
    void Literal(const std::string& text);
    // Bytes written into the pane as the terminal's input (a mouse report, say).
    void Bytes(std::string_view bytes);
    // A press and release of the left button at a column and row of the pane (1-based), as
    // the terminal reports them in xterm's SGR form.
    void Click(int col, int row);
    void Resize(int cols, int rows);
    // Closes the pane: the terminal hangs up under the program.
    void Close();

    // The pane's text rows (1-based index; row 0 unused), and its cells with their colours.
    std::vector<std::string> Rows();
    std::vector<std::vector<PaneCell>> Cells();
    // A tmux format for the pane, such as "#{alternate_on}".
    std::string Format(const std::string& format);

    // Polls the pane until the text appears on the given row (0: anywhere); false after the
    // timeout. Text is compared as UTF-8.
    bool WaitFor(std::string_view text, int row = 0, int timeoutMs = 5000);
    // Polls until the last non-blank row equals the text.
    bool WaitForLastRow(std::string_view text, int timeoutMs = 5000);
    // The program's start: past the title screen and the 1-up/2-up question (1-up) to the
    // main menu; false when a screen did not come.
    bool PastStartup();
    // From the main menu: choice 1, the label's lines typed (Down between them), F1 once the
    // first line shows, "Continue", and the label saved in the current folder under name;
    // false when a screen did not come, true once the print question after the save is shown.
    bool TypeAndSaveLabel(const std::vector<std::string>& lines, const std::string& name);
    // The pane's text, for failure messages.
    std::string Dump();

    int Pid();

private:
    std::string Tmux(const std::string& args);
    std::string dir_;
    std::string sock_;
};

// A string quoted for sh.
std::string Quote(std::string_view s);

}  // namespace e2e
