// This test program's operator new counts what it hands out: the bytes asked
// for while counting is on, and the blocks not yet given back at any time.
#pragma once

#include <atomic>
#include <cstddef>

extern std::atomic<bool> counting;
extern std::atomic<size_t> counted;
extern std::atomic<long> live_blocks;
