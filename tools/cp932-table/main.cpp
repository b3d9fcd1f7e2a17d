// Writes data/generated/cp932table.{h,cpp}: code page 932 as ICU's "windows-31j" converter
// has it, so that every build of the program converts the same way without ICU. Run by
// `make cp932-table`.

#include "icucp932.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

namespace {

constexpr char16_t None = 0xFFFF;

[[noreturn]] void Fail(const char* what, unsigned value)
{
    std::fprintf(stderr, "cp932-table: %s (%04X)\n", what, value);
    std::exit(1);
}

QString Hex(unsigned value, int digits = 4)
{
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(digits, u'0');
}

// Numbers, `perLine` to a line, each line indented by `indent`.
QString Rows(const std::vector<unsigned>& values, std::size_t perLine, const QString& indent,
             int digits = 4)
{
    QString text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        text += (i % perLine == 0 ? indent : QStringLiteral(" ")) + Hex(values[i], digits) + u',';
        if (i % perLine == perLine - 1 || i + 1 == values.size())
            text += u'\n';
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: cp932-table OUTPUT.cpp\n");
        return 2;
    }
    if (!vantile::icu::Available())
        Fail("this Qt has no ICU converter for windows-31j", 0);

    // Single bytes that are characters of their own.
    std::array<char16_t, 256> single;
    single.fill(None);
    for (unsigned b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        if (const std::optional<QString> text = vantile::icu::Decode(QByteArrayView(&byte, 1))) {
            if (text->size() != 1 || text->at(0).unicode() == None)
                Fail("a single byte does not read as one UTF-16 unit", b);
            single[b] = text->at(0).unicode();
        }
    }
    // Pairs that read as one character; a lead byte is never a character of its own.
    std::map<unsigned, std::array<char16_t, 256>> doubles;
    for (unsigned lead = 0; lead < 256; ++lead) {
        for (unsigned trail = 0; trail < 256; ++trail) {
            const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            const std::optional<QString> text = vantile::icu::Decode(QByteArrayView(pair, 2));
            if (!text || single[lead] != None)
                continue;
            if (text->size() != 1 || text->at(0).unicode() == None)
                Fail("a pair of bytes does not read as one UTF-16 unit", lead << 8 | trail);
            auto [row, added] = doubles.try_emplace(lead);
            if (added)
                row->second.fill(None);
            row->second[trail] = text->at(0).unicode();
        }
    }
    unsigned firstTrail = 255, lastTrail = 0;
    for (const auto& [lead, row] : doubles) {
        for (unsigned trail = 0; trail < 256; ++trail) {
            if (row[trail] != None) {
                firstTrail = std::min(firstTrail, trail);
                lastTrail = std::max(lastTrail, trail);
            }
        }
    }

    // The encoding the table's reverse gives: each character's first byte form in byte order.
    std::array<unsigned, 65536> reverse;
    reverse.fill(None);
    for (unsigned b = 0; b < 256; ++b) {
        if (single[b] != None && reverse[single[b]] == None)
            reverse[single[b]] = b;
    }
    for (const auto& [lead, row] : doubles) {
        for (unsigned trail = 0; trail < 256; ++trail) {
            if (row[trail] != None && reverse[row[trail]] == None)
                reverse[row[trail]] = lead << 8 | trail;
        }
    }
    // Where ICU encodes otherwise: another of several byte forms, or none at all.
    std::vector<unsigned> exceptions;
    for (unsigned c = 0; c < 65536; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const QChar unit(static_cast<char16_t>(c));
        const std::optional<QByteArray> bytes = vantile::icu::EncodeFaithful(QStringView(&unit, 1));
        unsigned encoded = None;
        if (bytes) {
            if (bytes->size() == 1)
                encoded = static_cast<unsigned char>(bytes->at(0));
            else if (bytes->size() == 2)
                encoded = static_cast<unsigned char>(bytes->at(0)) << 8 | static_cast<unsigned char>(bytes->at(1));
            else
                Fail("a character encodes to more than two bytes", c);
        }
        if (encoded != reverse[c]) {
            exceptions.push_back(c);
            exceptions.push_back(encoded);
        }
    }
    // Lone surrogates and every character beyond the BMP have no byte form.
    for (unsigned c = 0xD800; c <= 0xDFFF; ++c) {
        const QChar unit(static_cast<char16_t>(c));
        if (vantile::icu::EncodeFaithful(QStringView(&unit, 1)))
            Fail("a lone surrogate encodes", c);
    }
    for (unsigned high = 0xD800; high <= 0xDBFF; ++high) {
        for (unsigned low = 0xDC00; low <= 0xDFFF; ++low) {
            const char16_t pair[2] = {static_cast<char16_t>(high), static_cast<char16_t>(low)};
            if (vantile::icu::EncodeFaithful(QStringView(pair, 2)))
                Fail("a character beyond the BMP encodes", high << 16 | low);
        }
    }

