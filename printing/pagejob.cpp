/*
 * Resolves what a label job prints on, then gives the job somewhere to put its pages. Stock text
 * is parsed and turned into a template, whose page size also becomes the media name sent with a
 * port's document. Each kind of destination is wrapped in a JobOutput: the caller opens one, draws
 * into the sinks its Output() points to, and calls Commit last. Those sinks belong to the
 * JobOutput, so it must outlive the drawing. Failures travel back as Result values, and an output
 * dropped before Commit is given up.
 */
#include "printing/pagejob.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>

#include "pages/renderer.h"
#include "platform/files/filewriter.h"
#include "platform/text/errortext.h"
#include "platform/text/shellquote.h"

namespace printing {

namespace {

constexpr const char* kPdfType = "application/pdf";
constexpr const char* kPostScriptType = "application/postscript";

// Every format but PDF is named PostScript here, so the answer has meaning for one-document
// formats alone. PortFormat compares this same text with the types a queue lists.
const char* TypeOf(pages::Format format) {
    return format == pages::Format::Pdf ? kPdfType : kPostScriptType;
}

// Rounds to hundredths of a millimetre, and %g then drops trailing zeros: 612 points become
// "215.9", and a size a hair off 210 becomes plain "210". MediaOf relies on this to compare sizes
// as text.
std::string Millimetres(double points) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", std::round(points / pages::kPointsPerMm * 100) / 100);
    return text;
}

// The page size as a media name the spooler knows.
std::string MediaOf(const pages::Template& t) {
    // Width and height are matched in this order, so a landscape A4 page (297 by 210) gets a
    // custom name. A page of 89 by 28 mm gives "custom_89x28mm_89x28mm".
    const std::string w = Millimetres(t.pageWidth), h = Millimetres(t.pageHeight);
    if (w == "210" && h == "297") return "iso_a4_210x297mm";
    if (w == "215.9" && h == "279.4") return "na_letter_8.5x11in";
    return "custom_" + w + "x" + h + "mm_" + w + "x" + h + "mm";
}

// A sink that tells the destination's refusal (a full disk, a spooler gone) from the drawing's
// own faults.
class WatchedSink final : public platform::ByteSink {
public:
    explicit WatchedSink(platform::ByteSink& to) : to_(to) {}
    platform::Result<void> Write(std::string_view bytes) override {
        return Watch(to_.Write(bytes));
    }
    platform::Result<void> Commit() override { return Watch(to_.Commit()); }
    bool Refused() const { return refused_; }

private:
    // The flag is set by the first failed Write or Commit and is not cleared by a later success.
    // The result itself passes through unchanged, so the drawing code still sees the fault.
    platform::Result<void> Watch(platform::Result<void> done) {
        if (!done) refused_ = true;
        return done;
    }
    platform::ByteSink& to_;
    bool refused_ = false;
};

}  // namespace

platform::Result<pages::PageStock> StockInForce(std::string_view asked,
                                                const prn::PerPort<std::string>& portStocks,
                                                std::string_view kind, prn::Port port) {
    // An empty text counts as not given at each step. With nothing asked, a port stock of "roll
    // 89x28" wins over kind; with both empty, kind is parsed. A text that does not parse comes
    // back as the error, with no fall back to the next choice.
    const std::string& portStock = portStocks[port];
    const std::string_view text = !asked.empty()       ? asked
                                  : !portStock.empty() ? std::string_view(portStock)
                                                       : kind;
    return pages::ParseStock(text);
}

std::string StockName(const pages::PageStock& stock) {
    switch (stock.kind) {
        case pages::PageStock::Kind::Continuous:
            return "continuous";
        case pages::PageStock::Kind::Sheet:
            return "sheet " + stock.sheet;
        // Leaves the switch for the size formatting below, which applies to rolls alone.
        case pages::PageStock::Kind::Roll:
            break;
    }
    char size[64];
    std::snprintf(size, sizeof size, "roll %gx%g mm", stock.rollWidthMm, stock.rollHeightMm);
    return size;
}

pages::TemplateSet LoadTemplates(const std::string& userFile, platform::Faults& problems) {
    auto loaded = pages::TemplateSet::Load({pages::kTemplateDatabaseDir, userFile});
    // A problem belongs to the user's file when its text begins with that file's path. The empty
    // test comes first because every string begins with an empty one, which would let the
    // database's faults through.
    for (std::string& problem : loaded.problems)
        if (!userFile.empty() && problem.rfind(userFile, 0) == 0)
            problems.push_back(std::move(problem));
    return std::move(loaded.set);
}

