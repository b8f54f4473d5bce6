#include "pages/render.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <tuple>
#include <utility>

#include "pages/barcodedraw.h"
#include "pages/pngwriter.h"
#include "platform/text/ascii.h"
#include "platform/text/cp437.h"
#include "platform/text/editdistance.h"
#include "platform/text/shellquote.h"
#include "platform/text/utf8.h"

#ifdef VANTOREL_HAVE_PAGES
#include <fontconfig/fontconfig.h>

#include <cstdio>

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include "pages/unhinted.h"
#endif

namespace pages {

namespace {
// A job that cannot be drawn as asked; the system's error number, where there is one, is
// already in the words.
platform::Error JobFault(std::string what) { return platform::Error{EINVAL, std::move(what)}; }
// A job given up from outside.
platform::Error JobStopped() { return platform::Error{EINTR, "stopped"}; }
bool AskStopped(const RenderOptions& options) { return options.stopped && options.stopped(); }
}  // namespace

namespace {
// The template with the text box that the job leaves its lines: a code takes a strip of it.
platform::Result<Template> TextTemplate(const Template& t, const RenderOptions& options) {
    Template coded = t;
    if (options.barcode) {
        auto split = SplitForBarcode(t.textBox, *options.barcode);
        if (!split) return split.Error();
        coded.textBox = split.Value().text;
    }
    return coded;
}
}  // namespace

LabelTextCheck TextCheck(const Template& t, const RenderOptions& options) {
    auto coded = TextTemplate(t, options);
    // A code that leaves no room is the job's fault, told once by the job itself.
    if (!coded) return nullptr;
    auto fit = std::make_shared<FontFit>(coded.Value(), options.fontFamily, options.text.fontSize);
    return [fit](const labels::Label& label) { return fit->Fault(label); };
}

namespace {

// The two passes of a job: a FontFit, then a PageWriter at the size it found.
class TwoPassJob final : public LabelJob {
public:
    TwoPassJob(const Template& t, const Template& coded, const RenderOptions& options)
        : t_(t), options_(options), fit_(coded, options.fontFamily, options.text.fontSize) {}

    void Measure(const labels::Label& label) override {
        if (Going()) fit_.Add(label);
    }
    platform::Result<void> Start(const Output& output) override {
        if (stopped_) return JobStopped();
        auto size = fit_.Size();
        if (!size) return size.Error();
        auto opened = PageWriter::Open(t_, options_, size.Value(), output);
        if (!opened) return opened.Error();
        writer_ = std::move(opened).Value();
        return {};
    }
    bool Draw(const labels::Label& label, int copies, std::string_view code) override {
        return Going() && writer_ && writer_->Add(label, copies, code);
    }
    platform::Result<RenderSummary> Finish() override {
        if (stopped_) return JobStopped();
        if (!writer_) return JobFault("the job was not started");
        return writer_->Finish();
    }

private:
    // A stop ends the work on the label it comes at; the rest is passed over.
    bool Going() { return !stopped_ && !(stopped_ = AskStopped(options_)); }

