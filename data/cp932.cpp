#include "cp932.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace vantile {

namespace {

// "windows-31j" is the Microsoft table (0x8160 is U+FF5E, NEC and IBM extensions);
// Qt only has it through ICU.
constexpr const char* CodecName = "windows-31j";

// Input methods on Linux follow the JIS table for these characters; code page 932
// holds each under another code point, and its bytes decode to that one.
constexpr char16_t Cp932Form(char16_t c)
{
    switch (c) {
    case 0x301C: return 0xFF5E; // WAVE DASH, 81 60
    case 0x2016: return 0x2225; // DOUBLE VERTICAL LINE, 81 61
    case 0x2212: return 0xFF0D; // MINUS SIGN, 81 7C
    case 0x00A2: return 0xFFE0; // CENT SIGN, 81 91
    case 0x00A3: return 0xFFE1; // POUND SIGN, 81 92
    case 0x00AC: return 0xFFE2; // NOT SIGN, 81 CA
    case 0x2014: return 0x2015; // EM DASH, 81 5C
    default: return c;
    }
}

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
    QString converted;
    QStringView source = text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (Cp932Form(c) == c)
            continue;
        if (converted.isNull())
            converted = text.toString();
        converted[i] = QChar(Cp932Form(c));
    }
    if (!converted.isNull())
        source = converted;
    QByteArray bytes = encoder.encode(source);
    if (encoder.hasError())
        return std::nullopt;
    // Characters without their own code could slip through as a best fit;
    // only a text that decodes back to itself (in code page 932's form) is faithful.
    const std::optional<QString> back = DecodeCp932(bytes);
    if (!back || *back != source)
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
