#include "printing/pagejob.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "pages/renderer.h"
#include "platform/files/filegroup.h"
#include "platform/files/hoststream.h"
#include "platform/printer/cupsdocument.h"
#include "platform/text/errortext.h"
#include "platform/text/shellquote.h"

namespace printing {

namespace {

constexpr const char* kPdfType = "application/pdf";
constexpr const char* kPostScriptType = "application/postscript";

const char* TypeOf(pages::Format format) {
    return format == pages::Format::Pdf ? kPdfType : kPostScriptType;
}

std::string Millimetres(double points) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", std::round(points / pages::kPointsPerMm * 100) / 100);
    return text;
}

// The page size as a media name the spooler knows.
std::string MediaOf(const pages::Template& t) {
    const std::string w = Millimetres(t.pageWidth), h = Millimetres(t.pageHeight);
    if (w == "210" && h == "297") return "iso_a4_210x297mm";
    if (w == "215.9" && h == "279.4") return "na_letter_8.5x11in";
    return "custom_" + w + "x" + h + "mm_" + w + "x" + h + "mm";
}

// A device, FIFO or command takes the document's bytes as a print run; a printer that takes
// nothing for the whole wait gives the run up, as does a stop.
std::string SendToStream(prn::Ports& ports, prn::Port port, const std::string& document,
                         double waitSeconds, bool (*stopped)()) {
    auto opened = ports.Open(port);
    if (!opened) return opened.Error().what;
    const std::unique_ptr<prn::Printer>& printer = opened.Value();
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(static_cast<long>(waitSeconds * 1000));
    const auto stop = [stopped] { return stopped && stopped(); };
    prn::Result<void> written = printer->Write(document, stopped);
    while (!written && written.Error().code == EAGAIN && std::chrono::steady_clock::now() < until &&
           !stop())
        written = printer->Write({}, stopped);
    if (!written) {
        printer->Cancel();
        return stop()                           ? "stopped"
               : written.Error().code == EAGAIN ? "the printer took nothing more"
                                                : written.Error().what;
    }
    const prn::Result<void> finished = printer->Finish(stop);
    return finished ? std::string() : finished.Error().what;
}

}  // namespace

std::variant<pages::PageStock, std::string> StockInForce(
    std::string_view asked, const std::array<std::string, 2>& portStocks, std::string_view kind,
    prn::Port port) {
    const std::string& portStock = portStocks[port == prn::Port::Lpt2 ? 1 : 0];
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
        case pages::PageStock::Kind::Roll:
            break;
    }
    char size[64];
    std::snprintf(size, sizeof size, "roll %gx%g mm", stock.rollWidthMm, stock.rollHeightMm);
    return size;
}

pages::TemplateSet LoadTemplates(const std::string& userFile, std::vector<std::string>& problems) {
    auto loaded = pages::TemplateSet::Load({pages::kTemplateDatabaseDir, userFile});
    for (std::string& problem : loaded.problems)
        if (!userFile.empty() && problem.rfind(userFile, 0) == 0)
            problems.push_back(std::move(problem));
    return std::move(loaded.set);
}

std::variant<pages::Template, std::string> TemplateOf(const pages::PageStock& stock,
                                                      const std::string& userFile) {
    std::vector<std::string> problems;
    const pages::TemplateSet set = stock.kind == pages::PageStock::Kind::Sheet
                                       ? LoadTemplates(userFile, problems)
                                       : pages::TemplateSet::BuiltIn();
    return pages::StockTemplate(stock, set);
}

platform::Result<pages::RenderSummary> RenderDocument(const pages::Template& sheet,
                                                      const pages::RenderOptions& options,
                                                      pages::Format format,
                                                      const pages::LabelSource& source,
                                                      std::string& document) {
    pages::Output output;
    output.format = format;
    output.sink = [&document](std::string_view bytes) {
        document.append(bytes);
        return true;
    };
    auto renderer = pages::LoadRenderer();
    if (!renderer) return renderer.Error();
    return renderer.Value()->renderJob(sheet, options, output, source);
}

