// Two builds of the library timed in one process, their repetitions interleaved: on a shared
// machine the same code's times at 1 MiB move by up to a third from one process to the next
// (where its pages lie in the caches), and within one process by about 1 %. Each build is a
// shared library loaded on its own, named A and B. Run it with benchmarks/side_by_side.sh.
//
// Names are routine/size/pattern/build.
#include "Omniums.h"
#include "set_shapes.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace {

using namespace Omniums::shapes;
using Omniums::TarrSet;

/// A text routine of the library.
using Text = void (*)(const TarrSet&, std::u16string&);

/// The routines timed, as one build exports them.
struct Build {
    std::uint64_t (*count)(const TarrSet&);
    Text members;
    Text constructor;
};

template <class F>
F symbol(void* library, const char* name) {
    void* at = dlsym(library, name);
    if (at == nullptr) {
        std::fprintf(stderr, "side_by_side: %s\n", dlerror());
        std::exit(2);
    }
    return reinterpret_cast<F>(at);
}

/// Each library is loaded apart from the other (RTLD_LOCAL), with its own copies of everything.
/// The names are those of the Itanium C++ ABI, which GCC and Clang use on Linux.
Build load(const char* path) {
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "side_by_side: %s\n", dlerror());
        std::exit(2);
    }
    return {symbol<std::uint64_t (*)(const TarrSet&)>(
                library, "_ZN7Omniums10cardOmniumERKSt6vectorIhSaIhEE"),
            symbol<Text>(library, "_ZN7Omniums17OmniumMembersTextERKSt6vectorIhSaIhEERNSt7__"
                                  "cxx1112basic_stringIDsSt11char_traitsIDsESaIDsEEE"),
            symbol<Text>(library, "_ZN7Omniums19OmniumToConstructorERKSt6vectorIhSaIhEERNSt7__"
                                  "cxx1112basic_stringIDsSt11char_traitsIDsESaIDsEEE")};
}

/// One set of each size and pattern, shared by both builds, so that both read the same pages.
const TarrSet& setOf(std::size_t bytes, Pattern pattern) {
    static std::map<std::pair<std::size_t, Pattern>, TarrSet> sets;
    auto [at, fresh] = sets.try_emplace({bytes, pattern});
    if (fresh)
        at->second = makeSet(bytes, pattern, 1);
    return at->second;
}

/// Whether the member list of the set is timed: that of a dense set of 1 MiB is 25 MB long.
bool withMembers(std::size_t bytes, Pattern pattern) {
    return pattern != Pattern::dense || bytes < 4096;
}

/// The row name: text written for the set of bytes and pattern, into a text kept from repetition
/// to repetition, as a caller reuses one: fresh pages for a long text cost more than writing it.
void registerText(const std::string& name, Text text, std::size_t bytes, Pattern pattern) {
    const auto kept = std::make_shared<std::u16string>();
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
        const TarrSet& s = setOf(bytes, pattern);
        for (auto _ : state) {
            text(s, *kept);
            benchmark::DoNotOptimize(kept->data());
        }
    });
}

void registerBoth(const Build (&builds)[2]) {
    for (const Size& size : {sizes[0], sizes[1]}) { // 1 KiB and 1 MiB
        for (const Pattern pattern : patterns) {
            const std::string tail = std::string("/") + size.name + "/" + patternName(pattern);
            for (int b = 0; b < 2; ++b) {
                const Build build = builds[b];
                const std::string name = tail + (b == 0 ? "/A" : "/B");
                const std::size_t bytes = size.bytes;
                benchmark::RegisterBenchmark(("cardOmnium" + name).c_str(),
                                             [=](benchmark::State& state) {
                                                 const TarrSet& s = setOf(bytes, pattern);
                                                 for (auto _ : state)
                                                     benchmark::DoNotOptimize(build.count(s));
                                             });
                if (withMembers(bytes, pattern))
                    registerText("OmniumMembersText" + name, build.members, bytes, pattern);
                registerText("OmniumToConstructor" + name, build.constructor, bytes, pattern);
            }
        }
    }
}

/// Both builds must write the same texts and counts, or their times compare different work.
bool agree(const Build (&builds)[2]) {
    for (const Size& size : {sizes[0], sizes[1]})
        for (const Pattern pattern : patterns) {
            const std::size_t bytes = size.bytes;
            const TarrSet& s = setOf(bytes, pattern);
            std::u16string a, b;
            builds[0].constructor(s, a);
            builds[1].constructor(s, b);
            bool same = a == b && builds[0].count(s) == builds[1].count(s);
            if (withMembers(bytes, pattern)) {
                builds[0].members(s, a);
                builds[1].members(s, b);
                same = same && a == b;
            }
            if (!same) {
                std::fprintf(stderr, "side_by_side: the builds differ on %s of %zu bytes\n",
                             patternName(pattern), bytes);
                return false;
            }
        }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: side_by_side A.so B.so [benchmark options]\n");
        return 2;
    }
    const Build builds[2] = {load(argv[1]), load(argv[2])};
    if (!agree(builds))
        return 1;
    registerBoth(builds);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
