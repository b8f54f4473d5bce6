#include "printing/pagecommandrun.h"

#include <cerrno>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "pages/renderer.h"
#include "platform/files/hoststream.h"
#include "platform/process/exitcodes.h"
#include "platform/process/stopsignals.h"
#include "platform/text/plural.h"
#include "platform/text/shellquote.h"
#include "printing/pagejob.h"
#include "printing/pagerun.h"
#include "printing/printerport.h"

namespace printing {

namespace {

constexpr const char* kPrefix = "vantorel: ";

bool StopCaught() { return platform::StopSignals::Caught() != 0; }

// A spooler that did not answer for the whole wait, or a wait ended by a stop signal.
bool SpoolerSilent(const platform::Error& error) {
    return error.code == ETIMEDOUT || error.code == EINTR;
}

std::string LabelsOnPages(const pages::RenderSummary& s) {
    return platform::Counted(s.labels, "label") + " on " + platform::Counted(s.pages, "page");
}

// A document to standard output, written as it is drawn.
class StandardDocument final : public JobOutput {
public:
    StandardDocument(std::ostream& out, pages::Format format) : sink_(out) {
        output_.format = format;
        output_.document = &sink_;
    }
    platform::Result<std::vector<std::string>> Commit() override {
        if (auto flushed = sink_.Commit(); !flushed) return flushed.Error();
        return std::vector<std::string>{};
    }

private:
    StandardOutput sink_;
};

// A document for a FIFO or device, held whole until it is committed, so that a job that fails
// sends nothing.
class CollectedDocument final : public JobOutput {
public:
    CollectedDocument(dos::Files& files, std::string path, pages::Format format)
        : files_(files), path_(std::move(path)), sink_(bytes_) {
        output_.format = format;
        output_.document = &sink_;
    }
    platform::Result<std::vector<std::string>> Commit() override {
        if (auto written = ReplaceFile(files_, path_, bytes_); !written) return written.Error();
        return std::vector<std::string>{};
    }

private:
    dos::Files& files_;
    std::string path_;
    std::string bytes_;
    platform::StringSink sink_;
};

class PageCommandRun final : public LabelRun {
public:
    explicit PageCommandRun(const PrintSetup& setup)
        : setup_(setup),
          command_(*setup_.command),
          page_(command_.pages),
          port_(setup.port),
          output_(command_.output),
          toPort_(output_.empty()),
          guard_(0, command_.waitSeconds, false, command_.quiet, command_.err) {
        // Without the renderer nothing is measured: the run says it is missing when it opens.
        auto renderer = pages::LoadRenderer();
        if (!renderer) return;
        auto job = renderer.Value()->openJob(page_.sheet, page_.options);
        if (job)
            job_ = std::move(job).Value();
        else
            jobFault_ = job.Error();
    }

    platform::Result<void> Begin(RunOf) override { return {}; }
    bool Measures() const override { return true; }
    void Measure(const PrintJob& job) override {
        if (job_) job_->Measure(UnicodeLabel(job));
    }

    bool Open(long) override {
        prn::Ports& ports = setup_.ports;
        pages::Format format;
        if (!toPort_) {
            format =
                page_.format.value_or(pages::FormatOfPath(output_).value_or(pages::Format::Pdf));
        } else {
            // A queue that is stopped or held would take the job and keep it: wait as for
            // continuous stock.
            if (ports.DocumentTargetOf(port_).kind == prn::DocumentTarget::Kind::Queue &&
                !guard_.AwaitReady(ports, port_))
                return Told(NotPrinted());
            auto chosen = PortFormat(ports, port_, page_.format);
            if (!chosen) {
                if (!SpoolerSilent(chosen.Error())) return Told(Failed(chosen.Error().what));
                guard_.Say(chosen.Error().what);
                return Told(NotPrinted());
            }
            format = chosen.Value();
        }
        auto renderer = pages::LoadRenderer();
        if (!renderer) return Told(Failed(renderer.Error().what));
        collected_ = !toPort_ && pages::IsOneDocument(format) && dos::IsHostStream(output_);
        streamed_ = output_ == "-" && pages::IsOneDocument(format);
        auto opened = OpenOutput(format);
        if (!opened) {
            fault_ = opened.Error();
            refused_ = toPort_;
            return false;
        }
        document_ = std::move(opened).Value();
        begun_ = toPort_;
        if (!job_) {
            fault_ = *jobFault_;
            return false;
        }
        if (auto started = job_->Start(document_->Output()); !started) {
            fault_ = started.Error();
            return false;
        }
        return true;
    }

    ui::StockGeometry Geometry(long copies) const override {
        return SheetGeometry(page_.sheet, 1, copies);
    }

    bool Add(const PrintJob& job, const Progress&) override {
        return job_->Draw(UnicodeLabel(job), static_cast<int>(job.copies), job.code);
    }

    // A page of labels with the pattern's line inside each.
    bool AddPattern(std::string_view line) override {
        const std::string text(line);
        return job_->Draw({text, text, text, text}, page_.sheet.LabelsPerSheet(), {});
    }

