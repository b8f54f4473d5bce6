/*
 * Checks what ParseCommandLine makes of argument lists, without running any command. Describe
 * turns the resulting variant into one line of text, so each row in the table of valid forms pins
 * a whole command, defaults included. Wrong arguments have to come back as a UsageError with its
 * text and a pointer to the fitting help, and requests for help as a Help. A separate test pins
 * which file names count as lists.
 */
#include "app/commandline.h"

#include <gtest/gtest.h>

using namespace app;

namespace {

using Args = std::vector<std::string>;

// Compared whole with the text of Version, which therefore has no line end after its last line.
const std::string kVersion =
    "vantorel 2.5\n"
    "Copyright (c) 2026 The Vantorel developers\n"
    "License MIT <https://opensource.org/licenses/MIT>";

// Serves to label a failing case. Arguments are set apart by spaces, so one that contains a space
// looks like two.
std::string Joined(const Args& args) {
    std::string joined;
    for (const auto& a : args) joined += " " + a;
    return joined;
}

// The command's kind and fields as one line, so that a table can compare whole results.
std::string Describe(const Command& command) {
    // std::visit needs an overload for each alternative of Command, so a new kind of command does
    // not compile until it is described here.
    struct Visitor {
        static std::string Files(const std::vector<std::string>& files) {
            std::string s;
            for (const auto& f : files) s += " " + f;
            return s;
        }
        static std::string Templates(const TemplateTexts& t) {
            std::string s;
            // The index counts from 0 and the options from 1, so t[0] shows as line1. A template
            // that was not given shows nothing, while one given as empty text would show as line1=
            // and stay distinct.
            for (int i = 0; i < 4; ++i)
                if (t[i]) s += " line" + std::to_string(i + 1) + "=" + *t[i];
            return s;
        }
        // An absent port has a word of its own, so a parser that filled in LPT1 by itself would be
        // noticed.
        static std::string Port(std::optional<prn::Port> port) {
            return port ? std::string(prn::PortName(*port)) : "default-port";
        }
        // Shows only what differs from the defaults, such as a first label other than 1, which
        // keeps rows without page options short. A field added to PageOptions goes unchecked until
        // it is shown here.
        static std::string Pages(const PageOptions& o) {
            std::string s;
            if (!o.stock.empty()) s += " stock=" + o.stock;
            if (!o.output.empty()) s += " o=" + o.output;
            // The format shows as its enum value, so reordering the enum changes the expected
            // text; pdf is 0 in the table.
            if (o.format) s += " format=" + std::to_string(static_cast<int>(*o.format));
            if (!o.font.empty()) s += " font=" + o.font;
            if (o.first != 1) s += " first=" + std::to_string(o.first);
            if (o.outline) s += " outline";
            if (o.offsetXMm != 0 || o.offsetYMm != 0) {
                char offset[64];
                // %g drops needless zeros, so an offset of 1.5 and -2 millimetres shows as 1.5,-2.
                std::snprintf(offset, sizeof offset, " offset=%g,%g", o.offsetXMm, o.offsetYMm);
                s += offset;
            }
            // pageOnly holds whole option names, and substr(2) takes off the two dashes: --format
            // becomes format!. A name shorter than two characters would make substr throw. In the
            // table's row with all the page options, --stock and -o are given too but do not
            // appear in this list.
            for (const std::string& name : o.pageOnly) s += " " + name.substr(2) + "!";
            return s;
        }
        static std::string Delimiter(char d) { return d == '\t' ? "TAB" : std::string(1, d); }
        std::string operator()(const FullScreen& f) { return "screen " + Port(f.port); }
        std::string operator()(const Print& p) {
            char wait[32];
            std::snprintf(wait, sizeof wait, "%g", p.waitSeconds);
            // value_or(',') makes a missing delimiter and a given comma look the same here. Show,
            // further down, tells them apart by printing the delimiter only when it is set.
            return "print " + Port(p.port) + " n=" + std::to_string(p.copies) +
                   (p.twoUp ? " 2up" : "") + (p.quiet ? " quiet" : "") + " wait=" + wait +
                   " d=" + Delimiter(p.lists.delimiter.value_or(',')) + Templates(p.templates) +
                   Pages(p.pages) + (p.destination.empty() ? "" : " dest=" + p.destination) +
                   Files(p.files);
        }
        std::string operator()(const Show& s) {
            return "show" + Templates(s.templates) +
                   (s.lists.delimiter ? " d=" + Delimiter(*s.lists.delimiter) : "") +
                   (s.lists.cut ? " cut" : "") + Pages(s.pages) +
                   (s.page != 1 ? " page=" + std::to_string(s.page) : "") +
                   (s.view ? " view" : "") + Files(s.files);
        }
        std::string operator()(const Sheets& s) { return "sheets " + s.word; }
        std::string operator()(const Export& e) {
            // Without -o the output shows as a bare o=, which differs from the o=- of standard
            // output asked for by name.
            return "export o=" + e.output + (e.bom ? " bom" : "") + Files(e.files);
        }
        std::string operator()(const Import& i) {
            // The folder is shown even when none was given, as a dot, so the default is part of
            // what is compared.
            return "import dir=" + i.dir + (i.force ? " force" : "") +
                   " d=" + Delimiter(i.lists.delimiter.value_or(',')) + Templates(i.templates) +
                   " " + i.csvFile;
        }
        std::string operator()(const Barcodes&) { return "barcodes"; }
        std::string operator()(const Help&) { return "help"; }
        std::string operator()(const Version& v) { return "version " + v.text; }
        std::string operator()(const ShowSettings&) { return "settings"; }
        std::string operator()(const UsageError&) { return "usage error"; }
    };
    return std::visit(Visitor{}, command);
}

// Pins the less obvious readings: port names in any letter case, 010 as decimal ten and not octal
// eight, TAB, tab, \t and a real tab as the same delimiter, and -- as the end of the options, so
// that -odd.lbl is a file. A lone - is taken as a file as well, not as an option.
TEST(CommandLine, Forms) {
    struct Case {
        Args args;
        std::string expected;
    } cases[] = {
        {{}, "screen default-port"},
        {{"LPT1"}, "screen LPT1"},
        {{"lpt2"}, "screen LPT2"},
        {{"Lpt2"}, "screen LPT2"},
        {{"-V"}, "version " + kVersion},
        {{"--version"}, "version " + kVersion},
        {{"print", "a.lbl"}, "print default-port n=1 wait=30 d=, a.lbl"},
        {{"print", "-p", "lpt2", "-n", "3", "-2", "-q", "--wait", "0", "a.lbl", "b.csv"},
         "print LPT2 n=3 2up quiet wait=0 d=, a.lbl b.csv"},
        {{"print", "--port=LPT2", "--copies", "32767", "--two-up", "--quiet", "--wait", "2.5",
          "x.csv"},
         "print LPT2 n=32767 2up quiet wait=2.5 d=, x.csv"},
        {{"print", "-n", "010", "a.lbl"}, "print default-port n=10 wait=30 d=, a.lbl"},
        {{"print", "--stock", "sheet:\"Avery L7160\"", "-o", "x.ps", "--format", "pdf", "--font",
          "Sans", "--first", "5", "--outline", "--offset", "1.5,-2", "a.csv"},
         "print default-port n=1 wait=30 d=, stock=sheet:\"Avery L7160\" o=x.ps format=0 font=Sans "
         "first=5 outline offset=1.5,-2 format! font! first! outline! offset! a.csv"},
        {{"show", "--stock", "roll:89x28", "--page", "3", "-o", "p.png", "a.lbl"},
         "show stock=roll:89x28 o=p.png page=3 a.lbl"},
        {{"show", "--view", "a.lbl"}, "show view a.lbl"},
        {{"show", "--line1", "{Name}", "--delimiter", ";", "--cut", "-", "a.csv"},
         "show line1={Name} d=; cut - a.csv"},
        {{"print"}, "print default-port n=1 wait=30 d=,"},
        {{"print", "-"}, "print default-port n=1 wait=30 d=, -"},
        {{"print", "-d", "|lp -d q", "a.lbl"},
         "print default-port n=1 wait=30 d=, dest=|lp -d q a.lbl"},
        {{"print", "--destination=cups:Zebra", "a.lbl"},
         "print default-port n=1 wait=30 d=, dest=cups:Zebra a.lbl"},
        {{"export", "--bom", "-o", "-", "a.lbl"}, "export o=- bom a.lbl"},
        {{"import", "-"}, "import dir=. d=, -"},
        {{"sheets"}, "sheets "},
        {{"sheets", "avery"}, "sheets avery"},
        {{"print", "--delimiter", ";", "--line1", "{First} {Last}", "--line3", "{{x}}", "a.csv"},
         "print default-port n=1 wait=30 d=; line1={First} {Last} line3={{x}} a.csv"},
        {{"print", "--delimiter", "\\t", "a.csv"}, "print default-port n=1 wait=30 d=TAB a.csv"},
        {{"print", "--delimiter", "TAB", "a.csv"}, "print default-port n=1 wait=30 d=TAB a.csv"},
        {{"print", "--delimiter", "\t", "a.csv"}, "print default-port n=1 wait=30 d=TAB a.csv"},
        {{"print", "--", "-odd.lbl"}, "print default-port n=1 wait=30 d=, -odd.lbl"},
        {{"show", "a.lbl", "b.lbl"}, "show a.lbl b.lbl"},
        {{"export", "a.lbl"}, "export o= a.lbl"},
        {{"export", "-o", "out.csv", "a.lbl", "b.lbl"}, "export o=out.csv a.lbl b.lbl"},
        {{"export", "--output", "out.csv", "a.lbl"}, "export o=out.csv a.lbl"},
        {{"import", "list.csv"}, "import dir=. d=, list.csv"},
        {{"import", "-d", "out", "--force", "--delimiter", "tab", "--line2", "{Street}", "l.csv"},
         "import dir=out force d=TAB line2={Street} l.csv"},
        {{"import", "--dir", "out", "l.csv"}, "import dir=out d=, l.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        Command command = ParseCommandLine(c.args);
        // Reported without ending the case, so that the parser's reason stands beside the
        // comparison below, where Describe says no more than usage error.
        if (auto* error = std::get_if<UsageError>(&command)) ADD_FAILURE() << error->text;
        EXPECT_EQ(Describe(command), c.expected);
    }
}

// Messages name an option by its long form however it was typed: -n without a value reports
// --copies. Long names have to be whole and in their own letter case, so --cop and --Copies are
// unknown. Control characters come back escaped inside $'...', ESC as \033 for instance, so that
// echoing an argument does not send them to the terminal.
TEST(CommandLine, UsageErrors) {
    struct Case {
        Args args;
        // Must not be empty, as the loop looks at its last character. A space there marks a
        // message of which only the start is compared.
        std::string message;  // the fault's line, after "vantorel: "
    } cases[] = {
        {{"bogus"}, "\"bogus\" is not a command or LPT1/LPT2"},
        {{"LPT3"}, "\"LPT3\" is not a command or LPT1/LPT2"},
        {{"a.lbl"}, "\"a.lbl\" is not a command or LPT1/LPT2"},
        {{"LPT1", "LPT2"}, "one port at most, not \"LPT2\""},
        {{"LPT1", "print", "a.lbl"}, "\"LPT1\" before the command print"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"--vers"}, "unknown option --vers"},  // long options by their whole names only
        {{"print", "--bogus", "a.lbl"}, "print has no option --bogus"},
        {{"print", "--cop", "2", "a.lbl"}, "print has no option --cop"},
        {{"print", "--cop=2", "a.lbl"}, "print has no option --cop"},
        {{"print", "--Copies", "2", "a.lbl"}, "print has no option --Copies"},
        {{"print", "-n"}, "--copies needs a value (N)"},
        {{"print", "a.lbl", "-p"}, "--port needs a value (PORT)"},
        {{"print", "-n", "2", "--copies", "3", "a.lbl"}, "--copies is given more than once"},
        {{"print", "--two-up=maybe", "a.lbl"}, "--two-up takes no value"},
        {{"print", "-n", "0", "a.lbl"}, "--copies \"0\" is not a number from 1 to 32767"},
        {{"print", "-n", "32768", "a.lbl"}, "--copies \"32768\" is not a number from 1 to 32767"},
        {{"print", "-n", "abc", "a.lbl"}, "--copies \"abc\" is not a number from 1 to 32767"},
        {{"print", "-n", "0x10", "a.lbl"}, "--copies \"0x10\" is not a number from 1 to 32767"},
        {{"print", "-n", "-1", "a.lbl"}, "--copies \"-1\" is not a number from 1 to 32767"},
        {{"print", "-p", "LPT3", "a.lbl"}, "--port \"LPT3\" is not LPT1 or LPT2"},
        {{"print", "--wait", "soon", "a.lbl"}, "--wait \"soon\" is not a number of seconds"},
        {{"print", "--wait", "1e3", "a.lbl"}, "--wait \"1e3\" is not a number of seconds"},
        {{"print", "--delimiter", ";;", "a.csv"},
         "--delimiter \";;\" must be one ASCII character: a printable one other than the double "
         "quote, or tab"},
        {{"print", "--delimiter", "\"", "a.csv"},
         "--delimiter $'\"' must be one ASCII character: a printable one other than the double "
         "quote, or tab"},
        {{"print", "--delimiter", "\r", "a.csv"},
         "--delimiter $'\\r' must be one ASCII character: a printable one other than the double "
         "quote, or tab"},
        {{"print", "--line1", "{First", "a.csv"},
         "--line1 \"{First\": a \"{\" without its \"}\" (write \"{{\" for a brace)"},
        {{"print", "--line4", "a}", "a.csv"},
         "--line4 \"a}\": a lone \"}\" (write \"}}\" for a brace)"},
        {{"print", "-o", "x.prn", "-d", "/dev/lp1", "a.lbl"},
         "-o and -d: the labels go to one of them"},
        {{"print", "-d", "", "a.lbl"}, "--destination needs a value (DEST)"},
        {{"print", "a.lbl", "-d"}, "--destination needs a value (DEST)"},
        {{"show"}, "show needs at least one FILE"},
        {{"show", "--delimiter", ";;", "a.csv"},
         "--delimiter \";;\" must be one ASCII character: a printable one other than the double "
         "quote, or tab"},
        {{"show", "--line2", "{x", "a.csv"},
         "--line2 \"{x\": a \"{\" without its \"}\" (write \"{{\" for a brace)"},
        {{"show", "--view", "-o", "x.png", "a.lbl"},
         "--view and -o: the picture goes to one of them"},
        {{"show", "--page", "0", "-o", "x.png", "a.lbl"},
         "--page \"0\" is not a page number from 1"},
        {{"print", "--stock", "sheet", "a.lbl"}, "--stock: "},
        {{"print", "--stock", "roll:3x3", "a.lbl"}, "--stock: "},
        {{"print", "--format", "jpg", "a.lbl"}, "--format \"jpg\" is not pdf, ps, svg or png"},
        {{"print", "--first", "0", "a.lbl"}, "--first \"0\" is not a label number from 1"},
        {{"print", "--offset", "2", "a.lbl"}, "--offset: "},
        {{"print", "-o", "-", "--format", "png", "a.lbl"},
         "-o - takes PDF or PostScript only; SVG and PNG are written to files"},
        {{"export"}, "export needs at least one FILE"},
        {{"export", "-o"}, "--output needs a value (OUT.csv)"},
        {{"import"}, "import needs a FILE.csv"},
        {{"import", "a.csv", "b.csv"}, "import takes no further argument \"b.csv\""},
        {{"import", "--line2", "}", "a.csv"},
         "--line2 \"}\": a lone \"}\" (write \"}}\" for a brace)"},
        {{"import", "-n", "2", "a.csv"}, "import has no option -n"},
        {{"\x1B]0;PWNED\a"}, "$'\\033]0;PWNED\\a' is not a command or LPT1/LPT2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        Command command = ParseCommandLine(c.args);
        auto* error = std::get_if<UsageError>(&command);
        // Ends the whole test at the first argument list that is wrongly accepted, because error
        // is null then and the checks below would read through it.
        ASSERT_TRUE(error) << Describe(command);
        // One line for the fault, one for where the help is: the command's own after one.
        const bool ofCommand = c.args[0] == "print" || c.args[0] == "show" ||
                               c.args[0] == "sheets" || c.args[0] == "export" ||
                               c.args[0] == "import";
        // Judged by the first argument alone: LPT1 print a.lbl starts with a port, so its fault
        // points to the program's general help and not to that of print.
        const std::string help =
            ofCommand ? "vantorel " + c.args[0] + " --help" : "vantorel --help";
        const std::string tail = "\nTry '" + help + "' for more information.\n";
        // A message ending in ": " is followed by the reason of the parser it quotes.
        if (c.message.back() == ' ') {
            // rfind from position 0 can match at the start and nowhere else, so this tests for a
            // prefix. The reason that follows is left open, and the help line then has to turn up
            // somewhere in the text.
            EXPECT_EQ(error->text.rfind("vantorel: " + c.message, 0), 0u) << error->text;
            EXPECT_NE(error->text.find(tail), std::string::npos) << error->text;
        } else {
            EXPECT_EQ(error->text, "vantorel: " + c.message + tail);
        }
    }
}

// A request for help wins over a fault elsewhere on the line: print -n 0 -h gives the help of
// print, although 0 copies would be refused without the -h.
TEST(CommandLine, HelpForTheProgramAndEachCommand) {
    struct Case {
        Args args;
        std::string start;
    } cases[] = {
        {{"-h"}, "Usage: vantorel [LPT1|LPT2]\n"},
        {{"--help"}, "Usage: vantorel [LPT1|LPT2]\n"},
        {{"print", "--help"}, "Usage: vantorel print [options] [FILE...]\n"},
        {{"print", "-n", "0", "-h"}, "Usage: vantorel print [options] [FILE...]\n"},
        {{"show", "-h"}, "Usage: vantorel show [options] FILE...\n"},
        {{"sheets", "-h"}, "Usage: vantorel sheets [WORD]\n"},
        {{"export", "--help"}, "Usage: vantorel export [--bom] [-o OUT.csv] FILE...\n"},
        {{"import", "--help"}, "Usage: vantorel import [options] FILE.csv\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        Command command = ParseCommandLine(c.args);
        auto* help = std::get_if<Help>(&command);
        ASSERT_TRUE(help) << Describe(command);
        // Each start runs to its line end, so the usage line is pinned whole, while the option
        // texts after it can change without touching the table.
        EXPECT_EQ(help->text.substr(0, c.start.size()), c.start);
        // Every help ends with where the manual and the man page are.
        EXPECT_TRUE(help->text.ends_with("the man page: man vantorel.\n")) << help->text;
    }
}

TEST(CommandLine, CsvFilesByTheirEnding) {
    // The ending counts in any letter case and after any folder, and a bare .csv has it too. In
    // the list below, a.csv.lbl fails because the last ending decides, and acsv because the dot is
    // missing.
    for (const char* name : {"a.csv", "DIR/LIST.CSV", "x.Csv", ".csv"})
        EXPECT_TRUE(IsCsvFile(name));
    for (const char* name : {"a.lbl", "csv", "a.csv.lbl", "acsv", ""})
        EXPECT_FALSE(IsCsvFile(name));
}

}  // namespace