    Template t_;
    RenderOptions options_;
    FontFit fit_;
    std::unique_ptr<PageWriter> writer_;
    bool stopped_ = false;
};

}  // namespace

platform::Result<std::unique_ptr<LabelJob>> OpenLabelJob(const Template& t,
                                                         const RenderOptions& options) {
    // A code takes a strip of the text box: the text is fitted to the rest.
    auto coded = TextTemplate(t, options);
    if (!coded) return JobFault(coded.Error().what);
    return std::unique_ptr<LabelJob>(std::make_unique<TwoPassJob>(t, coded.Value(), options));
}

platform::Result<RenderSummary> RenderJob(const Template& t, const RenderOptions& options,
                                          const Output& output, const LabelSource& source) {
    auto opened = OpenLabelJob(t, options);
    if (!opened) return opened.Error();
    LabelJob& job = *opened.Value();
    source([&](const labels::Label& label, int, std::string_view) { job.Measure(label); });
    if (auto started = job.Start(output); !started) return started.Error();
    source([&](const labels::Label& label, int copies, std::string_view code) {
        job.Draw(label, copies, code);
    });
    return job.Finish();
}

platform::Result<RenderSummary> RenderLabels(const Template& t, const RenderOptions& options,
                                             const Output& output,
                                             const std::vector<labels::Label>& labels, int copies) {
    return RenderJob(t, options, output, [&](const LabelVisitor& visit) {
        for (const auto& label : labels) visit(label, copies, {});
    });
}

#ifdef VANTOREL_HAVE_PAGES

namespace {

// The size the font is measured at; widths scale with the size since metrics are not hinted.
constexpr double kReferenceSize = kMaxFontSize;

// An object of cairo, pango or fontconfig, freed with its library's own function.
template <auto kFree>
struct FreeWith {
    template <typename T>
    void operator()(T* object) const {
        kFree(object);
    }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, FreeWith<cairo_surface_destroy>>;
using CairoPtr = std::unique_ptr<cairo_t, FreeWith<cairo_destroy>>;
using ContextPtr = std::unique_ptr<PangoContext, FreeWith<g_object_unref>>;
using LayoutPtr = std::unique_ptr<PangoLayout, FreeWith<g_object_unref>>;
using FontDescriptionPtr =
    std::unique_ptr<PangoFontDescription, FreeWith<pango_font_description_free>>;
using FontPtr = std::unique_ptr<PangoFont, FreeWith<g_object_unref>>;
using FcPatternPtr = std::unique_ptr<FcPattern, FreeWith<FcPatternDestroy>>;
using FcObjectSetPtr = std::unique_ptr<FcObjectSet, FreeWith<FcObjectSetDestroy>>;
using FcFontSetPtr = std::unique_ptr<FcFontSet, FreeWith<FcFontSetDestroy>>;

// The label line (UTF-8) as it is drawn: blanks at its end left out (they would only narrow the
// font).
std::string_view LineText(const std::string& line) {
    std::size_t end = line.size();
    while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\0')) --end;
    return std::string_view(line).substr(0, end);
}

FontDescriptionPtr Font(const std::string& family, double size) {
    FontDescriptionPtr d(pango_font_description_new());
    pango_font_description_set_family(d.get(), family.c_str());
    // An absolute size is in the units of the drawing, which are points here, so no screen
    // resolution enters into it.
    pango_font_description_set_absolute_size(d.get(), size * PANGO_SCALE);
    return d;
}

// A context of the font map's own, in points whatever surface the text is drawn on.
ContextPtr PointContext() {
    ContextPtr context(pango_font_map_create_context(pango_cairo_font_map_get_default()));
    UseUnhintedMetrics(context.get());
    return context;
}

// The line pitch in points. A context drawing on a scaled surface (PNG) would give it in
// other units, so it is always measured on a context of its own.
double LineHeight(const PangoFontDescription* font) {
    PangoFontMetrics* metrics = pango_context_get_metrics(PointContext().get(), font, nullptr);
    double h =
        double(pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics)) /
        PANGO_SCALE;
    pango_font_metrics_unref(metrics);
    return h;
}

double TextWidth(PangoLayout* layout, std::string_view text) {
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return double(logical.width) / PANGO_SCALE;
}

// The first character of text, which layout holds, that no installed font draws (the job's font
// and fontconfig's fallbacks): its column (from 1) and code point. Printable ASCII is in every
// font.
std::optional<std::pair<std::size_t, char32_t>> UndrawnCharacter(PangoLayout* layout,
                                                                 std::string_view text) {
    if (std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; }) ||
        pango_layout_get_unknown_glyphs_count(layout) == 0)
        return std::nullopt;
    for (std::size_t column = 1; !text.empty(); ++column) {
        auto decoded = platform::DecodeUtf8(text);
        const std::size_t len = decoded ? decoded->second : 1;
        if (decoded && decoded->first >= 0x80) {
            pango_layout_set_text(layout, text.data(), static_cast<int>(len));
            if (pango_layout_get_unknown_glyphs_count(layout) > 0)
                return std::pair{column, decoded->first};
        }
        text.remove_prefix(len);
    }
    return std::nullopt;
}

// A label's line or a template's name as a fault shows it (UTF-8).
std::string Shown(std::string_view text, platform::Plain plain = platform::Plain::InQuotes) {
    return platform::Quoted(text, plain, platform::From::Utf8);
}

std::string Mm(double points) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", std::round(points / kPointsPerMm * 10) / 10);
    return text;
}

}  // namespace

bool HavePageSupport() { return true; }

// Unhinted metrics, the same on the PDF and on the pixel surfaces, so that a size found by
// measuring fits wherever it is drawn.
void UseUnhintedMetrics(PangoContext* context) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    // Glyphs placed at whole points would make a line's width jump with the size.
    pango_context_set_round_glyph_positions(context, FALSE);
}

