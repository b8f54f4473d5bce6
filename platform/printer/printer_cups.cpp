// "cups:QUEUE": each print run is one raw job on a CUPS queue. libcups is loaded with dlopen
// only when a run first uses such a destination, so that the program does not pay for it at
// start-up.
#include "platform/printer/printer_kinds.h"

#ifdef VANTOREL_HAVE_CUPS

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <future>

#include <climits>
#include <cups/cups.h>

#include "platform/process/stopsignals.h"

namespace prn {
namespace {

// The entry points of libcups the destination uses, typed from its header.
struct CupsLib {
// The table of entry points is laid out by hand, as it reads best.
// clang-format off
#define VANTOREL_CUPS_FUNCTIONS(X)                                                               \
    X(cupsServer) X(ippPort) X(cupsEncryption) X(cupsSetServer) X(httpConnect2) X(httpClose)    \
    X(cupsAddDest) X(cupsAddOption) X(cupsFreeDests) X(cupsCopyDestInfo) X(cupsFreeDestInfo)    \
    X(cupsCreateDestJob) X(cupsStartDestDocument) X(cupsWriteRequestData)                      \
    X(cupsFinishDestDocument) X(cupsCancelDestJob) X(cupsGetOption) X(cupsLastErrorString)      \
    X(httpSetTimeout) X(httpGetPending) X(httpGetFd) X(ippNewRequest) X(ippAddString)           \
    X(ippAddStrings) X(ippFindAttribute) X(ippGetInteger) X(ippGetString) X(ippGetCount)       \
    X(ippGetBoolean) X(ippGetStatusCode) X(ippDelete) X(cupsDoRequest)                         \
    X(cupsFindDestSupported) X(httpAssembleURI)
// clang-format on
#define VANTOREL_CUPS_POINTER(name) decltype(&::name) name = nullptr;
    VANTOREL_CUPS_FUNCTIONS(VANTOREL_CUPS_POINTER)
    void* handle = nullptr;
    std::string error;  // why it could not be loaded
};

// Loads libcups on first use; why not when it is not there.
Result<const CupsLib*> Lib() {
    static CupsLib lib;
    static bool tried = false;
    if (!tried) {
        tried = true;
        lib.handle = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!lib.handle) {
            const char* e = dlerror();
            lib.error = std::string("libcups cannot be loaded: ") + (e ? e : "unknown error");
        }
#define VANTOREL_CUPS_LOAD(name)                                                        \
    if (lib.handle &&                                                                   \
        !(lib.name = reinterpret_cast<decltype(lib.name)>(dlsym(lib.handle, #name)))) { \
        lib.error = "libcups lacks " #name;                                             \
        dlclose(lib.handle);                                                            \
        lib.handle = nullptr;                                                           \
    }
        VANTOREL_CUPS_FUNCTIONS(VANTOREL_CUPS_LOAD)
    }
    if (!lib.handle) return platform::Refusal(lib.error);
    return &lib;
}

// A connection of its own to the scheduler CUPS_SERVER (or the client configuration) names.
http_t* Connect(const CupsLib& c, int msec) {
    c.cupsSetServer(nullptr);  // take up a changed CUPS_SERVER
    return c.httpConnect2(c.cupsServer(), c.ippPort(), nullptr, AF_UNSPEC, c.cupsEncryption(), 1,
                          msec, nullptr);
}

using Clock = std::chrono::steady_clock;
constexpr auto kSilence = std::chrono::milliseconds(100);   // how often libcups asks to wait on
constexpr auto kLeastAnswerTime = std::chrono::seconds(1);  // a spooler gets this much at least

// How long the spooler may stay silent in one exchange (asking a queue, sending a job): libcups
// asks it whenever the spooler has said nothing for a tenth of a second, and a stop signal
// (Ctrl+C) ends the wait at once. It must outlive the calls it bounds.
class AnswerWait {
public:
    explicit AnswerWait(std::chrono::milliseconds limit)
        : limit_(std::max<Clock::duration>(limit, kLeastAnswerTime)),
          silentSince_(Clock::now()),
          lastAsked_(silentSince_) {}
    AnswerWait(const AnswerWait&) = delete;
    AnswerWait& operator=(const AnswerWait&) = delete;

    // A connection whose every call waits for this wait at most.
    http_t* Connect(const CupsLib& c) {
        const auto msec = std::chrono::duration_cast<std::chrono::milliseconds>(limit_).count();
        http_t* http = prn::Connect(c, static_cast<int>(std::min<long long>(msec, INT_MAX)));
        if (http)
            c.httpSetTimeout(http, std::chrono::duration<double>(kSilence).count(), KeepWaiting,
                             this);
        return http;
    }
    // From now on a call on http fails after a minute of silence, as libcups' own calls do
    // when no wait is set. (libcups keeps a callback once it is set: this one stays, and must
    // live as long as the connection.)
    void LeaveToLibcups(const CupsLib& c, http_t* http) {
        leftToLibcups_ = true;
        c.httpSetTimeout(http, 60.0, KeepWaiting, this);
    }
    // The error of a call that failed: the wait's own end (ETIMEDOUT, or EINTR for a stop
    // signal), else why (by default what libcups says).
    Error Failure(const CupsLib& c, std::string why = {}) const {
        if (stopped_ || platform::StopSignals::Caught() != 0) return Error{EINTR, "stopped"};
        if (timedOut_ || Clock::now() - lastAsked_ >= limit_)
            return Error{ETIMEDOUT, "the print spooler does not answer"};
        if (why.empty()) why = c.cupsLastErrorString();
        return Error{0, why.empty() ? "the spooler refused the job" : why};
    }

private:
    static int KeepWaiting(http_t*, void* data) {
        AnswerWait& w = *static_cast<AnswerWait*>(data);
        if (w.leftToLibcups_) return 0;
        const Clock::time_point now = Clock::now();
        // Asked a tenth apart, it is one silence; a longer gap means the spooler spoke between.
        if (now - w.lastAsked_ > 3 * kSilence) w.silentSince_ = now - kSilence;
        w.lastAsked_ = now;
        if (platform::StopSignals::Caught() != 0)
            w.stopped_ = true;
        else if (now - w.silentSince_ >= w.limit_)
            w.timedOut_ = true;
        return !w.stopped_ && !w.timedOut_;
    }

    Clock::duration limit_;
    Clock::time_point silentSince_, lastAsked_;
    bool timedOut_ = false, stopped_ = false, leftToLibcups_ = false;
};

// The status of a queue from its state, state reasons (comma separated) and whether it
// accepts jobs, with what is wrong.
PrinterStatus StatusOf(int state, const std::string& reasons, bool accepting) {
    if (!accepting) return {PrinterState::Fault, "the queue does not accept jobs"};
    PrinterStatus s = StatusFromCups(state, reasons);
    if (s.Ready()) return s;
    if (!reasons.empty() && reasons != "none" && reasons != "paused")
        s.reason = "the printer reports " + reasons;
    else if (state == 5)
        s.reason = "the queue is stopped";
    return s;
}

// Asks the spooler on http of the queue at uri: its answer, or nullptr when none came.
ipp_t* AskQueue(const CupsLib& c, http_t* http, const char* uri) {
    static const char* const wanted[] = {"printer-uri-supported", "printer-state",
                                         "printer-state-reasons", "printer-is-accepting-jobs"};
    ipp_t* ask = c.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    c.ippAddString(ask, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    c.ippAddStrings(ask, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr,
                    wanted);
    return c.cupsDoRequest(http, ask, "/");
}

// The status of a queue as the spooler's answer about it gives it.
PrinterStatus StatusOf(const CupsLib& c, ipp_t* answer) {
    ipp_attribute_t* state = c.ippFindAttribute(answer, "printer-state", IPP_TAG_ENUM);
    ipp_attribute_t* reasons = c.ippFindAttribute(answer, "printer-state-reasons", IPP_TAG_KEYWORD);
    ipp_attribute_t* accepting =
        c.ippFindAttribute(answer, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    std::string all;
    for (int i = 0; reasons && i < c.ippGetCount(reasons); ++i) {
        const char* r = c.ippGetString(reasons, i, nullptr);
        if (!all.empty()) all += ',';
        all += r ? r : "";
    }
    return StatusOf(state ? c.ippGetInteger(state, 0) : 3, all,
                    !accepting || c.ippGetBoolean(accepting, 0));
}

// A queue on a connection of its own: the spooler's answer about it, its description for the
// destination calls of libcups and its details, freed together. The queue is asked for by its
// URI rather than through cupsGetNamedDest, which looks further on a connection of libcups' own
// (with a wait of a minute) when the spooler does not answer.
struct CupsQueue {
    const CupsLib* c = nullptr;
    http_t* http = nullptr;
    ipp_t* answer = nullptr;
    cups_dest_t* dest = nullptr;
    cups_dinfo_t* info = nullptr;
    CupsQueue(const CupsQueue&) = delete;
    CupsQueue& operator=(const CupsQueue&) = delete;
    CupsQueue() = default;
    ~CupsQueue() {
        if (info) c->cupsFreeDestInfo(info);
        if (dest) c->cupsFreeDests(1, dest);
        if (answer) c->ippDelete(answer);
        if (http) c->httpClose(http);
    }
    // Connects and finds the printer or class queue (and, withInfo, its details), each call
    // bounded by wait.
    Result<void> Open(const std::string& queue, AnswerWait& wait, bool withInfo = true) {
        Result<const CupsLib*> lib = Lib();
        if (!lib) return lib.Error();
        c = lib.Value();
        if (queue.find_first_not_of(" \t") == std::string::npos)
            return Error{0, "no queue is named"};
        http = wait.Connect(*c);
        if (!http)
            return wait.Failure(*c, std::string("the print spooler cannot be reached: ") +
                                        c->cupsLastErrorString());
        char uri[HTTP_MAX_URI];
        for (const char* kind : {"/printers/", "/classes/"}) {
            c->httpAssembleURI(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                               c->ippPort(), (kind + queue).c_str());
            if (!(answer = AskQueue(*c, http, uri))) return wait.Failure(*c);
            if (c->ippGetStatusCode(answer) <= IPP_STATUS_OK_CONFLICTING) break;
            const bool missing = c->ippGetStatusCode(answer) == IPP_STATUS_ERROR_NOT_FOUND;
            c->ippDelete(answer);
            answer = nullptr;
            if (!missing) return wait.Failure(*c);
        }
        if (!answer) return Error{0, "no such queue: " + queue};
        ipp_attribute_t* supported =
            c->ippFindAttribute(answer, "printer-uri-supported", IPP_TAG_URI);
        const char* at = supported ? c->ippGetString(supported, 0, nullptr) : nullptr;
        c->cupsAddDest(queue.c_str(), nullptr, 0, &dest);
        if (!dest) return Error{ENOMEM, "out of memory"};
        dest->num_options = c->cupsAddOption("printer-uri-supported", at ? at : uri,
                                             dest->num_options, &dest->options);
        if (withInfo && !(info = c->cupsCopyDestInfo(http, dest))) return wait.Failure(*c);
        return {};
    }
};

constexpr auto kPollTime = std::chrono::milliseconds(20);

// A job streams on a connection of its own. libcups waits inside a call while the spooler takes
// no bytes, so every call that may send runs on a thread aside while the program reads keys;
// status and cancelling go over a second connection that gives up after a second.
class CupsDestination final : public Destination {
public:
    CupsDestination(const CupsLib& c, http_t* http, cups_dest_t* dest, cups_dinfo_t* info, int job,
                    std::string format, std::unique_ptr<AnswerWait> wait)
        : c_(c),
          http_(http),
          dest_(dest),
          info_(info),
          job_(job),
          format_(std::move(format)),
          wait_(std::move(wait)) {}
    ~CupsDestination() override {
        if (job_) Cancel();
        Release();
    }

    PrinterStatus Status() override {
        if (broken_) return {PrinterState::Fault, brokenWhy_};
        http_t* ctl = Control();
        const char* uri =
            c_.cupsGetOption("printer-uri-supported", dest_->num_options, dest_->options);
        ipp_t* answer = ctl && uri ? AskQueue(c_, ctl, uri) : nullptr;
        if (!answer || c_.ippGetStatusCode(answer) > IPP_STATUS_OK_CONFLICTING) {
            if (answer) c_.ippDelete(answer);
            DropControl();  // it may have given up mid-request: connect afresh next time
            return {PrinterState::Fault,
                    std::string("the print spooler does not answer: ") + c_.cupsLastErrorString()};
        }
        const PrinterStatus s = StatusOf(c_, answer);
        c_.ippDelete(answer);
        return s;
    }

    Result<void> Write(std::string_view bytes, std::size_t& sent, WriteWait& wait) override {
        sent = 0;
        auto giveUp = [&wait] { return wait.GiveUp(); };
        if (Result<void> earlier = AwaitAside(giveUp); !earlier) return earlier;
        if (bytes.empty()) return {};
        if (broken_ || !job_) return platform::SystemError(EIO);
        // Bytes that fit in libcups' write buffer are only copied there.
        if (started_ && c_.httpGetPending(http_) + bytes.size() < std::size_t(HTTP_MAX_BUFFER)) {
            if (c_.cupsWriteRequestData(http_, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE)
                return BreakWith(c_.cupsLastErrorString());
            sent = bytes.size();
            return {};
        }
        // The document begins with the first byte: a run stopped before it has no document.
        const bool start = !started_;
        started_ = true;
        StartAside([this, start, data = std::string(bytes)]() -> std::string {
            if (start &&
                c_.cupsStartDestDocument(http_, dest_, info_, job_, "Vantorel", format_.c_str(), 0,
                                         nullptr, 1) != HTTP_STATUS_CONTINUE)
                return Failure();
            if (c_.cupsWriteRequestData(http_, data.data(), data.size()) != HTTP_STATUS_CONTINUE)
                return Failure();
            return {};
        });
        sent = bytes.size();  // handed on: they go out as the spooler takes them
        return AwaitAside(giveUp);
    }

    Result<void> Finish(const GiveUpTest& giveUp) override {
        if (!job_) return {};
        auto stop = [giveUp] { return giveUp && giveUp(); };
        const std::string gaveUp = "the job was cancelled before the spooler had taken it";
        if (StillAside(AwaitAside(stop))) {
            Cancel();
            return Error{0, gaveUp};
        }
        std::string why;
        if (!started_) {
            // Nothing was written: an empty document would leave the job held for ever.
            CancelJob();
        } else if (broken_) {
            why = brokenWhy_;
        } else {
            StartAside([this]() -> std::string {
                if (c_.cupsFinishDestDocument(http_, dest_, info_) <= IPP_STATUS_OK_EVENTS_COMPLETE)
                    return {};
                const std::string e = c_.cupsLastErrorString();
                return e.empty() ? "the spooler refused the job" : e;
            });
            if (StillAside(AwaitAside(stop))) {
                Cancel();
                return Error{0, gaveUp};
            }
            if (broken_) why = brokenWhy_;
        }
        job_ = 0;
        Release();
        if (why.empty()) return {};
        return Error{0, why};
    }

    void Cancel() override {
        if (!job_) return;
        // End the connection a document may be streaming on (and wake a call that waits on it),
        // then cancel on the other one.
        if (aside_.valid()) {
            shutdown(c_.httpGetFd(http_), SHUT_RDWR);
            aside_.wait();
            aside_ = {};
        }
        if (http_) c_.httpClose(http_);
        http_ = nullptr;
        CancelJob();
        job_ = 0;
        Release();
    }

private:
    // Runs work (its result: empty, or why it failed) on a thread of its own; signals stay
    // with the main thread, and a SIGPIPE of the thread's own dies with it.
    template <class Work>
    void StartAside(Work work) {
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        aside_ = std::async(std::launch::async, std::move(work));
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    // Waits for the call aside until giveUp says stop: Ok when it went well (or there is
    // none); the error EAGAIN while it still runs, EIO when it failed.
    template <class GiveUp>
    Result<void> AwaitAside(GiveUp giveUp) {
        if (!aside_.valid())
            return broken_ ? Result<void>(platform::SystemError(EIO)) : Result<void>();
        while (aside_.wait_for(kPollTime) != std::future_status::ready)
            if (giveUp()) return platform::SystemError(EAGAIN);
        const std::string why = aside_.get();
        if (why.empty()) return {};
        return BreakWith(why);
    }
    static bool StillAside(const Result<void>& awaited) {
        return !awaited && awaited.Error().code == EAGAIN;
    }
    Error BreakWith(std::string why) {
        broken_ = true;
        brokenWhy_ = why.empty() ? "the spooler did not take the output" : std::move(why);
        return platform::SystemError(EIO);
    }
    std::string Failure() const {
        const char* e = c_.cupsLastErrorString();
        return e ? e : "";
    }
    // The connection for status and cancelling: each request gives up after a second.
    http_t* Control() {
        if (!ctl_) {
            ctl_ = Connect(c_, 1000);
            if (ctl_) c_.httpSetTimeout(ctl_, 1.0, nullptr, nullptr);
        }
        return ctl_;
    }
    void DropControl() {
        if (ctl_) c_.httpClose(ctl_);
        ctl_ = nullptr;
    }
    void CancelJob() {
        if (http_t* ctl = Control()) c_.cupsCancelDestJob(ctl, dest_, job_);
    }
    void Release() {
        if (info_) c_.cupsFreeDestInfo(info_);
        if (dest_) c_.cupsFreeDests(1, dest_);
        if (http_) c_.httpClose(http_);
        DropControl();
        info_ = nullptr;
        dest_ = nullptr;
        http_ = nullptr;
    }

    const CupsLib& c_;
    http_t* http_;
    http_t* ctl_ = nullptr;
    cups_dest_t* dest_;
    cups_dinfo_t* info_;
    int job_;
    bool started_ = false, broken_ = false;
    std::string brokenWhy_;
    std::future<std::string> aside_;    // a call that may wait on the spooler
    std::string format_;                // raw bytes, or a document's type
    std::unique_ptr<AnswerWait> wait_;  // the wait of http_'s calls
};

}  // namespace

Result<std::unique_ptr<Destination>> detail::OpenCups(const std::string& queue,
                                                      std::chrono::milliseconds answerLimit,
                                                      const DocumentType* document) {
    auto wait = std::make_unique<AnswerWait>(answerLimit);  // it lives as long as the connection
    CupsQueue q;
    if (Result<void> opened = q.Open(queue, *wait); !opened) return opened.Error();
    int job = 0;
    // A document's job says its page size, as the spooler's filters need it.
    cups_option_t media{const_cast<char*>("media"),
                        const_cast<char*>(document ? document->media.c_str() : "")};
    const bool withMedia = document && !document->media.empty();
    if (q.c->cupsCreateDestJob(q.http, q.dest, q.info, &job, "Vantorel", withMedia ? 1 : 0,
                               withMedia ? &media : nullptr) != IPP_STATUS_OK ||
        job <= 0)
        return wait->Failure(*q.c);
    // The job's own calls are given up by the run's guard.
    wait->LeaveToLibcups(*q.c, q.http);
    auto d = std::make_unique<CupsDestination>(*q.c, q.http, q.dest, q.info, job,
                                               document ? document->type : CUPS_FORMAT_RAW,
                                               std::move(wait));
    q.http = nullptr;
    q.dest = nullptr;
    q.info = nullptr;
    return d;
}

PrinterStatus detail::ProbeCups(const std::string& queue, std::chrono::milliseconds answerLimit) {
    AnswerWait wait(answerLimit);
    CupsQueue q;
    if (Result<void> opened = q.Open(queue, wait, false); !opened)
        return {PrinterState::Fault, opened.Error().what};
    return StatusOf(*q.c, q.answer);
}

bool CupsAvailable() { return Lib().Ok(); }

Result<std::vector<std::string>> detail::CupsDocumentTypes(const std::string& queue,
                                                           std::chrono::milliseconds answerLimit) {
    AnswerWait wait(answerLimit);
    CupsQueue q;
    if (Result<void> opened = q.Open(queue, wait); !opened) return opened.Error();
    std::vector<std::string> formats;
    ipp_attribute_t* a = q.c->cupsFindDestSupported(q.http, q.dest, q.info, "document-format");
    for (int i = 0; a && i < q.c->ippGetCount(a); ++i)
        if (const char* f = q.c->ippGetString(a, i, nullptr)) formats.emplace_back(f);
    return formats;
}

}  // namespace prn

#else  // built without the CUPS headers: cups: destinations answer with an I/O error

namespace prn {

constexpr const char* kNoCups = "this build has no CUPS support";

Result<std::unique_ptr<Destination>> detail::OpenCups(const std::string&, std::chrono::milliseconds,
                                                      const DocumentType*) {
    return Error{0, kNoCups};
}
PrinterStatus detail::ProbeCups(const std::string&, std::chrono::milliseconds) {
    return {PrinterState::Fault, kNoCups};
}
bool CupsAvailable() { return false; }

Result<std::vector<std::string>> detail::CupsDocumentTypes(const std::string&,
                                                           std::chrono::milliseconds) {
    return Error{0, kNoCups};
}

}  // namespace prn

#endif

namespace prn {

PrinterStatus StatusFromCups(int state, std::string_view reasons) {
    bool paper = false, offline = false, fault = state == 5;  // stopped (paused or disabled)
    while (!reasons.empty()) {
        std::size_t comma = reasons.find(',');
        std::string_view r = reasons.substr(0, comma);
        reasons = comma == std::string_view::npos ? std::string_view() : reasons.substr(comma + 1);
        if (r.rfind("media-empty", 0) == 0 || r.rfind("media-needed", 0) == 0)
            paper = true;
        else if (r.rfind("offline", 0) == 0)
            offline = true;
        else if (r == "paused" || (r.size() > 6 && r.substr(r.size() - 6) == "-error"))
            fault = true;
    }
    if (paper) return {PrinterState::OutOfPaper, {}};
    if (offline) return {PrinterState::OffLine, {}};
    return {fault ? PrinterState::Fault : PrinterState::Ready, {}};
}

}  // namespace prn
