/*
 * Builds the program's settings from a TOML file and environment variables, and writes them out
 * again as TOML. LoadSettings finds and reads the file, ParseSettings parses its text and has
 * FileReader check it key by key, and ReadEnvironment runs last so that a variable wins over the
 * file. Beside each value taken, its source is recorded in origins under a canonical key such as
 * "drives.D"; SettingsAsToml looks sources up by the same keys, so the spellings must agree in all
 * three places. Faults are gathered in problems rather than ending the load: a bad key leaves the
 * others in force, while a file that cannot be read or parsed leaves just the defaults and the
 * environment.
 */
#include "app/settings.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <tuple>

#include <toml++/toml.h>

#include "lists/labelrows.h"
#include "pages/render.h"
#include "pages/stock.h"
#include "platform/files/hoststream.h"
#include "platform/text/shellquote.h"
#include "platform/text/utf8.h"

namespace app {

// The XDG folder comes first, then HOME: with HOME "/home/u" and no XDG_CONFIG_HOME,
// "vantorel.toml" becomes "/home/u/.config/vantorel/vantorel.toml". The result is empty when
// neither variable helps, and callers must check for that. Nothing here looks whether the file
// exists.
std::string ConfigFilePath(const std::string& name, const Environment& env) {
    std::optional<std::string> config = env("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is passed over, as the XDG rules ask; otherwise the place would
    // depend on the folder the program was started in.
    if (config && !config->empty() && (*config)[0] == '/') return *config + "/vantorel/" + name;
    std::optional<std::string> home = env("HOME");
    if (!home || home->empty()) return {};
    return *home + "/.config/vantorel/" + name;
}

namespace {

// Both bounds are inclusive, and both the file's escdelay and VANTOREL_ESCDELAY are held to them.
constexpr int kEscDelayMin = 1;
constexpr int kEscDelayMax = 10000;
constexpr std::size_t kMaxSettingsFile = 1024 * 1024;  // far beyond any settings file

// A port's key in the [ports] table, and the ending of its stock's key ("LPT1_stock").
constexpr std::string_view kStockSuffix = "_stock";
// The key a port's destination has in origins. SettingsAsToml builds the same text by itself, so a
// change here must be made there too.
std::string PortKey(prn::Port port) { return "ports." + std::string(prn::PortName(port)); }

// The port whose stock a key of [ports] sets ("LPT1_stock", the port in either case), or
// nothing.
std::optional<prn::Port> StockKeyPort(std::string_view name) {
    // With "<=", a bare "_stock" is no stock key, and the unsigned subtraction in the next test
    // cannot wrap below zero. "LPT1_stock" has 10 characters, 6 of them the suffix, which leaves
    // "LPT1" to parse.
    if (name.size() <= kStockSuffix.size() ||
        name.substr(name.size() - kStockSuffix.size()) != kStockSuffix)
        return std::nullopt;
    const auto port = prn::ParsePort(name.substr(0, name.size() - kStockSuffix.size()));
    if (!port) return std::nullopt;
    return port.Value();
}

// A host path for a message, the home folder (HOME) shown as "~".
std::string HomeAsTilde(const std::string& path, const Environment& env) {
    std::optional<std::string> home = env("HOME");
    // The match must end at a whole folder name: with HOME "/home/al", "/home/al/x" becomes "~/x"
    // but "/home/alice/x" stays as it is.
    if (home && !home->empty() && path.compare(0, home->size(), *home) == 0 &&
        (path.size() == home->size() || path[home->size()] == '/')) {
        return "~" + path.substr(home->size());
    }
    return path;
}

// The settings file's path: VANTOREL_SETTINGS, else the XDG place; empty when there is none.
std::string SettingsPath(const Environment& env) {
    // A variable that is set but empty still counts here: it gives an empty path, so LoadSettings
    // reads no file at all instead of turning to the XDG place.
    if (std::optional<std::string> named = env("VANTOREL_SETTINGS")) return *named;
    return ConfigFilePath("vantorel.toml", env);
}

// Checks a parsed file and stores what passes. Read puts the keys in order, ReadKey picks the
// setting, String, Stock and Whole check the value, and Set stores it with its line. The checkers
// report a fault themselves and return nothing, so a caller that gets nothing has no more to do.
// The LoadedSettings is held by reference and must outlive the reader.
class FileReader {
public:
    FileReader(std::string_view shownFile, LoadedSettings& loaded)
        : shown_(shownFile), loaded_(loaded) {}

    // The keys in the file's order (the table holds them by name), so that its faults are told
    // in that order and a setting given twice is the fault of its later line.
    void Read(const toml::table& root) {
        // value points into the parsed tree and owns nothing, so root must stay alive until the
        // entries have been read.
        struct Entry {
            toml::source_position at;
            std::string table, name;
            const toml::node* value;  // null: a key outside the tables
        };
        std::vector<Entry> entries;
        // Only one level of tables is opened. A table nested inside another reaches ReadKey as a
        // plain value and is refused there, by its name or by its type.
        for (auto&& [key, node] : root) {
            const std::string name(key.str());
            if (const toml::table* table = node.as_table()) {
                for (auto&& [subKey, value] : *table)
                    entries.push_back(
                        {subKey.source().begin, name, std::string(subKey.str()), &value});
            } else {
                entries.push_back({key.source().begin, {}, name, nullptr});
            }
        }
        // The column decides between keys on one line, as in an inline table, so their faults also
        // come out from left to right.
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return std::tie(a.at.line, a.at.column) < std::tie(b.at.line, b.at.column);
        });
        for (const Entry& e : entries) {
            if (e.value)
                ReadKey(e.table, e.name, *e.value, e.at.line);
            else
                Fault(e.at.line, Shown(e.name) + " is not a setting");
        }
    }

private:
    // Matches table and name together, so a known name in the wrong table falls through to the
    // last branch. key is the file's own spelling, for messages; the name given to Set is the
    // canonical one, under which spellings in different letter case meet.
    void ReadKey(const std::string& table, const std::string& name, const toml::node& value,
                 toml::source_index line) {
        const std::string key = Shown(table + "." + name);  // as messages show it
        Settings& s = loaded_.settings;
        // Both are worked out for every key, whatever its table; the branches that use them test
        // for "ports" as well, so a match in another table has no effect.
        const auto port = prn::ParsePort(name);
        const auto stockPort = StockKeyPort(name);
        if (table == "ports" && port) {
            if (auto text = String(key, value, line))
                Set(PortKey(port.Value()), line, s.ports[port.Value()], *text);
        } else if (table == "ports" && name == "default") {
            if (auto text = String(key, value, line)) {
                if (auto named = prn::ParsePort(*text)) {
                    Set("ports.default", line, s.defaultPort, named.Value());
                } else {
                    Fault(line, key + " must be \"LPT1\" or \"LPT2\"");
                }
            }
        } else if (table == "drives" && name.size() == 1 &&
                   ((name[0] | 32) >= 'a' && (name[0] | 32) <= 'z')) {
            if (auto text = String(key, value, line)) {
                // In ASCII, bit 32 is what separates the cases: "d" and "D" both give the key
                // "drives.D" and, through the lower-case form, index 3.
                Set("drives." + std::string(1, static_cast<char>(name[0] & ~32)), line,
                    s.drives[(name[0] | 32) - 'a'], *text);
            }
        } else if (table == "terminal" && name == "escdelay") {
            if (auto ms = Whole(key, value, line, kEscDelayMin, kEscDelayMax))
                Set("terminal.escdelay", line, s.escDelayMs, *ms);
        } else if (table == "ports" && stockPort) {
            if (auto text = Stock(key, value, line))
                Set(PortKey(*stockPort) + std::string(kStockSuffix), line, s.portStocks[*stockPort],
                    *text);
        } else if (table == "stock" && name == "kind") {
            if (auto text = Stock(key, value, line)) Set("stock.kind", line, s.stockKind, *text);
        } else if (table == "stock" && name == "across") {
            if (auto across = Whole(key, value, line, 1, 2))
                Set("stock.across", line, s.across, *across);
        } else if (table == "lists" && name == "delimiter") {
            if (auto text = String(key, value, line)) {
                // A backslash followed by "t", which is what a single-quoted TOML string '\t'
                // holds, is taken as a tab, just as a real tab character is.
                std::string d = *text == "\\t" ? "\t" : *text;
                // A tab, or one character from space to "~" other than the double quote. A
                // character beyond ASCII takes several bytes in UTF-8 and already fails the size
                // test.
                const bool ascii =
                    d.size() == 1 && (d[0] == '\t' || (d[0] >= 0x20 && d[0] < 0x7F && d[0] != '"'));
                if (ascii) {
                    // The value is wrapped in the field's own type because Set deduces T from both
                    // arguments; a plain char beside an optional field would not compile.
                    Set("lists.delimiter", line, s.listDelimiter, std::optional<char>(d[0]));
                } else {
                    Fault(line, key + " must be one ASCII character (\"\\t\" for a tab)");
                }
            }
        } else if (table == "barcode" && name == "template") {
            if (auto text = String(key, value, line)) {
                // Parsed here just to find a fault while its line is known; the setting keeps the
                // text.
                auto parsed = lists::LineTemplate::Parse(*text);
                if (!parsed)
                    Fault(line, key + ": " + parsed.Error().what);
                else
                    Set("barcode.template", line, s.barcodeTemplate, *text);
            }
        } else if (table == "barcode" && name == "symbology") {
            if (auto text = String(key, value, line)) {
                if (auto symbology = pages::SymbologyOfName(*text))
                    Set("barcode.symbology", line, s.barcodeSymbology, *symbology);
                else
                    Fault(line, key + " " +
                                    platform::Quoted(*text, platform::Plain::InQuotes,
                                                     platform::From::Utf8) +
                                    " is not a code that \"vantorel barcodes\" lists");
            }
        } else if (table == "barcode" && name == "place") {
            if (auto text = String(key, value, line)) {
                if (auto place = pages::PlaceOfName(*text))
                    Set("barcode.place", line, s.barcodePlace, *place);
                else
                    Fault(line, key + " must be \"bottom\", \"right\", \"top\" or \"left\"");
            }
        } else if (table == "page" && name == "font") {
            if (auto text = String(key, value, line)) {
                // An empty family cannot be stored, since an empty pageFont is how SettingsAsToml
                // recognises a font that was not set.
                if (text->empty())
                    Fault(line, key + " must name a font family");
                else
                    Set("page.font", line, s.pageFont, *text);
            }
        } else if (table == "page" && name == "font_size") {
            // value() also converts an integer, so 12 is taken as well as 12.5, and is_number()
            // then keeps out values that are not numbers. TOML's nan fails both comparisons, and
            // inf fails the upper one.
            const std::optional<double> size = value.value<double>();
            if (value.is_number() && size && *size >= pages::kLeastFixedSize &&
                *size <= pages::kMostFixedSize)
                Set("page.font_size", line, s.pageText.fontSize, *size);
            else
                Fault(line, key + " must be a number of points from " +
                                std::to_string(int(pages::kLeastFixedSize)) + " to " +
                                std::to_string(int(pages::kMostFixedSize)));
        } else if (table == "page" && name == "align") {
            if (auto text = String(key, value, line)) {
                if (auto align = pages::AlignOfName(*text))
                    Set("page.align", line, s.pageText.align, *align);
                else
                    Fault(line, key + " must be \"left\", \"centre\" or \"right\"");
            }
        } else if (table == "page" && name == "valign") {
            if (auto text = String(key, value, line)) {
                if (auto valign = pages::VAlignOfName(*text))
                    Set("page.valign", line, s.pageText.valign, *valign);
                else
                    Fault(line, key + " must be \"top\", \"middle\" or \"bottom\"");
            }
        } else if (table == "lists" && name == "encoding") {
            if (auto text = String(key, value, line)) {
                // Opening a conversion to UTF-8 is the test of the name; iconv signals failure
                // with -1 cast to iconv_t, not with null. The handle converts nothing and is
                // closed at once so that it does not leak.
                iconv_t handle = iconv_open("UTF-8", text->c_str());
                if (handle != reinterpret_cast<iconv_t>(-1)) {
                    iconv_close(handle);
                    Set("lists.encoding", line, s.listEncoding, std::optional<std::string>(*text));
                } else {
                    Fault(line, key + " " +
                                    platform::Quoted(*text, platform::Plain::InQuotes,
                                                     platform::From::Utf8) +
                                    " is not a charset iconv knows");
                }
            }
        } else {
            Fault(line, key + " is not a setting");
        }
    }

    // value_exact makes no conversion, so a number or a boolean is a fault rather than being
    // turned into text.
    std::optional<std::string> String(const std::string& key, const toml::node& value,
                                      toml::source_index line) {
        if (auto text = value.value_exact<std::string>()) return text;
        Fault(line, key + " must be a string");
        return std::nullopt;
    }

    // A stock as the command line's --stock takes it.
    std::optional<std::string> Stock(const std::string& key, const toml::node& value,
                                     toml::source_index line) {
        auto text = String(key, value, line);
        if (!text) return std::nullopt;
        // The parsed stock is dropped and the text returned, so the setting is kept as the user
        // wrote it and prints back in the same form.
        auto parsed = pages::ParseStock(*text);
        if (!parsed) {
            Fault(line, key + ": " + parsed.Error().what);
            return std::nullopt;
        }
        return text;
    }

    std::optional<int> Whole(const std::string& key, const toml::node& value,
                             toml::source_index line, int low, int high) {
        // Exact again, so 2.0 is not a whole number here. The range is tested on the 64-bit value
        // before the cast: 4294967297 is refused, where narrowing first could have made it 1.
        if (auto n = value.value_exact<int64_t>(); n && *n >= low && *n <= high) {
            return static_cast<int>(*n);
        }
        Fault(line, key + " must be a whole number from " + std::to_string(low) + " to " +
                        std::to_string(high));
        return std::nullopt;
    }

    // A setting named twice in letters of another case ("d" and "D") keeps its first line's
    // value; the later line is the fault. canonical is the key as --settings shows it.
    template <typename T>
    void Set(const std::string& canonical, toml::source_index line, T& field, const T& value) {
        if (auto [first, fresh] = setOn_.emplace(canonical, line); !fresh) {
            Fault(line, canonical + " is already set on line " + std::to_string(first->second));
            return;
        }
        field = value;
        // The origin is written together with the value; a field changed without it would be shown
        // by SettingsAsToml as a default.
        loaded_.settings.origins[canonical] = shown_ + ":" + std::to_string(line);
    }

    // A key of the file as a message shows it: the file's text is UTF-8.
    static std::string Shown(const std::string& key) {
        return platform::Quoted(key, platform::Plain::Bare, platform::From::Utf8);
    }

    // Records the fault and returns, so reading goes on and one run can tell several faults.
    void Fault(toml::source_index line, const std::string& what) {
        loaded_.problems.push_back("vantorel: " + shown_ + ":" + std::to_string(line) + ": " +
                                   what);
    }

    // Already quoted by ParseSettings, so messages and origins use it as it stands.
    std::string shown_;
    LoadedSettings& loaded_;
    std::map<std::string, toml::source_index> setOn_;  // the line each setting came from
};

// The environment's variables over the file's values.
void ReadEnvironment(const Environment& env, Settings& s) {
    for (prn::Port port : prn::kPorts) {
        const std::string var = "VANTOREL_" + std::string(prn::PortName(port));
        // An empty variable counts as not set and leaves the file's value. One that is used
        // replaces the origin too, so the setting is then shown as coming from the variable.
        if (auto value = env(var); value && !value->empty()) {
            s.ports[port] = *value;
            s.origins[PortKey(port)] = var;
        }
    }
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string var = std::string("VANTOREL_DRIVE_") + letter;
        if (auto value = env(var); value && !value->empty()) {
            s.drives[letter - 'A'] = *value;
            s.origins[std::string("drives.") + letter] = var;
        }
    }
    if (auto value = env("VANTOREL_ESCDELAY")) {
        char* end = nullptr;
        const long ms = std::strtol(value->c_str(), &end, 10);
        // The whole text must be a number: "25ms" stops before its end, and an empty value
        // converts nothing. A number too large for long is clamped by strtol and then fails the
        // upper bound. A value refused here leaves the earlier setting and its origin as they
        // were.
        if (end != value->c_str() && *end == '\0' && ms >= kEscDelayMin && ms <= kEscDelayMax) {
            s.escDelayMs = static_cast<int>(ms);
            s.origins["terminal.escdelay"] = "VANTOREL_ESCDELAY";
        }
    }
}

