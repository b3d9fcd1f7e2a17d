#pragma once

// Text to numbers (numberscan.cpp): the leading number of typed text, the whole number of a
// file field, and the conversion that the writer checks its digits with. Both readers share
// one scanner.

#include <QStringView>

#include <cmath>
#include <optional>
#include <string_view>

namespace vantile {

namespace detail {
/// ParseLeadingNumber with NaN for nothing, which no text reads as: a plain double comes
/// back faster than an optional.
double ParseLeadingValue(QStringView text);
} // namespace detail

/// The leading number of a free text. Blanks anywhere are ignored, full-width
/// digits, signs, the full stop and the ideographic space count as ASCII, and so do
/// the minus and full stop forms input methods write (− ー as "-", 。 ｡ as ".").
/// A text without a leading number gives 0; one beyond the double range gives nothing.
inline std::optional<double> ParseLeadingNumber(QStringView text)
{
    const double value = detail::ParseLeadingValue(text);
    if (std::isnan(value))
        return std::nullopt;
    return value;
}

namespace detail {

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

} // namespace detail

} // namespace vantile
