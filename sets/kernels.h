// The kernels: the loops over a set's bytes that the routines spend their time in, one table of
// them for each instruction path. The routines call them through kernels(); the tests run every
// table that the processor can run.
#pragma once

#include "instructions.h"

#include <cstddef>
#include <cstdint>

namespace Omniums::detail {

class RunList;

/// Run starts, and ends of runs of two or more members, counted over a span of numbers.
struct RunTally {
    std::uint64_t starts = 0;
    std::uint64_t longEnds = 0;
};

/// A set's 64-byte lines, bit j % 64 of word j / 64 for the bytes [64 j, 64 j + 64): a map of
/// those that hold members, written by the sizing passes and read by the walks that write the
/// texts. Absent (null) where it could not be had.
using LineBits = std::uint64_t;

struct Kernels {
    Path path;

    // ---- Whole sets ----
    /// Members among count bytes.
    std::uint64_t (*count)(const std::uint8_t* bytes, std::size_t count);
    /// r[i] := a[i] | b[i], a[i] & b[i], a[i] & ~b[i] for count bytes; r may be a or b.
    void (*unite)(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* r, std::size_t count);
    void (*intersect)(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* r,
                      std::size_t count);
    void (*subtract)(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* r,
                     std::size_t count);
    /// Whether the count bytes at a and at b are the same.
    bool (*same)(const std::uint8_t* a, const std::uint8_t* b, std::size_t count);
    /// Whether the count bytes are all zero.
    bool (*allZero)(const std::uint8_t* bytes, std::size_t count);

    // ---- The texts' sizing passes ----
    /// Members of the whole lines [from, to); marks each that holds one.
    std::uint64_t (*countLines)(const std::uint8_t* bytes, std::size_t from, std::size_t to,
                                LineBits* lines);
    /// Adds to tally the run starts and long-run ends in the words [from, to), both neighbours
    /// of each being whole words of the set; marks the lines of the words that hold members
    /// (where lines is given) and keeps their runs in runs (where given, while it keeps them).
    void (*tallyWords)(const std::uint8_t* bytes, std::size_t from, std::size_t to, RunTally& tally,
                       LineBits* lines, RunList* runs);

    // ---- The texts' writers ----
    // Each writes at out and returns the end; up to decimalSlack units past it may be written.
    // With lines, only the lines it marks are read: every whole line that holds a member (for
    // the member list) or where a run starts (for the constructor text) must be marked.
    /// Every member followed by ", ".
    char16_t* (*writeMembers)(const std::uint8_t* bytes, std::size_t length, const LineBits* lines,
                              char16_t* out);
    /// Every run as "first,", or "first..last," for two or more members.
    char16_t* (*writeRuns)(const std::uint8_t* bytes, std::size_t length, const LineBits* lines,
                           char16_t* out);
    /// The same for runs already found.
    char16_t* (*writeRunList)(const std::uint32_t* firsts, const std::uint32_t* lasts,
                              std::size_t count, char16_t* out);
};

// Each path's table, in a namespace of the path's own: everything compiled for a path's
// instructions is named after it, so that the baseline check tells it from the rest.
namespace portable {
extern const Kernels kernels;
}
namespace popcount {
extern const Kernels kernels;
}
namespace avx2 {
extern const Kernels kernels;
}
namespace avx512 {
extern const Kernels kernels;
}

/// The kernels in use: those of chosenPath(), unless usePath chose others.
const Kernels& kernels();

/// The kernels of path, or of the best path below it where the processor lacks it.
const Kernels& kernelsOf(Path path);

/// Uses the kernels of path (or of the best below it) from now on and returns the path used
/// before; for the tests, which run every path in one process. Not while other threads use the
/// library.
Path usePath(Path path);

} // namespace Omniums::detail
