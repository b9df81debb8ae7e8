// The set-constructor parser on any text, against the step-by-step reference model: the text it
// leaves, the result's bytes, the messages and the error must all agree.
#include "outcome.h"
#include "routines.h"
#include "text.h"
#include "units.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

using namespace Omniums;
using test::Parsed;
using test::printable;

namespace {

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

/// What cleaning leaves: nothing before the first digit, then only digits, commas and dots.
std::u16string cleaned(const std::u16string& text) {
    std::u16string out;
    bool started = false;
    for (char16_t c : text) {
        started = started || isDigit(c);
        if (started && (isDigit(c) || c == u',' || c == u'.'))
            out += c;
    }
    return out;
}

/// The largest number of a cleaned text, or -1 if a run exceeds 2147483647.
std::int64_t largestNumber(const std::u16string& text) {
    std::int64_t largest = 0;
    std::int64_t value = -1;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && isDigit(text[i])) {
            value = (value < 0 ? 0 : value) * 10 + (text[i] - u'0');
            if (value > 2147483647)
                return -1;
        } else if (value >= 0) {
            largest = value > largest ? value : largest;
            value = -1;
        }
    }
    return largest;
}

void report(const char* what, const std::u16string& typed, const Parsed& fast, const Parsed& slow) {
    auto show = [](const Parsed& o) {
        std::ostringstream s;
        s << "text \"" << printable(o.text) << "\" bytes " << test::bytes(o.result, 64) << "\n    "
          << o.outcome;
        return s.str();
    };
    std::fprintf(stderr, "%s\n  typed: %s\n  library:   %s\n  reference: %s\n", what,
                 printable(typed).c_str(), show(fast).c_str(), show(slow).c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 140000)
        return 0;
    const std::u16string typed = fuzz::unitsFrom(data, size);
    const std::u16string clean = cleaned(typed);
    const std::int64_t largest = clean.size() > 65535 ? 0 : largestNumber(clean);
    // The reference pays for every range with the whole set; large sets get the library alone.
    if (largest > (std::int64_t{1} << 24))
        return 0;

    TarrSet given;
    if (size % 3 == 1)
        given = {0xAA};
    else if (size % 3 == 2)
        given = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE};

    const Parsed fast = test::parse(test::library, typed, given);
    if (largest > 8191) {
        if (fast.outcome == test::Outcome{} &&
            fast.result.size() != static_cast<std::size_t>(largest / 8 + 1))
            report("result not sized by the largest number", typed, fast, fast);
        return 0;
    }
    // The reference deletes one character at a time: hand it long texts cleaned already, which
    // cleaning leaves as they are.
    const std::u16string forModel = typed.size() > 4096 ? clean : typed;
    const Parsed slow = test::parse(test::referenceModel, forModel, given);
    if (!(fast == slow))
        report("library and reference model differ", typed, fast, slow);
    return 0;
}
