// Labels on sheet and roll stock, shared by the command line and the full screen: the stock in
// force for a port, the template it prints on, a document of labels made in memory, and that
// document sent to a port's destination (a file replaced whole, a |command or device, a CUPS
// queue as a document job with the page size).
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pages/render.h"
#include "pages/stock.h"
#include "platform/files/dospath.h"
#include "platform/printer/printerdev.h"

namespace printing {

// The stock text in force: asked (the command's --stock), else the port's own, else kind;
// the stock or the error.
std::variant<pages::PageStock, std::string> StockInForce(
    std::string_view asked, const std::array<std::string, 2>& portStocks, std::string_view kind,
    prn::Port port);

// The settings' barcode for the full screen's page runs: the code and its data template
// ({line1} to {line4}); no spec: none.
struct PortBarcode {
    std::optional<pages::BarcodeSpec> spec;
    std::string data;
};

// What each port prints on and where the user's own sheets are: what the full screen knows of
// page stock.
struct PortStocks {
    std::array<pages::PageStock, 2> stocks;  // LPT1, LPT2
    std::string userTemplates;               // the user's templates.xml; empty: none
    PortBarcode barcode;
    const pages::PageStock& Of(prn::Port port) const {
        return stocks[port == prn::Port::Lpt2 ? 1 : 0];
    }
};

// The stock's words for the screen: "continuous", "sheet Avery L7160", "roll 89x28 mm".
std::string StockName(const pages::PageStock& stock);

// The built-in sheets, the template database and the user's file; problems gets the faults of
// the user's file only (the database is not the user's to mend).
pages::TemplateSet LoadTemplates(const std::string& userFile, std::vector<std::string>& problems);

// The template of a page stock with the templates of userFile, or the error.
std::variant<pages::Template, std::string> TemplateOf(const pages::PageStock& stock,
                                                      const std::string& userFile);

// The job rendered whole into document in format (PDF or PostScript).
platform::Result<pages::RenderSummary> RenderDocument(const pages::Template& sheet,
                                                      const pages::RenderOptions& options,
                                                      pages::Format format,
                                                      const pages::LabelSource& source,
                                                      std::string& document);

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

// Sends the document to the port's destination (Ports::OpenDocument) and commits it.
platform::Result<void> SendDocument(prn::Ports& ports, prn::Port port, dos::Files& files,
                                    const pages::Template& sheet, std::string_view document,
                                    pages::Format format, prn::DocumentWait wait = {});

}  // namespace printing
