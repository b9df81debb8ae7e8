// A fixture that records the library's messages instead of showing them.
#pragma once

#include "Omniums.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Omniums::test {

class MessageRecorder {
public:
    MessageRecorder()
        : previous_(setMessageHandler([this](const std::u16string& m) { messages.push_back(m); })) {
    }
    ~MessageRecorder() { setMessageHandler(previous_); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    std::vector<std::u16string> messages;

private:
    MessageHandler previous_;
};

class RecordingTest : public ::testing::Test {
protected:
    MessageRecorder recorder;
    std::vector<std::u16string>& messages = recorder.messages;
};

/// u16 to plain ASCII/UTF-8-ish text for readable failure output.
inline std::string narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

} // namespace Omniums::test
