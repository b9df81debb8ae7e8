// Builds a set with the Omniums library, prints it both ways and checks the result.
#include <Omniums.h>
#include <cstdint>
#include <iostream>
#include <string>

namespace {

// The library's texts are 16-bit; these hold only ASCII.
std::string ascii(const std::u16string& text) {
    std::string out;
    for (char16_t c : text)
        out += static_cast<char>(c);
    return out;
}

} // namespace

int main() {
    Omniums::TarrSet set(3); // 3 bytes: room for the numbers 0 to 23
    for (std::uint32_t n : {0u, 1u, 2u, 3u, 4u, 5u, 14u, 22u})
        Omniums::IncludeToOmnium(set, n);
    Omniums::excludeFromOmnium(22, set);

    std::u16string constructor;
    std::u16string members;
    Omniums::OmniumToConstructor(set, constructor);
    Omniums::OmniumMembersText(set, members);
    std::cout << ascii(constructor) << '\n' << ascii(members) << '\n';

    // Read the constructor text back: the same members in a set sized by the largest one.
    std::u16string text = constructor;
    Omniums::TarrSet parsed;
    Omniums::OmniumConstructor(text, parsed);

    // A negative number is refused, not taken for 4294967295; the library's own errors reach
    // the caller as their types, across a shared library too.
    int refused = 0;
    try {
        Omniums::IncludeToOmnium(set, -1);
    } catch (const Omniums::RangeError&) {
        ++refused;
    }
    try {
        Omniums::inOmnium(0u, Omniums::TarrSet{});
    } catch (const Omniums::RangeError& e) {
        refused += std::string(e.what()) == "Range check error";
    }

    const bool right = constructor == u"[0..5,14]" && members == u"0, 1, 2, 3, 4, 5, 14" &&
                       Omniums::cardOmnium(set) == 7 && !Omniums::inOmnium(22, set) &&
                       parsed.size() == 2 && Omniums::OmniumsEqual(parsed, set) && refused == 2;
    if (!right)
        std::cerr << "omniums_consumer: unexpected result\n";
    return right ? 0 : 1;
}
