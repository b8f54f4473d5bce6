// The program's command line: the full screen, or one of the commands that work without it.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lists/codetemplate.h"
#include "lists/listsource.h"
#include "pages/render.h"
#include "platform/printer/port.h"

namespace app {

// Four optional line templates, checked when the command line is read.
using TemplateTexts = std::array<std::optional<std::string>, 4>;

struct FullScreen {
    std::optional<prn::Port> port;  // nothing: not named (the settings' default)
};

// The options of sheet and roll stock that print and show share, as users of label programs
// know them.
struct PageOptions {
    std::string stock;  // --stock, checked; empty: the port's stock, then stock.kind
    std::string font;   // --font; empty: the settings' page.font, else the default face
    // --font-size, --align and --valign; nothing: the settings', else the defaults (the
    // fitted size, left, top).
    std::optional<double> fontSize;
    std::optional<pages::Align> align;
    std::optional<pages::VAlign> valign;
    // What named the font, for its fault: "--font", or the setting and where it was set.
    std::string fontNamedBy = "--font";
    long first = 1;  // --first: the label of the first sheet the job starts on
    bool outline = false;
    double offsetXMm = 0, offsetYMm = 0;  // --offset X,Y
    std::optional<pages::Format> format;  // --format
    std::string output;                   // -o: a file or "-"; empty: the port
    // --barcode: the code's data template (nothing: the settings'), --symbology and
    // --barcode-place (nothing: the settings').
    std::optional<std::string> barcode;
    std::optional<pages::Symbology> symbology;
    std::optional<pages::BarcodePlace> barcodePlace;
    // The options given that only sheets and rolls take ("--font", ...), for the usage error
    // on continuous stock.
    std::vector<std::string> pageOnly;
};

struct Print {
    std::optional<prn::Port> port;  // as for FullScreen
    int copies = 1;                 // of each label, 1 to 32767
    bool twoUp = false;
    bool quiet = false;
    double waitSeconds = 30;  // 0: do not wait
    lists::ListReading lists;
    TemplateTexts templates;
    std::vector<std::string> files;  // label files and CSV files, "-" standard input; none:
                                     // standard input, unless it is a terminal
    PageOptions pages;
    std::string destination;  // -d: this run's destination in place of the port's; empty: none
};

struct Show {
    std::vector<std::string> files;
    lists::ListReading lists;  // how lists are read into labels, as print reads them
    TemplateTexts templates;
    PageOptions pages;
    long page = 1;       // --page: the page the preview draws
    bool view = false;   // --view: the preview drawn in the terminal
    bool quiet = false;  // -q: no notices (the lists', the page drawn)
};

// vantorel barcodes: the codes --symbology takes, with what their data must be.
struct Barcodes {};

// The label sheets known, those whose names hold word (any case) or all.
struct Sheets {
    std::string word;
};

struct Export {
    std::string output;  // empty or "-": standard output
    bool bom = false;    // the CSV starts with a UTF-8 byte order mark
    std::vector<std::string> files;
};

struct Import {
    std::string dir = ".";  // where the label files are written
    bool force = false;
    lists::ListReading lists;
    TemplateTexts templates;
    std::string csvFile;
};

// Text for standard output; the program ends with status 0.
struct Help {
    std::string text;
};

struct Version {
    std::string text;
};

// Text for standard error; the program ends with status 2.
struct UsageError {
    std::string text;
};

// --settings: the settings in force, as a settings file.
struct ShowSettings {};

using Command = std::variant<FullScreen, Print, Show, Sheets, Barcodes, Export, Import, Help,
                             Version, ShowSettings, UsageError>;

// A usage error of command (empty: the program's own): the fault's line, then where the help
// is.
UsageError UsageFault(const std::string& command, const std::string& what);

// The command that the arguments (argv without the program name) ask for.
Command ParseCommandLine(const std::vector<std::string>& args);

// Whether a file given to print is read as a CSV list (by its ".csv" ending, any case).
bool IsCsvFile(const std::string& path);

}  // namespace app
