// The run on sheet and roll stock, for the full screen and for `vantorel print`, and the
// pictures of a run's stock.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "pages/render.h"
#include "printing/labelrun.h"
#include "ui/stockpicture.h"

namespace printing {

// The run of setup's port on page stock, made by MakeRun: one run that draws the labels with
// the page renderer's job into a job's output (a file, standard output, the port's document)
// and commits it once whole. The full screen's run keeps its labels as the screen steps through
// them and draws them at Finish, after the not-ready prompts; a command's run measures its
// labels in the check pass and draws them as they come. Given up (Esc, a stop signal, a fault),
// the destination is left as it was: a file keeps its old contents, a spooled job is
// cancelled, a command ended. A command's run is made while platform::StopSignals lives.
std::unique_ptr<LabelRun> MakePageRun(const PrintSetup& setup);

// Tells on err that a stop signal (sig) ended the command, with what was done; the exit status.
int SayStopped(std::ostream& err, int sig, const std::string& done);
// What a command stopped before its output did: "nothing printed" (no output named), or
// "nothing written to OUTPUT".
std::string NothingDone(const std::string& output);

// The picture of a run's stock for the Printing screen: the sheet's grid with count labels from
// first marked, with the barcode's strip where the run prints one, or (continuous) the tractor
// strip with one label or a pair.
ui::StockGeometry SheetGeometry(const pages::Template& sheet, int first, long count,
                                const std::optional<pages::Rect>& strip = std::nullopt);
ui::StockGeometry ContinuousGeometry(bool twoUp, long copies);
// Draws it in the Printing box's empty rows 9 to 15, with the label's lines as ink.
void DrawPreview(const ui::StockGeometry& geometry, const labels::Label& label);

}  // namespace printing
