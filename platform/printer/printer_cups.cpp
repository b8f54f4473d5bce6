// "cups:QUEUE": each print run is one raw job on a CUPS queue. libcups is loaded with dlopen
// only when a run first uses such a destination, so that the program does not pay for it at
// start-up.
#include "platform/printer/cupsdocument.h"
#include "platform/printer/printer_kinds.h"

#ifdef VANTOREL_HAVE_CUPS

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>

#include <cups/cups.h>

namespace prn {
namespace {

// The entry points of libcups the destination uses, typed from its header.
struct CupsLib {
// The table of entry points is laid out by hand, as it reads best.
// clang-format off
#define VANTOREL_CUPS_FUNCTIONS(X)                                                            \
    X(cupsServer) X(ippPort) X(cupsEncryption) X(cupsSetServer) X(httpConnect2) X(httpClose) \
    X(cupsGetNamedDest) X(cupsFreeDests) X(cupsCopyDestInfo) X(cupsFreeDestInfo)             \
    X(cupsCreateDestJob) X(cupsStartDestDocument) X(cupsWriteRequestData)                   \
    X(cupsFinishDestDocument) X(cupsCancelDestJob) X(cupsGetOption) X(cupsLastErrorString)   \
    X(httpSetTimeout) X(httpGetPending) X(httpGetFd) X(ippNewRequest) X(ippAddString)          \
    X(ippAddStrings) X(ippFindAttribute) X(ippGetInteger) X(ippGetString) X(ippGetCount)      \
    X(ippGetBoolean) X(ippGetStatusCode) X(ippDelete) X(cupsDoRequest)                      \
    X(cupsFindDestSupported)
// clang-format on
#define VANTOREL_CUPS_POINTER(name) decltype(&::name) name = nullptr;
    VANTOREL_CUPS_FUNCTIONS(VANTOREL_CUPS_POINTER)
    void* handle = nullptr;
    std::string error;  // why it could not be loaded
};

// Loads libcups on first use; nullptr (and the reason) when it is not there.
const CupsLib* Lib(std::string& reason) {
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
    if (!lib.handle) {
        reason = lib.error;
        return nullptr;
    }
    return &lib;
}

// A connection of its own to the scheduler CUPS_SERVER (or the client configuration) names.
http_t* Connect(const CupsLib& c, int msec = 30000) {
    c.cupsSetServer(nullptr);  // take up a changed CUPS_SERVER
    return c.httpConnect2(c.cupsServer(), c.ippPort(), nullptr, AF_UNSPEC, c.cupsEncryption(), 1,
                          msec, nullptr);
}

// The status of a queue from its state, state reasons (comma separated) and whether it
// accepts jobs; why tells what is wrong.
uint8_t StatusOf(int state, const std::string& reasons, bool accepting, std::string& why) {
    if (!accepting) {
        why = "the queue does not accept jobs";
        return kFault;
    }
    const uint8_t s = StatusFromCups(state, reasons);
    if (s == kReady) return s;
    if (!reasons.empty() && reasons != "none" && reasons != "paused")
        why = "the printer reports " + reasons;
    else if (state == 5)
        why = "the queue is stopped";
    return s;
}

// The status of a queue as the spooler's description of it (dest) gives it.
uint8_t StatusOf(const CupsLib& c, cups_dest_t* dest, const std::string& queue, std::string& why) {
    if (!dest) {
        why = "no such queue: " + queue;
        return kFault;
    }
    const char* state = c.cupsGetOption("printer-state", dest->num_options, dest->options);
    const char* reasons =
        c.cupsGetOption("printer-state-reasons", dest->num_options, dest->options);
    const char* accepting =
        c.cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    return StatusOf(state ? std::atoi(state) : 3, reasons ? reasons : "",
                    !accepting || std::strcmp(accepting, "false") != 0, why);
}

constexpr auto kPollTime = std::chrono::milliseconds(20);

// A job streams on a connection of its own. libcups waits inside a call while the spooler takes
// no bytes, so every call that may send runs on a thread aside while the program reads keys;
// status and cancelling go over a second connection that gives up after a second.
class CupsDestination final : public Destination {
public:
    CupsDestination(const CupsLib& c, http_t* http, cups_dest_t* dest, cups_dinfo_t* info, int job)
        : c_(c), http_(http), dest_(dest), info_(info), job_(job) {}
    ~CupsDestination() override {
        if (job_) Cancel();
        Release();
    }

