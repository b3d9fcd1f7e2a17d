#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace vantile {

/// All conversion to and from code page 932 goes through these two functions,
/// so that another converter could replace the one used now.

/// The text in code page 932, or nothing when a character has no faithful byte form
/// there (it would not decode back to itself).
/// The JIS forms 〜 ‖ − ¢ £ ¬ — are written as the bytes of ～ ∥ － ￠ ￡ ￢ ―,
/// which is how they decode.
std::optional<QByteArray> EncodeCp932(QStringView text);

/// The bytes read as code page 932, or nothing when they are not valid there
/// (including a lead byte cut off at the end).
std::optional<QString> DecodeCp932(QByteArrayView bytes);

} // namespace vantile