platform::Result<pages::Template> TemplateOf(const pages::PageStock& stock,
                                             const std::string& userFile) {
    // Collected but not passed on: a caller that wants the faults of the user's file calls
    // LoadTemplates itself. Rolls and continuous stock need no named sheet, so no template file is
    // read for them.
    platform::Faults problems;
    const pages::TemplateSet set = stock.kind == pages::PageStock::Kind::Sheet
                                       ? LoadTemplates(userFile, problems)
                                       : pages::TemplateSet::BuiltIn();
    return pages::StockTemplate(stock, set);
}

// The returned sink stays owned by pages_ and is good for writing until the next call, which
// closes it. Closed writers are kept, since Commit still has to put their files in place.
platform::Result<platform::ByteSink*> PageFiles::Page(long number) {
    const std::string path = preview_ ? path_ : PageFileName(path_, number);
    // Closing here keeps a long job from holding a file open for every page, and a fault in
    // finishing the last page stops the job before another is begun.
    if (!pages_.empty())
        if (auto closed = pages_.back()->Close(); !closed) return closed.Error();
    auto writer = dos::FileWriter::Open(files_, path, {.throughLinks = true, .groupSyncs = true});
    if (!writer) return writer.Error();
    pages_.push_back(std::move(writer).Value());
    return pages_.back().get();
}

platform::Result<std::vector<std::string>> PageFiles::Commit() {
    std::vector<dos::FileWriter*> writers;
    std::vector<std::string> names;
    for (const auto& page : pages_) {
        writers.push_back(page.get());
        names.push_back(page->Path());
    }
    // All pages go in one call after the drawing has ended, so a job that fails midway puts none
    // of them in place. The names follow page order.
    if (auto placed = dos::FileWriter::CommitAll(writers); !placed) return placed.Error();
    return names;
}

std::string PageFileName(const std::string& path, long page) {
    std::size_t dot = path.rfind('.'), slash = path.rfind('/');
    std::string number = "-" + std::to_string(page);
    // A dot before the last slash belongs to a folder, not to an extension: "out.d/labels" gives
    // "out.d/labels-2" for page 2, where cutting at that dot would change the folder.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + number;
    return path.substr(0, dot) + number + path.substr(dot);
}

namespace {

// PDF or PostScript into one file, put in place whole.
class DocumentFile final : public JobOutput {
public:
    DocumentFile(std::unique_ptr<dos::FileWriter> writer, std::string path, pages::Format format)
        : writer_(std::move(writer)), path_(std::move(path)) {
        output_.format = format;
        output_.document = writer_.get();
    }
    platform::Result<std::vector<std::string>> Commit() override {
        if (auto committed = writer_->Commit(); !committed) return committed.Error();
        return std::vector<std::string>{path_};
    }

private:
    std::unique_ptr<dos::FileWriter> writer_;
    std::string path_;
};

// SVG or PNG pages, a file each.
class PageFileSet final : public JobOutput {
public:
    PageFileSet(dos::Files& files, const std::string& path, pages::Format format, bool preview)
        : pages_(files, path, preview) {
        output_.format = format;
        // Points into this object itself, so it must stay at one address; it is made on the heap
        // and handed round by unique_ptr.
        output_.pages = &pages_;
    }
    platform::Result<std::vector<std::string>> Commit() override { return pages_.Commit(); }

private:
    PageFiles pages_;
};

// A port's document, watched for the destination's refusal.
class PortDocument final : public JobOutput {
public:
    PortDocument(std::unique_ptr<platform::ByteSink> document, pages::Format format)
        : document_(std::move(document)), sink_(*document_) {
        output_.format = format;
        output_.document = &sink_;
    }
    platform::Result<std::vector<std::string>> Commit() override {
        if (auto committed = sink_.Commit(); !committed) return committed.Error();
        return std::vector<std::string>{};
    }
    bool Refused() const override { return sink_.Refused(); }

private:
    // Must stay declared before sink_: members are initialised in this order, and sink_ takes a
    // reference to what document_ owns. Destruction runs the other way, so the reference does not
    // outlive its target.
    std::unique_ptr<platform::ByteSink> document_;
    WatchedSink sink_;
};

}  // namespace