    uint8_t Status(std::string& why) override {
        if (broken_) {
            why = brokenWhy_;
            return kFault;
        }
        http_t* ctl = Control();
        const char* uri =
            c_.cupsGetOption("printer-uri-supported", dest_->num_options, dest_->options);
        ipp_t* answer = nullptr;
        if (ctl && uri) {
            ipp_t* ask = c_.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
            c_.ippAddString(ask, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
            static const char* const wanted[] = {"printer-state", "printer-state-reasons",
                                                 "printer-is-accepting-jobs"};
            c_.ippAddStrings(ask, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3,
                             nullptr, wanted);
            answer = c_.cupsDoRequest(ctl, ask, "/");
        }
        if (!answer || c_.ippGetStatusCode(answer) > IPP_STATUS_OK_CONFLICTING) {
            if (answer) c_.ippDelete(answer);
            DropControl();  // it may have given up mid-request: connect afresh next time
            why = std::string("the print spooler does not answer: ") + c_.cupsLastErrorString();
            return kFault;
        }
        ipp_attribute_t* state = c_.ippFindAttribute(answer, "printer-state", IPP_TAG_ENUM);
        ipp_attribute_t* reasons =
            c_.ippFindAttribute(answer, "printer-state-reasons", IPP_TAG_KEYWORD);
        ipp_attribute_t* accepting =
            c_.ippFindAttribute(answer, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
        std::string all;
        for (int i = 0; reasons && i < c_.ippGetCount(reasons); ++i) {
            const char* r = c_.ippGetString(reasons, i, nullptr);
            if (!all.empty()) all += ',';
            all += r ? r : "";
        }
        const uint8_t s = StatusOf(state ? c_.ippGetInteger(state, 0) : 3, all,
                                   !accepting || c_.ippGetBoolean(accepting, 0), why);
        c_.ippDelete(answer);
        return s;
    }

    int Write(std::string_view bytes, std::size_t& sent, WriteWait& wait) override {
        sent = 0;
        auto giveUp = [&wait] { return wait.GiveUp(); };
        if (const int err = AwaitAside(giveUp)) return err;
        if (bytes.empty()) return 0;
        if (broken_ || !job_) return EIO;
        // Bytes that fit in libcups' write buffer are only copied there.
        if (started_ && c_.httpGetPending(http_) + bytes.size() < std::size_t(HTTP_MAX_BUFFER)) {
            if (c_.cupsWriteRequestData(http_, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE)
                return BreakWith(c_.cupsLastErrorString());
            sent = bytes.size();
            return 0;
        }
        // The document begins with the first byte: a run stopped before it has no document.
        const bool start = !started_;
        started_ = true;
        StartAside([this, start, data = std::string(bytes)]() -> std::string {
            if (start &&
                c_.cupsStartDestDocument(http_, dest_, info_, job_, "Vantorel", CUPS_FORMAT_RAW, 0,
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
        if (AwaitAside(stop) == EAGAIN) {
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
            if (AwaitAside(stop) == EAGAIN) {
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
    // Waits for the call aside until giveUp says stop: 0 when it went well (or there is none),
    // EAGAIN while it still runs, EIO when it failed.
    template <class GiveUp>
    int AwaitAside(GiveUp giveUp) {
        if (!aside_.valid()) return broken_ ? EIO : 0;
        while (aside_.wait_for(kPollTime) != std::future_status::ready)
            if (giveUp()) return EAGAIN;
        const std::string why = aside_.get();
        return why.empty() ? 0 : BreakWith(why);
    }
    int BreakWith(std::string why) {
        broken_ = true;
        brokenWhy_ = why.empty() ? "the spooler did not take the output" : std::move(why);
        return EIO;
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
    std::future<std::string> aside_;  // a call that may wait on the spooler
};

}  // namespace

Result<std::unique_ptr<Destination>> detail::OpenCups(const std::string& queue) {
    std::string reason;
    const CupsLib* c = Lib(reason);
    if (!c) return Error{0, reason};
    http_t* http = Connect(*c);
    if (!http)
        return Error{
            0, std::string("the print spooler cannot be reached: ") + c->cupsLastErrorString()};
    cups_dest_t* dest = c->cupsGetNamedDest(http, queue.c_str(), nullptr);
    cups_dinfo_t* info = dest ? c->cupsCopyDestInfo(http, dest) : nullptr;
    int job = 0;
    if (!dest || !info ||
        c->cupsCreateDestJob(http, dest, info, &job, "Vantorel", 0, nullptr) != IPP_STATUS_OK ||
        job <= 0) {
        Error why{0, dest ? c->cupsLastErrorString() : "no such queue: " + queue};
        if (info) c->cupsFreeDestInfo(info);
        if (dest) c->cupsFreeDests(1, dest);
        c->httpClose(http);
        return why;
    }
    return std::make_unique<CupsDestination>(*c, http, dest, info, job);
}

uint8_t detail::ProbeCups(const std::string& queue, std::string& why) {
    const CupsLib* c = Lib(why);
    if (!c) return kFault;
    c->cupsSetServer(nullptr);
    cups_dest_t* d = c->cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), nullptr);
    const uint8_t s = StatusOf(*c, d, queue, why);
    if (d) c->cupsFreeDests(1, d);
    return s;
}

bool CupsAvailable() {
    std::string reason;
    return Lib(reason) != nullptr;
}

namespace {

// The queue's description and its details on a connection of their own, freed together.
struct CupsQueue {
    const CupsLib* c = nullptr;
    http_t* http = nullptr;
    cups_dest_t* dest = nullptr;
    cups_dinfo_t* info = nullptr;
    CupsQueue(const CupsQueue&) = delete;
    CupsQueue& operator=(const CupsQueue&) = delete;
    CupsQueue() = default;
    ~CupsQueue() {
        if (info) c->cupsFreeDestInfo(info);
        if (dest) c->cupsFreeDests(1, dest);
        if (http) c->httpClose(http);
    }
    // Empty once connected and the queue is found; else why not.
    std::string Open(const std::string& queue) {
        std::string reason;
        c = Lib(reason);
        if (!c) return reason;
        http = Connect(*c);
        if (!http)
            return std::string("the print spooler cannot be reached: ") + c->cupsLastErrorString();
        dest = c->cupsGetNamedDest(http, queue.c_str(), nullptr);
        if (!dest) return "no such queue: " + queue;
        info = c->cupsCopyDestInfo(http, dest);
        if (!info) return c->cupsLastErrorString();
        return {};
    }
};

}  // namespace

std::variant<std::vector<std::string>, std::string> CupsDocumentFormats(const std::string& queue) {
    CupsQueue q;
    if (std::string why = q.Open(queue); !why.empty()) return why;
    std::vector<std::string> formats;
    if (ipp_attribute_t* a = q.c->cupsFindDestSupported(q.http, q.dest, q.info, "document-format"))
        for (int i = 0; i < q.c->ippGetCount(a); ++i)
            if (const char* f = q.c->ippGetString(a, i, nullptr)) formats.emplace_back(f);
    return formats;
}

std::string SendCupsDocument(const std::string& queue, std::string_view document,
                             const std::string& format,
                             const std::vector<std::pair<std::string, std::string>>& options) {
    CupsQueue q;
    if (std::string why = q.Open(queue); !why.empty()) return why;
    const CupsLib& c = *q.c;
    std::vector<cups_option_t> jobOptions;
    for (const auto& [name, value] : options)
        jobOptions.push_back({const_cast<char*>(name.c_str()), const_cast<char*>(value.c_str())});
    int job = 0;
    if (c.cupsCreateDestJob(q.http, q.dest, q.info, &job, "Vantorel", int(jobOptions.size()),
                            jobOptions.data()) != IPP_STATUS_OK ||
        job <= 0)
        return c.cupsLastErrorString();
    bool sent = c.cupsStartDestDocument(q.http, q.dest, q.info, job, "Vantorel", format.c_str(), 0,
                                        nullptr, 1) == HTTP_STATUS_CONTINUE;
    for (std::size_t at = 0; sent && at < document.size(); at += 65536) {
        const std::string_view part = document.substr(at, 65536);
        sent = c.cupsWriteRequestData(q.http, part.data(), part.size()) == HTTP_STATUS_CONTINUE;
    }
    if (sent && c.cupsFinishDestDocument(q.http, q.dest, q.info) <= IPP_STATUS_OK_EVENTS_COMPLETE)
        return {};
    const std::string why = c.cupsLastErrorString();
    c.cupsCancelDestJob(q.http, q.dest, job);
    return why.empty() ? "the spooler refused the job" : why;
}

}  // namespace prn

#else  // built without the CUPS headers: cups: destinations answer with an I/O error

namespace prn {

constexpr const char* kNoCups = "this build has no CUPS support";

Result<std::unique_ptr<Destination>> detail::OpenCups(const std::string&) {
    return Error{0, kNoCups};
}
uint8_t detail::ProbeCups(const std::string&, std::string& why) {
    why = kNoCups;
    return kFault;
}
bool CupsAvailable() { return false; }

std::variant<std::vector<std::string>, std::string> CupsDocumentFormats(const std::string&) {
    return std::string(kNoCups);
}
std::string SendCupsDocument(const std::string&, std::string_view, const std::string&,
                             const std::vector<std::pair<std::string, std::string>>&) {
    return kNoCups;
}

}  // namespace prn

#endif

namespace prn {

uint8_t StatusFromCups(int state, std::string_view reasons) {
    bool paper = false, fault = state == 5;  // stopped (paused or disabled)
    while (!reasons.empty()) {
        std::size_t comma = reasons.find(',');
        std::string_view r = reasons.substr(0, comma);
        reasons = comma == std::string_view::npos ? std::string_view() : reasons.substr(comma + 1);
        if (r.rfind("media-empty", 0) == 0 || r.rfind("media-needed", 0) == 0)
            paper = true;
        else if (r.rfind("offline", 0) == 0 || r == "paused" ||
                 (r.size() > 6 && r.substr(r.size() - 6) == "-error"))
            fault = true;
    }
    if (paper) return kPaperOut;
    return fault ? kFault : kReady;
}

}  // namespace prn
