// The one error convention below the screens: an Error says what failed (code: an errno value
// where the system gave one, otherwise 0; what: the reason as the user reads it), a Result<T>
// holds either the value or the Error, and a check that goes on past its first fault gathers
// them in Faults.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/text/errortext.h"

namespace platform {

struct Error {
    Error() = default;
    Error(int errorCode, std::string reason, std::string fileName = {})
        : code(errorCode), what(std::move(reason)), file(std::move(fileName)) {}

    int code = 0;
    std::string what;
    // The file it happened to, where one step over several files must say which (empty: none).
    std::string file;
};

template <class T>
class [[nodiscard]] Result {
public:
    // Anything that makes a T (a unique_ptr of a derived type for one of its base).
    template <class U, std::enable_if_t<std::is_constructible_v<T, U&&> &&
                                            !std::is_same_v<std::decay_t<U>, platform::Error>,
                                        int> = 0>
    Result(U&& value) : v_(std::in_place_index<0>, std::forward<U>(value)) {}
    Result(platform::Error error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool Ok() const { return v_.index() == 0; }
    explicit operator bool() const { return Ok(); }
    T& Value() & { return std::get<0>(v_); }
    T&& Value() && { return std::get<0>(std::move(v_)); }
    const T& Value() const& { return std::get<0>(v_); }
    const platform::Error& Error() const { return std::get<1>(v_); }

private:
    std::variant<T, platform::Error> v_;
};

// The result of a step that gives nothing back: success, or the Error.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(platform::Error error) : error_(std::move(error)), failed_(true) {}

    bool Ok() const { return !failed_; }
    explicit operator bool() const { return Ok(); }
    const platform::Error& Error() const { return error_; }

private:
    platform::Error error_;
    bool failed_ = false;
};

// The Error for an error number: the number and its words.
inline Error SystemError(int err) { return Error{err, ErrorText(err)}; }

// The Error of a step that refuses what it was given: no error number, the reason.
inline Error Refusal(std::string reason) { return Error{0, std::move(reason)}; }

// The faults a check gathers, each a line as the user reads it, in the order they were found.
using Faults = std::vector<std::string>;

}  // namespace platform
