#include "icucp932.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <optional>

namespace vantile::icu {

namespace {

constexpr const char* CodecName = "windows-31j";

// The same seven characters that the program maps.
char16_t Cp932Form(char16_t c)
{
    switch (c) {
    case 0x301C: return 0xFF5E;
    case 0x2016: return 0x2225;
    case 0x2212: return 0xFF0D;
    case 0x00A2: return 0xFFE0;
    case 0x00A3: return 0xFFE1;
    case 0x00AC: return 0xFFE2;
    case 0x2014: return 0x2015;
    default: return c;
    }
}

// ICU's table, from IBM's code pages, swaps three controls: byte 1A reads as U+001C, 1C as
// U+007F and 7F as U+001A. Code page 932 maps every ASCII byte to itself, as Windows
// writes these files; the reference puts them back.
char16_t FromIcu(char16_t c)
{
    switch (c) {
    case 0x001C: return 0x001A;
    case 0x007F: return 0x001C;
    case 0x001A: return 0x007F;
    default: return c;
    }
}

char16_t ToIcu(char16_t c)
{
    switch (c) {
    case 0x001A: return 0x001C;
    case 0x001C: return 0x007F;
    case 0x007F: return 0x001A;
    default: return c;
    }
}

// One converter of each kind, reused as the program reused them, and built afresh after an
// error (in place: a moved converter reports its errors to the object it was moved from).
// Single-threaded, as the tools and tests that use it are.
template <typename Converter>
Converter& Reused(std::optional<Converter>& slot)
{
    if (!slot)
        slot.emplace(CodecName, QStringConverter::Flag::Stateless);
    return *slot;
}

std::optional<QStringEncoder> encoderSlot;
std::optional<QStringDecoder> decoderSlot;

} // namespace

bool Available()
{
    return Reused(encoderSlot).isValid() && Reused(decoderSlot).isValid();
}

std::optional<QString> Decode(QByteArrayView bytes)
{
    QStringDecoder& decoder = Reused(decoderSlot);
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        decoderSlot.reset();
        return std::nullopt;
    }
    for (QChar& c : text)
        c = QChar(FromIcu(c.unicode()));
    return text;
}

std::optional<QByteArray> EncodeFaithful(QStringView text)
{
    QStringEncoder& encoder = Reused(encoderSlot);
    if (!encoder.isValid())
        return std::nullopt;
    QString icuText = text.toString();
    for (QChar& c : icuText)
        c = QChar(ToIcu(c.unicode()));
    QByteArray bytes = encoder.encode(icuText);
    if (encoder.hasError()) {
        encoderSlot.reset();
        return std::nullopt;
    }
    const std::optional<QString> back = Decode(bytes);
    if (!back || *back != text)
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> Encode(QStringView text)
{
    QString converted = text.toString();
    for (QChar& c : converted)
        c = QChar(Cp932Form(c.unicode()));
    return EncodeFaithful(converted);
}

} // namespace vantile::icu
