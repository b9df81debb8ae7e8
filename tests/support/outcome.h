// The outcome observer: runs a routine with the library's messages recorded instead of shown,
// and keeps the messages in order and the error that ended it, if any.
#pragma once

#include "Omniums.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace Omniums::test {

/// Records the library's messages while it lives, then puts the previous handler back.
class MessageRecorder {
public:
    MessageRecorder()
        : previous_(setMessageHandler([this](const std::u16string& m) { messages.push_back(m); })) {
    }
    ~MessageRecorder() { setMessageHandler(std::move(previous_)); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    std::vector<std::u16string> messages;

private:
    MessageHandler previous_;
};

/// What a call showed and how it ended.
struct Outcome {
    std::vector<std::u16string> messages; // in the order shown
    std::string error;                    // empty when the call returned

    bool operator==(const Outcome&) const = default;
};

/// The error being handled, by its kind and what(): "RangeError: Range check error". A
/// ConversionError adds its message in 16-bit units, which what() cannot always carry.
/// Call it only inside a catch block.
std::string currentError();

/// Runs call and returns what it showed and how it ended; no error leaves it.
template <class Call>
Outcome observe(Call&& call) {
    Outcome outcome;
    MessageRecorder recorder;
    try {
        std::forward<Call>(call)();
    } catch (...) {
        outcome.error = currentError();
    }
    outcome.messages = std::move(recorder.messages);
    return outcome;
}

/// {messages: "..." "..."; error: ...}, texts as printable() gives them.
std::ostream& operator<<(std::ostream& out, const Outcome& outcome);

} // namespace Omniums::test