    std::vector<unsigned> singleValues(single.begin(), single.end());
    std::vector<unsigned> leadRows;
    QString rows;
    int rowIndex = 0;
    for (unsigned lead = 0; lead < 256; ++lead) {
        const auto row = doubles.find(lead);
        leadRows.push_back(row == doubles.end() ? 0xFF : rowIndex++);
        if (row == doubles.end())
            continue;
        rows += QStringLiteral("    // lead byte %1\n    {\n").arg(Hex(lead, 2));
        std::vector<unsigned> values(row->second.begin() + firstTrail, row->second.begin() + lastTrail + 1);
        rows += Rows(values, 12, QStringLiteral("        ")) + QStringLiteral("    },\n");
    }

    QString out;
    out += QStringLiteral(
        "// Generated by tools/cp932-table (make cp932-table). Do not edit: regenerate it.\n"
        "// Code page 932 as ICU's \"windows-31j\" converter maps it, but for the three controls\n"
        "// that ICU swaps (see tools/cp932-table/icucp932.cpp).\n\n"
        "#include \"cp932table.h\"\n\n"
        "namespace vantile::cp932 {\n\n");
    out += QStringLiteral("const char16_t SingleByte[256] = {\n") + Rows(singleValues, 12, QStringLiteral("    ")) + QStringLiteral("};\n\n");
    out += QStringLiteral("const unsigned char LeadRow[256] = {\n");
    out += Rows(leadRows, 16, QStringLiteral("    "), 2) + QStringLiteral("};\n\n");
    out += QStringLiteral("const char16_t DoubleByte[%1][TrailCount] = {\n").arg(rowIndex) + rows + QStringLiteral("};\n\n");
    out += QStringLiteral("const std::uint16_t EncodeExceptions[%1][2] = {\n").arg(exceptions.size() / 2);
    for (std::size_t i = 0; i < exceptions.size(); i += 2)
        out += QStringLiteral("    {%1, %2},\n").arg(Hex(exceptions[i]), Hex(exceptions[i + 1]));
    out += QStringLiteral("};\n\n} // namespace vantile::cp932\n");

    QString header = QStringLiteral(
        "#pragma once\n\n"
        "// Generated by tools/cp932-table (make cp932-table). Do not edit: regenerate it.\n"
        "// Code page 932 as ICU's \"windows-31j\" converter maps it, but for the three controls\n"
        "// that ICU swaps (see tools/cp932-table/icucp932.cpp).\n\n"
        "#include <cstddef>\n#include <cstdint>\n\n"
        "namespace vantile::cp932 {\n\n"
        "/// Marks a byte or pair without a character, and a character without bytes.\n"
        "inline constexpr char16_t NoCharacter = 0xFFFF;\n"
        "/// The character of each single byte.\n"
        "extern const char16_t SingleByte[256];\n"
        "/// The row of DoubleByte for each lead byte, or NoRow; a lead byte is no character.\n"
        "inline constexpr unsigned char NoRow = 0xFF;\n"
        "extern const unsigned char LeadRow[256];\n"
        "/// The trail bytes that the rows hold, from FirstTrail on.\n"
        "inline constexpr unsigned FirstTrail = %1;\n"
        "inline constexpr unsigned TrailCount = %2;\n"
        "inline constexpr std::size_t DoubleByteRows = %3;\n"
        "extern const char16_t DoubleByte[DoubleByteRows][TrailCount];\n"
        "/// Characters whose bytes are not the first of their forms in byte order (one byte\n"
        "/// before two, then by value), with the bytes they take: a single byte as itself, a\n"
        "/// pair as lead * 256 + trail, NoCharacter for none. Sorted by character.\n"
        "inline constexpr std::size_t EncodeExceptionCount = %4;\n"
        "extern const std::uint16_t EncodeExceptions[EncodeExceptionCount][2];\n\n"
        "} // namespace vantile::cp932\n")
        .arg(Hex(firstTrail, 2)).arg(lastTrail - firstTrail + 1).arg(rowIndex).arg(exceptions.size() / 2);

    const QString cppPath = QString::fromLocal8Bit(argv[1]);
    QString headerPath = cppPath;
    headerPath.replace(QLatin1String(".cpp"), QLatin1String(".h"));
    for (const auto& [path, text] : {std::pair{cppPath, out}, std::pair{headerPath, header}}) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0 || !file.flush()) {
            std::fprintf(stderr, "cp932-table: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    std::printf("cp932-table: %zu lead bytes, trail bytes %02X to %02X, %zu encode exceptions\n",
                doubles.size(), firstTrail, lastTrail, exceptions.size() / 2);
    return 0;
}
