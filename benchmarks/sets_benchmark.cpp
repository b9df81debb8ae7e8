// The set library beside Boost's dynamic_bitset, its own step-by-step reference model and the
// memory limit (memset, memcpy), all on the same bits and in one run.
//
// Names are routine/size/pattern/implementation; benchmarks/format_results.py reads them.
// Implementations: "ours" (the library), "boost" (dynamic_bitset<uint64_t> doing the same job
// into a result that already has its size), "boost_inplace" (the two-address a op= b, for
// information), "reference" (the reference model of the tests), "memset" / "memcpy" / "new_memset"
// (the memory limit on the same number of bytes).
#include "Omniums.h"
#include "instructions.h"
#include "routines.h"
#include "set_shapes.h"

#include <benchmark/benchmark.h>
#include <bit>
#include <boost/dynamic_bitset.hpp>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Omniums::shapes;
using Omniums::TarrSet;
using Bits = boost::dynamic_bitset<std::uint64_t>;

static_assert(std::endian::native == std::endian::little,
              "the sets are copied into dynamic_bitset blocks byte for byte");

Bits toBits(const TarrSet& set) {
    std::vector<std::uint64_t> blocks((set.size() + 7) / 8, 0);
    std::memcpy(blocks.data(), set.data(), set.size());
    Bits bits(blocks.begin(), blocks.end());
    bits.resize(set.size() * 8);
    return bits;
}

/// The operands of one size and pattern, and result sets of that size. Only one such group is
/// kept at a time: the benchmarks are registered grouped by size and pattern.
struct Operands {
    TarrSet a, b, c; // c holds the same bytes as a
    Bits ba, bb, bc;
    TarrSet r;
    Bits br;
};

Operands& operands(const Size& size, Pattern pattern) {
    static std::unique_ptr<Operands> held;
    static std::size_t heldBytes = 0;
    static Pattern heldPattern = Pattern::dense;
    if (!held || heldBytes != size.bytes || heldPattern != pattern) {
        held.reset();
        auto fresh = std::make_unique<Operands>();
        const auto seed = size.bytes * 3 + static_cast<std::size_t>(pattern);
        fresh->a = makeSet(size.bytes, pattern, seed);
        fresh->b = makeSet(size.bytes, pattern, seed + 1000);
        fresh->c = fresh->a;
        fresh->ba = toBits(fresh->a);
        fresh->bb = toBits(fresh->b);
        fresh->bc = toBits(fresh->c);
        fresh->r.assign(size.bytes, 0);
        fresh->br.resize(size.bytes * 8);
        held = std::move(fresh);
        heldBytes = size.bytes;
        heldPattern = pattern;
    }
    return *held;
}

// ---- The peer's texts: find_first / find_next, numbers by std::to_chars ---------------------

char16_t* writeNumber(char16_t* out, std::size_t n) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    for (const char* d = digits; d != end; ++d)
        *out++ = static_cast<char16_t>(*d);
    return out;
}

void peerMembersText(const Bits& set, std::u16string& text) {
    text.clear();
    char16_t piece[32];
    for (auto n = set.find_first(); n != Bits::npos; n = set.find_next(n)) {
        char16_t* out = piece;
        if (!text.empty()) {
            *out++ = u',';
            *out++ = u' ';
        }
        out = writeNumber(out, n);
        text.append(piece, static_cast<std::size_t>(out - piece));
    }
}

void peerConstructorText(const Bits& set, std::u16string& text) {
    text.assign(1, u'[');
    char16_t piece[64];
    auto n = set.find_first();
    while (n != Bits::npos) {
        auto last = n;
        auto next = set.find_next(last);
        while (next == last + 1) {
            last = next;
            next = set.find_next(last);
        }
        char16_t* out = piece;
        if (text.size() > 1)
            *out++ = u',';
        out = writeNumber(out, n);
        if (last != n) {
            *out++ = u'.';
            *out++ = u'.';
            out = writeNumber(out, last);
        }
        text.append(piece, static_cast<std::size_t>(out - piece));
        n = next;
    }
    text += u']';
}

// ---- Registration ---------------------------------------------------------------------------

