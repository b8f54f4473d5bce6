// "cups:QUEUE": each print run is one raw job on a CUPS queue. libcups is loaded with dlopen
// only when a run first uses such a destination, so that the program does not pay for it at
// start-up.
#include "platform/printerdev.h"

#ifdef VANTOREL_HAVE_CUPS

#include <cups/cups.h>
#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace prn {
namespace {

// The entry points of libcups the destination uses, typed from its header.
struct CupsLib {
#define VANTOREL_CUPS_FUNCTIONS(X)                                                            \
    X(cupsServer) X(ippPort) X(cupsEncryption) X(cupsSetServer) X(httpConnect2) X(httpClose) \
    X(cupsGetNamedDest) X(cupsFreeDests) X(cupsCopyDestInfo) X(cupsFreeDestInfo)             \
    X(cupsCreateDestJob) X(cupsStartDestDocument) X(cupsWriteRequestData)                   \
    X(cupsFinishDestDocument) X(cupsCancelDestJob) X(cupsGetOption) X(cupsLastErrorString)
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
#define VANTOREL_CUPS_LOAD(name)                                                     \
    if (lib.handle && !(lib.name = reinterpret_cast<decltype(lib.name)>(dlsym(lib.handle, #name)))) { \
        lib.error = "libcups lacks " #name;                                          \
        dlclose(lib.handle);                                                         \
        lib.handle = nullptr;                                                        \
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
http_t* Connect(const CupsLib& c) {
    c.cupsSetServer(nullptr);  // take up a changed CUPS_SERVER
    return c.httpConnect2(c.cupsServer(), c.ippPort(), nullptr, AF_UNSPEC, c.cupsEncryption(), 1,
                          30000, nullptr);
}

uint8_t StatusOf(const CupsLib& c, cups_dest_t* dest) {
    if (!dest) return FAULT;
    const char* state = c.cupsGetOption("printer-state", dest->num_options, dest->options);
    const char* reasons =
        c.cupsGetOption("printer-state-reasons", dest->num_options, dest->options);
    const char* accepting =
        c.cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    if (accepting && std::strcmp(accepting, "false") == 0) return FAULT;
    return StatusFromCups(state ? std::atoi(state) : 3, reasons ? reasons : "");
}

class CupsDestination final : public Destination {
public:
    CupsDestination(const CupsLib& c, http_t* http, cups_dest_t* dest, cups_dinfo_t* info,
                    int job, std::string queue)
        : c_(c), http_(http), dest_(dest), info_(info), job_(job), queue_(std::move(queue)) {}
    ~CupsDestination() override {
        if (job_) cancel();
        release();
    }

    uint8_t status() override {
        if (broken_) return FAULT;
        // Asked on the default connection: the job streams on a connection of its own.
        cups_dest_t* d = c_.cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue_.c_str(), nullptr);
        const uint8_t s = StatusOf(c_, d);
        if (d) c_.cupsFreeDests(1, d);
        return s;
    }

    // The spooler's connection has time-outs of its own: a write here always ends.
    int write(std::string_view bytes, std::size_t& sent, WriteWait&) override {
        sent = 0;
        if (broken_ || !job_) return EIO;
        // The document begins with the first byte: a run stopped before it has no document.
        if (!started_) {
            if (c_.cupsStartDestDocument(http_, dest_, info_, job_, "Vantorel", CUPS_FORMAT_RAW,
                                         0, nullptr, 1) != HTTP_STATUS_CONTINUE) {
                broken_ = true;
                return EIO;
            }
            started_ = true;
        }
        if (c_.cupsWriteRequestData(http_, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE) {
            broken_ = true;
            return EIO;
        }
        sent = bytes.size();
        return 0;
    }

    std::string finish(bool (*)()) override {
        if (!job_) return {};
        std::string why;
        if (!started_) {
            // Nothing was written: an empty document would leave the job held for ever.
            c_.cupsCancelDestJob(http_, dest_, job_);
        } else if (c_.cupsFinishDestDocument(http_, dest_, info_) > IPP_STATUS_OK_EVENTS_COMPLETE) {
            why = c_.cupsLastErrorString();
            if (why.empty()) why = "the spooler refused the job";
        }
        job_ = 0;
        release();
        return why;
    }

    void cancel() override {
        if (!job_) return;
        // Drop the connection a document may be streaming on, then cancel on another one.
        if (http_) c_.httpClose(http_);
        http_ = nullptr;
        c_.cupsCancelDestJob(CUPS_HTTP_DEFAULT, dest_, job_);
        job_ = 0;
        release();
    }

private:
    void release() {
        if (info_) c_.cupsFreeDestInfo(info_);
        if (dest_) c_.cupsFreeDests(1, dest_);
        if (http_) c_.httpClose(http_);
        info_ = nullptr;
        dest_ = nullptr;
        http_ = nullptr;
    }

    const CupsLib& c_;
    http_t* http_;
    cups_dest_t* dest_;
    cups_dinfo_t* info_;
    int job_;
    std::string queue_;
    bool started_ = false, broken_ = false;
};

}  // namespace

std::unique_ptr<Destination> OpenCups(const std::string& queue, std::string& reason) {
    const CupsLib* c = Lib(reason);
    if (!c) return nullptr;
    http_t* http = Connect(*c);
    if (!http) {
        reason = std::string("the print spooler cannot be reached: ") + c->cupsLastErrorString();
        return nullptr;
    }
    cups_dest_t* dest = c->cupsGetNamedDest(http, queue.c_str(), nullptr);
    cups_dinfo_t* info = dest ? c->cupsCopyDestInfo(http, dest) : nullptr;
    int job = 0;
    if (!dest || !info ||
        c->cupsCreateDestJob(http, dest, info, &job, "Vantorel", 0, nullptr) != IPP_STATUS_OK ||
        job <= 0) {
        reason = dest ? c->cupsLastErrorString() : "no such queue: " + queue;
        if (info) c->cupsFreeDestInfo(info);
        if (dest) c->cupsFreeDests(1, dest);
        c->httpClose(http);
        return nullptr;
    }
    return std::make_unique<CupsDestination>(*c, http, dest, info, job, queue);
}

uint8_t ProbeCups(const std::string& queue) {
    std::string reason;
    const CupsLib* c = Lib(reason);
    if (!c) return FAULT;
    c->cupsSetServer(nullptr);
    cups_dest_t* d = c->cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), nullptr);
    const uint8_t s = StatusOf(*c, d);
    if (d) c->cupsFreeDests(1, d);
    return s;
}

bool CupsAvailable() {
    std::string reason;
    return Lib(reason) != nullptr;
}

}  // namespace prn

#else  // built without the CUPS headers: cups: destinations answer with an I/O error

namespace prn {

std::unique_ptr<Destination> OpenCups(const std::string&, std::string& reason) {
    reason = "this program was built without CUPS";
    return nullptr;
}
uint8_t ProbeCups(const std::string&) { return FAULT; }
bool CupsAvailable() { return false; }

}  // namespace prn

#endif
