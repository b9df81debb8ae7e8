// Runs a test once for each instruction path that this processor has, the library using that
// path's kernels. CTest names each run after its path (EveryPath/Suite.Test/avx2).
#pragma once

#include "instructions.h"
#include "kernels.h"

#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace Omniums::detail {

inline void PrintTo(Path path, std::ostream* out) {
    *out << pathName(path);
}

} // namespace Omniums::detail

namespace Omniums::test {

inline std::vector<detail::Path> pathsOfThisProcessor() {
    std::vector<detail::Path> paths;
    for (const detail::Path path : detail::allPaths)
        if (detail::processorHas(path))
            paths.push_back(path);
    return paths;
}

/// A fixture (on Base) whose test runs with the kernels of its parameter's path.
template <class Base = ::testing::Test>
class OnEveryPath : public Base, public ::testing::WithParamInterface<detail::Path> {
protected:
    OnEveryPath() : before_(detail::usePath(this->GetParam())) {}
    ~OnEveryPath() override { detail::usePath(before_); }

    /// The kernels of the path under test.
    static const detail::Kernels& kernels() { return detail::kernelsOf(GetParam()); }

private:
    detail::Path before_;
};

} // namespace Omniums::test

/// Instantiates the tests of Suite, an OnEveryPath fixture, for every path of the processor.
#define OMNIUMS_ON_EVERY_PATH(Suite)                                                               \
    INSTANTIATE_TEST_SUITE_P(EveryPath, Suite,                                                     \
                             ::testing::ValuesIn(::Omniums::test::pathsOfThisProcessor()))
