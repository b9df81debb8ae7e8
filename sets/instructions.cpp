// The one place that asks the processor what it has, and picks the kernels to run.
#include "instructions.h"

#include "kernels.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The same condition guards the AVX2 kernels' source, so tables below names that path's table only
// in builds that define it.
#define OMNIUMS_X86_PATHS 1
#endif
#if __has_include(<unistd.h>)
#include <unistd.h>
#endif

namespace Omniums::detail {

namespace {

/// The bytes of the largest data cache that the kernel lists for the first processor
/// (/sys/devices/system/cpu/cpu0/cache), as one core sees it; 0 where none is listed.
std::size_t largestListedCache() {
    std::size_t largest = 0;
#if defined(__linux__)
    for (int index = 0; index < 16; ++index) {
        const std::string folder =
            "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/";
        std::ifstream size(folder + "size");
        std::ifstream type(folder + "type");
        std::string kind;
        if (!(size && type >> kind))
            break;
        std::size_t value = 0;
        char unit = 0;
        if (kind == "Instruction" || !(size >> value))
            continue;
        size >> unit;
        const int shift = unit == 'K' ? 10 : unit == 'M' ? 20 : unit == 'G' ? 30 : 0;
        largest = std::max(largest, value << shift);
    }
#endif
    return largest;
}

// Indexed by the value of a Path, as tables is: the order here must stay that of the enum.
constexpr std::string_view names[] = {"portable", "popcount", "avx2", "avx512"};

/// Each path's kernels; a path that this build lacks has the portable ones.
const Kernels* const tables[] = {
    &portable::kernels,
#ifdef OMNIUMS_X86_PATHS
    &popcount::kernels,
    &avx2::kernels,
    &avx512::kernels,
#else
    &portable::kernels,
    &portable::kernels,
    &portable::kernels,
#endif
};

// Each flag includes the one before it, so a path is reported only where every lower path is too.
bool detect(Path path) {
#ifdef OMNIUMS_X86_PATHS
    // Kernels may be asked for during static initialization, perhaps before the runtime has filled
    // in its processor data.
    __builtin_cpu_init();
    const bool popcount = __builtin_cpu_supports("popcnt") != 0;
    // The compiler's check of AVX and AVX-512 includes the system's saving of their registers.
    const bool avx2 =
        popcount && __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("bmi") != 0;
    const bool avx512 =
        avx2 && __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0;
    switch (path) {
    case Path::portable:
        return true;
    case Path::popcount:
        return popcount;
    case Path::avx2:
        return avx2;
    case Path::avx512:
        return avx512;
    }
    return false;
#else
    return path == Path::portable;
#endif
}

} // namespace

std::string_view pathName(Path path) {
    return names[static_cast<std::size_t>(path)];
}

std::optional<Path> pathNamed(std::string_view name) {
    for (const Path path : allPaths)
        if (pathName(path) == name)
            return path;
    return std::nullopt;
}

// The static array is filled once, at the first call, and indexed by the path's value.
bool processorHas(Path path) {
    static const bool has[] = {detect(Path::portable), detect(Path::popcount), detect(Path::avx2),
                               detect(Path::avx512)};
    return has[static_cast<std::size_t>(path)];
}

// Walks down from the widest path. With cap avx2 on a processor that has only popcount, avx512 is
// over the cap, avx2 fails processorHas, and popcount is returned.
Path bestPathUnder(std::optional<Path> cap) {
    for (auto path = std::rbegin(allPaths); path != std::rend(allPaths); ++path)
        if ((!cap || *path <= *cap) && processorHas(*path))
            return *path;
    return Path::portable;
}

Path chosenPath() {
    static const Path chosen = [] {
        const char* cap = std::getenv("OMNIUMS_INSTRUCTIONS");
        return bestPathUnder(cap == nullptr ? std::nullopt : pathNamed(cap));
    }();
    return chosen;
}

std::size_t lastLevelCacheBytes() {
    static const std::size_t bytes = [] {
        // The kernel's list first: the C library may count the cache of a whole package, or what
        // a virtual machine's processor reports, where a core has a share of it.
        long found = static_cast<long>(largestListedCache());
#if defined(_SC_LEVEL3_CACHE_SIZE) && defined(_SC_LEVEL2_CACHE_SIZE)
        if (found <= 0)
            found = sysconf(_SC_LEVEL3_CACHE_SIZE);
        if (found <= 0)
            found = sysconf(_SC_LEVEL2_CACHE_SIZE);
#endif
        // Where the system does not say, a cache of today's server processors.
        return found > 0 ? static_cast<std::size_t>(found) : std::size_t{32} << 20;
    }();
    return bytes;
}

// ---- The kernels in use -----------------------------------------------------------------------

namespace {

// A local static, so that the first use sets it up, even when that comes from another source's
// static initializer.
std::atomic<const Kernels*>& active() {
    static std::atomic<const Kernels*> kernels{&kernelsOf(chosenPath())};
    return kernels;
}

} // namespace

// Going through bestPathUnder keeps a table the processor cannot run from being handed out.
const Kernels& kernelsOf(Path path) {
    return *tables[static_cast<std::size_t>(bestPathUnder(path))];
}

const Kernels& kernels() {
    // Relaxed order is enough: the pointer leads to constant tables, and no other data is
    // published with it.
    return *active().load(std::memory_order_relaxed);
}

Path usePath(Path path) {
    // The old table's own path is returned, so passing it back to usePath restores that table.
    return active().exchange(&kernelsOf(path), std::memory_order_relaxed)->path;
}

} // namespace Omniums::detail
