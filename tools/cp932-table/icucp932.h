#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace vantile::icu {

/// Code page 932 through ICU's "windows-31j" converter, as the program converted before it
/// had a table of its own: the reference that the table is made from and checked against.

/// The text's bytes, or nothing when ICU reports an error or the bytes do not decode back
/// to the same text (a best fit). Here and in Decode, the three controls that ICU's table
/// swaps (1A, 1C, 7F) are themselves, as in code page 932.
std::optional<QByteArray> EncodeFaithful(QStringView text);
/// EncodeFaithful after the seven JIS forms are written as their code page 932 forms.
std::optional<QByteArray> Encode(QStringView text);
/// The bytes as text, or nothing when ICU reports an error.
std::optional<QString> Decode(QByteArrayView bytes);
/// False when this Qt has no ICU converter for the code page.
bool Available();

} // namespace vantile::icu
