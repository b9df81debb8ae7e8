// The library's routines and the reference model's, side by side under the library's names, so
// that a test, a fuzz target or a benchmark runs the same job on either.
#pragma once

#include "Omniums.h"
#include "outcome.h"
#include "reference.h"
#include "reference_parser.h"

#include <cstdint>
#include <string>

namespace Omniums::test {

using ResultRoutine = void (*)(const TarrSet&, const TarrSet&, TarrSet&);

struct Routines {
    bool (*inOmnium)(std::uint32_t, const TarrSet&);
    void (*IncludeToOmnium)(TarrSet&, std::uint32_t);
    void (*excludeFromOmnium)(std::uint32_t, TarrSet&);
    std::uint32_t (*cardOmnium)(const TarrSet&);
    void (*copyOmnium)(TarrSet&, const TarrSet&);
    void (*emptyOmnium)(TarrSet&);
    ResultRoutine OmniumDifference;
    ResultRoutine OmniumSum;
    ResultRoutine OmniumInterSection;
    bool (*OmniumsEqual)(const TarrSet&, const TarrSet&);
    void (*OmniumMembersText)(const TarrSet&, std::u16string&);
    void (*OmniumToConstructor)(const TarrSet&, std::u16string&);
    void (*OmniumConstructor)(std::u16string&, TarrSet&);
};

inline constexpr Routines library{
    &Omniums::inOmnium,         &Omniums::IncludeToOmnium,   &Omniums::excludeFromOmnium,
    &Omniums::cardOmnium,       &Omniums::copyOmnium,        &Omniums::emptyOmnium,
    &Omniums::OmniumDifference, &Omniums::OmniumSum,         &Omniums::OmniumInterSection,
    &Omniums::OmniumsEqual,     &Omniums::OmniumMembersText, &Omniums::OmniumToConstructor,
    &Omniums::OmniumConstructor};

inline constexpr Routines referenceModel{
    &reference::inOmnium,         &reference::IncludeToOmnium,   &reference::excludeFromOmnium,
    &reference::cardOmnium,       &reference::copyOmnium,        &reference::emptyOmnium,
    &reference::OmniumDifference, &reference::OmniumSum,         &reference::OmniumInterSection,
    &reference::OmniumsEqual,     &reference::OmniumMembersText, &reference::OmniumToConstructor,
    &reference::OmniumConstructor};

/// The three routines that write a result set R from A and B.
struct ResultRoutineName {
    const char* name;
    ResultRoutine Routines::*routine;
};

inline constexpr ResultRoutineName resultRoutines[] = {
    {"OmniumDifference", &Routines::OmniumDifference},
    {"OmniumSum", &Routines::OmniumSum},
    {"OmniumInterSection", &Routines::OmniumInterSection},
};

/// What OmniumConstructor leaves: the text, the set, and how the call ended.
struct Parsed {
    std::u16string text;
    TarrSet result;
    Outcome outcome;

    bool operator==(const Parsed&) const = default;
};

/// Runs impl's OmniumConstructor on copies of text and result.
Parsed parse(const Routines& impl, std::u16string text, TarrSet result);

} // namespace Omniums::test
