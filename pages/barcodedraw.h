// Barcodes encoded with libzint and drawn with cairo from its vector output (rectangles and
// strings) or, for a 2D code, its matrix of modules, so that every format gets the same code and
// PDF, PostScript and SVG get no bitmap.
// Part of the page renderer module.
#pragma once

#include <string>
#include <string_view>

#include "pages/barcode.h"

#ifdef VANTOREL_HAVE_PAGES
#include <cairo.h>

struct zint_symbol;
#endif

namespace pages {

// Why the data cannot be the code in the strip (in points, from the label's corner): the
// faults of DataFault, the encoder's own reason, or a code that would not fit the strip at its
// size. Ok when it can. zint's warning of an ECI (characters past Latin-1) is no fault; its
// warning of a code that is not to standard is.
platform::Result<void> BarcodeFault(const BarcodeChoice& choice, std::string_view data,
                                    const Rect& strip);

#ifdef VANTOREL_HAVE_PAGES
// Draws the code of data (checked by BarcodeFault) centred in the strip, in page points; EAN
// and UPC digits in fontFamily. Nothing is drawn for data the encoder refuses.
void DrawBarcode(cairo_t* cr, const BarcodeChoice& choice, std::string_view data, const Rect& strip,
                 const std::string& fontFamily);

// Paints the dark modules of a 2D code's matrix in the current source, a module a unit, from
// the origin: as few thick lines as a greedy cover finds, each edge on a module's edge.
void DrawModules(cairo_t* cr, const zint_symbol& symbol);
#endif

}  // namespace pages
