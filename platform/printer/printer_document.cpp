// Documents sent to a port: a file replaced whole, a CUPS job of the document's type, the bytes
// of a device, FIFO or command, each streamed as it is written; and a run into a sink of the
// caller's.
#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>

#include "platform/files/filewriter.h"
#include "platform/printer/printer_kinds.h"
#include "platform/printer/printerdev.h"

namespace prn {

namespace {

// A print run that takes the document: a printer that takes nothing for the whole wait gives
// the document up, as does a stop; given up, the run is cancelled.
class RunDocument final : public platform::ByteSink {
public:
    RunDocument(std::unique_ptr<Printer> printer, DocumentWait wait)
        : printer_(std::move(printer)), wait_(wait) {}
    Result<void> Write(std::string_view bytes) override {
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(static_cast<long>(wait_.seconds * 1000));
        Result<void> written = printer_->Write(bytes, wait_.stopped);
        while (!written && written.Error().code == EAGAIN &&
               std::chrono::steady_clock::now() < until && !Stopped())
            written = printer_->Write({}, wait_.stopped);
        if (written) return written;
        printer_->Cancel();
        if (Stopped()) return Error{ECANCELED, "stopped"};
        if (written.Error().code == EAGAIN) return Error{EAGAIN, "the printer took nothing more"};
        return written;
    }
    Result<void> Commit() override {
        return printer_->Finish([this] { return Stopped(); });
    }

private:
    bool Stopped() const { return wait_.stopped && wait_.stopped(); }
    std::unique_ptr<Printer> printer_;
    DocumentWait wait_;
};

// A ready destination that hands every byte to a sink as it comes. The sink's first fault is
// kept and nothing more goes to it, so that the run goes on; the run's end answers with it.
class SinkDestination final : public Destination {
public:
    explicit SinkDestination(platform::ByteSink& sink) : sink_(sink) {}
    PrinterStatus Status() override { return {}; }
    Result<void> Write(std::string_view bytes, std::size_t& sent, WriteWait&) override {
        if (written_) written_ = sink_.Write(bytes);
        sent = bytes.size();
        return {};
    }
    Result<void> Finish(const GiveUpTest&) override { return written_; }
    void Cancel() override {}

private:
    platform::ByteSink& sink_;
    Result<void> written_;  // the sink's first fault, once it has one
};

}  // namespace

std::unique_ptr<Printer> PrinterIntoSink(Port port, platform::ByteSink& sink) {
    return std::make_unique<Printer>(port, std::make_unique<SinkDestination>(sink));
}

DocumentTarget Ports::DocumentTargetOf(Port port) const {
    if (standIn_) return {DocumentTarget::Kind::Stream, DestinationOf(port)};
    return KindOf(port).document;
}

Result<std::optional<std::vector<std::string>>> Ports::DocumentTypes(Port port) const {
    if (standIn_) return std::optional<std::vector<std::string>>();
    return KindOf(port).documentTypes();
}

Result<std::unique_ptr<platform::ByteSink>> Ports::OpenDocument(Port port, const DocumentType& type,
                                                                dos::Files& files,
                                                                DocumentWait wait) {
    std::optional<detail::Kind> kind;
    if (!standIn_) kind = KindOf(port);
    if (kind && kind->document.kind == DocumentTarget::Kind::File) {
        auto writer = dos::FileWriter::Open(files, kind->document.where, {true});
        if (!writer) return writer.Error();
        return std::unique_ptr<platform::ByteSink>(std::move(writer).Value());
    }
    Result<std::unique_ptr<Destination>> d = kind ? kind->open(&type) : destinations_.Open(port);
    if (!d) return d.Error();
    return std::unique_ptr<platform::ByteSink>(
        std::make_unique<RunDocument>(Run(port, std::move(d).Value()), wait));
}

}  // namespace prn
