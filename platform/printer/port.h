// The two printer ports as a type: their names, read and written in one place, and the values
// kept for each port.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "platform/process/error.h"

namespace prn {

// The two printer ports.
enum class Port { Lpt1, Lpt2 };

// Both ports, in their order.
inline constexpr std::array<Port, 2> kPorts{Port::Lpt1, Port::Lpt2};

// "LPT1" or "LPT2".
std::string_view PortName(Port port);

// The port a name gives, in letters of either case ("lpt2"); the refusal says the text is not
// LPT1 or LPT2.
platform::Result<Port> ParsePort(std::string_view text);

// The port of its number as the user counts them: 1 is LPT1, 2 is LPT2 (a menu's item).
platform::Result<Port> PortOfNumber(int number);

// One value for each port, indexed by the port; iterating goes over LPT1's value, then LPT2's.
template <class T>
class PerPort {
public:
    constexpr PerPort() = default;
    constexpr PerPort(T lpt1, T lpt2) : values_{std::move(lpt1), std::move(lpt2)} {}

    constexpr T& operator[](Port port) { return values_[Index(port)]; }
    constexpr const T& operator[](Port port) const { return values_[Index(port)]; }

    auto begin() { return values_.begin(); }
    auto end() { return values_.end(); }
    auto begin() const { return values_.begin(); }
    auto end() const { return values_.end(); }

    bool operator==(const PerPort& other) const { return values_ == other.values_; }
    bool operator!=(const PerPort& other) const { return !(*this == other); }

private:
    static constexpr std::size_t Index(Port port) { return port == Port::Lpt1 ? 0 : 1; }
    std::array<T, 2> values_{};
};

}  // namespace prn