namespace {

// A family name as fontconfig compares it: without case and blanks.
std::string FoldedFamily(std::string_view name) {
    std::string folded;
    for (char c : name)
        if (c != ' ') folded += platform::AsciiLower(c);
    return folded;
}

// The families fontconfig has: each font's names, the first of them the one it is shown by.
std::vector<std::vector<std::string>> InstalledFamilies() {
    std::vector<std::vector<std::string>> families;
    FcPatternPtr pattern(FcPatternCreate());
    FcObjectSetPtr objects(FcObjectSetBuild(FC_FAMILY, nullptr));
    if (!pattern || !objects) return families;
    FcFontSetPtr fonts(FcFontList(nullptr, pattern.get(), objects.get()));
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        std::vector<std::string> names;
        FcChar8* name = nullptr;
        for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &name) == FcResultMatch;
             ++n)
            names.emplace_back(reinterpret_cast<const char*>(name));
        if (!names.empty()) families.push_back(std::move(names));
    }
    return families;
}

// The families fontconfig takes the name for: the name and its strong aliases, the faces made
// to stand in for it (Nimbus Sans for Helvetica), not the fallbacks that every name gets.
std::vector<std::string> FamiliesNamed(const std::string& family) {
    std::vector<std::string> names;
    FcPatternPtr pattern(FcPatternCreate());
    if (!pattern ||
        !FcPatternAddString(pattern.get(), FC_FAMILY,
                            reinterpret_cast<const FcChar8*>(family.c_str())) ||
        !FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern))
        return {family};
    FcValue value;
    FcValueBinding binding;
    for (int n = 0;
         FcPatternGetWithBinding(pattern.get(), FC_FAMILY, n, &value, &binding) == FcResultMatch;
         ++n)
        if (binding == FcValueBindingStrong && value.type == FcTypeString)
            names.emplace_back(reinterpret_cast<const char*>(value.u.s));
    return names;
}

}  // namespace

platform::Result<void> FontFamilyFault(std::string_view family) {
    // The generic families that fontconfig's configuration maps to an installed face.
    static constexpr std::string_view kGeneric[] = {"sans",      "sans-serif", "serif",
                                                    "monospace", "mono",       "system-ui"};
    const std::string wanted = FoldedFamily(family);
    if (std::find(std::begin(kGeneric), std::end(kGeneric), wanted) != std::end(kGeneric))
        return {};
    std::vector<std::string> named;
    for (const std::string& name : FamiliesNamed(std::string(family)))
        named.push_back(FoldedFamily(name));
    // The closest: the name nearest to a part of theirs ("DejaVu Mono" of "DejaVu Sans Mono"),
    // then nearest as a whole.
    std::vector<std::tuple<std::size_t, std::size_t, std::string>> scored;
    for (const std::vector<std::string>& names : InstalledFamilies()) {
        std::pair<std::size_t, std::size_t> best{std::string::npos, std::string::npos};
        for (const std::string& name : names) {
            const std::string folded = FoldedFamily(name);
            if (std::find(named.begin(), named.end(), folded) != named.end()) return {};
            best = std::min(best, std::pair{platform::PartDistance(wanted, folded),
                                            platform::EditDistance(wanted, folded)});
        }
        scored.emplace_back(best.first, best.second, names.front());
    }
    std::sort(scored.begin(), scored.end());
    scored.erase(
        std::unique(scored.begin(), scored.end(),
                    [](const auto& a, const auto& b) { return std::get<2>(a) == std::get<2>(b); }),
        scored.end());
    std::string fault =
        platform::Quoted(family, platform::Plain::InQuotes) + " is not an installed font family";
    for (std::size_t i = 0; i < scored.size() && i < 3; ++i)
        fault +=
            (i == 0 ? "; the closest are " : ", ") +
            platform::Quoted(std::get<2>(scored[i]), platform::Plain::Bare, platform::From::Utf8);
    return platform::Refusal(std::move(fault));
}

// The characters that a monospace face draws one cell wide, found by laying each out alone once
// (at the reference size) and kept for the job: a line of them is as wide as its characters
// times the cell, exactly as pango lays it out, since a cell face neither kerns nor joins them.
// pango is asked only about lines with other characters, and about every line of another face.
class CellWidths {
public:
    CellWidths(PangoContext* context, PangoLayout* layout, const PangoFontDescription* font)
        : layout_(layout), face_(pango_context_load_font(context, font)) {
        PangoFontFace* face = face_ ? pango_font_get_face(face_.get()) : nullptr;
        PangoFontFamily* family = face ? pango_font_face_get_family(face) : nullptr;
        if (!family || !pango_font_family_is_monospace(family) ||
            !pango_font_has_char(face_.get(), 'M'))
            return;
        pango_layout_set_text(layout_, "M", 1);
        PangoRectangle logical;
        pango_layout_get_extents(layout_, nullptr, &logical);
        cell_ = logical.width;
    }

