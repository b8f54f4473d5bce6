#include "platform/printerdev.h"

namespace prn {

std::unique_ptr<Destination> OpenCups(const std::string&, std::string& reason) {
    reason = "CUPS printing is not available";
    return nullptr;
}
uint8_t ProbeCups(const std::string&) { return FAULT; }

}  // namespace prn
