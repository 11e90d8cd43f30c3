#pragma once

#include <cstdint>

// Counts the bytes the process holds from malloc and its kin, so that a
// benchmark can report the most memory it held at once. Only linked into
// benchmarks: it replaces the C library's allocation entry points.
namespace AllocationMeter {

std::int64_t current();
// Starts a new peak at the current level.
void resetPeak();
std::int64_t peak();

} // namespace AllocationMeter