    // The width of text in points at the reference size, where it is a run of cells.
    std::optional<double> Width(std::string_view text) {
        if (cell_ <= 0) return std::nullopt;
        long cells = 0;
        for (std::size_t at = 0; at < text.size(); ++cells) {
            const auto b0 = static_cast<unsigned char>(text[at]);
            if (b0 >= 0x20 && b0 < 0x7F) {
                if (!InCell(b0, text.substr(at, 1))) return std::nullopt;
                ++at;
                continue;
            }
            auto decoded = platform::DecodeUtf8(text.substr(at));
            if (!decoded || !InCell(decoded->first, text.substr(at, decoded->second)))
                return std::nullopt;
            at += decoded->second;
        }
        return double(cells) * cell_ / PANGO_SCALE;
    }

private:
    enum class Kind : unsigned char { Unasked, Cell, Other };

    // Letters, digits, signs and lines of the alphabets a label is written in (Latin, Greek,
    // Cyrillic, the box drawing of DOS), never a mark, a control or a sign drawn as an emoji.
    static bool Simple(char32_t c) {
        const bool ranged = (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c < 0x250) ||
                            (c >= 0x370 && c < 0x500) || (c >= 0x2010 && c < 0x2028) ||
                            (c >= 0x2030 && c < 0x205F) || (c >= 0x20A0 && c < 0x20C0) ||
                            (c >= 0x2200 && c < 0x2322) || (c >= 0x2500 && c < 0x25FB);
        if (!ranged) return false;
        switch (g_unichar_type(c)) {
            case G_UNICODE_CONTROL:
            case G_UNICODE_FORMAT:
            case G_UNICODE_UNASSIGNED:
            case G_UNICODE_PRIVATE_USE:
            case G_UNICODE_SURROGATE:
            case G_UNICODE_SPACING_MARK:
            case G_UNICODE_ENCLOSING_MARK:
            case G_UNICODE_NON_SPACING_MARK:
            case G_UNICODE_LINE_SEPARATOR:
            case G_UNICODE_PARAGRAPH_SEPARATOR:
                return false;
            default:
                return true;
        }
    }

    // Whether c (its UTF-8 bytes) is drawn by the face itself, one cell wide.
    bool InCell(char32_t c, std::string_view bytes) {
        if (c >= kKinds) return false;
        Kind& kind = kinds_[c];
        if (kind == Kind::Unasked) {
            kind = Kind::Other;
            if (Simple(c) && pango_font_has_char(face_.get(), gunichar(c))) {
                pango_layout_set_text(layout_, bytes.data(), static_cast<int>(bytes.size()));
                PangoRectangle logical;
                pango_layout_get_extents(layout_, nullptr, &logical);
                if (pango_layout_get_unknown_glyphs_count(layout_) == 0 && logical.width == cell_)
                    kind = Kind::Cell;
            }
        }
        return kind == Kind::Cell;
    }

    static constexpr char32_t kKinds = 0x2600;  // past the last Simple character
    PangoLayout* layout_;
    FontPtr face_;
    int cell_ = 0;  // 0: not a monospace face
    std::vector<Kind> kinds_ = std::vector<Kind>(kKinds, Kind::Unasked);
};

struct FontFit::Impl {
    Template t;
    std::string family;
    double fixedSize = 0;  // 0: fitted
    ContextPtr context;
    LayoutPtr layout;
    std::optional<CellWidths> cells;
    double lineHeight = 0;  // at the reference size
    double widest = 0;
    std::string widestLine;
    int mostLines = 0;  // the most lines a label takes, to its last one with text

