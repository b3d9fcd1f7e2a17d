#include "cp932.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace vantile {

namespace {

// "windows-31j" is the Microsoft table (0x8160 is U+FF5E, NEC and IBM extensions);
// Qt only has it through ICU.
constexpr const char* CodecName = "windows-31j";

} // namespace

bool Cp932Available()
{
    return QStringEncoder(CodecName).isValid() && QStringDecoder(CodecName).isValid();
}

std::optional<QByteArray> EncodeCp932(QStringView text)
{
    QStringEncoder encoder(CodecName, QStringConverter::Flag::Stateless);
    if (!encoder.isValid())
        return std::nullopt;
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    // Characters without their own code could slip through as a best fit;
    // only a text that decodes back to itself is faithful.
    const std::optional<QString> back = DecodeCp932(bytes);
    if (!back || *back != text)
        return std::nullopt;
    return bytes;
}

std::optional<QString> DecodeCp932(QByteArrayView bytes)
{
    QStringDecoder decoder(CodecName, QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace vantile
