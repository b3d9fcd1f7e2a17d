#include "cp932.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QThreadStorage>

#include <algorithm>
#include <optional>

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

// Opening an ICU converter costs far more than converting a name, so each thread keeps
// one of each kind. They are built in place: a converter moved into another reports its
// errors to the object it was moved from, and resetState() would close it. After an error
// the one that saw it is dropped and the next call builds a fresh one.
template <typename Converter>
class ThreadConverter {
public:
    Converter& Get()
    {
        if (!m_converter)
            m_converter.emplace(CodecName, QStringConverter::Flag::Stateless);
        return *m_converter;
    }
    void Drop() { m_converter.reset(); }

private:
    std::optional<Converter> m_converter;
};

struct Converters {
    ThreadConverter<QStringEncoder> encoder;
    ThreadConverter<QStringDecoder> decoder;
};

// Qt's thread storage rather than thread_local, whose __tls_get_addr calls would add the
// dynamic linker to the program's needed libraries, which the package checks refuse.
Converters& ThreadConverters()
{
    static QThreadStorage<Converters*> storage;
    if (!storage.hasLocalData())
        storage.setLocalData(new Converters);
    return *storage.localData();
}

bool IsAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

bool IsAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether ASCII is its own form in code page 932 here, asked once of the converter itself.
bool AsciiIsItself()
{
    static const bool same = [] {
        QByteArray ascii(0x80, Qt::Uninitialized);
        for (int c = 0; c < 0x80; ++c)
            ascii[c] = static_cast<char>(c);
        QStringEncoder encoder(CodecName, QStringConverter::Flag::Stateless);
        QStringDecoder decoder(CodecName, QStringConverter::Flag::Stateless);
        if (!encoder.isValid() || !decoder.isValid())
            return false;
        const QString text = QString::fromLatin1(ascii);
        const QByteArray encoded = encoder.encode(text);
        const QString decoded = decoder.decode(ascii);
        return !encoder.hasError() && !decoder.hasError() && encoded == ascii && decoded == text;
    }();
    return same;
}

} // namespace

bool Cp932Available()
{
    return ThreadConverters().encoder.Get().isValid() && ThreadConverters().decoder.Get().isValid();
}

std::optional<QByteArray> EncodeCp932(QStringView text)
{
    if (IsAscii(text) && AsciiIsItself())
        return text.toLatin1();
    QStringEncoder& encoder = ThreadConverters().encoder.Get();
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
    if (encoder.hasError()) {
        ThreadConverters().encoder.Drop();
        return std::nullopt;
    }
    // Characters without their own code could slip through as a best fit;
    // only a text that decodes back to itself (in code page 932's form) is faithful.
    const std::optional<QString> back = DecodeCp932(bytes);
    if (!back || *back != source)
        return std::nullopt;
    return bytes;
}

std::optional<QString> DecodeCp932(QByteArrayView bytes)
{
    if (IsAscii(bytes) && AsciiIsItself())
        return QString::fromLatin1(bytes);
    QStringDecoder& decoder = ThreadConverters().decoder.Get();
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        ThreadConverters().decoder.Drop();
        return std::nullopt;
    }
    return text;
}

} // namespace vantile
