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

/// The words of a set's whole 64-byte lines that hold members, a byte for each line: bit k of byte
/// j for word 8 j + k. The texts' sizing passes write it.
using WordMap = std::uint8_t;

/// The words of a set with members, for the member list's writing walk: a word map; or, for a
/// set so large that its word map would not be small, a bit for each line (bit j % 8 of byte
/// j / 8 for line j), whose words are tested when it is read. Without bits, every word is read.
struct MemberMap {
    const std::uint8_t* bits = nullptr;
    bool perLine = false;
};

/// What follows each number of a list: ", " in the member list, "," between the constructor text's
/// items.
enum class Separation : unsigned char { list, items };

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
    /// Members of the whole lines [from, to); writes their bytes of a word map, that of line from
    /// at map.
    std::uint64_t (*countLines)(const std::uint8_t* bytes, std::size_t from, std::size_t to,
                                WordMap* map);
    /// Writes the bytes of the whole lines [from, to) of a map of the words where a run starts or
    /// ends (holdsRunEdge), that of line from at map.
    void (*markRunEdges)(const std::uint8_t* bytes, std::size_t from, std::size_t to, WordMap* map);
    /// Adds to tally the run starts and long-run ends in the words [from, to), both neighbours
    /// of each being whole words of the set.
    void (*tallyWords)(const std::uint8_t* bytes, std::size_t from, std::size_t to,
                       RunTally& tally);
    /// Walks the runs for the constructor text: the characters of its items, a comma after each,
    /// in chars and their number in items; keeps the runs in runs while it keeps them. Gives up,
    /// returning false, where the runs are so many that counting them per word costs less (more
    /// than one for each 32 numbers walked).
    bool (*measureRuns)(const std::uint8_t* bytes, std::size_t length, RunList& runs,
                        std::uint64_t& chars, std::uint64_t& items);
    /// Appends at out the members of the whole lines [from, to), ascending, 64 lines at a time,
    /// while the members of the next 64 fit before end. Returns the line where it stopped, with
    /// needed set to the members of the lines that did not fit (0 where it did not stop early).
    std::size_t (*decodeLines)(const std::uint8_t* bytes, std::size_t from, std::size_t to,
                               std::uint32_t*& out, const std::uint32_t* end,
                               std::uint64_t& needed);

    // ---- The texts' writers ----
    // Each writes at out and returns the end; up to decimalSlack units past it may be written.
    /// Every member followed by ", "; only the words that the map holds to have members are read.
    char16_t* (*writeMembers)(const std::uint8_t* bytes, std::size_t length, MemberMap map,
                              char16_t* out);
    /// Every one of count ascending numbers followed by its separation.
    char16_t* (*writeNumbers)(const std::uint32_t* numbers, std::size_t count,
                              Separation separation, char16_t* out);
    /// Every run as "first,", or "first..last," for two or more members.
    char16_t* (*writeRuns)(const std::uint8_t* bytes, std::size_t length, char16_t* out);
    /// The same for runs already found, given by their changes: each run's first, then the number
    /// after its last, ascending.
    char16_t* (*writeRunList)(const std::uint32_t* changes, std::size_t runs, char16_t* out);
    /// The same for count ascending members, each a run of one but for the runs runs of two or
    /// more among them, each given by the places of its first and last member.
    char16_t* (*writeMemberRuns)(const std::uint32_t* members, std::size_t count,
                                 const std::uint32_t* among, std::size_t runs, char16_t* out);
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
