// The algebra, the two texts, counting and copying on arbitrary sets, against the member-by-member
// reference model: every set afterwards, the result, the messages and the error must agree.
//
// Input: byte 0 chooses the aliasing (0: R is a set of its own, 1: R is A, 2: R is B); then for
// each of A, B and R two bytes of length (high first, modulo 4097) and a fill byte; the rest is
// the sets' contents in the order A, B, R, the fill byte standing in once it runs out.
#include "Omniums.h"
#include "reference.h"
#include "units.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Omniums;

namespace {

struct Outcome {
    TarrSet a, b, r;
    std::vector<std::u16string> messages;
    std::string error;
    std::string value;   // a Boolean or count result
    std::u16string text; // a text result

    bool operator==(const Outcome&) const = default;
};

enum class Op { difference, sum, intersection, equal, members, constructor, card, copy };
const char* const opNames[] = {"OmniumDifference", "OmniumSum",         "OmniumInterSection",
                               "OmniumsEqual",     "OmniumMembersText", "OmniumToConstructor",
                               "cardOmnium",       "copyOmnium"};

struct Library {
    static void difference(const TarrSet& A, const TarrSet& B, TarrSet& R) {
        OmniumDifference(A, B, R);
    }
    static void sum(const TarrSet& A, const TarrSet& B, TarrSet& R) { OmniumSum(A, B, R); }
    static void intersection(const TarrSet& A, const TarrSet& B, TarrSet& R) {
        OmniumInterSection(A, B, R);
    }
    static bool equal(const TarrSet& A, const TarrSet& B) { return OmniumsEqual(A, B); }
    static void members(const TarrSet& S, std::u16string& t) { OmniumMembersText(S, t); }
    static void constructor(const TarrSet& S, std::u16string& t) { OmniumToConstructor(S, t); }
    static std::uint32_t card(const TarrSet& S) { return cardOmnium(S); }
    static void copy(TarrSet& S1, const TarrSet& S2) { copyOmnium(S1, S2); }
};

struct Model {
    static void difference(const TarrSet& A, const TarrSet& B, TarrSet& R) {
        reference::OmniumDifference(A, B, R);
    }
    static void sum(const TarrSet& A, const TarrSet& B, TarrSet& R) {
        reference::OmniumSum(A, B, R);
    }
    static void intersection(const TarrSet& A, const TarrSet& B, TarrSet& R) {
        reference::OmniumInterSection(A, B, R);
    }
    static bool equal(const TarrSet& A, const TarrSet& B) { return reference::OmniumsEqual(A, B); }
    static void members(const TarrSet& S, std::u16string& t) { reference::OmniumMembersText(S, t); }
    static void constructor(const TarrSet& S, std::u16string& t) {
        reference::OmniumToConstructor(S, t);
    }
    static std::uint32_t card(const TarrSet& S) { return reference::cardOmnium(S); }
    static void copy(TarrSet& S1, const TarrSet& S2) { reference::copyOmnium(S1, S2); }
};

template <class Impl>
Outcome run(Op op, int alias, const TarrSet& A, const TarrSet& B, const TarrSet& R) {
    Outcome out{A, B, R, {}, {}, {}, u"left as it was"};
    TarrSet& r = alias == 1 ? out.a : alias == 2 ? out.b : out.r;
    const MessageHandler previous =
        setMessageHandler([&out](const std::u16string& m) { out.messages.push_back(m); });
    try {
        switch (op) {
        case Op::difference:
            Impl::difference(out.a, out.b, r);
            break;
        case Op::sum:
            Impl::sum(out.a, out.b, r);
            break;
        case Op::intersection:
            Impl::intersection(out.a, out.b, r);
            break;
        case Op::equal:
            out.value = Impl::equal(out.a, out.b) ? "true" : "false";
            break;
        case Op::members:
            Impl::members(out.a, out.text);
            break;
        case Op::constructor:
            Impl::constructor(out.a, out.text);
            break;
        case Op::card:
            out.value = std::to_string(Impl::card(out.a));
            break;
        case Op::copy:
            Impl::copy(r, out.b);
            break;
        }
    } catch (const RangeError& e) {
        out.error = std::string("RangeError: ") + e.what();
    } catch (const OverflowError& e) {
        out.error = std::string("OverflowError: ") + e.what();
    } catch (const std::exception& e) {
        out.error = std::string("other: ") + e.what();
    }
    setMessageHandler(previous);
    return out;
}

std::string bytes(const TarrSet& s) {
    std::string out = std::to_string(s.size()) + " bytes:";
    for (std::size_t i = 0; i < s.size() && i < 48; ++i)
        out += ' ' + std::to_string(s[i]);
    return out;
}

std::string show(const Outcome& o) {
    std::string s = "\n    A " + bytes(o.a) + "\n    B " + bytes(o.b) + "\n    R " + bytes(o.r) +
                    "\n    value \"" + o.value + "\" text \"" + fuzz::printable(o.text) + "\"";
    for (const auto& m : o.messages)
        s += "\n    message: " + fuzz::printable(m);
    if (!o.error.empty())
        s += "\n    error: " + o.error;
    return s;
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
        const Outcome fast = run<Library>(op, a, A, B, R);
        const Outcome slow = run<Model>(op, a, A, B, R);
        if (!(fast == slow)) {
            std::fprintf(stderr,
                         "%s (aliasing %d): library and reference model differ\n"
                         "  library:%s\n  reference:%s\n",
                         opNames[k], a, show(fast).c_str(), show(slow).c_str());
            std::abort();
        }
    }
    return 0;
}