    // The labels the job prints on and the room they have, as a fault names them.
    std::string Labels() const {
        const Rect& box = t.textBox;
        return "the labels of " + Shown(t.Name(), platform::Plain::Bare) + " (" + Mm(box.width) +
               " x " + Mm(box.height) + " mm for text)";
    }
    std::string AtFixedSize() const {
        char size[32];
        std::snprintf(size, sizeof size, "%g", fixedSize);
        return Labels() + " at " + size + " pt";
    }
    bool FitsAcross(double width, double size) const {
        return width * size / kReferenceSize <= t.textBox.width;
    }
    bool FitsAcross(double width) const { return FitsAcross(width, fixedSize); }
    // The width of a line at the reference size, from its cells where it is a run of them.
    double Width(std::string_view text) {
        if (auto width = cells->Width(text)) return *width;
        return TextWidth(layout.get(), text);
    }
    // The widest printable ASCII character at the reference size, measured once: a line of
    // them well inside the width by that measure fits without being laid out.
    double asciiAdvance = -1;
    bool SurelyFits(std::string_view text, double size) {
        if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
            return false;
        if (asciiAdvance < 0) {
            asciiAdvance = 0;
            for (char c = 0x20; c < 0x7F; ++c)
                asciiAdvance = std::max(asciiAdvance, TextWidth(layout.get(), std::string(1, c)));
        }
        return FitsAcross(double(text.size()) * asciiAdvance * 1.25, size);
    }
    std::string InMinimumSize() const {
        return Labels() + " in " + std::to_string(int(kMinFontSize)) + " pt or more";
    }
    bool FitsDown(int lines) const {
        return lines * lineHeight * fixedSize / kReferenceSize <= t.textBox.height;
    }
    static std::string LinesDoNotFit(int lines) {
        return std::to_string(lines) + (lines == 1 ? " line does" : " lines do") + " not fit ";
    }
};

FontFit::FontFit(const Template& t, const std::string& fontFamily, double fixedSize)
    : impl_(std::make_unique<Impl>()) {
    impl_->t = t;
    impl_->family = fontFamily;
    impl_->fixedSize = fixedSize;
    impl_->context = PointContext();
    FontDescriptionPtr font = Font(fontFamily, kReferenceSize);
    impl_->layout.reset(pango_layout_new(impl_->context.get()));
    pango_layout_set_font_description(impl_->layout.get(), font.get());
    impl_->cells.emplace(impl_->context.get(), impl_->layout.get(), font.get());
    impl_->lineHeight = LineHeight(font.get());
}

FontFit::~FontFit() = default;

void FontFit::Add(const labels::Label& label) {
    const auto lines = labels::LinesOf(label);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view text = LineText(*lines[i]);
        if (text.empty()) continue;
        impl_->mostLines = std::max(impl_->mostLines, int(i) + 1);
        const double w = impl_->Width(text);
        if (w > impl_->widest) {
            impl_->widest = w;
            impl_->widestLine = text;
        }
    }
}

platform::Result<void> FontFit::Fault(const labels::Label& label) {
    const auto lines = labels::LinesOf(label);
    // At the fitted size, the size shrinks to the longest line but not below the smallest.
    const bool fixed = impl_->fixedSize > 0;
    const double size = fixed ? impl_->fixedSize : kMinFontSize;
    int used = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view text = LineText(*lines[i]);
        if (text.empty()) continue;
        used = int(i) + 1;
        // A run of the face's own cells is drawn, and as wide as its cells.
        double width = 0;
        if (auto cellsWide = impl_->cells->Width(text)) {
            width = *cellsWide;
        } else {
            if (impl_->SurelyFits(text, size)) continue;
            width = TextWidth(impl_->layout.get(), text);
            if (auto undrawn = UndrawnCharacter(impl_->layout.get(), text)) {
                char code[16];
                std::snprintf(code, sizeof code, "U+%04X", unsigned(undrawn->second));
                return platform::Refusal(
                    "line " + std::to_string(i + 1) + ", column " + std::to_string(undrawn->first) +
                    ": " + code +
                    " is in no installed font (name a font that has it with --font, " +
                    "or install a font package that has it, such as fonts-noto-core)");
            }
        }
        if (!impl_->FitsAcross(width, size))
            return platform::Refusal("line " + std::to_string(i + 1) + " " + Shown(text) +
                                     " does not fit " +
                                     (fixed ? impl_->AtFixedSize() : impl_->InMinimumSize()));
    }
    if (fixed && !impl_->FitsDown(used))
        return platform::Refusal(Impl::LinesDoNotFit(used) + impl_->AtFixedSize());
    return {};
}

platform::Result<double> FontFit::Size() const {
    const Rect& box = impl_->t.textBox;
    if (impl_->fixedSize > 0) {
        if (!impl_->FitsAcross(impl_->widest))
            return JobFault("the line " + Shown(impl_->widestLine) + " does not fit " +
                            impl_->AtFixedSize());
        if (!impl_->FitsDown(impl_->mostLines))
            return JobFault(Impl::LinesDoNotFit(impl_->mostLines) + impl_->AtFixedSize());
        return impl_->fixedSize;
    }
    double byHeight = box.height * kReferenceSize / (4 * impl_->lineHeight);
    double byWidth = impl_->widest > 0 ? box.width * kReferenceSize / impl_->widest : kMaxFontSize;
    // A tenth of a point down, so that rounding never lets a line touch the edge.
    double size = std::floor(std::min({kMaxFontSize, byHeight, byWidth}) * 10) / 10;
    if (size >= kMinFontSize) return size;
    if (byWidth < kMinFontSize)
        return JobFault("the line " + Shown(impl_->widestLine) + " does not fit " +
                        impl_->InMinimumSize());
    return JobFault("four lines do not fit " + impl_->InMinimumSize() + " (the longest line is " +
                    Shown(impl_->widestLine) + ")");
}