// A TOML string of the text: control characters (C0, DEL, C1) as \u escapes, so that none
// reaches a terminal, and bytes that are not UTF-8 (an environment's Latin-1) as the
// characters of their value.
std::string TomlString(std::string_view text) {
    std::string out = "\"";
    while (!text.empty()) {
        const auto decoded = platform::DecodeUtf8(text);
        const char32_t cp = decoded ? decoded->first : static_cast<unsigned char>(text[0]);
        const std::size_t length = decoded ? decoded->second : 1;
        if (cp == '"' || cp == '\\') {
            out += '\\';
            out += static_cast<char>(cp);
        } else if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || !decoded) {
            // Whatever gets here is below 0x100, so four hex digits are enough; with the
            // backslash, the "u" and the closing null that is 7 of the 8 bytes.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(cp));
            out += buf;
        } else {
            out += text.substr(0, length);
        }
        // An undecodable byte is dropped singly, so decoding starts afresh at the next one and the
        // loop comes to an end on broken text too.
        text.remove_prefix(length);
    }
    return out + "\"";
}

}  // namespace

// Looks a name up in the process at each call and copies the text, since getenv's pointer may not
// survive a later change to the environment. Unset gives nothing and set-but-empty gives an empty
// string, a difference SettingsPath depends on.
Environment ProcessEnvironment() {
    return [](const std::string& name) -> std::optional<std::string> {
        if (const char* value = std::getenv(name.c_str())) return std::string(value);
        return std::nullopt;
    };
}

