#pragma once

#include <cstddef>

// Counts the bytes held through operator new in this program (the global operators are
// replaced in AllocationCounter.cpp), with a peak that can be reset before a measurement.
class AllocationCounter {
public:
    static std::size_t current();
    static std::size_t peak();
    static void resetPeak();  // peak := current
};
