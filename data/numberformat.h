#pragma once

// Numbers to text (numberformat.cpp).

#include "numbertext.h"

#include <QString>

namespace vantile {

/// 7 significant digits for a single, 15 for a double, plain decimal where it fits.
QString NumberText(const TaggedNumber& value);

/// NumberText(ParseLeadingNumber(NumberText(value))), the outer step in double precision.
QString ReparsedText(const TaggedNumber& value);

} // namespace vantile
