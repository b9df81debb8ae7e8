// Internals shared by the library's sources; not part of the public header.
#pragma once

#include "Omniums.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

namespace Omniums::detail {

// ---- Memory ---------------------------------------------------------------------------------

/// Where ensureMemoryFor finds the process's control group: its list of groups, its mount
/// table, and a directory put before every mount point (empty for the real system, a fake tree
/// in tests).
struct CgroupFiles {
    std::string selfCgroup = "/proc/self/cgroup";
    std::string mountinfo = "/proc/self/mountinfo";
    std::string root;
};

/// What the memory limits of the process's control group still grant: at the group and each
/// group above it up to the mount point, the limit less the memory in use that cannot be
/// reclaimed (the inactive file cache can). Version 2 reads memory.max, memory.current and
/// memory.stat; version 1's memory controller memory.limit_in_bytes, memory.usage_in_bytes and
/// memory.stat. Empty when no limit can be read.
std::optional<std::uint64_t> cgroupMemoryRoom(const CgroupFiles& files);

/// The largest length whose capacity 8*L still fits a signed 32-bit number.
inline constexpr std::size_t maxCapacityBytes = 268435455;

// For the small steps of the kernels' loops: inlined into each caller, so that they are compiled
// for the caller's instructions.
#if defined(__GNUC__) || defined(__clang__)
#define OMNIUMS_ALWAYS_INLINE __attribute__((always_inline)) inline
#define OMNIUMS_INLINE_LAMBDA __attribute__((always_inline))
#else
#define OMNIUMS_ALWAYS_INLINE inline
#define OMNIUMS_INLINE_LAMBDA
#endif

// For the kernels that walk a set's texts: everything they call is inlined into them, so that a
// path's small steps (a batch of numbers written, eight lines scanned) cost no call, which the
// compiler would otherwise make for their size.
#if defined(__GNUC__) || defined(__clang__)
#define OMNIUMS_FLATTEN __attribute__((flatten))
#else
#define OMNIUMS_FLATTEN
#endif

/// Hides value from the optimizer. A branch-free loop over a word's bits otherwise gets a branch
/// for each bit, to where the word runs out and the rest is known: one mispredicted in most words.
template <class T>
OMNIUMS_ALWAYS_INLINE void hideValue(T& value) {
#if defined(__GNUC__) || defined(__clang__)
    __asm__("" : "+r"(value));
#else
    (void)value;
#endif
}

OMNIUMS_ALWAYS_INLINE std::uint64_t loadWord(const std::uint8_t* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

OMNIUMS_ALWAYS_INLINE void storeWord(std::uint8_t* bytes, std::uint64_t word) {
    std::memcpy(bytes, &word, sizeof word);
}

/// Exact length in 16-bit units of the member list of a set of length bytes, 8*length <= 2^31.
/// The texts size their output with these before they allocate it. In 64 bits: the largest sets'
/// texts are longer than a 32-bit size_t counts.
std::uint64_t membersTextLength(const std::uint8_t* bytes, std::size_t length);

/// Exact length in 16-bit units of the set-constructor text, brackets included.
std::uint64_t constructorTextLength(const std::uint8_t* bytes, std::size_t length);

} // namespace Omniums::detail
