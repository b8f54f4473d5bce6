/*
 * Converts ports to names and names or numbers back to ports, refusing other input with a message
 * that repeats it.
 */
#include "platform/printer/port.h"

#include <string>

#include "platform/text/ascii.h"
#include "platform/text/shellquote.h"

namespace prn {

std::string_view PortName(Port port) {
    constexpr PerPort<std::string_view> kNames{"LPT1", "LPT2"};
    return kNames[port];
}

platform::Result<Port> ParsePort(std::string_view text) {
    // Matching against PortName keeps reading and writing in step: "lpt2" fails on LPT1, then
    // matches LPT2.
    for (Port port : kPorts)
        if (platform::EqualsIgnoringCase(text, PortName(port))) return port;
    return platform::Refusal(platform::Quoted(text, platform::Plain::InQuotes) +
                             " is not LPT1 or LPT2");
}

platform::Result<Port> PortOfNumber(int number) {
    if (number == 1) return Port::Lpt1;
    if (number == 2) return Port::Lpt2;
    // 0 and negative numbers end here too.
    return platform::Refusal(std::to_string(number) + " is not port 1 or 2");
}

}  // namespace prn
