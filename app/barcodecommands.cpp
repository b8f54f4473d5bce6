/*
 * Turns the barcode choice of a page job into a rule that makes and checks each label's code.
 * AddBarcodeSettings fills the gaps the command line left, BarcodeOf decides whether there is a
 * code at all, and AddBarcodeRule stores the rule in print.lists.code, where LabelCode can use it
 * for label files. The settings must be merged before the rule is built, as AddBarcodeRule looks
 * only at print.pages. RunBarcodes stands apart and lists the known codes.
 */
#include "app/barcodecommands.h"

#include <cerrno>
#include <memory>
#include <ostream>

#include "lists/codetemplate.h"
#include "pages/barcode.h"
#include "pages/renderer.h"
#include "platform/process/exitcodes.h"
#include "platform/text/errortext.h"
#include "platform/text/shellquote.h"

namespace app {

void AddBarcodeSettings(PageOptions& options, const Settings& settings) {
    // An option already set wins, even one set to an empty template: it keeps the settings'
    // template out, and BarcodeOf then reports no code.
    if (!options.barcode && !settings.barcodeTemplate.empty())
        options.barcode = settings.barcodeTemplate;
    if (!options.symbology) options.symbology = settings.barcodeSymbology;
    if (!options.barcodePlace) options.barcodePlace = settings.barcodePlace;
}

std::optional<pages::BarcodeChoice> BarcodeOf(const PageOptions& options) {
    if (!options.barcode || options.barcode->empty()) return std::nullopt;
    return pages::BarcodeChoice{options.symbology.value_or(pages::Symbology::Qr),
                                options.barcodePlace.value_or(pages::BarcodePlace::Bottom)};
}

int AddBarcodeRule(const std::string& command, const pages::Template& sheet, Print& print,
                   std::ostream& err) {
    const std::optional<pages::BarcodeChoice> choice = BarcodeOf(print.pages);
    // Without a barcode print.lists.code stays as it was, and the job goes on.
    if (!choice) return platform::kExitOk;
    auto split = pages::SplitForBarcode(sheet.textBox, *choice);
    if (!split) {
        err << UsageFault(command, "--barcode: " + split.Error().what).text;
        return platform::kExitUsage;
    }
    const pages::Rect strip = split.Value().strip;
    auto parsed = lists::LineTemplate::Parse(*print.pages.barcode);  // checked when read
    auto rule = std::make_shared<lists::CodeRule>(
        lists::CodeRule{std::move(parsed).Value(),
                        "--barcode " +
                            platform::Quoted(*print.pages.barcode, platform::Plain::InQuotes,
                                             platform::From::Utf8) +
                            ": " + std::string(pages::InfoOf(choice->symbology).name),
                        {}});
    // Without the renderer nothing is drawn: the page job says it is missing.
    auto renderer = pages::LoadRenderer();
    const pages::BarcodeChoice code = *choice;
    if (renderer && renderer.Value()->barcodeFault) {
        auto check = renderer.Value()->barcodeFault;
        // The rule outlives this call, so the check, the code and the strip are captured by value.
        rule->fault = [check, code, strip](std::string_view data) {
            return check(code, data, strip);
        };
    } else {
        // This check sees only the symbology and the data, not the strip, so it does not judge
        // whether the code fits.
        rule->fault = [code](std::string_view data) {
            return pages::DataFault(code.symbology, data);
        };
    }
    print.lists.code = std::move(rule);
    return platform::kExitOk;
}

std::string LabelCode(const lists::CodeRule& rule, const labels::Label& label,
                      const std::string& file, std::string& fault) {
    std::string code = lists::ExpandCode(rule.data, labels::UnicodeLines(label));
    // fault is written only on failure and the code is returned either way, so the caller must
    // start with an empty fault and test it afterwards.
    if (platform::Result<void> why = rule.fault(code); !why)
        fault = platform::Quoted(file) + ": " + rule.shown + ": " + why.Error().what;
    return code;
}

int RunBarcodes(std::ostream& out, std::ostream& err) {
    std::size_t width = 0;
    for (const pages::SymbologyInfo& info : pages::Symbologies())
        width = std::max(width, info.name.size());
    for (const pages::SymbologyInfo& info : pages::Symbologies())
        out << info.name << std::string(width + 2 - info.name.size(), ' ') << info.data << '\n';
    // Buffered text may fail only when it is written out, so the flush comes before the test.
    out.flush();
    if (!out) {
        err << "vantorel: standard output: " << platform::ErrorText(errno ? errno : EIO) << '\n';
        return platform::kExitFailed;
    }
    return platform::kExitOk;
}

}  // namespace app
