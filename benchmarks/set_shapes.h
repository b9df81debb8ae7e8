// The sets that the benchmarks time, the same in every program that times them.
#pragma once

#include "Omniums.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Omniums::shapes {

struct Size {
    const char* name;
    std::size_t bytes;
};

// 268,435,456 bytes is one too many for cardOmnium and the texts.
inline constexpr Size sizes[] = {{"1KiB", 1024}, {"1MiB", 1u << 20}, {"256MiB", 268435455}};

enum class Pattern { dense, sparse, runs, longRuns };
inline constexpr Pattern patterns[] = {Pattern::dense, Pattern::sparse, Pattern::runs,
                                       Pattern::longRuns};

inline const char* patternName(Pattern pattern) {
    switch (pattern) {
    case Pattern::dense:
        return "dense";
    case Pattern::sparse:
        return "sparse";
    case Pattern::runs:
        return "runs";
    case Pattern::longRuns:
        return "longruns";
    }
    return "?";
}

class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    std::uint64_t below(std::uint64_t bound) { return next() % bound; }

private:
    std::uint64_t state_;
};

/// dense: every bit a coin toss; sparse: gaps of 1 to 1999 (one member in 1,000); runs: runs of
/// 64 to 511 members with gaps of 8,192 to 49,151 between them (about one member in 100, so
/// that the member list of 256 MiB still fits in memory); longruns: runs of 1,000 members with
/// gaps of 1,000.
inline TarrSet makeSet(std::size_t bytes, Pattern pattern, std::uint64_t seed) {
    TarrSet set(bytes, 0);
    Random random(seed);
    const std::uint64_t bits = std::uint64_t{bytes} * 8;
    auto include = [&](std::uint64_t n) {
        set[n / 8] = static_cast<std::uint8_t>(set[n / 8] | (1u << (n % 8)));
    };
    switch (pattern) {
    case Pattern::dense:
        for (std::size_t i = 0; i < bytes; i += 8) {
            const std::uint64_t word = random.next();
            std::memcpy(set.data() + i, &word, std::min<std::size_t>(8, bytes - i));
        }
        break;
    case Pattern::sparse:
        for (std::uint64_t n = random.below(1000); n < bits; n += 1 + random.below(1999))
            include(n);
        break;
    case Pattern::runs:
        for (std::uint64_t n = random.below(2048); n < bits;) {
            const std::uint64_t run = 64 + random.below(448);
            for (std::uint64_t k = n; k < n + run && k < bits; ++k)
                include(k);
            n += run + 8192 + random.below(40960);
        }
        break;
    case Pattern::longRuns:
        for (std::uint64_t n = 0; n < bits; n += 2000)
            for (std::uint64_t k = n; k < n + 1000 && k < bits; ++k)
                include(k);
        break;
    }
    return set;
}

} // namespace Omniums::shapes
