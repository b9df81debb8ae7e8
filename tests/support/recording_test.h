// A GoogleTest fixture that records the library's messages instead of showing them.
#pragma once

#include "outcome.h"

#include <gtest/gtest.h>

namespace Omniums::test {

class RecordingTest : public ::testing::Test {
protected:
    MessageRecorder recorder;
    std::vector<std::u16string>& messages = recorder.messages;
};

} // namespace Omniums::test
