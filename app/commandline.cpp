/*
 * Turns the program's arguments into one Command value: a job to run, a help or version text, or a
 * usage error. ParseCommandLine registers each command's options with CLI11, lets it fill plain
 * texts, and then has the chosen command's Parsed method check and convert them. ListOptions and
 * PageOptionTexts hold the options that several commands share, each with an Add before the parse
 * and a Check after it. Faults found by CLI11 and by the checks both leave through UsageFault, so
 * they have one form.
 */
#include "app/commandline.h"

#include <cmath>
#include <locale>
#include <sstream>

#include <CLI/CLI.hpp>

#include "lists/labelrows.h"
#include "pages/layout.h"
#include "pages/stock.h"
#include "platform/text/ascii.h"
#include "platform/text/shellquote.h"

#ifndef VANTOREL_VERSION
// Used when the build sets no version. A build that does must define it as a quoted string
// literal, because kVersion joins it to its neighbours by placing them side by side.
#define VANTOREL_VERSION "2.5"
#endif

namespace app {
namespace {

// The help texts are written by hand and CLI11's own help is not shown. An option added in one of
// the Add methods below therefore has to be described here as well, and a changed default or range
// has to be changed in both places.
constexpr const char* kUsage =
    "Usage: vantorel [LPT1|LPT2]\n"
    "       vantorel print [options] [FILE...]\n"
    "       vantorel show [options] FILE...\n"
    "       vantorel sheets [WORD]\n"
    "       vantorel barcodes\n"
    "       vantorel export [--bom] [-o OUT.csv] FILE...\n"
    "       vantorel import [options] FILE.csv\n"
    "       vantorel -h | --help\n"
    "       vantorel --settings\n"
    "       vantorel -V | --version\n"
    "\n"
    "Without a command the full-screen program starts, printing to LPT1 (the default) or LPT2.\n"
    "Commands:\n"
    "  print   print label files (.LBL) and address lists (.csv)\n"
    "  show    show label files as text, or the page a print would make as a picture\n"
    "  sheets  list the label sheets that --stock sheet:NAME takes\n"
    "  barcodes  list the codes that --symbology takes, with the data each needs\n"
    "  export  write label files as one CSV list\n"
    "  import  make a label file from each row of a CSV list\n"
    "A FILE of - is standard input (the output of export -o -: standard output).\n"
    "\"vantorel COMMAND --help\" lists the options of a command; \"vantorel --settings\" prints\n"
    "the settings in force (the settings file, the environment) with where each came from.\n"
    "The settings file is ~/.config/vantorel/vantorel.toml ($XDG_CONFIG_HOME/vantorel/, or the\n"
    "file VANTOREL_SETTINGS names); the program only reads it.\n";

// Where the rest of the documentation is, at the end of every help.
constexpr const char* kMoreHelp =
    "\n"
    "The manual, VANTOR.DOC, is choice 7 of the main menu (the package installs it as\n"
    "/usr/share/vantorel/VANTOR.DOC); the man page: man vantorel.\n";

constexpr const char* kVersion = "vantorel " VANTOREL_VERSION
                                 "\n"
                                 "Copyright (c) 2026 The Vantorel developers\n"
                                 "License MIT <https://opensource.org/licenses/MIT>";

// The list options that print, show and import share.
constexpr const char* kListOptions =
    "      --delimiter C    the CSV field separator (one ASCII character; \\t or tab for a tab;\n"
    "                       default: a sep= first line, the settings, else the one of\n"
    "                       , ; tab | that splits the rows evenly)\n"
    "      --encoding NAME  the list's charset, any iconv name (default: a byte order mark,\n"
    "                       UTF-8, the settings, else detected and said)\n"
    "      --strict         refuse characters the label set lacks (default: their nearest\n"
    "                       text, e.g. EUR for the euro sign, told on stderr with the rows)\n"
    "      --cut            cut lines over 40 characters at 40 (default: refuse the row)\n"
    "      --keep-empty-lines\n"
    "                       keep empty label lines in place (default: the lines below\n"
    "                       move up; a line break in a cell starts a new line)\n"
    "      --line1 T ... --line4 T\n"
    "                       the label's lines from the columns: {Name} is the value of the\n"
    "                       column Name, {{ and }} are braces; lines without one are empty\n";

// Holds only what print has for itself. CommandUsage appends the shared list and page options
// directly after it, so the text must end with a line break.
constexpr const char* kPrintUsage =
    "Usage: vantorel print [options] [FILE...]\n"
    "Prints label files (.LBL) and address lists (.csv, the first row names the columns).\n"
    "A FILE of -, or none, is standard input (none: unless it is a terminal).\n"
    "  -p, --port PORT      LPT1 or LPT2 (default: ports.default of the settings, LPT1)\n"
    "  -d, --destination DEST\n"
    "                       print this run to DEST instead of the port's destination: a\n"
    "                       device or file path, |command or cups:QUEUE (not with -o)\n"
    "  -n, --copies N       copies of each label, 1 to 32767 (default 1; a copies column\n"
    "                       of a list overrides it)\n"
    "  -2, --two-up         labels two across\n"
    "  -q, --quiet          neither progress nor the closing count\n"
    "      --wait S         seconds to wait for the printer (default 30; 0: at once)\n";

// The page options that print and show share.
constexpr const char* kPageOptions =
    "      --stock STOCK    continuous, sheet:NAME (vantorel sheets lists them) or roll:WxH in\n"
    "                       mm (default: the port's stock, then stock.kind, then continuous)\n"
    "  -o, --output FILE    write the pages (sheet, roll) or the printer's bytes (continuous)\n"
    "                       to FILE instead of the port; - is standard output (PDF, PS)\n"
    "      --format F       pdf, ps, svg or png (default: by FILE's ending, else pdf)\n"
    "      --font NAME      a font family that fc-list names (default DejaVu Sans Mono)\n"
    "      --font-size PT   the text's size, 6 to 72 points (default: the largest at which\n"
    "                       the job's lines fit, at most 12); a line that does not fit the\n"
    "                       label at PT is the fault of its row\n"
    "      --align A        each line left (default), centre (or center) or right\n"
    "      --valign V       the lines top (default), middle or bottom in the label\n"
    "      --first N        start on label N of the first sheet (across, then down)\n"
    "      --outline        draw each label's outline\n"
    "      --offset X,Y     move everything X mm right and Y mm down\n"
    "      --barcode T      a barcode on each label, its data made as a line is ({Column}\n"
    "                       fields, and {line1} to {line4}: the label's own lines)\n"
    "      --symbology NAME the code: qr (default), datamatrix, code128, ean13, upca, imb,\n"
    "                       kix, rm4scc, auspost, japanpost, leitcode, identcode\n"
    "                       (vantorel barcodes says what data each takes)\n"
    "      --barcode-place P  the label's strip for the code: bottom (default), right, top\n"
    "                       or left; the text fits the rest\n";

constexpr const char* kShowUsage =
    "Usage: vantorel show [options] FILE...\n"
    "Shows the lines of label files, and each label of a list as print would make it, under\n"
    "==> list.csv:ROW <== (with its copies where the list has a copies column); rows at fault\n"
    "are told on stderr. A FILE of - is standard input. On sheet or roll stock, with -o or\n"
    "--view, draws one page that printing the files would make, the labels outlined in grey.\n"
    "      --page N         the page to draw (default 1)\n"
    "      --view           draw it in the terminal (kitty or sixel pictures)\n"
    "  -q, --quiet          no notices: neither the lists' (charset, replacements, cuts)\n"
    "                       nor which page was drawn where\n";

constexpr const char* kSheetsUsage =
    "Usage: vantorel sheets [WORD]\n"
    "Lists the label sheets whose names or descriptions hold WORD, in any case:\n"
    "brand, part, paper, label size in mm, labels per sheet (across x down) and\n"
    "where each came from: built in, the label template database, or your file\n"
    "$XDG_CONFIG_HOME/vantorel/templates.xml. --stock sheet:NAME takes the brand and\n"
    "part, or the part alone where one brand has it.\n";

// The codes themselves come from pages::Symbologies() in RunBarcodes, so this text does not change
// with a new code, while the names written out in kPageOptions do.
constexpr const char* kBarcodesUsage =
    "Usage: vantorel barcodes\n"
    "Lists the codes that --symbology takes, one a line, with what the data must be.\n"
    "--barcode T gives the data of each label (a list's {Column} fields, {line1} to {line4});\n"
    "data a code cannot carry is the fault of its row, before anything is printed.\n";

constexpr const char* kExportUsage =
    "Usage: vantorel export [--bom] [-o OUT.csv] FILE...\n"
    "Writes label files as a CSV list with the columns file, line1, line2, line3, line4.\n"
    "  -o, --output OUT.csv the file to write (default, or -: standard output)\n"
    "      --bom            start with a UTF-8 byte order mark (for Excel on Windows)\n";

constexpr const char* kImportUsage =
    "Usage: vantorel import [options] FILE.csv\n"
    "Makes a label file from each row of a CSV list, named from a file column or line 1.\n"
    "A FILE.csv of - is standard input.\n"
    "  -d, --dir DIR        the folder for the label files (default: the current one)\n"
    "      --force          replace label files that exist\n";

constexpr const char* kHelpLine = "  -h, --help           this help\n";

// Joins the command's own text with the shared blocks it takes, in the order they are printed. An
// empty or unknown name falls through to the general usage, so a new command without a branch here
// would show that text for its --help.
std::string CommandUsage(const std::string& command) {
    if (command == "print")
        return std::string(kPrintUsage) + kListOptions + kPageOptions + kHelpLine + kMoreHelp;
    if (command == "show")
        return std::string(kShowUsage) + kListOptions + kPageOptions + kHelpLine + kMoreHelp;
    if (command == "sheets") return std::string(kSheetsUsage) + kHelpLine + kMoreHelp;
    if (command == "barcodes") return std::string(kBarcodesUsage) + kHelpLine + kMoreHelp;
    if (command == "export") return std::string(kExportUsage) + kHelpLine + kMoreHelp;
    if (command == "import")
        return std::string(kImportUsage) + kListOptions + kHelpLine + kMoreHelp;
    return std::string(kUsage) + kMoreHelp;
}

}  // namespace

UsageError UsageFault(const std::string& command, const std::string& what) {
    // An empty command stands for the program itself. For "print" the last line reads: Try
    // 'vantorel print --help' for more information. The text ends with a line break, so callers
    // write it as it is.
    const std::string help =
        command.empty() ? "vantorel --help" : "vantorel " + command + " --help";
    return {"vantorel: " + what + "\nTry '" + help + "' for more information.\n"};
}

namespace {

// A typed value as a message shows it.
std::string Shown(const std::string& value) {
    return platform::Quoted(value, platform::Plain::InQuotes);
}

// CLI11's parse errors in the program's words, found from the state the parse left.
std::string ParseFault(const CLI::ParseError& error, const CLI::App& command) {
    // The option at fault is found from the start of CLI11's message, where its name stands. The
    // conversion message puts 19 characters of its own before the name; they are removed so that
    // the search below works for it too.
    std::string what = error.what();
    if (what.rfind("Could not convert: ", 0) == 0) what.erase(0, 19);  // a flag given a value
    const std::string name = command.get_parent() ? command.get_name() : "vantorel";
    // Arguments that nothing took are left in remaining(), and the first of them is reported. A
    // single "-" means standard input elsewhere, so it counts as an argument here and not as an
    // option.
    if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
        const std::vector<std::string> extras = command.remaining();
        const std::string first = extras.empty() ? std::string() : extras.front();
        if (first.size() > 1 && first[0] == '-') {
            const bool isLong = first.rfind("--", 0) == 0;
            // A long option is shown without its value: "--colour=red" is reported as "--colour".
            // A short one is shown whole, as its value may follow without a sign between.
            const std::string option = isLong ? first.substr(0, first.find('=')) : first;
            return (command.get_parent() ? name + " has no option " : "unknown option ") +
                   platform::Quoted(option);
        }
        return name + " takes no further argument " + Shown(first);
    }
    for (const CLI::Option* option : command.get_options()) {
        const std::string optionName = option->get_name();
        // The name must be followed by a colon or a space. Without that test a message about
        // "--font-size" would also match "--font", and one about "--barcode-place" would match
        // "--barcode".
        if (what.rfind(optionName + ":", 0) != 0 && what.rfind(optionName + " ", 0) != 0) continue;
        // The wording follows how many values the option may take: show, with a list of files,
        // needs at least one FILE, while import needs a FILE.csv.
        if (dynamic_cast<const CLI::RequiredError*>(&error))
            return name + " needs " + (option->get_expected_max() > 1 ? "at least one " : "a ") +
                   optionName;
        // Repetition is tested before the last case, which would otherwise tell a user who gave
        // two values that one is missing.
        if (option->count() > 1) return optionName + " is given more than once";
        // The options with values are all read as text, which needs no conversion, so this error
        // comes from a flag written with a value, such as "--strict=maybe".
        if (dynamic_cast<const CLI::ConversionError*>(&error))
            return optionName + " takes no value";
        // The type name set in Add completes the message, as in "--port needs a value (PORT)".
        return optionName + " needs a value (" + option->get_type_name() + ")";
    }
    // No option matched, so CLI11's own words are passed on, quoted.
    return "the command line cannot be read: " + platform::Quoted(what);
}

// Seconds as digits with an optional fraction ("30", "2.5"); no sign, exponent or hex.
std::optional<double> ParseSeconds(const std::string& text) {
    // digits is the place of the first character that is no digit, or npos for a whole number.
    // "30" and "2.5" pass; ".5" fails because digits is 0, "2." because nothing follows the point,
    // and "1.2.3" because of the second point. PageOptionTexts uses the same reading for the font
    // size.
    const std::size_t digits = text.find_first_not_of("0123456789");
    if (text.empty() || digits == 0) return std::nullopt;
    if (digits != std::string::npos) {
        if (text[digits] != '.' || digits + 1 == text.size() ||
            text.find_first_not_of("0123456789", digits + 1) != std::string::npos)
            return std::nullopt;
    }
    // Only digits and one point remain, which strtod reads whole in the "C" locale's way.
    std::istringstream in(text);
    // A stream starts with the global locale, and one with a decimal comma would stop reading
    // "2.5" at the point.
    in.imbue(std::locale::classic());
    double value = 0;
    in >> value;
    // The form has been checked by now, so what can still fail is a number too large for a double.
    if (!in || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<char> ParseDelimiter(const std::string& text) {
    // A tab may be the character itself, a backslash followed by t, or the word tab in any case.
    if (text == "\\t" || platform::EqualsIgnoringCase(text, "TAB") || text == "\t") return '\t';
    if (text.size() != 1) return std::nullopt;
    char c = text[0];
    // Bytes from 0x80 up are refused whether char is signed or not: as negative values they are
    // below 0x20, as positive ones above 0x7F. The double quote is refused because it encloses CSV
    // fields.
    if (c < 0x20 || c >= 0x7F || c == '"') return std::nullopt;
    return c;
}

// The options that print and import share: the separator and the line templates.
struct ListOptions {
    // CLI11 keeps references to these members from Add on and writes to them during the parse, so
    // the object must neither move nor be copied in place of the original between the two.
    std::string delimiter;
    std::string encoding;
    // The option pointers belong to the CLI::App and are valid only while it lives. Their count()
    // tells an option that was given with an empty value from one that was not given at all.
    CLI::Option* delimiterGiven = nullptr;
    CLI::Option* encodingGiven = nullptr;
    bool strict = false, cut = false, keepEmptyLines = false;
    std::array<std::string, 4> templates;
    std::array<CLI::Option*, 4> given{};

    void Add(CLI::App& command) {
        delimiterGiven = command.add_option("--delimiter", delimiter)->type_name("C");
        encodingGiven = command.add_option("--encoding", encoding)->type_name("NAME");
        command.add_flag("--strict", strict);
        command.add_flag("--cut", cut);
        command.add_flag("--keep-empty-lines", keepEmptyLines);
        // Index i belongs to --line(i + 1) in both arrays, so given[0] and templates[0] are those
        // of --line1. Check relies on this pairing.
        for (int i = 0; i < 4; ++i)
            given[i] =
                command.add_option("--line" + std::to_string(i + 1), templates[i])->type_name("T");
    }

    // Fills the separator and the templates in; the error text when one is not usable.
    std::optional<std::string> Check(lists::ListReading& reading,
                                     TemplateTexts& templatesOut) const {
        // Without --delimiter the field of reading stays as it was, which leaves the choice of
        // separator to later steps. An empty value is a fault, since it is not one character.
        if (delimiterGiven->count() > 0) {
            auto d = ParseDelimiter(delimiter);
            if (!d)
                return "--delimiter " + Shown(delimiter) +
                       " must be one ASCII character: a printable one other than the double "
                       "quote, or tab";
            reading.delimiter = *d;
        }
        if (encodingGiven->count() > 0) reading.encoding = encoding;
        reading.strict = strict;
        reading.cut = cut;
        reading.keepEmptyLines = keepEmptyLines;
        for (int i = 0; i < 4; ++i) {
            // A line without its option keeps an unset slot in templatesOut, which ParsedTemplates
            // skips.
            if (given[i]->count() == 0) continue;
            // This parse only finds faults while the option's name is at hand for the message. The
            // text is what is passed on, and ParsedTemplates parses it again.
            auto parsed = lists::LineTemplate::Parse(templates[i]);
            if (!parsed)
                return "--line" + std::to_string(i + 1) + " " + Shown(templates[i]) + ": " +
                       parsed.Error().what;
            templatesOut[i] = templates[i];
        }
        return std::nullopt;
    }
};

// A whole number from 1 up, in decimal.
std::optional<long> ParseCount(const std::string& text) {
    // Nine digits at most keep the value at or below 999999999, which fits a long of 32 bits, so
    // stol cannot throw. Signs, spaces and points are refused. Leading zeros are accepted within
    // the nine: "007" is 7.
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const long n = std::stol(text);
    if (n < 1) return std::nullopt;
    return n;
}

// The fraction is dropped so that a limit of 72.0 is shown as 72 and not as 72.000000.
std::string SizeText(double points) { return std::to_string(int(points)); }

// The options of sheets and rolls that print and show share.
struct PageOptionTexts {
    // Stock, output, font and outline are read straight into this value. The rest arrive as the
    // texts below, and Check converts them into it.
    PageOptions pages;
    std::string first, offset, format, barcode, symbology, place, fontSize, align, valign;
    CLI::Option *stock = nullptr, *font = nullptr, *firstGiven = nullptr, *outline = nullptr,
                *offsetGiven = nullptr, *formatGiven = nullptr, *barcodeGiven = nullptr,
                *symbologyGiven = nullptr, *placeGiven = nullptr, *fontSizeGiven = nullptr,
                *alignGiven = nullptr, *valignGiven = nullptr;

    void Add(CLI::App& command) {
        // Both the bindings and the option pointers are set here, so Check may run only after Add
        // and the parse, while the parser still exists.
        stock = command.add_option("--stock", pages.stock)->type_name("STOCK");
        command.add_option("-o,--output", pages.output)->type_name("FILE");
        formatGiven = command.add_option("--format", format)->type_name("F");
        font = command.add_option("--font", pages.font)->type_name("NAME");
        fontSizeGiven = command.add_option("--font-size", fontSize)->type_name("PT");
        alignGiven = command.add_option("--align", align)->type_name("A");
        valignGiven = command.add_option("--valign", valign)->type_name("V");
        firstGiven = command.add_option("--first", first)->type_name("N");
        outline = command.add_flag("--outline", pages.outline);
        offsetGiven = command.add_option("--offset", offset)->type_name("X,Y");
        barcodeGiven = command.add_option("--barcode", barcode)->type_name("T");
        symbologyGiven = command.add_option("--symbology", symbology)->type_name("NAME");
        placeGiven = command.add_option("--barcode-place", place)->type_name("P");
    }

    // The options checked; the error text when one is not usable.
    std::optional<std::string> Check(PageOptions& out) {
        // The stock is parsed only to find a fault; pages.stock keeps the text the user gave.
        if (stock->count()) {
            auto parsed = pages::ParseStock(pages.stock);
            if (!parsed) return "--stock: " + parsed.Error().what;
        }
        if (formatGiven->count()) {
            // The lookup result goes straight into the optional, which is empty for an unknown
            // name. The return below keeps such a value from reaching the caller.
            pages.format = pages::FormatOfName(format);
            if (!pages.format) return "--format " + Shown(format) + " is not pdf, ps, svg or png";
        }
        if (firstGiven->count()) {
            auto n = ParseCount(first);
            if (!n) return "--first " + Shown(first) + " is not a label number from 1";
            pages.first = *n;
        }
        // ParseOffset gives a whole Placement, of which only the two offsets are taken.
        if (offsetGiven->count()) {
            auto parsed = pages::ParseOffset(offset);
            if (!parsed) return "--offset: " + parsed.Error().what;
            const pages::Placement& placement = parsed.Value();
            pages.offsetXMm = placement.offsetXMm;
            pages.offsetYMm = placement.offsetYMm;
        }
        if (barcodeGiven->count()) {
            // Tested here, kept as text, and parsed again by AddBarcodeRule, which needs the
            // template itself.
            auto parsed = lists::LineTemplate::Parse(barcode);
            if (!parsed) return "--barcode: " + parsed.Error().what;
            pages.barcode = barcode;
        }
        // Symbology and place stay unset when not given. AddBarcodeSettings depends on that to put
        // the settings' values in, so no default may be filled in here.
        if (symbologyGiven->count()) {
            pages.symbology = pages::SymbologyOfName(symbology);
            if (!pages.symbology)
                return "--symbology " + Shown(symbology) +
                       " is not a code that \"vantorel barcodes\" lists";
        }
        if (placeGiven->count()) {
            pages.barcodePlace = pages::PlaceOfName(place);
            if (!pages.barcodePlace)
                return "--barcode-place " + Shown(place) + " is not bottom, right, top or left";
        }
        if (fontSizeGiven->count()) {
            pages.fontSize = ParseSeconds(fontSize);  // digits with an optional fraction
            // An unreadable number is tested first, as the comparisons read the value. Both limits
            // are themselves allowed sizes.
            if (!pages.fontSize || *pages.fontSize < pages::kLeastFixedSize ||
                *pages.fontSize > pages::kMostFixedSize)
                return "--font-size " + Shown(fontSize) + " is not a size from " +
                       SizeText(pages::kLeastFixedSize) + " to " + SizeText(pages::kMostFixedSize) +
                       " points";
        }
        if (alignGiven->count()) {
            pages.align = pages::AlignOfName(align);
            if (!pages.align) return "--align " + Shown(align) + " is not left, centre or right";
        }
        if (valignGiven->count()) {
            pages.valign = pages::VAlignOfName(valign);
            if (!pages.valign) return "--valign " + Shown(valign) + " is not top, middle or bottom";
        }
        // Records by name which of these options were given, for a caller that has to refuse them
        // where no pages are drawn. --stock and -o are left out, because they also apply to
        // continuous stock. An option added to Add that makes sense only on pages belongs in this
        // table too.
        const std::pair<CLI::Option*, const char*> pageOnly[] = {
            {formatGiven, "--format"},      {font, "--font"},
            {fontSizeGiven, "--font-size"}, {alignGiven, "--align"},
            {valignGiven, "--valign"},      {firstGiven, "--first"},
            {outline, "--outline"},         {offsetGiven, "--offset"},
            {barcodeGiven, "--barcode"},    {symbologyGiven, "--symbology"},
            {placeGiven, "--barcode-place"}};
        for (const auto& [option, name] : pageOnly)
            if (option->count()) pages.pageOnly.push_back(name);
        // Standard output can carry only a format that holds the whole job in one document. The
        // test applies to a format named with --format; without one pages.format is empty and "-"
        // is let through.
        if (pages.output == "-" && pages.format && !pages::IsOneDocument(*pages.format))
            return "-o - takes PDF or PostScript only; SVG and PNG are written to files";
        // The caller's options are replaced only once every check has passed, so after a fault
        // they are unchanged.
        out = pages;
        return std::nullopt;
    }
};

// print's options as the parser reads them, and their checks.
struct PrintOptions {
    Print print;
    // The defaults of copies and wait are texts, so they take the same path through the checks as
    // typed values. An empty port means that none was given.
    std::string port, copies = "1", wait = "30";
    CLI::Option* destinationGiven = nullptr;
    ListOptions lists;
    PageOptionTexts pages;

    void Add(CLI::App& command) {
        command.add_option("-p,--port", port)->type_name("PORT");
        destinationGiven =
            command.add_option("-d,--destination", print.destination)->type_name("DEST");
        command.add_option("-n,--copies", copies)->type_name("N");
        command.add_flag("-2,--two-up", print.twoUp);
        command.add_flag("-q,--quiet", print.quiet);
        command.add_option("--wait", wait)->type_name("S");
        lists.Add(command);
        pages.Add(command);
        // FILE is not required here, unlike in show and export, because print without a file can
        // read standard input.
        command.add_option("FILE", print.files);
    }

    Command Parsed() {
        // The checks stop at the first fault, so a command line with several reports one, in the
        // order below.
        const auto fail = [](const std::string& what) { return UsageFault("print", what); };
        if (!port.empty()) {
            const auto parsed = prn::ParsePort(port);
            if (!parsed) return fail("--port " + parsed.Error().what);
            print.port = parsed.Value();
        }
        auto n = lists::ParseCopiesField(copies);  // decimal: "010" is ten, as users mean it
        if (!n) return fail("--copies " + Shown(copies) + " is not a number from 1 to 32767");
        print.copies = *n;
        auto s = ParseSeconds(wait);
        if (!s) return fail("--wait " + Shown(wait) + " is not a number of seconds");
        print.waitSeconds = *s;
        // ListOptions::Check does not set quiet, as -q belongs to the command; print and show each
        // pass theirs on.
        print.lists.quiet = print.quiet;
        if (auto error = lists.Check(print.lists, print.templates)) return fail(*error);
        if (auto error = pages.Check(print.pages)) return fail(*error);
        // This has to follow pages.Check, which is what fills print.pages.output. Before it the
        // output would look empty, and -o together with -d would go unnoticed.
        if (destinationGiven->count()) {
            if (!print.pages.output.empty()) return fail("-o and -d: the labels go to one of them");
            if (print.destination.empty()) return fail("--destination needs a value (DEST)");
        }
        return print;
    }
};

// show's options as the parser reads them, and their checks.
struct ShowOptions {
    Show show;
    std::string page;
    CLI::Option* pageGiven = nullptr;
    ListOptions lists;
    PageOptionTexts pages;

    void Add(CLI::App& command) {
        pages.Add(command);
        pageGiven = command.add_option("--page", page)->type_name("N");
        command.add_flag("--view", show.view);
        command.add_flag("-q,--quiet", show.quiet);
        lists.Add(command);
        command.add_option("FILE", show.files)->required();
    }

    // pages.Check comes first because the test of --view against -o reads show.pages.output, which
    // only that call fills.
    Command Parsed() {
        const auto fail = [](const std::string& what) { return UsageFault("show", what); };
        if (auto error = pages.Check(show.pages)) return fail(*error);
        if (pageGiven->count()) {
            auto n = ParseCount(page);
            if (!n) return fail("--page " + Shown(page) + " is not a page number from 1");
            show.page = *n;
        }
        show.lists.quiet = show.quiet;
        if (show.view && !show.pages.output.empty())
            return fail("--view and -o: the picture goes to one of them");
        if (auto error = lists.Check(show.lists, show.templates)) return fail(*error);
        return show;
    }
};

// export's options as the parser reads them.
struct ExportOptions {
    Export exportList;

    void Add(CLI::App& command) {
        command.add_option("-o,--output", exportList.output)->type_name("OUT.csv");
        command.add_flag("--bom", exportList.bom);
        command.add_option("FILE", exportList.files)->required();
    }

    // There is nothing to convert or to refuse beyond what the parser has done, so the value is
    // returned as it is.
    Command Parsed() const { return exportList; }
};

// import's options as the parser reads them, and their checks.
struct ImportOptions {
    Import import;
    ListOptions lists;

    void Add(CLI::App& command) {
        command.add_option("-d,--dir", import.dir)->type_name("DIR");
        command.add_flag("--force", import.force);
        lists.Add(command);
        command.add_option("FILE.csv", import.csvFile)->required();
    }

    Command Parsed() {
        // import has no -q, so the quiet field of its list options keeps its default.
        if (auto error = lists.Check(import.lists, import.templates))
            return UsageFault("import", *error);
        return import;
    }
};

// The words before any command: the full screen's port, or what is wrong with them.
Command FullScreenOf(const std::vector<std::string>& words) {
    if (words.empty()) return FullScreen{};
    // The second word is the one reported, since the first may well be a valid port: "LPT1 LPT2"
    // complains about LPT2.
    if (words.size() > 1) return UsageFault("", "one port at most, not " + Shown(words[1]));
    if (const auto port = prn::ParsePort(words[0])) return FullScreen{port.Value()};
    return UsageFault("", Shown(words[0]) + " is not a command or LPT1/LPT2");
}

}  // namespace

// Looks at the name alone and does not open the file. ReadCommandFile uses it to send such files
// to the list reader without testing for a label first.
bool IsCsvFile(const std::string& path) { return platform::EndsWithIgnoringCase(path, ".CSV"); }

Command ParseCommandLine(const std::vector<std::string>& args) {
    // The full screen's own forms are answered without building the parser.
    if (args.empty()) return FullScreen{};
    // A single argument that is no port, such as "print" or "--help", goes on to the parser.
    if (args.size() == 1)
        if (const auto port = prn::ParsePort(args[0])) return FullScreen{port.Value()};
    CLI::App app{"", "vantorel"};
    app.set_help_flag("-h,--help");
    bool version = false, settings = false;
    app.add_flag("-V,--version", version);
    app.add_flag("--settings", settings);
    std::vector<std::string> words;
    // Collects words that stand before a command or without one. They are judged after the parse,
    // by FullScreenOf or by the test for a command below, so they get messages of their own.
    app.add_option("WORD", words);
    PrintOptions print;
    // Each of these objects is bound to the parser by reference. They stay in this function, in
    // place, until the parse is done and Parsed has read the option counts.
    print.Add(*app.add_subcommand("print"));
    ShowOptions show;
    show.Add(*app.add_subcommand("show"));
    Sheets sheets;
    app.add_subcommand("sheets")->add_option("WORD", sheets.word);
    app.add_subcommand("barcodes");
    ExportOptions exportList;
    exportList.Add(*app.add_subcommand("export"));
    ImportOptions import;
    import.Add(*app.add_subcommand("import"));
    // No command is allowed, since that means the full screen; two are not.
    app.require_subcommand(0, 1);
    // Asks the parser which command it met, so it gives a name only once the parse has begun. It
    // also works in the handlers below, because CLI11 records a command before it reads that
    // command's arguments.
    auto commandName = [&]() -> std::string {
        auto parsed = app.get_subcommands();
        return parsed.empty() ? "" : parsed.front()->get_name();
    };

    std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them backwards
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // CallForHelp derives from ParseError, so its handler must stand before the general one,
        // or a request for help would be reported as a fault.
        return Help{CommandUsage(commandName())};
    } catch (const CLI::ParseError& e) {
        const std::string name = commandName();
        // The fault is looked up in the command where it arose, as its options and leftover
        // arguments are kept there and not in the main parser.
        return UsageFault(name, ParseFault(e, name.empty() ? app : *app.get_subcommand(name)));
    }
    // These two win over any command or word beside them, and --version wins over --settings. They
    // are reached only after a parse without faults.
    if (version) return Version{kVersion};
    if (settings) return ShowSettings{};

    const std::string command = commandName();
    if (command.empty()) return FullScreenOf(words);
    // A word ahead of a command is refused instead of being dropped: "LPT1 print" reports LPT1, as
    // print takes its port with -p.
    if (!words.empty()) return UsageFault("", Shown(words[0]) + " before the command " + command);
    if (command == "print") return print.Parsed();
    if (command == "show") return show.Parsed();
    if (command == "sheets") return sheets;
    if (command == "barcodes") return Barcodes{};
    if (command == "export") return exportList.Parsed();
    // Only import is left at this point. A new command needs its own test above this line, or it
    // would be run as an import.
    return import.Parsed();
}

}  // namespace app
