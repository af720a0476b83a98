// What the core's operations give back: success, or the message saying why
// not. One shape for every operation, so a caller never has to learn which
// of several conventions a function follows (an empty optional meaning
// success in one place, an `ok` flag beside a message in another).
//
// Neither type converts to bool: `if (result)` would read as "if it failed"
// for some callers and "if it worked" for others. Ask ok() or failed().
#pragma once

#include "document/message.h"

#include <cassert>
#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>

namespace korvane {

// The cases of failure a caller must tell apart; most need only the message.
enum class FailureKind {
    NothingChanged, // refused or failed before anything the user had was touched
    PartlyWritten,  // failed after writing began: the file may hold part of the change
};

class [[nodiscard]] Status {
public:
    Status() = default; // success

    // A failure saying `message`. Implicit, so that a function returning a
    // Status can return the refusal it builds.
    Status(Message message, FailureKind kind = FailureKind::NothingChanged) : message_(std::move(message)), kind_(kind)
    {}

    static Status Ok() { return {}; }

    bool ok() const { return !message_.has_value(); }
    bool failed() const { return message_.has_value(); }

    // Only for a failed status; asked of a success, it throws
    // std::bad_optional_access.
    const Message& message() const& { return message_.value(); }
    Message message() && { return std::move(message_).value(); }
    FailureKind kind() const { return kind_; }

    friend bool operator==(const Status&, const Status&) = default;

private:
    std::optional<Message> message_;
    FailureKind kind_ = FailureKind::NothingChanged;
};

// A T, or the failed Status saying why there is none.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}

    // `status` must have failed: success comes with its value.
    Result(Status status) : status_(std::move(status)) { assert(status_.failed()); }

    // A failure straight from the message that says it. A Result<Message>
    // has no such shortcut: a message there is the success's own, and its
    // failures are written Status(message).
    Result(Message message) requires(!std::same_as<T, Message>) : status_(std::move(message)) {}

    bool ok() const { return status_.ok(); }
    bool failed() const { return status_.failed(); }

    const Status& status() const& { return status_; }
    Status status() && { return std::move(status_); }
    // Only for a failed result.
    const Message& message() const& { return status_.message(); }
    FailureKind kind() const { return status_.kind(); }

    // Only for a result that is ok; asked of a failure, it throws
    // std::bad_optional_access.
    T& value() & { return value_.value(); }
    const T& value() const& { return value_.value(); }
    T value() && { return std::move(value_).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

private:
    std::optional<T> value_;
    Status status_;
};

// What a command that reports either way (Patch ROM, the exports) tells the
// user: the success's message or the failure's.
inline const Message& MessageToShow(const Result<Message>& outcome)
{
    return outcome.ok() ? outcome.value() : outcome.message();
}

} // namespace korvane
