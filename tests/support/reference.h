// A slow model of the set library, written step by step and member by member: one membership
// test per number, a working copy where the routine keeps one, texts built piece by piece. The
// library is compared with it on generated inputs; it throws the library's own errors and shows
// its messages through Omniums::showMessage.
#pragma once

#include "Omniums.h"

namespace Omniums::reference {

void memberPlace(std::uint32_t n, std::uint32_t& mask, std::uint32_t& byteIndex);
bool inOmnium(std::uint32_t n, const TarrSet& S);
void IncludeToOmnium(TarrSet& S, std::uint32_t n);
void excludeFromOmnium(std::uint32_t n, TarrSet& S);
std::uint32_t cardOmnium(const TarrSet& S);
void copyOmnium(TarrSet& Set1, const TarrSet& Set2);
void emptyOmnium(TarrSet& S);

void OmniumDifference(const TarrSet& A, const TarrSet& B, TarrSet& R);
void OmniumSum(const TarrSet& A, const TarrSet& B, TarrSet& R);
void OmniumInterSection(const TarrSet& A, const TarrSet& B, TarrSet& R);
bool OmniumsEqual(const TarrSet& A, const TarrSet& B);

void OmniumMembersText(const TarrSet& S, std::u16string& text);
void OmniumToConstructor(const TarrSet& S, std::u16string& text);

} // namespace Omniums::reference