// shownFile is the name for messages, not a path to open. Whether or not the text parses, the
// environment is read, so a broken file does not disable the variables.
LoadedSettings ParseSettings(std::string_view text, std::string_view shownFile,
                             const Environment& env) {
    LoadedSettings loaded;
    loaded.file = platform::Quoted(shownFile);
    toml::parse_result parsed = toml::parse(text, shownFile);
    if (!parsed) {
        const toml::parse_error& error = parsed.error();
        // A syntax error leaves no table to read, so not even the keys above the faulty line are
        // applied.
        loaded.problems.push_back(
            "vantorel: " + loaded.file + ":" + std::to_string(error.source().begin.line) + ": " +
            platform::Quoted(error.description(), platform::Plain::Bare, platform::From::Utf8) +
            "; the file is not used");
    } else {
        FileReader(loaded.file, loaded).Read(parsed.table());
    }
    // Must come after the file: ReadEnvironment overwrites without asking, and that is what puts
    // the variables on top.
    ReadEnvironment(env, loaded.settings);
    return loaded;
}

LoadedSettings LoadSettings(const Environment& env) {
    const std::string path = SettingsPath(env);
    if (!path.empty()) {
        auto text = dos::ReadRegularFile(path, kMaxSettingsFile);
        if (text) return ParseSettings(text.Value(), HomeAsTilde(path, env), env);
        // A settings file that is not there is none; one that is there but cannot be read is
        // a fault, since the ports it names would otherwise go unused without a word.
        if (text.Error().code != ENOENT) {
            LoadedSettings loaded;
            loaded.file = platform::Quoted(HomeAsTilde(path, env));
            loaded.problems.push_back("vantorel: " + loaded.file + ": " + text.Error().what +
                                      "; the file is not used");
            ReadEnvironment(env, loaded.settings);
            return loaded;
        }
    }
    // Reached with no path or with a file that does not exist. loaded.file stays empty, which
    // SettingsAsToml prints as "none".
    LoadedSettings loaded;
    ReadEnvironment(env, loaded.settings);
    return loaded;
}

