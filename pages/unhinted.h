// The metrics that pages lay their text out with, for a measure of text that must agree with
// theirs to the unit (the page renderer's own code and its tests; only with cairo and pango).
#pragma once

#include <pango/pango.h>

namespace pages {

// Unhinted metrics, the same on the PDF and on the pixel surfaces, so that a size found by
// measuring fits wherever it is drawn; glyphs not placed at whole points.
void UseUnhintedMetrics(PangoContext* context);

}  // namespace pages
