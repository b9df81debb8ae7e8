// The two-set experiments: "+, -, *" and "compare 2 sets", and the three reports they print.
#pragma once

#include "Omniums.h"

/// "+, -, *": a random set and the full set of the working range, their difference, union and
/// intersection.
void operationsExperiment();

/// "compare 2 sets": two fixed sets of different lengths and whether they are equal.
void comparisonExperiment();

void showDifference(const Omniums::TarrSet& minuend, const Omniums::TarrSet& subtrahend);
void showSum(const Omniums::TarrSet& first, const Omniums::TarrSet& second,
             Omniums::TarrSet& result);
void showProduct(const Omniums::TarrSet& first, const Omniums::TarrSet& second,
                 Omniums::TarrSet& result);
