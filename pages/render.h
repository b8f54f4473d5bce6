// Labels set on pages (PDF, PostScript, SVG, PNG) with pango on cairo: the four lines of each
// label placed in its cell's text box as asked (left and top unless told), one font size for
// the whole job. A job is read
// twice: once to find the font size, once to draw, page by page as the labels come, so that
// no more than one page is held.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "labels/labelfile.h"
#include "pages/barcode.h"
#include "pages/format.h"
#include "pages/layout.h"
#include "pages/templates.h"
#include "platform/files/bytesink.h"
#include "platform/process/error.h"

namespace pages {

inline constexpr const char* kDefaultFontFamily = "DejaVu Sans Mono";
constexpr double kMaxFontSize = 12, kMinFontSize = 6;  // points
constexpr double kPngDpi = 300;
// What every entry point says in a build without cairo and pango.
inline constexpr const char* kNoPageSupport = "this build has no page support";

// Whether this build draws pages at all.
bool HavePageSupport();

// Ok when fontconfig has the family (in any case, blanks aside), a face it stands in for the
// name (Nimbus Sans for Helvetica) or a generic name such as "monospace"; else why not:
// "\"NAME\" is not an installed font family; the closest are A, B, C". Without page support
// it is always ok: no job draws anyway.
platform::Result<void> FontFamilyFault(std::string_view family);

// Where the pages of SVG and PNG go, a sink for each page. The sinks stay the caller's: it
// keeps them (all together) or gives them up once the job has ended; a job only writes.
class PageSinks {
public:
    virtual ~PageSinks() = default;
    // The sink of page number (from 1; a preview asks for its one page), or why there is none.
    virtual platform::Result<platform::ByteSink*> Page(long number) = 0;
};

// Where a job's bytes go: a sink's error ends the job with that error.
struct Output {
    Format format = Format::Pdf;
    platform::ByteSink* document = nullptr;  // PDF and PostScript: the one document
    PageSinks* pages = nullptr;              // SVG and PNG: a sink for each page
};

struct RenderOptions {
    std::string fontFamily = kDefaultFontFamily;
    TextPlace text;  // the size (fitted unless fixed) and where the lines sit in the text box
    Placement placement;
    bool outline = false;  // draw each label's outline (the alignment test for sheets)
    // A code in a strip of each label, its data given with the label; the text fits the rest.
    std::optional<BarcodeChoice> barcode;
    // 0: every page. N: only page N, with all the sheet's label outlines in light grey.
    long previewPage = 0;
    // Asked for each label read, as each page begins and as the job ends: true gives the job up
    // (error code EINTR), and its caller gives its sinks up. Null: never.
    std::function<bool()> stopped;
};

// Pass one: the largest size (at most 12 pt) at which the job's longest line fits the text
// box's width and four lines its height; or a fixed size, at which every line must fit the
// width and each label's lines the height. Widths are pango's to the unit; a monospace face's
// lines of its own cells are counted, not laid out.
class FontFit {
public:
    FontFit(const Template& t, const std::string& fontFamily, double fixedSize = 0);
    ~FontFit();
    FontFit(const FontFit&) = delete;
    FontFit& operator=(const FontFit&) = delete;

    void Add(const labels::Label& label);
    // The size in points, or the fault (below 6 pt, or past the box at the fixed size) naming
    // the longest line.
    platform::Result<double> Size() const;
    // Whether this label's lines (UTF-8) can be drawn; refused for a character that no
    // installed font has, and at the fixed size a line past the width or too many lines.
    platform::Result<void> Fault(const labels::Label& label);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Whether a label's text can be drawn; refused with why not.
using LabelTextCheck = std::function<platform::Result<void>(const labels::Label& label)>;
// The check of each label's lines: every character in an installed font, and at the options'
// fixed font size the lines within the text box that the job leaves them (a barcode's strip
// taken); null when the job's code leaves no text box.
LabelTextCheck TextCheck(const Template& t, const RenderOptions& options);

struct RenderSummary {
    long labels = 0;  // copies counted
    long pages = 0;   // the job's pages (a preview draws one of them)
    double fontSize = 0;
    std::vector<std::string> files;  // the files written, where the caller wrote files
};

// Pass two: draws labels into their cells and hands each page out once it is full.
class PageWriter {
public:
    static platform::Result<std::unique_ptr<PageWriter>> Open(const Template& t,
                                                              const RenderOptions& options,
                                                              double fontSize, Output output);
    ~PageWriter();
    PageWriter(const PageWriter&) = delete;
    PageWriter& operator=(const PageWriter&) = delete;

    // Copies of the label in the next cells; false once writing has failed (Finish says why).
    // code: the barcode's data, when the job has one (checked already).
    bool Add(const labels::Label& label, int copies = 1, std::string_view code = {});
    // Ends the last page and the document: the summary, or what went wrong (nothing to print,
    // a preview page past the last, a sink's failure).
    platform::Result<RenderSummary> Finish();

    struct Impl;

private:
    explicit PageWriter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// A job's labels, each with its copies and its barcode's data (UTF-8; empty without a code);
// read once for the font size and once for drawing.
using LabelVisitor =
    std::function<void(const labels::Label& label, int copies, std::string_view code)>;
using LabelSource = std::function<void(const LabelVisitor& visit)>;

// A job given its labels as they come, in two passes as a list is read twice: each label
// measured for the font size, then the document started and each label drawn, a page held at
// most. A stop (RenderOptions::stopped, asked for each label) passes over the rest.
class LabelJob {
public:
    virtual ~LabelJob() = default;
    // Pass one: a label whose lines the font size must fit.
    virtual void Measure(const labels::Label& label) = 0;
    // The font size settled, the first page opened in output; or the fault (the lines do not
    // fit, a stop during pass one).
    virtual platform::Result<void> Start(const Output& output) = 0;
    // Pass two: copies of the label in the next cells; false once the job has failed or been
    // stopped (Finish says why).
    virtual bool Draw(const labels::Label& label, int copies, std::string_view code) = 0;
    // Ends the last page and the document: the summary, or what went wrong.
    virtual platform::Result<RenderSummary> Finish() = 0;
};

// The job on template t, or the fault of a code that leaves its lines no text box.
platform::Result<std::unique_ptr<LabelJob>> OpenLabelJob(const Template& t,
                                                         const RenderOptions& options);

// Both passes over the source.
platform::Result<RenderSummary> RenderJob(const Template& t, const RenderOptions& options,
                                          const Output& output, const LabelSource& source);
// The same for labels at hand, each copies times.
platform::Result<RenderSummary> RenderLabels(const Template& t, const RenderOptions& options,
                                             const Output& output,
                                             const std::vector<labels::Label>& labels,
                                             int copies = 1);

}  // namespace pages
