// The number fields' conversion against a plain model of its rules: blanks (codes up to 32) off
// both ends, an optional "+" or "-", then decimal digits, or hexadecimal digits after "$", "x",
// "X", "0x" or "0X"; anything else, nothing, or a value outside the signed 32-bit range fails.
#include "Omniums.h"
#include "text.h"
#include "units.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Works on its own copy, which it strips from the front step by step, so the caller's text stays
// whole for the messages.
std::optional<std::int32_t> model(std::u16string text) {
    while (!text.empty() && text.front() <= u' ')
        text.erase(0, 1);
    while (!text.empty() && text.back() <= u' ')
        text.pop_back();
    bool negative = false;
    if (!text.empty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        text.erase(0, 1);
    }
    int base = 10;
    // The sign is already off, so "-$10" gives -16, while "$-10" fails at the inner "-". A plain
    // "0" matches no prefix and stays decimal.
    if (text.starts_with(u"0x") || text.starts_with(u"0X")) {
        base = 16;
        text.erase(0, 2);
    } else if (text.starts_with(u"$") || text.starts_with(u"x") || text.starts_with(u"X")) {
        base = 16;
        text.erase(0, 1);
    }
    // Catches blanks alone, a lone sign and a bare prefix such as "0x"; the loop below would run
    // zero times and yield 0 for them.
    if (text.empty())
        return std::nullopt;
    // The magnitude, saturated far above the limit.
    std::uint64_t magnitude = 0;
    for (char16_t c : text) {
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            return std::nullopt;
        magnitude =
            magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        // Capping at 2^40 keeps the next step below 2^45, so 64 bits never wrap however many
        // digits follow. A capped value times 10 or 16 exceeds the cap again, so it stays out of
        // range to the end.
        if (magnitude > (std::uint64_t{1} << 40))
            magnitude = std::uint64_t{1} << 40;
    }
    // The sign is applied in 64 bits because the range is lopsided: 2147483648 passes with "-" and
    // fails without. "$FFFFFFFF" is 4294967295 and fails; it does not become -1.
    const std::int64_t value =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

[[noreturn]] void differ(const std::u16string& text, const std::string& what) {
    std::fprintf(stderr, "conversion of \"%s\": %s\n", Omniums::test::printable(text).c_str(),
                 what.c_str());
    std::abort();
}

std::string shown(std::optional<std::int32_t> v) {
    return v ? std::to_string(*v) : std::string("fails");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 512)
        return 0;
    const std::u16string text = fuzz::unitsFrom(data, size);
    const std::optional<std::int32_t> expected = model(text);
    const std::optional<std::int32_t> got = Omniums::tryStrToInt(text);
    if (got != expected)
        differ(text, "tryStrToInt gives " + shown(got) + ", the rules " + shown(expected));
    try {
        const std::int32_t value = Omniums::strToInt(text);
        // An empty expectation is tested first, so it is never dereferenced.
        if (!expected || value != *expected)
            differ(text,
                   "strToInt gives " + std::to_string(value) + ", the rules " + shown(expected));
    } catch (const Omniums::ConversionError& e) {
        if (expected)
            differ(text, "strToInt fails, the rules give " + std::to_string(*expected));
        // The error must carry the text as passed in, blanks, sign and prefix included.
        if (e.text() != text || e.message() != u"'" + text + u"' is not a valid integer value")
            differ(text,
                   "the conversion error names \"" + Omniums::test::printable(e.text()) + "\"");
    }
    return 0;
}