using Body = std::function<void(benchmark::State&, Operands&)>;

void add(const std::string& name, const Size& size, Pattern pattern, Body body) {
    benchmark::RegisterBenchmark(name.c_str(), [&size, pattern, body](benchmark::State& state) {
        Operands& o = operands(size, pattern);
        body(state, o);
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                                static_cast<std::int64_t>(size.bytes));
    })->Unit(benchmark::kMicrosecond);
}

/// Runs once per benchmark before it is timed: stops it if the two sides disagree.
bool agree(benchmark::State& state, bool same) {
    if (!same)
        state.SkipWithError("the result differs from the library's");
    return same;
}

using Omniums::test::library;
using Omniums::test::referenceModel;
using Omniums::test::Routines;

/// Which texts a size and pattern measures.
enum class Texts { none, constructor, both };

/// Registers every whole-set routine of r as implementation side.
template <const Routines& r, class Reg>
void registerSide(const Reg& reg, const char* side, Texts texts) {
    reg("cardOmnium", side, [](benchmark::State& state, Operands& o) {
        for (auto _ : state)
            benchmark::DoNotOptimize(r.cardOmnium(o.a));
    });
    reg("OmniumDifference", side, [](benchmark::State& state, Operands& o) {
        for (auto _ : state) {
            r.OmniumDifference(o.a, o.b, o.r);
            benchmark::ClobberMemory();
        }
    });
    reg("OmniumSum", side, [](benchmark::State& state, Operands& o) {
        for (auto _ : state) {
            r.OmniumSum(o.a, o.b, o.r);
            benchmark::ClobberMemory();
        }
    });
    reg("OmniumInterSection", side, [](benchmark::State& state, Operands& o) {
        for (auto _ : state) {
            r.OmniumInterSection(o.a, o.b, o.r);
            benchmark::ClobberMemory();
        }
    });
    // Equal operands, so that every byte is compared.
    reg("OmniumsEqual", side, [](benchmark::State& state, Operands& o) {
        for (auto _ : state)
            benchmark::DoNotOptimize(r.OmniumsEqual(o.a, o.c));
    });
    reg("copyOmnium", side, [](benchmark::State& state, Operands& o) {
        for (auto _ : state) {
            r.copyOmnium(o.r, o.a);
            benchmark::ClobberMemory();
        }
    });
    reg("emptyOmnium", side, [](benchmark::State& state, Operands& o) {
        for (auto _ : state) {
            r.emptyOmnium(o.r);
            benchmark::ClobberMemory();
        }
    });
    if (texts == Texts::none)
        return;
    if (texts == Texts::both)
        reg("OmniumMembersText", side, [](benchmark::State& state, Operands& o) {
            std::u16string text;
            r.OmniumMembersText(o.a, text); // grows text, untimed
            for (auto _ : state) {
                r.OmniumMembersText(o.a, text);
                benchmark::DoNotOptimize(text.data());
            }
        });
    reg("OmniumToConstructor", side, [](benchmark::State& state, Operands& o) {
        std::u16string text;
        r.OmniumToConstructor(o.a, text); // grows text, untimed
        for (auto _ : state) {
            r.OmniumToConstructor(o.a, text);
            benchmark::DoNotOptimize(text.data());
        }
    });
}

