// Labels on sheet and roll stock, shared by the command line and the full screen: the stock in
// force for a port, the template it prints on, and a document of labels drawn into a port's
// destination as it is made (a file replaced whole, a |command or device, a CUPS queue as a
// document job with the page size).
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pages/render.h"
#include "pages/stock.h"
#include "platform/files/bytesink.h"
#include "platform/files/dospath.h"
#include "platform/files/filewriter.h"
#include "platform/printer/printerdev.h"

namespace printing {

// The stock text in force: asked (the command's --stock), else the port's own, else kind;
// the stock or the error.
platform::Result<pages::PageStock> StockInForce(std::string_view asked,
                                                const prn::PerPort<std::string>& portStocks,
                                                std::string_view kind, prn::Port port);

// The settings' barcode for the full screen's page runs: the code and its data template
// ({line1} to {line4}); no code: none.
struct PortBarcode {
    std::optional<pages::BarcodeChoice> choice;
    std::string data;
};

// What each port prints on and where the user's own sheets are: what the full screen knows of
// page stock.
struct PortStocks {
    prn::PerPort<pages::PageStock> stocks;
    std::string userTemplates;  // the user's templates.xml; empty: none
    PortBarcode barcode;
    std::string font;       // the settings' font family; empty: the built-in face
    pages::TextPlace text;  // the settings' font size and alignment
};

// The stock's words for the screen: "continuous", "sheet Avery L7160", "roll 89x28 mm".
std::string StockName(const pages::PageStock& stock);

// The built-in sheets, the template database and the user's file; problems gets the faults of
// the user's file only (the database is not the user's to mend).
pages::TemplateSet LoadTemplates(const std::string& userFile, platform::Faults& problems);

// The template of a page stock with the templates of userFile, or the error.
platform::Result<pages::Template> TemplateOf(const pages::PageStock& stock,
                                             const std::string& userFile);

// The pages of SVG and PNG as files of their own, each closed as the next begins and all put
// in place together by Commit: "out.png" gives out-1.png, out-2.png, ...; a preview's one page
// goes to the path itself. Those not committed are given up with it.
class PageFiles final : public pages::PageSinks {
public:
    PageFiles(dos::Files& files, std::string path, bool preview)
        : files_(files), path_(std::move(path)), preview_(preview) {}
    platform::Result<platform::ByteSink*> Page(long number) override;
    // Every page's file in place: their names, or the fault ("FILE: cannot be written (...)").
    platform::Result<std::vector<std::string>> Commit();

private:
    dos::Files& files_;
    std::string path_;
    bool preview_;
    std::vector<std::unique_ptr<dos::FileWriter>> pages_;
};

// The file of page number of path: "out.png" gives "out-2.png" for page 2.
std::string PageFileName(const std::string& path, long page);

// A job's output while it is drawn, put in place by Commit once the job is whole; dropped
// uncommitted, it is given up: a file keeps its old contents, a spooled job is cancelled, a
// command's group is ended.
class JobOutput {
public:
    virtual ~JobOutput() = default;
    const pages::Output& Output() const { return output_; }
    // The files put in place (none for a port's document), or the fault.
    virtual platform::Result<std::vector<std::string>> Commit() = 0;
    // Whether the destination refused the bytes (a full disk, a spooler gone), rather than the
    // drawing failing.
    virtual bool Refused() const { return false; }

protected:
    pages::Output output_;
};

// The file at path as a job's output (PDF, PostScript: that one file, or a FIFO or device as it
// stands; SVG, PNG: a file per page, a preview its one page). A folder named for the pages is
// refused before anything is drawn.
platform::Result<std::unique_ptr<JobOutput>> OpenFileOutput(dos::Files& files,
                                                            const std::string& path,
                                                            pages::Format format, bool preview);

// The port's destination (Ports::OpenDocument) as a job's output, a document of format.
platform::Result<std::unique_ptr<JobOutput>> OpenPortOutput(prn::Ports& ports, prn::Port port,
                                                            dos::Files& files,
                                                            const pages::Template& sheet,
                                                            pages::Format format,
                                                            prn::DocumentWait wait = {});

// What a job draws with its output, as a page renderer's renderJob does.
using DrawJob = std::function<platform::Result<pages::RenderSummary>(const pages::Output&)>;

// The job drawn into the file at path (PDF, PostScript: that one file, or a FIFO or device as
// it stands; SVG, PNG: a file per page, a preview its one page), put in place only once it is
// whole: the summary with the files, or the fault. A folder named for the pages is refused
// before anything is drawn.
platform::Result<pages::RenderSummary> DrawToFiles(dos::Files& files, const std::string& path,
                                                   pages::Format format, bool preview,
                                                   const DrawJob& draw);

// The document format for the port: PDF, or for a CUPS queue what the queue takes (PDF, else
// PostScript, or the one asked for); the error names what the queue takes, or has the code
// ETIMEDOUT for a spooler that did not answer (EINTR: a stop signal ended the wait).
platform::Result<pages::Format> PortFormat(const prn::Ports& ports, prn::Port port,
                                           std::optional<pages::Format> asked);

// The document's type and the sheet's page size, as a spooler takes them.
prn::DocumentType DocumentTypeOf(const pages::Template& sheet, pages::Format format);

// Writes bytes to a file whole: a FIFO or device as it stands, any other path replaced (through
// a link there) only once all is written. The error says "FILE: cannot be written (...)".
platform::Result<void> ReplaceFile(dos::Files& files, const std::string& path,
                                   std::string_view bytes);

// Standard output (a pipe, a file it was sent to) taking a command's output as it is made:
// written in place, the fault "standard output: why".
class StandardOutput final : public platform::ByteSink {
public:
    explicit StandardOutput(std::ostream& out) : out_(out) {}
    platform::Result<void> Write(std::string_view bytes) override;
    platform::Result<void> Commit() override;

private:
    platform::Result<void> Checked();
    std::ostream& out_;
};

}  // namespace printing