struct PageWriter::Impl {
    Template t;
    RenderOptions options;
    double fontSize = 0;
    Output output;
    PageLayout layout;

    SurfacePtr surface;
    CairoPtr cr;
    LayoutPtr text;
    double lineHeight = 0;
    platform::ByteSink* sink = nullptr;  // where cairo's bytes go now
    std::string error;

    // Counts every copy, including those a preview does not draw, and so is also the index of the
    // next label in the job.
    long labels = 0;
    long page = -1;  // the page being drawn
    bool pageOpen = false;

    Rect strip;  // the barcode's, when the job has one; the text box is what is left

    Impl(const Template& tmpl, const RenderOptions& opts, double size, Output out, PageLayout l)
        : t(tmpl), options(opts), fontSize(size), output(std::move(out)), layout(std::move(l)) {
        if (!options.barcode) return;
        auto split = SplitForBarcode(t.textBox, *options.barcode);
        if (split) {
            strip = split.Value().strip;
            t.textBox = split.Value().text;
        }
    }

    // A job given up still has cairo's surface open: it is destroyed without writing anywhere.
    ~Impl() {
        text.reset();
        cr.reset();
        sink = nullptr;
        surface.reset();
    }

    bool Preview() const { return options.previewPage > 0; }

    // A stop from outside ends the job as a fault that writes nothing.
    bool stopped = false;
    bool Stopped() {
        if (!stopped && AskStopped(options)) {
            stopped = true;
            error = "stopped";
        }
        return stopped;
    }
    platform::Error Fault() const { return stopped ? JobStopped() : JobFault(error); }

