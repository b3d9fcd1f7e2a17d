#include "cp932.h"

#include "generated/cp932table.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace vantile {

namespace {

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

constexpr std::uint16_t NoBytes = cp932::NoCharacter;

// The bytes of every UTF-16 unit, made once from the decoding table: a character takes its
// first byte form unless the table lists it as an exception.
const std::array<std::uint16_t, 65536>& EncodeTable()
{
    static const auto table = [] {
        std::array<std::uint16_t, 65536> bytes;
        bytes.fill(NoBytes);
        for (unsigned b = 0; b < 256; ++b) {
            const char16_t c = cp932::SingleByte[b];
            if (c != cp932::NoCharacter && bytes[c] == NoBytes)
                bytes[c] = static_cast<std::uint16_t>(b);
        }
        for (unsigned lead = 0; lead < 256; ++lead) {
            const unsigned row = cp932::LeadRow[lead];
            if (row == cp932::NoRow)
                continue;
            for (unsigned i = 0; i < cp932::TrailCount; ++i) {
                const char16_t c = cp932::DoubleByte[row][i];
                if (c != cp932::NoCharacter && bytes[c] == NoBytes)
                    bytes[c] = static_cast<std::uint16_t>(lead << 8 | (cp932::FirstTrail + i));
            }
        }
        for (const auto& [c, encoded] : cp932::EncodeExceptions)
            bytes[c] = encoded;
        return bytes;
    }();
    return table;
}

} // namespace

std::optional<QByteArray> EncodeCp932(QStringView text)
{
    const auto& table = EncodeTable();
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        // Surrogates have no entry: nothing beyond the BMP is in code page 932.
        const std::uint16_t encoded = table[Cp932Form(c.unicode())];
        if (encoded == NoBytes)
            return std::nullopt;
        if (encoded > 0xFF)
            bytes.append(static_cast<char>(encoded >> 8));
        bytes.append(static_cast<char>(encoded & 0xFF));
    }
    return bytes;
}

std::optional<QString> DecodeCp932(QByteArrayView bytes)
{
    // At most one character per byte: written in place, then cut to what was written.
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    char16_t* const first = out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        char16_t c = cp932::SingleByte[b];
        if (const unsigned row = cp932::LeadRow[b]; row != cp932::NoRow) {
            // A lead byte is no character of its own; cut off at the end, it is refused.
            if (++i == bytes.size())
                return std::nullopt;
            const unsigned trail = static_cast<unsigned char>(bytes[i]) - cp932::FirstTrail;
            c = trail < cp932::TrailCount ? cp932::DoubleByte[row][trail] : cp932::NoCharacter;
        }
        if (c == cp932::NoCharacter)
            return std::nullopt;
        *out++ = c;
    }
    text.truncate(out - first);
    return text;
}

} // namespace vantile