    RunOutcome Finish(const platform::Result<void>& read) override { return {{}, Ended(read)}; }

private:
    int Ended(const platform::Result<void>& read) {
        if (told_) return *told_;
        // A list that no longer reads as it did gives the document up, as a stop does.
        if (!fault_ && !read) fault_ = read.Error();
        platform::Result<pages::RenderSummary> drawn =
            fault_ ? platform::Result<pages::RenderSummary>(*fault_) : job_->Finish();
        // What is held whole is sent only once it is known that the job was not stopped.
        if (drawn && !collected_)
            if (auto committed = document_->Commit(); !committed) drawn = committed.Error();
        if (document_ && document_->Refused()) refused_ = true;
        return toPort_ ? Sent(drawn) : Written(drawn);
    }

    platform::Result<std::unique_ptr<JobOutput>> OpenOutput(pages::Format format) {
        if (toPort_)
            return OpenPortOutput(setup_.ports, port_, setup_.files, page_.sheet, format,
                                  {command_.waitSeconds, StopCaught});
        if (streamed_)
            return std::unique_ptr<JobOutput>(
                std::make_unique<StandardDocument>(command_.out, format));
        if (collected_)
            return std::unique_ptr<JobOutput>(
                std::make_unique<CollectedDocument>(setup_.files, output_, format));
        return OpenFileOutput(setup_.files, output_, format, false);
    }

    bool Told(int status) {
        told_ = status;
        return false;
    }

    int Failed(const std::string& what) {
        command_.err << kPrefix << what << '\n';
        return platform::kExitFailed;
    }

    // A port that stayed not ready, or a stop signal: told as for continuous stock, nothing
    // printed.
    int NotPrinted() {
        if (const int sig = platform::StopSignals::Caught()) {
            guard_.Say("stopped; " + NothingDone({}));
            return platform::ExitForSignal(sig);
        }
        guard_.Say(guard_.GaveUpLine(port_, "nothing printed"));
        return platform::kExitNotReady;
    }

    std::string PortLine(const std::string& why) const {
        return prn::PortLine(port_, platform::Quoted(setup_.ports.DestinationOf(port_)),
                             platform::Quoted(why));
    }

    // The end of a document to -o: a file is put in place only whole; standard output has what
    // was drawn before a stop.
    int Written(const platform::Result<pages::RenderSummary>& drawn) {
        if (const int sig = platform::StopSignals::Caught(); sig && (!drawn || collected_))
            return SayStopped(command_.err, sig,
                              streamed_ ? "standard output did not get the whole document"
                                        : NothingDone(output_));
        if (!drawn) return Failed(drawn.Error().what);
        if (collected_)
            if (auto committed = document_->Commit(); !committed)
                return Failed(committed.Error().what);
        return Done(
            drawn.Value(),
            " written to " + platform::Quoted(output_ == "-" ? "standard output" : output_));
    }

    // The end of a document sent to the port: a job given up is not printed.
    int Sent(const platform::Result<pages::RenderSummary>& drawn) {
        const std::string where = std::string(prn::PortName(port_)) + " (" +
                                  platform::Quoted(setup_.ports.DestinationOf(port_)) + ")";
        if (!drawn && refused_ && SpoolerSilent(drawn.Error())) {
            guard_.Say(PortLine(drawn.Error().what));
            return NotPrinted();
        }
        if (const int sig = platform::StopSignals::Caught(); sig && !drawn)
            return SayStopped(command_.err, sig,
                              begun_ ? where + " did not get the whole document" : NothingDone({}));
        if (!drawn && !refused_) return Failed(drawn.Error().what);
        if (!drawn) return Failed(PortLine(drawn.Error().what));
        return Done(drawn.Value(), " printed on " + where);
    }

    int Done(const pages::RenderSummary& summary, const std::string& where) {
        const std::string done = LabelsOnPages(summary) + where;
        if (const int sig = platform::StopSignals::Caught())
            return SayStopped(command_.err, sig, done);
        if (!command_.quiet) command_.err << kPrefix << done << '\n';
        return platform::kExitOk;
    }

    const PrintSetup setup_;
    const CommandSetup& command_;
    const PageSetup& page_;
    const prn::Port port_;
    const std::string& output_;
    const bool toPort_;
    CommandGuard guard_;
    std::unique_ptr<pages::LabelJob> job_;
    std::optional<platform::Error> jobFault_;  // why the job cannot be drawn at all
    std::unique_ptr<JobOutput> document_;
    std::optional<platform::Error> fault_;  // why the document was given up before its end
    std::optional<int> told_;               // the exit status of a run that ended as it opened
    bool collected_ = false, streamed_ = false;
    bool refused_ = false;  // the destination refused the document
    bool begun_ = false;    // the port's destination was taking it
};

}  // namespace

std::unique_ptr<LabelRun> MakePageCommandRun(const PrintSetup& setup) {
    return std::make_unique<PageCommandRun>(setup);
}

int SayStopped(std::ostream& err, int sig, const std::string& done) {
    err << kPrefix << "stopped; " << done << '\n';
    return platform::ExitForSignal(sig);
}

std::string NothingDone(const std::string& output) {
    return output.empty() ? "nothing printed" : "nothing written to " + platform::Quoted(output);
}

}  // namespace printing
