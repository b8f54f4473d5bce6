// Barcodes on labels: the codes known, what data each takes, and the strip of the label that a
// code takes. Encoding and drawing are the page renderer's (pages/barcodedraw.h); what is here
// needs no barcode library, so that the command line and the stock picture use it too.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pages/templates.h"
#include "platform/process/error.h"

namespace pages {

enum class Symbology {
    Qr,
    DataMatrix,
    Code128,
    Ean13,
    UpcA,
    Imb,
    Kix,
    Rm4scc,
    AusPost,
    JapanPost,
    Leitcode,
    Identcode
};

struct SymbologyInfo {
    Symbology symbology;
    std::string_view name;  // as --symbology takes it
    std::string_view data;  // what the data must be, as "vantorel barcodes" says
    bool matrix = false;    // a 2D code: a square that takes the strip's depth
    // Linear and postal codes keep their standard size: the length of a unit of the encoder's
    // drawing (half a module), and the code's whole depth across its bars (quiet zones and
    // digits included) at that size.
    double unitMm = 0;
    double depthMm = 0;
    double lengthMm = 0;  // a code of fixed length: its length at that size; 0: by its data
    bool digits = false;  // its digits are printed under the bars (EAN and UPC)
};

// Every code, in the order "vantorel barcodes" lists them.
std::span<const SymbologyInfo> Symbologies();
const SymbologyInfo& InfoOf(Symbology symbology);
std::optional<Symbology> SymbologyOfName(std::string_view name);

// The smallest module a 2D code is printed with: finer ones are not read reliably.
constexpr double kMinMatrixModuleMm = 0.25;

enum class BarcodePlace { Bottom, Right, Top, Left };
std::optional<BarcodePlace> PlaceOfName(std::string_view name);
std::string_view PlaceName(BarcodePlace place);

// A job's code: which one and where on the label; the data comes with each label.
struct BarcodeChoice {
    Symbology symbology = Symbology::Qr;
    BarcodePlace place = BarcodePlace::Bottom;
};

// A label's text box split into the code's strip and the text's box (both from the label's top
// left corner, in points).
struct BarcodeStrip {
    Rect strip;
    Rect text;
};

// The strip at the box's edge the place names: as deep as the code's standard depth (linear
// codes on the left and right are turned to run upwards), a 2D code's half the box, at most
// the box's other side. The fault when the box cannot hold the code and some text beside it.
platform::Result<BarcodeStrip> SplitForBarcode(const Rect& textBox, const BarcodeChoice& choice);

// The faults of data that the encoder would take but should not, and of data no code takes: an
// empty one, a line break in a linear or postal code, an EAN-13 of other than 12 or 13 digits
// (no EAN-8, no add-on), a UPC-A of other than 11 or 12, a Leitcode of other than 13 or 14, an
// Identcode of other than 11 or 12. Ok when the encoder is to judge the rest.
platform::Result<void> DataFault(Symbology symbology, std::string_view data);

// The data as the code gets it: line breaks (CR LF, CR) as line feeds.
std::string CodeData(std::string_view data);

}  // namespace pages
