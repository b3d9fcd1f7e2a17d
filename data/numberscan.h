#pragma once

#include <optional>
#include <string_view>

namespace vantile::detail {

/// Converts a checked decimal shape (-?digits[.digits][e[+-]digits], at least one
/// mantissa digit, no '+' on the mantissa) to the nearest double.
/// Underflow gives a signed zero; overflow gives nothing.
std::optional<double> ConvertDecimal(std::string_view ascii);

/// How a whole file field reads as a number.
enum class FieldNumberStatus { Ok, NotNumber, OutOfRange };

struct FieldNumber {
    FieldNumberStatus status = FieldNumberStatus::NotNumber;
    double value = 0.0;
};

/// The whole text must be one number: [+-] digits with at most one '.',
/// then optionally E or D, a sign and digits. ASCII only.
FieldNumber ParseNumberField(std::string_view text);

} // namespace vantile::detail
