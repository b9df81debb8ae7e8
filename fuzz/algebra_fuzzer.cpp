// The algebra, the two texts, counting and copying on arbitrary sets, against the member-by-member
// reference model, on every instruction path the processor has: every set afterwards, the result,
// the messages and the error must agree.
//
// Input: byte 0 chooses the aliasing (0: R is a set of its own, 1: R is A, 2: R is B); then for
// each of A, B and R two bytes of length (high first, modulo 4097) and a fill byte; the rest is
// the sets' contents in the order A, B, R, the fill byte standing in once it runs out.
#include "instructions.h"
#include "kernels.h"
#include "outcome.h"
#include "routines.h"
#include "text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

using namespace Omniums;
using test::Routines;

namespace {

/// Every set afterwards, the value or text returned, and how the call ended.
struct Result {
    TarrSet a, b, r;
    std::string value;   // a Boolean or count result
    std::u16string text; // a text result
    test::Outcome outcome;

    bool operator==(const Result&) const = default;
};

enum class Op { difference, sum, intersection, equal, members, constructor, card, copy };
const char* const opNames[] = {"OmniumDifference", "OmniumSum",         "OmniumInterSection",
                               "OmniumsEqual",     "OmniumMembersText", "OmniumToConstructor",
                               "cardOmnium",       "copyOmnium"};

Result run(const Routines& impl, Op op, int alias, const TarrSet& A, const TarrSet& B,
           const TarrSet& R) {
    Result out{A, B, R, {}, u"left as it was", {}};
    TarrSet& r = alias == 1 ? out.a : alias == 2 ? out.b : out.r;
    out.outcome = test::observe([&] {
        switch (op) {
        case Op::difference:
            return impl.OmniumDifference(out.a, out.b, r);
        case Op::sum:
            return impl.OmniumSum(out.a, out.b, r);
        case Op::intersection:
            return impl.OmniumInterSection(out.a, out.b, r);
        case Op::equal:
            out.value = impl.OmniumsEqual(out.a, out.b) ? "true" : "false";
            return;
        case Op::members:
            return impl.OmniumMembersText(out.a, out.text);
        case Op::constructor:
            return impl.OmniumToConstructor(out.a, out.text);
        case Op::card:
            out.value = std::to_string(impl.cardOmnium(out.a));
            return;
        case Op::copy:
            return impl.copyOmnium(r, out.b);
        }
    });
    return out;
}

std::string show(const Result& o) {
    std::ostringstream s;
    s << "\n    A " << test::bytes(o.a, 48) << "\n    B " << test::bytes(o.b, 48) << "\n    R "
      << test::bytes(o.r, 48) << "\n    value \"" << o.value << "\" text \""
      << test::printable(o.text) << "\"\n    " << o.outcome;
    return s.str();
}

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte(std::uint8_t otherwise = 0) { return at_ < size_ ? data_[at_++] : otherwise; }
    TarrSet set(std::size_t length, std::uint8_t fill) {
        TarrSet s(length);
        for (auto& b : s)
            b = byte(fill);
        return s;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 16384)
        return 0;
    Reader in(data, size);
    const int alias = in.byte() % 3;
    std::size_t length[3];
    std::uint8_t fill[3];
    for (int i = 0; i < 3; ++i) {
        const std::size_t high = in.byte();
        length[i] = (high << 8 | in.byte()) % 4097;
        fill[i] = in.byte();
    }
    const TarrSet A = in.set(length[0], fill[0]);
    const TarrSet B = in.set(length[1], fill[1]);
    const TarrSet R = in.set(length[2], fill[2]);

    for (int k = 0; k <= static_cast<int>(Op::copy); ++k) {
        const auto op = static_cast<Op>(k);
        const bool takesR =
            op == Op::difference || op == Op::sum || op == Op::intersection || op == Op::copy;
        const int a = takesR ? alias : 0;
        const Result slow = run(test::referenceModel, op, a, A, B, R);
        for (const detail::Path path : detail::allPaths) {
            if (!detail::processorHas(path))
                continue;
            detail::usePath(path);
            const Result fast = run(test::library, op, a, A, B, R);
            if (!(fast == slow)) {
                std::fprintf(stderr,
                             "%s (aliasing %d, path %s): library and reference model differ\n"
                             "  library:%s\n  reference:%s\n",
                             opNames[k], a, std::string(detail::pathName(path)).c_str(),
                             show(fast).c_str(), show(slow).c_str());
                std::abort();
            }
        }
    }
    return 0;
}
