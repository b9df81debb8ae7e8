// The set-constructor parser on any text, against the step-by-step reference model: the text it
// leaves, the result's bytes, the messages and the error must all agree.
#include "Omniums.h"
#include "reference_parser.h"
#include "units.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Omniums;

namespace {

struct Outcome {
    std::u16string text;
    TarrSet result;
    std::vector<std::u16string> messages;
    std::string error; // kind and text, empty when none

    bool operator==(const Outcome&) const = default;
};

template <typename Parse>
Outcome run(Parse parse, const std::u16string& text, const TarrSet& result) {
    Outcome out{text, result, {}, {}};
    const MessageHandler previous =
        setMessageHandler([&out](const std::u16string& m) { out.messages.push_back(m); });
    try {
        parse(out.text, out.result);
    } catch (const RangeError& e) {
        out.error = std::string("RangeError: ") + e.what();
    } catch (const OverflowError& e) {
        out.error = std::string("OverflowError: ") + e.what();
    } catch (const ConversionError& e) {
        out.error = "ConversionError: " + fuzz::printable(e.message()) + " / " + e.what();
    } catch (const std::exception& e) {
        out.error = std::string("other: ") + e.what();
    }
    setMessageHandler(previous);
    return out;
}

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

void report(const char* what, const std::u16string& typed, const Outcome& fast,
            const Outcome& slow) {
    auto show = [](const Outcome& o) {
        std::string s = "text \"" + fuzz::printable(o.text) + "\" bytes";
        for (std::size_t i = 0; i < o.result.size() && i < 64; ++i)
            s += ' ' + std::to_string(o.result[i]);
        if (o.result.size() > 64)
            s += " ... (" + std::to_string(o.result.size()) + " bytes)";
        for (const auto& m : o.messages)
            s += "\n    message: " + fuzz::printable(m);
        if (!o.error.empty())
            s += "\n    error: " + o.error;
        return s;
    };
    std::fprintf(stderr, "%s\n  typed: %s\n  library:   %s\n  reference: %s\n", what,
                 fuzz::printable(typed).c_str(), show(fast).c_str(), show(slow).c_str());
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

    const Outcome fast =
        run([](std::u16string& t, TarrSet& r) { OmniumConstructor(t, r); }, typed, given);
    if (largest > 8191) {
        if (fast.error.empty() && fast.messages.empty() &&
            fast.result.size() != static_cast<std::size_t>(largest / 8 + 1))
            report("result not sized by the largest number", typed, fast, fast);
        return 0;
    }
    // The reference deletes one character at a time: hand it long texts cleaned already, which
    // cleaning leaves as they are.
    const std::u16string forModel = typed.size() > 4096 ? clean : typed;
    const Outcome slow = run(
        [](std::u16string& t, TarrSet& r) { reference::OmniumConstructor(t, r); }, forModel, given);
    if (!(fast == slow))
        report("library and reference model differ", typed, fast, slow);
    return 0;
}
