/*
 * Builds sets from member lists, runs a constructor routine while recording how it ended, and
 * renders texts, sets and errors for display. parse returns the text and set it worked on together
 * with the outcome from observe, so two implementations can be compared by value. Message texts
 * pass through printable, which escapes whatever is not printable ASCII.
 */
#include "outcome.h"
#include "routines.h"
#include "sets.h"
#include "text.h"

#include <cstdio>
#include <exception>

namespace Omniums::test {

std::string printable(std::u16string_view text, std::size_t limit) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
        const char16_t c = text[i];
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hex[(c >> shift) & 0xF];
        }
    }
    if (text.size() > limit) {
        out += "... (";
        out += std::to_string(text.size());
        out += " units)";
    }
    return out;
}

std::string bytes(const TarrSet& set, std::size_t limit) {
    std::string out = "[";
    out += std::to_string(set.size());
    out += ']';
    for (std::size_t i = 0; i < set.size() && i < limit; ++i) {
        // Room for a space, two hexadecimal digits and the terminating null.
        char digits[4];
        std::snprintf(digits, sizeof digits, " %02x", set[i]);
        out += digits;
    }
    if (set.size() > limit)
        out += " ...";
    return out;
}

namespace {

template <class Members>
TarrSet setOfMembers(std::size_t length, const Members& members) {
    TarrSet s(length, 0);
    // Member n is bit n % 8 of byte n / 8: 10 sets bit 2 of byte 1, giving 0x04.
    for (std::uint32_t n : members)
        s.at(n / 8) = static_cast<std::uint8_t>(s.at(n / 8) | (1u << (n % 8)));
    return s;
}

} // namespace

TarrSet setOf(std::size_t length, std::initializer_list<std::uint32_t> members) {
    return setOfMembers(length, members);
}

TarrSet setOf(std::size_t length, const std::vector<std::uint32_t>& members) {
    return setOfMembers(length, members);
}

std::string currentError() {
    // Rethrows the exception being handled in order to sort it by type, so this must be called
    // from within a handler; with none active, throw ends the program.
    try {
        throw;
    } catch (const RangeError& e) {
        return std::string("RangeError: ") + e.what();
    } catch (const OverflowError& e) {
        return std::string("OverflowError: ") + e.what();
    } catch (const ConversionError& e) {
        std::string out = "ConversionError: ";
        // Not shortened, since errors that differ only past a cut could then read the same.
        out += printable(e.message(), noLimit);
        out += " / ";
        out += e.what();
        return out;
    } catch (const std::exception& e) {
        return std::string("other: ") + e.what();
    } catch (...) {
        return "not a std::exception";
    }
}

Parsed parse(const Routines& impl, std::u16string text, TarrSet result) {
    Parsed out{std::move(text), std::move(result), {}};
    // The routine works directly on out's members, so changes it made before an error remain there
    // for comparison.
    out.outcome = observe([&] { impl.OmniumConstructor(out.text, out.result); });
    return out;
}

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    out << "{messages:";
    for (const auto& m : outcome.messages)
        out << " \"" << printable(m) << "\"";
    return out << "; error: " << (outcome.error.empty() ? "none" : outcome.error) << "}";
}

} // namespace Omniums::test