platform::Result<std::unique_ptr<JobOutput>> OpenFileOutput(dos::Files& files,
                                                            const std::string& path,
                                                            pages::Format format, bool preview) {
    if (path.empty()) return platform::Error{EINVAL, "no file to write the pages to"};
    // A folder named for the pages ("-o out/") is told as one, before anything goes into it;
    // the pages of SVG and PNG go beside the name, numbered.
    const bool toThePath = pages::IsOneDocument(format) || preview;
    // For numbered pages a folder matters only when the path ends in a slash: "out/" is refused if
    // it is a folder, while "out" gives "out-1" beside it. A stat that fails, as for a file not
    // there yet, is no fault here; opening the writer decides.
    if (struct stat st;
        (toThePath || path.ends_with('/')) && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return platform::Error{
            EISDIR, "cannot write " + platform::Quoted(path) + ": " + platform::ErrorText(EISDIR)};
    if (!pages::IsOneDocument(format))
        return std::unique_ptr<JobOutput>(
            std::make_unique<PageFileSet>(files, path, format, preview));
    auto writer = dos::FileWriter::Open(files, path, {true});
    if (!writer) return writer.Error();
    return std::unique_ptr<JobOutput>(
        std::make_unique<DocumentFile>(std::move(writer).Value(), path, format));
}

platform::Result<std::unique_ptr<JobOutput>> OpenPortOutput(prn::Ports& ports, prn::Port port,
                                                            dos::Files& files,
                                                            const pages::Template& sheet,
                                                            pages::Format format,
                                                            prn::DocumentWait wait) {
    // A destination that fails at this point is reported by the error alone, as there is no
    // JobOutput yet to ask for Refused().
    auto opened = ports.OpenDocument(port, DocumentTypeOf(sheet, format), files, wait);
    if (!opened) return opened.Error();
    return std::unique_ptr<JobOutput>(
        std::make_unique<PortDocument>(std::move(opened).Value(), format));
}

platform::Result<pages::RenderSummary> DrawToFiles(dos::Files& files, const std::string& path,
                                                   pages::Format format, bool preview,
                                                   const DrawJob& draw) {
    auto opened = OpenFileOutput(files, path, format, preview);
    if (!opened) return opened.Error();
    auto drawn = draw(opened.Value()->Output());
    // Returning here destroys the output uncommitted, so a failed drawing puts no file in place.
    if (!drawn) return drawn;
    auto names = opened.Value()->Commit();
    if (!names) return names.Error();
    drawn.Value().files = std::move(names).Value();
    return drawn;
}

platform::Result<pages::Format> PortFormat(const prn::Ports& ports, prn::Port port,
                                           std::optional<pages::Format> asked) {
    auto types = ports.DocumentTypes(port);
    const std::string queue = ports.DocumentTargetOf(port).where;
    if (!types)
        return platform::Error{types.Error().code,
                               platform::Quoted("cups:" + queue) + ": " + types.Error().what};
    // An answer without a list means there is nothing to check against, so the format asked for
    // stands, or PDF.
    if (!types.Value()) return asked.value_or(pages::Format::Pdf);
    const std::vector<std::string>& taken = *types.Value();
    auto takes = [&](pages::Format f) {
        return std::find(taken.begin(), taken.end(), TypeOf(f)) != taken.end();
    };
    // PDF is tried first, and a format asked for rules out the other. A queue listing only
    // PostScript gives PostScript when nothing was asked, but an error when PDF was.
    for (pages::Format f : {pages::Format::Pdf, pages::Format::PostScript})
        if ((!asked || *asked == f) && takes(f)) return f;
    std::string list;
    for (const std::string& t : taken) list += (list.empty() ? "" : ", ") + t;
    // Code 0 keeps this apart from a spooler that did not answer: the queue did answer, and
    // waiting would not help.
    return platform::Error{
        0, platform::Quoted("cups:" + queue) + ": the queue takes " +
               (asked ? std::string(*asked == pages::Format::Pdf ? "no PDF" : "no PostScript")
                      : std::string("neither PDF nor PostScript")) +
               " (it takes " + (list.empty() ? "nothing" : list) + ")"};
}

prn::DocumentType DocumentTypeOf(const pages::Template& sheet, pages::Format format) {
    return {TypeOf(format), MediaOf(sheet)};
}

platform::Result<void> ReplaceFile(dos::Files& files, const std::string& path,
                                   std::string_view bytes) {
    auto writer = dos::FileWriter::Open(files, path, {true});
    // Each step runs only if the one before succeeded, so writer.Value() is not touched after a
    // failed open, and a failed Write leaves the writer uncommitted.
    platform::Result<void> done = writer ? writer.Value()->Write(bytes) : writer.Error();
    if (done) done = writer.Value()->Commit();
    return done;
}

platform::Result<void> StandardOutput::Checked() {
    if (out_) return {};
    // A stream can fail without errno being set; EIO then stands in, so the error does not carry
    // code 0.
    const int code = errno ? errno : EIO;
    return platform::Error{code, "standard output: " + platform::ErrorText(code)};
}

platform::Result<void> StandardOutput::Write(std::string_view bytes) {
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return Checked();
}

platform::Result<void> StandardOutput::Commit() {
    // Bytes may still sit in the stream's buffer after Write succeeded, so a full disk or closed
    // pipe may show only at this flush.
    out_.flush();
    return Checked();
}

}  // namespace printing
