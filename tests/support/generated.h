// How many generated inputs a differential test tries.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string_view>

namespace Omniums::test {

/// count, or the share of it in percent that OMNIUMS_GENERATED_PERCENT asks for, at least one:
/// the same inputs in the same order, fewer of them on a slow (emulated) processor or more for
/// a longer run.
inline int generatedInputs(int count) {
    const char* variable = std::getenv("OMNIUMS_GENERATED_PERCENT");
    if (variable == nullptr || *variable == '\0')
        return count;
    const std::string_view text(variable);
    long long percent = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), percent);
    if (error != std::errc{} || end != text.data() + text.size() || percent < 1 ||
        percent > 100000) {
        ADD_FAILURE() << "OMNIUMS_GENERATED_PERCENT is " << text
                      << ", not a percentage from 1 to 100000";
        return count;
    }
    return static_cast<int>(std::max(1LL, count * percent / 100));
}

} // namespace Omniums::test
