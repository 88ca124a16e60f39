#pragma once
// Watches operator new for the regression tests of oversized size claims: this program replaces
// the global operator new so that the largest single request can be read back.
#include <cstddef>

// The largest request made through operator new since the last reset.
std::size_t largestAllocationRequest();

// Starts a new watch.
void resetLargestAllocationRequest();