    static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
        auto* self = static_cast<Impl*>(closure);
        if (!self->sink || !self->error.empty()) return CAIRO_STATUS_WRITE_ERROR;
        auto written =
            self->sink->Write(std::string_view(reinterpret_cast<const char*>(data), length));
        if (written) return CAIRO_STATUS_SUCCESS;
        self->error = written.Error().what;  // the sink's own words
        return CAIRO_STATUS_WRITE_ERROR;
    }

    // The sink of a page of SVG or PNG (the preview's one page: that page).
    bool UsePageSink(long index) {
        auto page = output.pages->Page(index + 1);
        if (!page) {
            error = page.Error().what;
            return false;
        }
        sink = page.Value();
        return true;
    }

    // Cairo keeps the first error of a context or surface, so one look after a run of drawing
    // calls is enough. The writer's own error comes first.
    bool Check() {
        if (!error.empty()) return false;
        cairo_status_t s = cr ? cairo_status(cr.get()) : CAIRO_STATUS_SUCCESS;
        if (s == CAIRO_STATUS_SUCCESS && surface) s = cairo_surface_status(surface.get());
        return s == CAIRO_STATUS_SUCCESS || Fail(s);
    }

    // The error of a cairo status: a sink's own error where that is the cause.
    bool Fail(cairo_status_t s) {
        if (!error.empty()) return false;
        error = s == CAIRO_STATUS_WRITE_ERROR
                    ? "cannot write the pages: the receiving end failed"
                    : std::string("cannot draw the pages: ") + cairo_status_to_string(s);
        return false;
    }

    void UseContext() {
        cr.reset(cairo_create(surface.get()));
        if (output.format == Format::Png) {
            cairo_scale(cr.get(), kPngDpi / 72, kPngDpi / 72);
        }
        text.reset(pango_cairo_create_layout(cr.get()));
        PangoContext* context = pango_layout_get_context(text.get());
        UseUnhintedMetrics(context);
        FontDescriptionPtr font = Font(options.fontFamily, fontSize);
        pango_layout_set_font_description(text.get(), font.get());
        pango_layout_context_changed(text.get());
        lineHeight = LineHeight(font.get());
    }

    bool BeginPage(long index) {
        if (Stopped()) return false;
        page = index;
        pageOpen = true;
        const double w = t.pageWidth, h = t.pageHeight;
        switch (output.format) {
            case Format::Pdf:
            case Format::PostScript:
                if (!surface) {
                    sink = output.document;
                    surface.reset(output.format == Format::Pdf
                                      ? cairo_pdf_surface_create_for_stream(Write, this, w, h)
                                      : cairo_ps_surface_create_for_stream(Write, this, w, h));
                    if (output.format == Format::Pdf)
                        cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR,
                                                       "Vantorel");
                    UseContext();
                }
                break;
            case Format::Svg:
                if (!UsePageSink(index)) return false;
                surface.reset(cairo_svg_surface_create_for_stream(Write, this, w, h));
                cairo_svg_surface_set_document_unit(surface.get(), CAIRO_SVG_UNIT_PT);
                UseContext();
                break;
            case Format::Png:
                if (!surface) {
                    const int pw = int(std::ceil(w * kPngDpi / 72)),
                              ph = int(std::ceil(h * kPngDpi / 72));
                    surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, pw, ph));
                    UseContext();
                }
                cairo_save(cr.get());
                cairo_set_source_rgb(cr.get(), 1, 1, 1);
                cairo_paint(cr.get());
                cairo_restore(cr.get());
                break;
        }
        if (Preview()) {
            for (const Rect& cell : layout.Cells()) Outline(cell, 0.8);
        }
        return Check();
    }

    bool EndPage() {
        pageOpen = false;
        switch (output.format) {
            case Format::Pdf:
            case Format::PostScript:
                cairo_show_page(cr.get());
                return Check();
            case Format::Svg:
                cairo_show_page(cr.get());
                if (!Check()) return false;
                cr.reset();
                text.reset();
                cairo_surface_finish(surface.get());
                if (!Check()) return false;
                surface.reset();
                return true;
            case Format::Png: {
                if (!UsePageSink(page)) return false;
                cairo_surface_flush(surface.get());
                if (!Check()) return false;
                const RgbPixels pixels{cairo_image_surface_get_data(surface.get()),
                                       cairo_image_surface_get_width(surface.get()),
                                       cairo_image_surface_get_height(surface.get()),
                                       cairo_image_surface_get_stride(surface.get())};
                auto written = WritePng(pixels, *sink);
                if (!written) error = written.Error().what;  // the sink's own words
                return bool(written);
            }
        }
        return true;
    }

    void Outline(const Rect& cell, double grey) {
        cairo_t* c = cr.get();
        // The radius is at most half the shorter side: a cell of 10 x 40 with a rounding of 8 gets
        // 5.
        const double r = std::clamp(t.round, 0.0, std::min(cell.width, cell.height) / 2);
        const double x = cell.x, y = cell.y, w = cell.width, h = cell.height;
        // Without a new sub-path the first arc would be joined by a line to wherever the last
        // drawing ended.
        cairo_new_sub_path(c);
        if (t.shape != Shape::Rectangle) {
            // The path is kept in page space, so the stroke is not scaled with the circle.
            cairo_save(c);
            cairo_translate(c, x + w / 2, y + h / 2);
            cairo_scale(c, w / 2, h / 2);
            cairo_arc(c, 0, 0, 1, 0, 2 * M_PI);
            cairo_restore(c);
        } else {
            // Four quarter circles clockwise from the top right corner; cairo draws the straight
            // sides by joining them. A radius of 0 gives square corners.
            cairo_arc(c, x + w - r, y + r, r, -M_PI / 2, 0);
            cairo_arc(c, x + w - r, y + h - r, r, 0, M_PI / 2);
            cairo_arc(c, x + r, y + h - r, r, M_PI / 2, M_PI);
            cairo_arc(c, x + r, y + r, r, M_PI, 3 * M_PI / 2);
            cairo_close_path(c);
        }
        cairo_set_source_rgb(c, grey, grey, grey);
        cairo_set_line_width(c, 0.5);
        cairo_stroke(c);
    }

    void DrawLabel(const Rect& cell, const std::array<std::string, 4>& lines,
                   std::string_view code) {
        if (options.outline) Outline(cell, 0);
        if (options.barcode && !code.empty())
            DrawBarcode(cr.get(), *options.barcode, code,
                        {cell.x + strip.x, cell.y + strip.y, strip.width, strip.height},
                        options.fontFamily);
        cairo_set_source_rgb(cr.get(), 0, 0, 0);
        const Rect& box = t.textBox;
        // The block is the label's lines down to its last with text; each line is placed
        // across the box on its own.
        std::size_t used = lines.size();
        while (used > 0 && lines[used - 1].empty()) --used;
        const double room = box.height - double(used) * lineHeight;
        const double top = options.text.valign == VAlign::Top      ? 0
                           : options.text.valign == VAlign::Middle ? room / 2
                                                                   : room;
        for (std::size_t i = 0; i < used; ++i) {
            if (lines[i].empty()) continue;
            pango_layout_set_text(text.get(), lines[i].data(), static_cast<int>(lines[i].size()));
            double left = 0;
            if (options.text.align != Align::Left) {
                PangoRectangle logical;
                pango_layout_get_extents(text.get(), nullptr, &logical);
                const double spare = box.width - double(logical.width) / PANGO_SCALE;
                left = options.text.align == Align::Centre ? spare / 2 : spare;
            }
            cairo_move_to(cr.get(), cell.x + box.x + left,
                          cell.y + box.y + top + double(i) * lineHeight);
            pango_cairo_show_layout(cr.get(), text.get());
        }
    }

    bool Add(const labels::Label& label, int copies, std::string_view code) {
        if (!error.empty()) return false;
        std::array<std::string, 4> lines;
        bool converted = false;
        for (int copy = 0; copy < copies; ++copy) {
            PageLayout::Slot slot = layout.SlotOf(labels++);
            if (Preview() && slot.page != options.previewPage - 1) continue;
            if (!pageOpen || slot.page != page) {
                if (pageOpen && !EndPage()) return false;
                if (!BeginPage(slot.page)) return false;
            }
            if (!converted) {
                auto source = labels::LinesOf(label);
                for (std::size_t i = 0; i < lines.size(); ++i) lines[i] = LineText(*source[i]);
                converted = true;
            }
            DrawLabel(layout.Cells()[std::size_t(slot.cell)], lines, code);
        }
        return Check();
    }

    platform::Result<RenderSummary> Finish() {
        if (!error.empty()) return Fault();
        const long pages = layout.PagesFor(labels);
        if (labels == 0) return JobFault("there are no labels to print");
        if (Preview() && options.previewPage > pages)
            return JobFault("page " + std::to_string(options.previewPage) +
                            " is past the last page (" + std::to_string(pages) + ")");
        if (pageOpen && !EndPage()) return JobFault(error);
        if (IsOneDocument(output.format)) {
            cr.reset();
            text.reset();
            cairo_surface_finish(surface.get());
            if (cairo_status_t s = cairo_surface_status(surface.get()); s != CAIRO_STATUS_SUCCESS) {
                Fail(s);
                return JobFault(error);
            }
            surface.reset();
        }
        if (Stopped()) return Fault();
        RenderSummary summary;
        summary.labels = labels;
        summary.pages = pages;
        summary.fontSize = fontSize;
        return summary;
    }
};