/// The same jobs done by boost::dynamic_bitset, each checked against the library first.
template <class Reg>
void registerBoost(const Reg& reg, Texts texts) {
    reg("cardOmnium", "boost", [](benchmark::State& state, Operands& o) {
        if (!agree(state, o.ba.count() == Omniums::cardOmnium(o.a)))
            return;
        for (auto _ : state)
            benchmark::DoNotOptimize(o.ba.count());
    });

    reg("OmniumDifference", "boost", [](benchmark::State& state, Operands& o) {
        for (auto _ : state) {
            o.br = o.ba;
            o.br -= o.bb;
            benchmark::ClobberMemory();
        }
        Omniums::OmniumDifference(o.a, o.b, o.r);
        agree(state, o.br == toBits(o.r));
    });

    reg("OmniumDifference", "boost_inplace", [](benchmark::State& state, Operands& o) {
        o.br = o.ba;
        for (auto _ : state) {
            o.br -= o.bb;
            benchmark::ClobberMemory();
        }
    });

    reg("OmniumSum", "boost", [](benchmark::State& state, Operands& o) {
        for (auto _ : state) {
            o.br = o.ba;
            o.br |= o.bb;
            benchmark::ClobberMemory();
        }
        Omniums::OmniumSum(o.a, o.b, o.r);
        agree(state, o.br == toBits(o.r));
    });

    reg("OmniumSum", "boost_inplace", [](benchmark::State& state, Operands& o) {
        o.br = o.ba;
        for (auto _ : state) {
            o.br |= o.bb;
            benchmark::ClobberMemory();
        }
    });

    reg("OmniumInterSection", "boost", [](benchmark::State& state, Operands& o) {
        for (auto _ : state) {
            o.br = o.ba;
            o.br &= o.bb;
            benchmark::ClobberMemory();
        }
        Omniums::OmniumInterSection(o.a, o.b, o.r);
        agree(state, o.br == toBits(o.r));
    });

    reg("OmniumInterSection", "boost_inplace", [](benchmark::State& state, Operands& o) {
        o.br = o.ba;
        for (auto _ : state) {
            o.br &= o.bb;
            benchmark::ClobberMemory();
        }
    });

    reg("OmniumsEqual", "boost", [](benchmark::State& state, Operands& o) {
        for (auto _ : state)
            benchmark::DoNotOptimize(o.ba == o.bc);
    });

    reg("copyOmnium", "boost", [](benchmark::State& state, Operands& o) {
        for (auto _ : state) {
            o.br = o.ba;
            benchmark::ClobberMemory();
        }
    });

    reg("emptyOmnium", "boost", [](benchmark::State& state, Operands& o) {
        for (auto _ : state) {
            o.br.reset();
            benchmark::ClobberMemory();
        }
    });

    if (texts == Texts::none)
        return;
    if (texts == Texts::both)
        reg("OmniumMembersText", "boost", [](benchmark::State& state, Operands& o) {
            std::u16string text;
            peerMembersText(o.ba, text); // grows text, untimed
            for (auto _ : state) {
                peerMembersText(o.ba, text);
                benchmark::DoNotOptimize(text.data());
            }
            std::u16string ours;
            Omniums::OmniumMembersText(o.a, ours);
            agree(state, text == ours);
        });

    reg("OmniumToConstructor", "boost", [](benchmark::State& state, Operands& o) {
        std::u16string text;
        peerConstructorText(o.ba, text); // grows text, untimed
        for (auto _ : state) {
            peerConstructorText(o.ba, text);
            benchmark::DoNotOptimize(text.data());
        }
        std::u16string ours;
        Omniums::OmniumToConstructor(o.a, ours);
        agree(state, text == ours);
    });
}

void registerSetRoutines(const Size& size, Pattern pattern, bool withReference) {
    const std::string tail = std::string("/") + size.name + "/" + patternName(pattern) + "/";
    auto reg = [&](const char* routine, const char* impl, Body body) {
        add(routine + tail + impl, size, pattern, std::move(body));
    };
    // The member list of a 256 MiB set half full would be about 25 GB, and the constructor text of
    // a dense one about 30 GB.
    const bool large = size.bytes > (1u << 20);
    const Texts texts = !large                         ? Texts::both
                        : pattern == Pattern::dense    ? Texts::none
                        : pattern == Pattern::longRuns ? Texts::constructor
                                                       : Texts::both;
    registerSide<library>(reg, "ours", texts);
    registerBoost(reg, texts);
    if (withReference)
        registerSide<referenceModel>(reg, "reference", texts);
}

void registerMemory(const Size& size) {
    const std::string head = std::string("memory/") + size.name + "/any/";
    add(head + "memset", size, Pattern::dense, [](benchmark::State& state, Operands& o) {
        for (auto _ : state) {
            std::memset(o.r.data(), 0, o.r.size());
            benchmark::ClobberMemory();
        }
    });
    add(head + "memcpy", size, Pattern::dense, [](benchmark::State& state, Operands& o) {
        for (auto _ : state) {
            std::memcpy(o.r.data(), o.a.data(), o.r.size());
            benchmark::ClobberMemory();
        }
    });
}

