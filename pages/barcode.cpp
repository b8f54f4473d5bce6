/*
 * Keeps a table of the barcodes and their standard sizes, and answers from it: names are looked
 * up, a label's box is divided between code and text, and data is tested ahead of encoding.
 * SplitForBarcode takes millimetres from the table, works in points, and returns both boxes or a
 * message with the sizes that clash. The functions share nothing but constants, so they can be
 * called in any order.
 */
#include "pages/barcode.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/text/ascii.h"
#include "platform/text/shellquote.h"

namespace pages {

namespace {

constexpr double kInch = 25.4;

// The standard sizes. Linear codes: Code 128 at 0.25 mm a module and 10 mm high; EAN and UPC at
// 80 % of nominal (0.264 mm a module) and their standard height; the postal codes at their
// bar pitch: IMb, KIX and RM4SCC 22 bars to the inch (4 units a bar: 1/88 inch a unit),
// Australia Post 1 mm, Japan Post 1.2 mm; Leitcode and Identcode 0.375 mm a module. The depths
// are the encoder's whole drawing at that size, its compliant heights and quiet zones.
constexpr std::array<SymbologyInfo, 12> kSymbologies{{
    {Symbology::Qr, "qr", "any text (UTF-8), line breaks kept", true, 0, 0, 0, false},
    {Symbology::DataMatrix, "datamatrix", "any text (UTF-8), line breaks kept; square", true, 0, 0,
     0, false},
    {Symbology::Code128, "code128", "text in Latin-1, one line", false, 0.125, 10, 0, false},
    {Symbology::Ean13, "ean13", "12 digits, or 13 with the check digit", false, 0.132, 20.45,
     226 * 0.132, true},
    {Symbology::UpcA, "upca", "11 digits, or 12 with the check digit", false, 0.132, 20.45,
     226 * 0.132, true},
    {Symbology::Imb, "imb",
     "USPS Intelligent Mail: TRACKING-ROUTING (20 digits, a dash, 0, 5, 9 or 11)", false,
     kInch / 88, 16.5 * kInch / 88, 277.5 * kInch / 88, false},
    {Symbology::Kix, "kix", "PostNL KIX: up to 18 letters and digits", false, kInch / 88,
     29.3 * kInch / 88, 0, false},
    {Symbology::Rm4scc, "rm4scc", "Royal Mail: postcode and DPS, up to 50 letters and digits",
     false, kInch / 88, 29.3 * kInch / 88, 0, false},
    {Symbology::AusPost, "auspost",
     "Australia Post: 8 digits (DPID), or 13, 16, 18 or 23 with customer data", false, 0.25,
     33.3 * 0.25, 0, false},
    {Symbology::JapanPost, "japanpost", "Japan Post: postcode and address, digits, letters and -",
     false, 0.3, 25.3 * 0.3, 279.3 * 0.3, false},
    {Symbology::Leitcode, "leitcode", "Deutsche Post: 13 digits, or 14 with the check digit", false,
     0.1875, 100 * 0.1875, 310 * 0.1875, false},
    {Symbology::Identcode, "identcode", "Deutsche Post: 11 digits, or 12 with the check digit",
     false, 0.1875, 100 * 0.1875, 274 * 0.1875, false},
}};

// The room left for text beside a code: at least this deep.
constexpr double kMinTextMm = 5;
constexpr double kGapMm = 1;  // between the code's strip and the text

// Compares bytes directly, so the locale has no say and digits outside ASCII fail. An empty string
// gives true; DataFault refuses that case beforehand.
bool AllDigits(std::string_view data) {
    return std::all_of(data.begin(), data.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Mm(double points) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", points / kPointsPerMm);
    return text;
}

}  // namespace

std::span<const SymbologyInfo> Symbologies() { return kSymbologies; }

// The enumerator's value is the row number (Ean13 is 3, the fourth row), with no search or range
// check, so kSymbologies must keep the order of Symbology; a row out of place would give another
// code's sizes.
const SymbologyInfo& InfoOf(Symbology symbology) {
    return kSymbologies[static_cast<std::size_t>(symbology)];
}

std::optional<Symbology> SymbologyOfName(std::string_view name) {
    for (const SymbologyInfo& info : kSymbologies)
        if (platform::EqualsIgnoringCase(name, info.name)) return info.symbology;
    return std::nullopt;
}

// Compares with PlaceName, so the spellings are kept once; a new place must be added to this list
// as well.
std::optional<BarcodePlace> PlaceOfName(std::string_view name) {
    for (BarcodePlace place :
         {BarcodePlace::Bottom, BarcodePlace::Right, BarcodePlace::Top, BarcodePlace::Left})
        if (platform::EqualsIgnoringCase(name, PlaceName(place))) return place;
    return std::nullopt;
}

std::string_view PlaceName(BarcodePlace place) {
    switch (place) {
        case BarcodePlace::Right:
            return "right";
        case BarcodePlace::Top:
            return "top";
        case BarcodePlace::Left:
            return "left";
        case BarcodePlace::Bottom:
            break;
    }
    return "bottom";
}

platform::Result<BarcodeStrip> SplitForBarcode(const Rect& box, const BarcodeChoice& choice) {
    const SymbologyInfo& info = InfoOf(choice.symbology);
    const bool across = choice.place == BarcodePlace::Bottom || choice.place == BarcodePlace::Top;
    const double along = across ? box.height : box.width;  // the side the strip takes from
    const double other = across ? box.width : box.height;
    const double gap = kGapMm * kPointsPerMm, minText = kMinTextMm * kPointsPerMm;
    // A 2D code is square, so the other side limits it too: a box 100 mm wide and 30 mm high gives
    // it min(15, 100) = 15 mm at the bottom, but min(50, 30) = 30 mm at the right.
    double depth = info.matrix ? std::min(along / 2, other) : info.depthMm * kPointsPerMm;
    // Gap and least text add up to 6 mm, so code128, 10 mm deep, needs 16 mm. A 2D code that gets
    // half the side needs 12 mm: with 11 mm, 5.5 + 6 = 11.5 is too much.
    if (depth + gap + minText > along)
        return platform::Refusal(
            std::string(info.name) + " needs a strip " + Mm(depth) + " mm " +
            (across ? "high" : "wide") + " at the label's " + std::string(PlaceName(choice.place)) +
            " and " + Mm(gap + minText) + " mm for text, the labels have " + Mm(along) + " mm");
    const double length = info.lengthMm * kPointsPerMm;
    // Codes whose length depends on the data have lengthMm 0 and pass here. ean13 is 226 * 0.132 =
    // 29.8 mm long, so 25 mm of room is refused. The 0.01 point of slack absorbs rounding in a box
    // of just that length.
    if (length > other + 0.01)
        return platform::Refusal(std::string(info.name) + " is " + Mm(length) +
                                 " mm long, the labels have " + Mm(other) + " mm " +
                                 (across ? "across" : "up") + " for it");
    BarcodeStrip split{box, box};
    const double rest = along - depth - gap;
    switch (choice.place) {
        // y grows downwards: for code128 in a box 30 mm high, the strip starts 20 mm below the
        // top, and the text keeps its place with rest = 30 - 10 - 1 = 19 mm.
        case BarcodePlace::Bottom:
            split.strip.y = box.y + box.height - depth;
            split.strip.height = depth;
            split.text.height = rest;
            break;
        case BarcodePlace::Top:
            split.strip.height = depth;
            split.text.y = box.y + depth + gap;
            split.text.height = rest;
            break;
        case BarcodePlace::Right:
            split.strip.x = box.x + box.width - depth;
            split.strip.width = depth;
            split.text.width = rest;
            break;
        case BarcodePlace::Left:
            split.strip.width = depth;
            split.text.x = box.x + depth + gap;
            split.text.width = rest;
            break;
    }
    return split;
}

platform::Result<void> DataFault(Symbology symbology, std::string_view data) {
    if (data.empty()) return platform::Refusal("no data");
    const SymbologyInfo& info = InfoOf(symbology);
    if (!info.matrix && data.find_first_of("\r\n") != std::string_view::npos)
        return platform::Refusal("a line break, which a linear code cannot carry");
    // Takes the lengths without and with the check digit. The digit's value is not worked out
    // here: 13 digits pass for Ean13 whatever the last one is, while 8 are refused.
    const auto digits = [&](std::size_t shortest, std::size_t check) -> platform::Result<void> {
        if (AllDigits(data) && (data.size() == shortest || data.size() == check)) return {};
        return platform::Refusal(
            std::to_string(shortest) + " digits, or " + std::to_string(check) +
            " with the check digit, not " +
            platform::Quoted(data, platform::Plain::InQuotes, platform::From::Utf8));
    };
    switch (symbology) {
        case Symbology::Ean13:
            return digits(12, 13);
        case Symbology::UpcA:
            return digits(11, 12);
        case Symbology::Leitcode:
            return digits(13, 14);
        case Symbology::Identcode:
            return digits(11, 12);
        // Codes without a case pass silently, so a new code with fixed digit counts needs its own
        // case above.
        default:
            return {};
    }
}

std::string CodeData(std::string_view data) {
    std::string out;
    out.reserve(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '\r') {
            out += '\n';
            // Steps over the LF of a CR LF pair, which would otherwise make a second break: a, CR,
            // LF, b, CR, c becomes a, LF, b, LF, c.
            if (i + 1 < data.size() && data[i + 1] == '\n') ++i;
        } else {
            out += data[i];
        }
    }
    return out;
}

}  // namespace pages
