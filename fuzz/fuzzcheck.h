#pragma once

// A property of the code under test that must hold for every input. A failure
// prints what broke and aborts, which libFuzzer and the corpus runner both
// report as a crash.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#define FUZZ_CHECK(condition, what)                                                    \
    do {                                                                               \
        if (!(condition)) {                                                            \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, what); \
            std::abort();                                                              \
        }                                                                              \
    } while (false)

/// True when b is no farther from a than writing a with 7 significant digits
/// and reading the nearest single back can move it: 5e-7 relative for the
/// digits, 2^-24 for the single, half the smallest single below the normal range.
inline bool WithinSingleTextRounding(float a, float b)
{
    const double difference = std::fabs(static_cast<double>(a) - static_cast<double>(b));
    return difference <= 5.6e-7 * std::fabs(static_cast<double>(a)) + std::numeric_limits<float>::denorm_min();
}
