#pragma once

#include "data/numberformat.h"
#include "data/numberscan.h"
#include "data/numbertext.h"

#include <optional>
#include <string_view>

namespace vantile::reference {

/// The reader and the writer of number texts as they were, for comparison.
std::optional<double> ParseLeadingNumber(QStringView text);
QString NumberText(const TaggedNumber& value);
std::optional<double> ConvertDecimal(std::string_view ascii);
/// The file field reader as it was: only an ASCII field can be a number.
detail::FieldNumber ParseNumberField(QStringView field);

} // namespace vantile::reference
