/*
 * Defines the one bench object and the handlers' short names for its members, which stay bound
 * when startFreshBench assigns new values over it.
 */
#include "BenchState.h"

using Omniums::TarrSet;

Bench bench;
TarrSet& currentSet = bench.state.currentSet;
TarrSet& sandboxSet = bench.state.sandboxSet;
std::uint16_t& actionCounter = bench.state.actionCounter;
std::uint16_t& rangeTop = bench.state.rangeTop;

void startFreshBench() {
    bench = Bench{};
}

std::uint16_t raiseActionCounter() {
    if (actionCounter == UINT16_MAX) {
        actionCounter = 0;
        throw Omniums::OverflowError();
    }
    return ++actionCounter;
}
