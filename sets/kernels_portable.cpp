// The kernels of the portable path, and of the popcount path: the same word loops, compiled a
// second time for processors with the popcount instruction.
#include "kernels.h"
#include "word_kernels.h"

// A table of the word kernels. Its entries are lambdas, each compiled for the instructions in
// force where the table is written.
#define OMNIUMS_WORD_KERNEL_TABLE(forPath, countBytes)                                             \
    Kernels {                                                                                      \
        .path = forPath,                                                                           \
        .count = [](const std::uint8_t* bytes,                                                     \
                    std::size_t count) { return words::countBytes(bytes, count); },                \
        .unite = [](const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* r,                 \
                    std::size_t count) { words::combine(a, b, r, count, words::inEither); },       \
        .intersect = [](const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* r,             \
                        std::size_t count) { words::combine(a, b, r, count, words::inBoth); },     \
        .subtract = [](const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* r,              \
                       std::size_t count) { words::combine(a, b, r, count, words::inFirstOnly); }, \
        .same = [](const std::uint8_t* a, const std::uint8_t* b,                                   \
                   std::size_t count) { return words::same(a, b, count); },                        \
        .allZero = [](const std::uint8_t* bytes,                                                   \
                      std::size_t count) { return words::allZero(bytes, count); },                 \
        .countLines = [](const std::uint8_t* bytes, std::size_t from, std::size_t to,              \
                         WordMap* map) { return words::countLines(bytes, from, to, map); },        \
        .markRunEdges = [](const std::uint8_t* bytes, std::size_t from, std::size_t to,            \
                           WordMap* map) { words::markRunEdges(bytes, from, to, map); },           \
        .tallyWords = [](const std::uint8_t* bytes, std::size_t from, std::size_t to,              \
                         RunTally& tally) { words::tallyWords(bytes, from, to, tally); },          \
        OMNIUMS_TEXT_KERNELS(words::WordByWord),                                                   \
    }

namespace Omniums::detail::portable {

// Without the instruction the compiler counts a word by a routine of its own library: adders
// spare fifteen of every sixteen counts.
const Kernels kernels = OMNIUMS_WORD_KERNEL_TABLE(Path::portable, countCarrySaved);

} // namespace Omniums::detail::portable

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include "target.h"

// From here to the matching end, code is compiled with the popcnt instruction allowed, whatever
// the rest of the file is built for. The macro's lambdas come into being where the macro is
// expanded, so expanding it again inside this region yields a second set of functions from the
// same source text. The table above must stay outside the region, since it has to run on
// processors without the instruction. The headers are included before the region opens, which
// keeps their own declarations out of it; an include added later belongs above this line too.
OMNIUMS_TARGET_BEGIN("popcnt")
namespace Omniums::detail::popcount {

// Differs from the portable table in two arguments only: the path it reports and the counting
// routine. With the instruction a word is counted in one step, so each word can be counted
// directly, without the adders that spare counts in the portable table. The other entries name the
// same word loops, so a change to the macro reaches both tables at once and the two must go on
// giving equal results. Nothing here asks the processor what it supports: whoever picks this table
// has to know first that popcnt is present, because running an unsupported instruction ends the
// process.
const Kernels kernels = OMNIUMS_WORD_KERNEL_TABLE(Path::popcount, countEachWord);

} // namespace Omniums::detail::popcount
// Closes the region opened above the namespace; the two macros go in pairs, and code placed
// between them may use popcnt without any check. The whole block exists only for x86-64 under GCC
// or Clang. On other targets the popcount namespace has no table from this file, so code that
// names it needs the same condition around it.
OMNIUMS_TARGET_END
#endif