PageWriter::PageWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PageWriter::~PageWriter() = default;

platform::Result<std::unique_ptr<PageWriter>> PageWriter::Open(const Template& t,
                                                               const RenderOptions& options,
                                                               double fontSize, Output output) {
    if (IsOneDocument(output.format) ? !output.document : !output.pages)
        return JobFault(IsOneDocument(output.format)
                            ? "no sink for the document"
                            : "SVG and PNG pages are written to files, one per page");
    if (options.previewPage < 0) return JobFault("pages are counted from 1");
    auto layout = PageLayout::Make(t, options.placement);
    if (!layout) return JobFault(layout.Error().what);
    auto impl =
        std::make_unique<Impl>(t, options, fontSize, std::move(output), std::move(layout).Value());
    return std::unique_ptr<PageWriter>(new PageWriter(std::move(impl)));
}

bool PageWriter::Add(const labels::Label& label, int copies, std::string_view code) {
    return impl_->Add(label, copies, code);
}

platform::Result<RenderSummary> PageWriter::Finish() { return impl_->Finish(); }

#else  // no cairo and pango: every job says so

bool HavePageSupport() { return false; }

platform::Result<void> FontFamilyFault(std::string_view) { return {}; }

struct FontFit::Impl {};
FontFit::FontFit(const Template&, const std::string&, double) {}
FontFit::~FontFit() = default;
void FontFit::Add(const labels::Label&) {}
platform::Result<void> FontFit::Fault(const labels::Label&) { return {}; }
platform::Result<double> FontFit::Size() const { return JobFault(kNoPageSupport); }

struct PageWriter::Impl {};
PageWriter::PageWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PageWriter::~PageWriter() = default;
platform::Result<std::unique_ptr<PageWriter>> PageWriter::Open(const Template&,
                                                               const RenderOptions&, double,
                                                               Output) {
    return JobFault(kNoPageSupport);
}
bool PageWriter::Add(const labels::Label&, int, std::string_view) { return false; }
platform::Result<RenderSummary> PageWriter::Finish() { return JobFault(kNoPageSupport); }

#endif

}  // namespace pages