// ---- The parser -----------------------------------------------------------------------------

struct ConstructorCase {
    const char* name;
    const char16_t* text;
};

// list: 255 characters of numbers and ranges, the longest list whose every number the parser
// reads; its largest number is 67288, so the set has 8,412 bytes.
constexpr ConstructorCase constructorCases[] = {
    {"number", u"2147483647"},
    {"range", u"[0..2147483647]"},
    {"list", u"1336,1963..5247,7923,8130..8773,10977,11372..14417,16814,17061..21267,22156,"
             u"22319..23073,24859,26581..27203,28198,28579..33143,34891,35143..39825,40342,"
             u"41266..46091,46354,48727..53573,55207,55420..57281,57481,59771..60911,62107,"
             u"63833..65064,67288,69..7000"},
};

using Parse = void (*)(std::u16string&, TarrSet&);

/// Parses input into a set that the caller keeps from call to call, grown by one untimed call.
void parseIntoKept(benchmark::State& state, const std::u16string& input, Parse parse) {
    TarrSet result;
    std::u16string text = input;
    parse(text, result);
    for (auto _ : state) {
        text = input;
        parse(text, result);
        benchmark::ClobberMemory();
    }
}

/// Parses input into an empty set each time, as the window's sandbox does.
void parseIntoFresh(benchmark::State& state, const std::u16string& input, Parse parse) {
    std::u16string text;
    for (auto _ : state) {
        text = input;
        TarrSet result;
        parse(text, result);
        benchmark::DoNotOptimize(result.data());
    }
}

void registerConstructor() {
    for (const auto& c : constructorCases) {
        const std::u16string input = c.text;
        const std::string head = std::string("OmniumConstructor/") + c.name;
        benchmark::RegisterBenchmark((head + "/reused/ours").c_str(), parseIntoKept, input,
                                     &Omniums::OmniumConstructor)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((head + "/fresh/ours").c_str(), parseIntoFresh, input,
                                     &Omniums::OmniumConstructor)
            ->Unit(benchmark::kMicrosecond);
        // The range would take the reference model minutes: 2^31 single insertions and a union.
        if (std::string(c.name) != "range")
            benchmark::RegisterBenchmark((head + "/reused/reference").c_str(), parseIntoKept, input,
                                         &Omniums::reference::OmniumConstructor)
                ->Unit(benchmark::kMicrosecond);
    }
    constexpr std::size_t bytes = 268435456; // the set of 2147483647
    benchmark::RegisterBenchmark("memory/256MiB+1/any/memset", [](benchmark::State& state) {
        std::vector<std::uint8_t> block(bytes, 1);
        for (auto _ : state) {
            std::memset(block.data(), 0, bytes);
            benchmark::ClobberMemory();
        }
    })->Unit(benchmark::kMicrosecond);
    // Filling with ones costs twice as much as zeroing on some machines; a full range is ones.
    benchmark::RegisterBenchmark("memory/256MiB+1/any/memset_ones", [](benchmark::State& state) {
        std::vector<std::uint8_t> block(bytes, 1);
        for (auto _ : state) {
            std::memset(block.data(), 0xFF, bytes);
            benchmark::ClobberMemory();
        }
    })->Unit(benchmark::kMicrosecond);
    // Fresh memory, as a set that is allocated by the call: page faults, zeroing and release.
    benchmark::RegisterBenchmark("memory/256MiB+1/any/new_memset", [](benchmark::State& state) {
        for (auto _ : state) {
            auto block = std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
            std::memset(block.get(), 0, bytes);
            benchmark::DoNotOptimize(block.get());
        }
    })->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The kernels measured: the processor's best, or those that OMNIUMS_INSTRUCTIONS caps it to.
    benchmark::AddCustomContext(
        "instructions", std::string(Omniums::detail::pathName(Omniums::detail::chosenPath())));
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    registerConstructor();
    for (const Size& size : sizes) {
        registerMemory(size);
        for (Pattern pattern : patterns)
            registerSetRoutines(size, pattern, size.bytes <= (1u << 20));
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
