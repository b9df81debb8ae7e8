// Which instructions the library's kernels use: asked of the processor once, in one place.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace Omniums::detail {

/// The instruction paths, each needing what the one before it needs and more: plain C++; the
/// popcount instruction; AVX2 with BMI1 and popcount; AVX-512 (F, BW and VL) with AVX2's. Outside
/// x86-64 built by GCC or clang, only the portable path exists.
enum class Path : unsigned char { portable, popcount, avx2, avx512 };

inline constexpr Path allPaths[] = {Path::portable, Path::popcount, Path::avx2, Path::avx512};

/// "portable", "popcount", "avx2" or "avx512": also the values of OMNIUMS_INSTRUCTIONS.
std::string_view pathName(Path path);
std::optional<Path> pathNamed(std::string_view name);

/// Whether this processor (and this build) can run the path.
bool processorHas(Path path);

/// The best path the processor has at or below cap; the best of all without a cap.
Path bestPathUnder(std::optional<Path> cap);

/// The path whose kernels the library uses: the best the processor has, capped by the
/// environment variable OMNIUMS_INSTRUCTIONS (read at the first call; a value that names no
/// path is not a cap).
Path chosenPath();

/// Bytes of the processor's last-level cache, or a guess where it cannot be read: results larger
/// than this are written past the cache.
std::size_t lastLevelCacheBytes();

} // namespace Omniums::detail
