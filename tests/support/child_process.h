// Runs a test's body in a child process whose address space may grow by a fixed amount only.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>

namespace child_process {

inline constexpr std::size_t MiB = std::size_t{1} << 20;
inline constexpr std::size_t GiB = std::size_t{1} << 30;

/// The address space the process maps now.
inline std::size_t mappedNow() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmSize:") {
            std::size_t kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024;
        }
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

/// Lets the address space grow by headroom at most, from now on.
inline void limitGrowthTo(std::size_t headroom) {
    const rlimit limit{mappedNow() + headroom, RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &limit) != 0) {
        std::fprintf(stderr, "setrlimit failed\n");
        std::_Exit(2);
    }
}

/// Runs body in a child process and expects it to exit 0, which it does when none of its checks
/// failed; a failed check is printed by the child.
template <class Body>
void expectInChild(Body body) {
    EXPECT_EXIT(
        {
            body();
            std::fflush(nullptr);
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace child_process
