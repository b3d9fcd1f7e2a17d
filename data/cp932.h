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
/// there (it would not decode back to itself) or the converter is missing.
/// The JIS forms 〜 ‖ − ¢ £ ¬ — are written as the bytes of ～ ∥ － ￠ ￡ ￢ ―,
/// which is how they decode.
std::optional<QByteArray> EncodeCp932(QStringView text);

/// The bytes read as code page 932, or nothing when they are not valid there
/// (including a lead byte cut off at the end) or the converter is missing.
std::optional<QString> DecodeCp932(QByteArrayView bytes);

/// False when this system has no code page 932 converter.
bool Cp932Available();

} // namespace vantile
