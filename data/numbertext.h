#pragma once

#include <QString>
#include <QStringView>

#include <cmath>
#include <cstdint>
#include <optional>
#include <variant>

namespace vantile {

/// A number that is empty or holds a 16-bit integer, a single or a double.
/// It keeps the kind of the value last stored; an empty one reads as 0.
using TaggedNumber = std::variant<std::monostate, std::int16_t, float, double>;

/// The value as a double; empty reads as 0.
double NumberValue(const TaggedNumber& value);

/// An x of the point table as a tagged number: empty when it was never set.
inline TaggedNumber Tagged(const std::optional<double>& value)
{
    return value ? TaggedNumber(*value) : TaggedNumber();
}

/// The leading number of a free text. Blanks anywhere are ignored, full-width
/// digits, signs, the full stop and the ideographic space count as ASCII, and so do
/// the minus and full stop forms input methods write (− ー as "-", 。 ｡ as ".").
/// A text without a leading number gives 0; one beyond the double range gives nothing.
std::optional<double> ParseLeadingNumber(QStringView text);

namespace detail {
/// ParseLeadingNumber with NaN for nothing, which no text reads as: a plain double comes
/// back faster than an optional.
double ParseLeadingValue(QStringView text);
} // namespace detail

inline std::optional<double> ParseLeadingNumber(QStringView text)
{
    const double value = detail::ParseLeadingValue(text);
    if (std::isnan(value))
        return std::nullopt;
    return value;
}

/// 7 significant digits for a single, 15 for a double, plain decimal where it fits.
QString NumberText(const TaggedNumber& value);

/// NumberText(ParseLeadingNumber(NumberText(value))), the outer step in double precision.
QString ReparsedText(const TaggedNumber& value);

/// Nearest single, ties to even; nothing when the value leaves the single range.
std::optional<float> ToSingle(double value);

/// Nearest integer, ties to even; nothing outside -32768..32767.
std::optional<std::int16_t> ToInt16(double value);

} // namespace vantile
