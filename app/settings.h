// The user's settings: built-in defaults, then the settings file, then the environment. Read
// once at start and passed down; nothing below app/ reads the environment for a setting.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pages/barcode.h"
#include "pages/layout.h"
#include "platform/printer/port.h"
#include "platform/process/error.h"

namespace app {

struct Settings {
    // Destinations of LPT1 and LPT2 in the forms a port takes (a path, "|command",
    // "cups:QUEUE"); empty: the port's built-in destination.
    prn::PerPort<std::string> ports;
    prn::Port defaultPort = prn::Port::Lpt1;  // the port used when the command line names none
    // Host folders that the drive letters A: to Z: stand for; empty: no such drive.
    std::array<std::string, 26> drives;
    int escDelayMs = 25;  // how long a lone Esc is waited on before it counts as Esc
    int across = 1;       // 1 or 2: the highlighted answer of the start-up stock question
    // How address lists are read where the command line does not say: the field separator
    // (one ASCII character) and the charset (an iconv name); nothing: found from the list.
    std::optional<char> listDelimiter;
    std::optional<std::string> listEncoding;
    // What each port's labels are printed on ("continuous", "sheet:NAME", "roll:WxH"), checked
    // when read; empty: stockKind.
    prn::PerPort<std::string> portStocks;
    std::string stockKind = "continuous";  // the stock of a port that names none
    // A barcode on every label printed on sheet and roll stock ([barcode]): its data template
    // ({Column} fields, {line1} to {line4}; empty: no code), the code and its strip's place.
    std::string barcodeTemplate;
    pages::Symbology barcodeSymbology = pages::Symbology::Qr;
    pages::BarcodePlace barcodePlace = pages::BarcodePlace::Bottom;
    // The text on sheet and roll stock ([page]): the font family (empty: the built-in face),
    // its size (0: fitted) and the lines' place, where the command line says none.
    std::string pageFont;
    pages::TextPlace pageText;

    // Where each setting in force came from, by its key ("ports.LPT1"): "FILE:LINE" or the
    // variable's name; a key not listed is the built-in default.
    std::map<std::string, std::string> origins;
};

// The environment as the settings see it: the value of a variable, or nothing when unset.
using Environment = std::function<std::optional<std::string>(const std::string& name)>;

// The process's own environment.
Environment ProcessEnvironment();

// A file of the program's own in the user's configuration folder:
// $XDG_CONFIG_HOME/vantorel/NAME (~/.config/vantorel/NAME when that is unset); empty when there
// is no home either. The settings file and the user's label sheets (templates.xml) live there.
std::string ConfigFilePath(const std::string& name, const Environment& env);

struct LoadedSettings {
    Settings settings;
    // One line for each fault in the settings file, in the program's message form.
    platform::Faults problems;
    std::string file;  // the settings file as shown to the user; empty: none is read
};

// Reads the settings file named by VANTOREL_SETTINGS (empty: none), else
// $XDG_CONFIG_HOME/vantorel/vantorel.toml (~/.config/... when that is unset), and lays the
// environment's variables over it. A missing file is no fault.
LoadedSettings LoadSettings(const Environment& env);

// The same for a settings text already read; shownFile names it in messages.
LoadedSettings ParseSettings(std::string_view text, std::string_view shownFile,
                             const Environment& env);

// The settings in force as a settings file, each with where it came from. builtInPort gives
// the destination a port has when nothing sets it.
std::string SettingsAsToml(const LoadedSettings& loaded,
                           const std::function<std::string(prn::Port)>& builtInPort);

}  // namespace app