// The text is laid out as a settings file, with each origin in a trailing comment and settings
// without a value as comment lines. builtInPort is asked for a port's destination only when none
// is set.
std::string SettingsAsToml(const LoadedSettings& loaded,
                           const std::function<std::string(prn::Port)>& builtInPort) {
    const Settings& s = loaded.settings;
    auto from = [&](const std::string& key) {
        auto found = s.origins.find(key);
        return found == s.origins.end() ? std::string("# default") : "# from " + found->second;
    };
    std::ostringstream out;
    out << "# settings file: " << (loaded.file.empty() ? "none" : loaded.file) << "\n";
    out << "[ports]\n";
    for (prn::Port port : prn::kPorts) {
        const std::string key(prn::PortName(port));
        const std::string& set = s.ports[port];
        // An empty destination is the built-in one, whichever line left it empty.
        std::string origin = from("ports." + key);
        if (auto found = s.origins.find("ports." + key); set.empty() && found != s.origins.end())
            origin = "# default (empty in " + found->second + ")";
        out << key << " = " << TomlString(set.empty() ? builtInPort(port) : set) << "  " << origin
            << "\n";
    }
    out << "default = \"" << prn::PortName(s.defaultPort) << "\"  " << from("ports.default")
        << "\n";
    for (prn::Port port : prn::kPorts) {
        const std::string key = std::string(prn::PortName(port)) + std::string(kStockSuffix);
        const std::string& set = s.portStocks[port];
        if (set.empty())
            out << "# " << key << " not set: stock.kind  # default\n";
        else
            out << key << " = " << TomlString(set) << "  " << from("ports." + key) << "\n";
    }
    out << "[drives]\n";
    bool anyDrive = false;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string& dir = s.drives[letter - 'A'];
        // A drive given an empty folder in the file is left out like one never set, and does not
        // count for anyDrive.
        if (dir.empty()) continue;
        anyDrive = true;
        out << letter << " = " << TomlString(dir) << "  " << from(std::string("drives.") + letter)
            << "\n";
    }
    if (!anyDrive) out << "# no drive letters set  # default\n";
    out << "[terminal]\n";
    out << "escdelay = " << s.escDelayMs << "  " << from("terminal.escdelay") << "\n";
    out << "[stock]\n";
    out << "across = " << s.across << "  " << from("stock.across") << "\n";
    out << "kind = " << TomlString(s.stockKind) << "  " << from("stock.kind") << "\n";
    out << "[lists]\n";
    // A tab is passed on as a backslash and "t"; TomlString doubles the backslash, so the output
    // holds "\\t". Read back, that is again a backslash and "t", which ReadKey turns into a tab.
    if (s.listDelimiter)
        out << "delimiter = "
            << TomlString(*s.listDelimiter == '\t' ? "\\t" : std::string(1, *s.listDelimiter))
            << "  " << from("lists.delimiter") << "\n";
    else
        out << "# delimiter: found from each list  # default\n";
    if (s.listEncoding)
        out << "encoding = " << TomlString(*s.listEncoding) << "  " << from("lists.encoding")
            << "\n";
    else
        out << "# encoding: found from each list  # default\n";
    out << "[barcode]\n";
    if (s.barcodeTemplate.empty())
        out << "# template not set: no barcode  # default\n";
    else
        out << "template = " << TomlString(s.barcodeTemplate) << "  " << from("barcode.template")
            << "\n";
    out << "symbology = " << TomlString(pages::InfoOf(s.barcodeSymbology).name) << "  "
        << from("barcode.symbology") << "\n";
    out << "place = " << TomlString(pages::PlaceName(s.barcodePlace)) << "  "
        << from("barcode.place") << "\n";
    out << "[page]\n";
    out << "font = " << TomlString(s.pageFont.empty() ? pages::kDefaultFontFamily : s.pageFont)
        << "  " << from("page.font") << "\n";
    // A size of 0 or less stands for "not set", so the least size ReadKey accepts has to stay
    // above 0 for a chosen size to be shown.
    if (s.pageText.fontSize > 0)
        out << "font_size = " << s.pageText.fontSize << "  " << from("page.font_size") << "\n";
    else
        out << "# font_size not set: the largest at which the lines fit, at most 12  # default\n";
    out << "align = " << TomlString(pages::AlignName(s.pageText.align)) << "  "
        << from("page.align") << "\n";
    out << "valign = " << TomlString(pages::VAlignName(s.pageText.valign)) << "  "
        << from("page.valign") << "\n";
    return out.str();
}

}  // namespace app
