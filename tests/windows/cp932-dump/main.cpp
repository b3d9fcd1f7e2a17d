// Writes what the program's code page 932 conversion gives for every UTF-16 unit, every
// surrogate pair of planes 1 and 2, and every one- and two-byte sequence, one line each:
//   E 0041 41          a text and its bytes
//   E D840DC0B -       a refused text
//   D 8140 3000        bytes and their text
//   D 81 -             refused bytes
// The Linux and the Windows build must write the same file (make test-windows compares
// them). On Windows, --win32 writes what the system's own conversion gives instead.

#include "data/cp932.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QStringView>

#include <cstdio>
#include <functional>
#include <optional>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

using Encoder = std::function<std::optional<QByteArray>(QStringView)>;
using Decoder = std::function<std::optional<QString>(QByteArrayView)>;

#ifdef Q_OS_WIN
// The Win32 calls with their errors checked: a character without its own bytes sets
// usedDefault, a bad byte sequence fails.
std::optional<QByteArray> Win32Encode(QStringView text)
{
    char bytes[16];
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, reinterpret_cast<const wchar_t*>(text.utf16()),
                                      int(text.size()), bytes, sizeof bytes, nullptr, &usedDefault);
    if (n <= 0 || usedDefault)
        return std::nullopt;
    return QByteArray(bytes, n);
}

std::optional<QString> Win32Decode(QByteArrayView bytes)
{
    wchar_t text[16];
    const int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()), text, 16);
    if (n <= 0)
        return std::nullopt;
    return QString::fromWCharArray(text, n);
}
#endif

QByteArray Hex(QStringView text)
{
    QByteArray hex;
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex;
}

QByteArray Hex(QByteArrayView bytes)
{
    return bytes.toByteArray().toHex().toUpper();
}

QByteArray Dump(const Encoder& encode, const Decoder& decode)
{
    QByteArray out;
    out.reserve(4 << 20);
    const auto text = [&](QStringView input) {
        const std::optional<QByteArray> bytes = encode(input);
        out += "E " + Hex(input) + ' ' + (bytes ? Hex(*bytes) : QByteArray("-")) + '\n';
    };
    const auto bytes = [&](QByteArrayView input) {
        const std::optional<QString> decoded = decode(input);
        out += "D " + Hex(input) + ' ' + (decoded ? Hex(*decoded) : QByteArray("-")) + '\n';
    };
    for (unsigned c = 0; c < 0x10000; ++c) {
        const QChar unit(static_cast<char16_t>(c));
        text(QStringView(&unit, 1));
    }
    for (char32_t c = 0x10000; c < 0x30000; ++c) {
        const char16_t pair[2] = {QChar::highSurrogate(c), QChar::lowSurrogate(c)};
        text(QStringView(pair, 2));
    }
    for (unsigned b = 0; b < 0x100; ++b) {
        const char one = static_cast<char>(b);
        bytes(QByteArrayView(&one, 1));
    }
    for (unsigned b = 0; b < 0x10000; ++b) {
        const char two[2] = {static_cast<char>(b >> 8), static_cast<char>(b)};
        bytes(QByteArrayView(two, 2));
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool win32 = args.removeAll(QStringLiteral("--win32")) > 0;
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: cp932_dump [--win32] OUTPUT\n");
        return 2;
    }
    Encoder encode = [](QStringView text) { return vantile::EncodeCp932(text); };
    Decoder decode = [](QByteArrayView bytes) { return vantile::DecodeCp932(bytes); };
    if (win32) {
#ifdef Q_OS_WIN
        encode = Win32Encode;
        decode = Win32Decode;
#else
        std::fprintf(stderr, "cp932_dump: --win32 is for the Windows build\n");
        return 2;
#endif
    }
    QFile file(args.first());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(Dump(encode, decode)) < 0
        || !file.flush()) {
        std::fprintf(stderr, "cp932_dump: cannot write %s\n", qPrintable(args.first()));
        return 1;
    }
    return 0;
}
