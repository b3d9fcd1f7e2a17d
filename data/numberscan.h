#pragma once

// Reading numbers inside data/: the file field reader and the conversion the writer checks
// its digits with. Typed text is read by ParseLeadingNumber (numbertext.h); both readers
// share one scanner (numberscan.cpp).

#include <QStringView>

#include <optional>
#include <string_view>

namespace vantile::detail {

/// The nearest double to a checked decimal shape (-?digits[.digits][e[+-]digits], at least
/// one mantissa digit, no '+' on the mantissa). Underflow gives a signed zero; overflow gives
/// nothing.
std::optional<double> ConvertDecimal(std::string_view ascii);

/// How a whole file field reads as a number.
enum class FieldNumberStatus { Ok, NotNumber, OutOfRange };

struct FieldNumber {
    FieldNumberStatus status = FieldNumberStatus::NotNumber;
    double value = 0.0;
};

/// The whole field must be one number in the file's form: [+-] digits with at most one '.',
/// then optionally E or D, a sign and digits. ASCII only, with nothing before or after it.
FieldNumber ParseNumberField(QStringView field);

} // namespace vantile::detail
