// Tagged numbers as doubles, and the narrowing conversions.

#include "numbertext.h"

#include <cmath>
#include <type_traits>

namespace vantile {

// Widens whichever number a tagged value holds to double, an empty one giving 0, and narrows
// doubles to float or 16-bit integer, with no result where the rounded value would not fit.
double NumberValue(const TaggedNumber& value)
{
    return std::visit(
        [](const auto& held) -> double {
            if constexpr (std::is_same_v<std::decay_t<decltype(held)>, std::monostate>)
                return 0.0;
            else
                return static_cast<double>(held);
        },
        value);
}

std::optional<float> ToSingle(double value)
{
    if (std::isnan(value))
        return std::nullopt;
    // Round-to-nearest overflows at FLT_MAX plus half an ulp: 2^128 - 2^103.
    constexpr double overflow = 340282356779733661637539395458142568448.0;
    // The limit itself is a tie that would round up out of range, hence >=; infinities stop here
    // too.
    if (std::fabs(value) >= overflow)
        return std::nullopt;
    return static_cast<float>(value);
}

std::optional<std::int16_t> ToInt16(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double floor = std::floor(value);
    const double fraction = value - floor;
    double rounded = floor;
    // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 (floor -3, odd) gives -2.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0))
        rounded = floor + 1.0;
    // Tested after rounding, so 32767.4 fits while 32767.5 becomes 32768 and is refused; -32768.5
    // rounds to -32768 and fits.
    if (rounded < -32768.0 || rounded > 32767.0)
        return std::nullopt;
    return static_cast<std::int16_t>(rounded);
}

} // namespace vantile
