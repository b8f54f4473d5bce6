// The settings: file, environment and defaults in their order, and each fault reported once.
#include "app/settings.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "tests/support/tempdir.h"

namespace {

// Feeds settings text and made-up environment variables to app::ParseSettings and
// app::LoadSettings, and checks the values, the origins and the problems that come back. Parsing
// cases pass the text directly, while the cases about finding and reading a file lay one down in a
// TempDir. Several cases print the result with app::SettingsAsToml and parse that again, so the
// listing and the parser have to change together. The lookup built here answers only from the map
// a test gives it, with nullopt for any other name.
app::Environment Env(std::map<std::string, std::string> vars) {
    // The map is moved into the lambda, so the returned lookup owns its variables after the
    // argument is gone. A variable set to "" comes back as an empty string and not as nullopt, a
    // difference the cases with empty variables depend on.
    return [vars = std::move(vars)](const std::string& name) -> std::optional<std::string> {
        auto found = vars.find(name);
        if (found == vars.end()) return std::nullopt;
        return found->second;
    };
}

// Only a label for the text handed to ParseSettings: it comes back in origins such as "f.toml:3"
// and at the head of problems.
constexpr const char* kFile = "f.toml";

TEST(Settings, FileValuesAndTheirOrigins) {
    const char* text =
        "[ports]\n"
        "LPT1 = \"/dev/usb/lp0\"\n"
        "LPT2 = \"cups:Office\"\n"
        "default = \"lpt2\"\n"
        "[drives]\n"
        "d = \"/mnt/labels\"\n"
        "[terminal]\n"
        "escdelay = 80\n"
        "[stock]\n"
        "across = 2\n"
        "[lists]\n"
        "delimiter = \";\"\n"
        "encoding = \"WINDOWS-1252\"\n";
    app::LoadedSettings loaded = app::ParseSettings(text, kFile, Env({}));
    // The text has a [stock] table but no kind, so the default must hold for a single key left out
    // of a table that is present.
    EXPECT_EQ(loaded.settings.stockKind, "continuous");
    const app::Settings& s = loaded.settings;
    EXPECT_TRUE(loaded.problems.empty());
    EXPECT_EQ(s.ports[prn::Port::Lpt1], "/dev/usb/lp0");
    EXPECT_EQ(s.ports[prn::Port::Lpt2], "cups:Office");
    // The file says "lpt2" in small letters, so the port's name is accepted in either case.
    EXPECT_EQ(s.defaultPort, prn::Port::Lpt2);
    // Drives are indexed by letter from A, so D is entry 3. The key is written as a small d, yet
    // its origin is filed under "drives.D".
    EXPECT_EQ(s.drives['D' - 'A'], "/mnt/labels");
    EXPECT_EQ(s.escDelayMs, 80);
    EXPECT_EQ(s.across, 2);
    EXPECT_EQ(s.origins.at("ports.LPT2"), "f.toml:3");
    EXPECT_EQ(s.origins.at("drives.D"), "f.toml:6");
    EXPECT_EQ(s.listDelimiter, ';');
    EXPECT_EQ(s.listEncoding, "WINDOWS-1252");
    EXPECT_EQ(s.origins.at("lists.encoding"), "f.toml:13");
    // After the C++ escapes the file holds "\\t" in quotes, which TOML reads as two characters, a
    // backslash and a t. The setting must still become one tab.
    EXPECT_EQ(app::ParseSettings("[lists]\ndelimiter = \"\\\\t\"\n", kFile, Env({}))
                  .settings.listDelimiter,
              '\t');
}

TEST(Settings, StocksOfThePortsAndTheDefaultStock) {
    // The single quotes make a TOML literal string, so the double quotes around the stock's name
    // reach the setting unchanged.
    app::LoadedSettings loaded = app::ParseSettings(
        "[ports]\nlpt2_stock = 'sheet:\"Avery L7160\"'\n[stock]\nkind = \"roll:89x28\"\n", kFile,
        Env({}));
    EXPECT_TRUE(loaded.problems.empty());
    // A port without a stock of its own stays empty; the default kind, here "roll:89x28", is not
    // copied into it.
    EXPECT_EQ(loaded.settings.portStocks[prn::Port::Lpt1], "");
    EXPECT_EQ(loaded.settings.portStocks[prn::Port::Lpt2], "sheet:\"Avery L7160\"");
    EXPECT_EQ(loaded.settings.stockKind, "roll:89x28");
    // The origin's key has the port in capitals and the suffix in small letters, however the file
    // wrote the port.
    EXPECT_EQ(loaded.settings.origins.at("ports.LPT2_stock"), "f.toml:2");
    // Written out, they read back the same.
    app::LoadedSettings again = app::ParseSettings(
        app::SettingsAsToml(loaded, [](prn::Port) { return std::string("x"); }), "again", Env({}));
    // The streamed problems[0] is evaluated only when the check fails, and then the list has an
    // entry, so an empty list is never indexed.
    EXPECT_TRUE(again.problems.empty()) << again.problems[0];
    // Both ports are compared, so the empty stock of LPT1 has to survive the round trip as well.
    EXPECT_EQ(again.settings.portStocks, loaded.settings.portStocks);
    EXPECT_EQ(again.settings.stockKind, "roll:89x28");
}

TEST(Settings, EnvironmentOverTheFileAndAnEmptyPortVariableIsUnset) {
    app::LoadedSettings loaded =
        app::ParseSettings("[ports]\nLPT1 = \"/dev/usb/lp0\"\nLPT2 = \"/dev/usb/lp1\"\n", kFile,
                           Env({{"VANTOREL_LPT1", "|lp"},
                                {"VANTOREL_LPT2", ""},
                                {"VANTOREL_DRIVE_A", "/a"},
                                {"VANTOREL_ESCDELAY", "40"}}));
    EXPECT_EQ(loaded.settings.ports[prn::Port::Lpt1], "|lp");
    EXPECT_EQ(loaded.settings.origins.at("ports.LPT1"), "VANTOREL_LPT1");
    // The empty VANTOREL_LPT2 must not blank the port: the file's value shows through.
    EXPECT_EQ(loaded.settings.ports[prn::Port::Lpt2], "/dev/usb/lp1");
    EXPECT_EQ(loaded.settings.drives[0], "/a");
    EXPECT_EQ(loaded.settings.escDelayMs, 40);
}

TEST(Settings, EachFaultIsReportedWithItsLineAndTheRestStays) {
    // The problem is compared as a prefix: rfind with position 0 can match only at the start of
    // the message.
    struct Case {
        const char* text;
        const char* problem;
    };
    const Case cases[] = {
        {"[ports]\n\nLPT3 = \"x\"\n", "vantorel: f.toml:3: ports.LPT3 is not a setting"},
        {"[ports]\nLPT1 = 7\n", "vantorel: f.toml:2: ports.LPT1 must be a string"},
        {"[ports]\ndefault = \"LPT9\"\n",
         "vantorel: f.toml:2: ports.default must be \"LPT1\" or \"LPT2\""},
        {"[terminal]\nescdelay = 0\n",
         "vantorel: f.toml:2: terminal.escdelay must be a whole number from 1 to 10000"},
        {"[stock]\nacross = \"2\"\n",
         "vantorel: f.toml:2: stock.across must be a whole number from 1 to 2"},
        {"[stock]\nkind = \"sheets\"\n", "vantorel: f.toml:2: stock.kind: "},
        {"[ports]\nLPT1_stock = \"roll:1x1\"\n", "vantorel: f.toml:2: ports.LPT1_stock: "},
        {"[ports]\nLPT3_stock = \"continuous\"\n",
         "vantorel: f.toml:2: ports.LPT3_stock is not a setting"},
        {"[ports]\n_stock = \"continuous\"\n", "vantorel: f.toml:2: ports._stock is not a setting"},
        {"[ports]\nLPT1_STOCK = \"continuous\"\n",
         "vantorel: f.toml:2: ports.LPT1_STOCK is not a setting"},
        {"colour = 3\n", "vantorel: f.toml:1: colour is not a setting"},
        {"[drives]\nDD = \"/x\"\n", "vantorel: f.toml:2: drives.DD is not a setting"},
        {"[lists]\ndelimiter = \";;\"\n",
         "vantorel: f.toml:2: lists.delimiter must be one ASCII character (\"\\t\" for a tab)"},
        {"[lists]\ndelimiter = \"\xC2\xA7\"\n",
         "vantorel: f.toml:2: lists.delimiter must be one ASCII character (\"\\t\" for a tab)"},
        {"[lists]\nencoding = \"NO-SUCH-CHARSET\"\n",
         "vantorel: f.toml:2: lists.encoding \"NO-SUCH-CHARSET\" is not a charset iconv knows"},
        {"[page]\nfont_size = 5.5\n",
         "vantorel: f.toml:2: page.font_size must be a number of points from 6 to 72"},
        {"[page]\nfont_size = \"10\"\n",
         "vantorel: f.toml:2: page.font_size must be a number of points from 6 to 72"},
        {"[page]\nalign = \"middle\"\n",
         "vantorel: f.toml:2: page.align must be \"left\", \"centre\" or \"right\""},
        {"[page]\nvalign = \"centre\"\n",
         "vantorel: f.toml:2: page.valign must be \"top\", \"middle\" or \"bottom\""},
        {"[page]\nfont = \"\"\n", "vantorel: f.toml:2: page.font must name a font family"},
    };
    for (const Case& c : cases) {
        app::LoadedSettings loaded = app::ParseSettings(c.text, kFile, Env({}));
        // ASSERT rather than EXPECT, because problems[0] is read next and an empty list has no
        // such element.
        ASSERT_EQ(loaded.problems.size(), 1u) << c.text;
        // A stock's fault goes on with the reason ParseStock gives.
        EXPECT_EQ(loaded.problems[0].rfind(c.problem, 0), 0u) << loaded.problems[0];
        // A refused value must not be stored: after "roll:1x1" or the number 7 these settings
        // still hold their defaults.
        EXPECT_EQ(loaded.settings.ports[prn::Port::Lpt1], "");
        EXPECT_EQ(loaded.settings.portStocks[prn::Port::Lpt1], "");
        EXPECT_EQ(loaded.settings.stockKind, "continuous");
    }
    // A wrong key leaves the good ones in force.
    app::LoadedSettings mixed =
        app::ParseSettings("[ports]\nLPT3 = \"x\"\nLPT2 = \"|lp\"\n", kFile, Env({}));
    EXPECT_EQ(mixed.settings.ports[prn::Port::Lpt2], "|lp");
}

// The file's table holds its keys by name; the faults come in the file's line order all the
// same, and a setting named twice in letters of two cases is the later line's fault.
TEST(Settings, FaultsInLineOrderAndASettingGivenTwiceKeepsItsFirstLine) {
    app::LoadedSettings loaded = app::ParseSettings(
        "[terminal]\nescdelay = 0\n[drives]\nd = \"/first\"\nD = \"/second\"\n"
        "[ports]\nlpt1 = \"|lp\"\nLPT1 = \"/dev/lp0\"\n[lists]\nbogus = 1\n",
        kFile, Env({}));
    EXPECT_EQ(loaded.problems,
              (std::vector<std::string>{
                  "vantorel: f.toml:2: terminal.escdelay must be a whole number from 1 to 10000",
                  "vantorel: f.toml:5: drives.D is already set on line 4",
                  "vantorel: f.toml:8: ports.LPT1 is already set on line 7",
                  "vantorel: f.toml:10: lists.bogus is not a setting",
              }));
    EXPECT_EQ(loaded.settings.drives['D' - 'A'], "/first");
    EXPECT_EQ(loaded.settings.origins.at("drives.D"), "f.toml:4");
    EXPECT_EQ(loaded.settings.ports[prn::Port::Lpt1], "|lp");
    EXPECT_EQ(loaded.settings.origins.at("ports.LPT1"), "f.toml:7");
}

TEST(Settings, AFileThatDoesNotParseIsIgnoredWhole) {
    app::LoadedSettings loaded =
        app::ParseSettings("[ports]\nLPT1 = \"/dev/usb/lp0\"\nLPT2 = \n", kFile, Env({}));
    ASSERT_EQ(loaded.problems.size(), 1u);
    // Only the start and the closing phrase are checked, which leaves the wording of the syntax
    // error between them free.
    EXPECT_EQ(loaded.problems[0].rfind("vantorel: f.toml:3: ", 0), 0u) << loaded.problems[0];
    EXPECT_NE(loaded.problems[0].find("the file is not used"), std::string::npos);
    EXPECT_EQ(loaded.settings.ports[prn::Port::Lpt1], "");
}

TEST(Settings, WhereTheFileIsLookedFor) {
    TempDir dir;
    // Each file sets a value that differs from the default (across is 1 unless set), so a file
    // that was read shows in the settings. This one and the one under home hold the same text, and
    // only the reported path tells them apart.
    dir.Write("xdg/vantorel/vantorel.toml", "[stock]\nacross = 2\n");
    dir.Write("home/.config/vantorel/vantorel.toml", "[stock]\nacross = 2\n");
    dir.Write("named.toml", "[terminal]\nescdelay = 99\n");
    const std::string root = dir.Path().string();

    app::LoadedSettings xdg = app::LoadSettings(Env({{"XDG_CONFIG_HOME", root + "/xdg"}}));
    EXPECT_EQ(xdg.settings.across, 2);
    EXPECT_EQ(xdg.file, root + "/xdg/vantorel/vantorel.toml");

    app::LoadedSettings home = app::LoadSettings(Env({{"HOME", root + "/home"}}));
    EXPECT_EQ(home.settings.across, 2);
    // A file found through HOME is reported with "~", whereas the one under XDG_CONFIG_HOME keeps
    // its full path.
    EXPECT_EQ(home.file, "~/.config/vantorel/vantorel.toml");

    app::LoadedSettings named = app::LoadSettings(
        Env({{"VANTOREL_SETTINGS", root + "/named.toml"}, {"HOME", root + "/home"}}));
    EXPECT_EQ(named.settings.escDelayMs, 99);
    // The file under home sets across to 2, so 1 here proves that the named file replaces it and
    // the two are not merged.
    EXPECT_EQ(named.settings.across, 1);

    // An empty VANTOREL_SETTINGS means no file at all: the one under HOME exists but must not be
    // picked up.
    app::LoadedSettings none =
        app::LoadSettings(Env({{"VANTOREL_SETTINGS", ""}, {"HOME", root + "/home"}}));
    EXPECT_EQ(none.settings.across, 1);
    EXPECT_TRUE(none.file.empty());

    app::LoadedSettings missing = app::LoadSettings(Env({{"HOME", root + "/nobody"}}));
    EXPECT_TRUE(missing.problems.empty());
    EXPECT_TRUE(missing.file.empty());
}

// A settings file that is there but cannot be read is told once and not used, while the
// environment still counts; a missing one is no fault (above).
TEST(Settings, AFileThatCannotBeReadIsToldAndNotUsed) {
    TempDir dir;
    std::filesystem::create_directories(dir / "folder.toml");
    // A plain blocking open of a FIFO for reading waits until a writer comes, and none does here,
    // so a loader that opened it that way would hang this test.
    ASSERT_EQ(mkfifo((dir / "fifo.toml").c_str(), 0600), 0);
    // The first line is a comment of 1 MiB plus two characters, so the size alone is the fault.
    // The rest is valid and sets across to 2, which would show if the file were used.
    dir.Write("large.toml", "# " + std::string(1024 * 1024, 'x') + "\n[stock]\nacross = 2\n");
    struct Case {
        std::string path, problem;
    };
    const std::string root = dir.Path().string();
    const Case cases[] = {
        {root + "/folder.toml", "Is a directory"},
        {root + "/fifo.toml", "a FIFO, not a regular file"},
        {"/dev/zero", "a character device, not a regular file"},
        {root + "/large.toml", "larger than 1 MiB"},
    };
    for (const Case& c : cases) {
        app::LoadedSettings loaded =
            app::LoadSettings(Env({{"VANTOREL_SETTINGS", c.path}, {"VANTOREL_LPT2", "|lp"}}));
        EXPECT_EQ(loaded.problems, std::vector<std::string>{"vantorel: " + c.path + ": " +
                                                            c.problem + "; the file is not used"});
        // The path is still reported for a file that was refused, unlike a missing one, which
        // leaves file empty.
        EXPECT_EQ(loaded.file, c.path);
        EXPECT_EQ(loaded.settings.across, 1);
        EXPECT_EQ(loaded.settings.ports[prn::Port::Lpt2], "|lp");
    }
}

TEST(Settings, InForceAsTomlWithOrigins) {
    app::LoadedSettings loaded = app::ParseSettings("[ports]\nLPT2 = \"cups:Office\"\n", kFile,
                                                    Env({{"VANTOREL_LPT1", "|lp -d \"x\""}}));
    // The callback gives the built-in destination of a port. Both ports are set here, so neither
    // of its answers should appear in their lines.
    const std::string toml = app::SettingsAsToml(
        loaded, [](prn::Port port) { return port == prn::Port::Lpt1 ? "/dev/lp0" : "LPT2.PRN"; });
    // The quotes inside the value must come out escaped, or the listing could not be parsed again
    // below.
    EXPECT_NE(toml.find("LPT1 = \"|lp -d \\\"x\\\"\"  # from VANTOREL_LPT1\n"), std::string::npos)
        << toml;
    EXPECT_NE(toml.find("LPT2 = \"cups:Office\"  # from f.toml:2\n"), std::string::npos) << toml;
    EXPECT_NE(toml.find("escdelay = 25  # default\n"), std::string::npos) << toml;
    // An empty destination in the file leaves the built-in one in force, and says so.
    const std::string empty =
        app::SettingsAsToml(app::ParseSettings("[ports]\n\nLPT1 = \"\"\n", kFile, Env({})),
                            [](prn::Port) { return "/dev/lp0"; });
    EXPECT_NE(empty.find("LPT1 = \"/dev/lp0\"  # default (empty in f.toml:3)\n"), std::string::npos)
        << empty;
    // What it prints is itself a settings file that gives the same settings.
    app::LoadedSettings again = app::ParseSettings(toml, "again", Env({}));
    // The second parse gets no variables, so what came from the environment the first time is now
    // read from the listing itself.
    EXPECT_TRUE(again.problems.empty()) << again.problems[0];
    EXPECT_EQ(again.settings.ports[prn::Port::Lpt2], "cups:Office");
}

// The text of sheets and rolls: the defaults as they print, each value of [page] with its
// line, and --settings' listing read back as the same settings.
TEST(Settings, PageTextAndItsDefaults) {
    const auto shown = [](const app::LoadedSettings& loaded) {
        return app::SettingsAsToml(loaded, [](prn::Port) { return "/dev/lp0"; });
    };
    const std::string defaults = shown(app::ParseSettings("", kFile, Env({})));
    // An unset font_size is printed as a comment, since it has no value to write, and reading the
    // listing back leaves it unset.
    EXPECT_NE(defaults.find("[page]\nfont = \"DejaVu Sans Mono\"  # default\n# font_size not set: "
                            "the largest at which the lines fit, at most 12  # default\n"
                            "align = \"left\"  # default\nvalign = \"top\"  # default\n"),
              std::string::npos)
        << defaults;
    // One whole number and one fraction: each must be printed just as it was written, 14 and not
    // 14.0.
    for (const char* size : {"14", "10.5"}) {
        app::LoadedSettings loaded =
            app::ParseSettings(std::string("[page]\nfont = \"DejaVu Serif\"\nfont_size = ") + size +
                                   "\nalign = \"Center\"\nvalign = \"bottom\"\n",
                               kFile, Env({}));
        ASSERT_TRUE(loaded.problems.empty()) << loaded.problems[0];
        const app::Settings& s = loaded.settings;
        EXPECT_EQ(s.pageFont, "DejaVu Serif");
        // Exact comparison works because 14 and 10.5 both have exact binary values.
        EXPECT_EQ(s.pageText.fontSize, std::stod(size));
        EXPECT_EQ(s.pageText.align, pages::Align::Centre);
        EXPECT_EQ(s.pageText.valign, pages::VAlign::Bottom);
        EXPECT_EQ(s.origins.at("page.valign"), "f.toml:5");
        const std::string toml = shown(loaded);
        EXPECT_NE(toml.find(std::string("font_size = ") + size + "  # from f.toml:3\n"),
                  std::string::npos)
            << toml;
        // The file said "Center"; the listing prints the one spelling "centre", which the parser
        // also accepts.
        EXPECT_NE(toml.find("align = \"centre\"  # from f.toml:4\n"), std::string::npos) << toml;
        const app::Settings again = app::ParseSettings(toml, "again", Env({})).settings;
        EXPECT_EQ(again.pageFont, s.pageFont);
        EXPECT_EQ(again.pageText.fontSize, s.pageText.fontSize);
        EXPECT_EQ(again.pageText.align, s.pageText.align);
        EXPECT_EQ(again.pageText.valign, s.pageText.valign);
    }
}

}  // namespace
