#pragma once

// The tagged number and the conversions between its kinds. Its text is numberformat.h's,
// and the reading of text is numberscan.h's.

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

/// Nearest single, ties to even; nothing when the value leaves the single range.
std::optional<float> ToSingle(double value);

/// Nearest integer, ties to even; nothing outside -32768..32767.
std::optional<std::int16_t> ToInt16(double value);

} // namespace vantile