PortTarget TargetOf(const prn::Ports& ports, prn::Port port) {
    const std::string d = ports.DestinationOf(port);
    if (d.rfind("cups:", 0) == 0) return {PortTarget::Kind::Queue, d.substr(5)};
    if ((!d.empty() && d[0] == '|') || dos::IsHostStream(d)) return {PortTarget::Kind::Stream, d};
    return {PortTarget::Kind::File, d};
}

platform::Result<pages::Format> PortFormat(const prn::Ports& ports, prn::Port port,
                                           std::optional<pages::Format> asked) {
    const PortTarget target = TargetOf(ports, port);
    if (target.kind != PortTarget::Kind::Queue) return asked.value_or(pages::Format::Pdf);
    const std::string& queue = target.where;
    auto formats = prn::CupsDocumentFormats(queue, ports.AnswerLimit());
    if (!formats)
        return platform::Error{formats.Error().code,
                               platform::Quoted("cups:" + queue) + ": " + formats.Error().what};
    const std::vector<std::string>& taken = formats.Value();
    auto takes = [&](pages::Format f) {
        return std::find(taken.begin(), taken.end(), TypeOf(f)) != taken.end();
    };
    for (pages::Format f : {pages::Format::Pdf, pages::Format::PostScript})
        if ((!asked || *asked == f) && takes(f)) return f;
    std::string list;
    for (const std::string& t : taken) list += (list.empty() ? "" : ", ") + t;
    return platform::Error{
        0, platform::Quoted("cups:" + queue) + ": the queue takes " +
               (asked ? std::string(*asked == pages::Format::Pdf ? "no PDF" : "no PostScript")
                      : std::string("neither PDF nor PostScript")) +
               " (it takes " + (list.empty() ? "nothing" : list) + ")"};
}

std::string CannotWrite(const std::string& path, const std::string& why) {
    return platform::Quoted(path) + ": cannot be written (" + why + ")";
}

std::string ReplaceFile(dos::Files& files, const std::string& path, std::string_view bytes) {
    const auto failed = [&](const std::string& why) { return CannotWrite(path, why); };
    if (dos::IsHostStream(path)) {
        if (int e = dos::WriteHostStream(path, bytes)) return failed(platform::ErrorText(e));
        return {};
    }
    const std::size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A name ending in a slash ("-o out/") is a folder's, or nothing's.
    if (struct stat st; name.empty())
        return failed(platform::ErrorText(stat(path.c_str(), &st) != 0 ? errno
                                          : S_ISDIR(st.st_mode)        ? EISDIR
                                                                       : ENOTDIR));
    dos::GroupWrite how;
    how.replace = true;
    how.throughLinks = true;  // the file named, wherever a link there points
    if (auto written = dos::WriteFileGroup(files, dir, {{name, std::string(bytes)}}, how); !written)
        return failed(written.Error().what);
    return {};
}

platform::Result<void> SendToFileOrQueue(dos::Files& files, const PortTarget& target,
                                         const pages::Template& sheet, const std::string& document,
                                         pages::Format format,
                                         std::chrono::milliseconds answerLimit) {
    if (target.kind == PortTarget::Kind::Queue)
        return prn::SendCupsDocument(target.where, document, TypeOf(format),
                                     {{"media", MediaOf(sheet)}}, answerLimit);
    if (std::string fault = ReplaceFile(files, target.where, document); !fault.empty())
        return platform::Error{0, fault};
    return {};
}

platform::Result<void> SendDocument(prn::Ports& ports, prn::Port port, dos::Files& files,
                                    const pages::Template& sheet, const std::string& document,
                                    pages::Format format, double waitSeconds, bool (*stopped)()) {
    const PortTarget target = TargetOf(ports, port);
    if (target.kind == PortTarget::Kind::Stream) {
        if (std::string fault = SendToStream(ports, port, document, waitSeconds, stopped);
            !fault.empty())
            return platform::Error{0, fault};
        return {};
    }
    return SendToFileOrQueue(files, target, sheet, document, format, ports.AnswerLimit());
}

}  // namespace printing
