#include "platform/text/errortext.h"

#include <cstring>

namespace platform {
namespace {

// strerror_r is the GNU one (the text, which may not be the buffer) or the POSIX one (0 when
// the text is in the buffer).
[[maybe_unused]] const char* Chosen(const char* text, const char*) { return text; }
[[maybe_unused]] const char* Chosen(int result, const char* buffer) {
    return result == 0 ? buffer : "Unknown error";
}

}  // namespace

std::string ErrorText(int err) {
    char buffer[256] = "";
    return Chosen(strerror_r(err, buffer, sizeof buffer), buffer);
}

}  // namespace platform
