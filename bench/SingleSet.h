// Texts of the left half that the window's start-up and the experiments share.
#pragma once

#include "Omniums.h"

#include <QString>
#include <cstddef>

/// "The TarrSet type declared in unit Omniums allows to register ..." for a set of that length.
QString capacityText(std::size_t bytes);

/// The cardinality phrase and the member list, computed in that order.
QString phraseAndMembers(const Omniums::TarrSet& set);
