// Point data against the standard library and the C library: number text against
// std::to_chars, parsing against std::from_chars, and a whole load against a plain reader.

#include "data/numberformat.h"
#include "data/numberscan.h"
#include "data/pointfile.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <string>
#include <vector>

using namespace vantile;

namespace {

// Texts as the program meets them: typed cells and the numbers it writes.
const std::array<const char*, 8> NumberTexts = {
    "2.5", "-1.25", "3.14159265", "1.234568E+07", "0.333333333333333", "100", "2.5E-05", "12.5"};

// The values reach both shapes of general format at 15 digits. 100 and 123456.789 come out in
// plain notation, 1.0 / 3 is rounded to 0.333333333333333, and 2.5e-5 and 1e20 take an exponent,
// since theirs lie below -4 and at or above 15.
const std::array<double, 8> Doubles = {2.5, -1.25, 3.14159265, 1.0 / 3, 100.0, 2.5e-5, 123456.789, 1e20};

void ParseLeadingNumberOurs(benchmark::State& state)
{
    // The QStrings are built before the timed loop, so only the parsing is measured. One iteration
    // parses all eight texts, so a reported time is for eight numbers, not one.
    std::vector<QString> texts;
    for (const char* text : NumberTexts)
        texts.push_back(QString::fromLatin1(text));
    for (auto _ : state) {
        for (const QString& text : texts)
            benchmark::DoNotOptimize(ParseLeadingNumber(text));
    }
}

void ParseLeadingNumberBaseline(benchmark::State& state)
{
    std::vector<std::string> texts(NumberTexts.begin(), NumberTexts.end());
    for (auto _ : state) {
        for (const std::string& text : texts) {
            // std::from_chars leaves its target untouched when it fails, so the value starts from
            // a known zero in each pass.
            double value = 0.0;
            std::from_chars(text.data(), text.data() + text.size(), value);
            benchmark::DoNotOptimize(value);
        }
    }
}

// The same texts as whole fields of a point file, as a load reads each x and y.
void ParseNumberFieldOurs(benchmark::State& state)
{
    std::vector<QString> texts;
    for (const char* text : NumberTexts)
        texts.push_back(QString::fromLatin1(text));
    for (auto _ : state) {
        for (const QString& text : texts)
            benchmark::DoNotOptimize(detail::ParseNumberField(text));
    }
}

void NumberTextOurs(benchmark::State& state)
{
    for (auto _ : state) {
        for (const double value : Doubles)
            benchmark::DoNotOptimize(NumberText(value));
    }
}

// The same 15 significant digits, into a buffer, without our shaping of the text.
void NumberTextBaseline(benchmark::State& state)
{
    // Room to spare: a sign, 15 digits, a point and an exponent such as e-308 come to 22
    // characters, so std::to_chars cannot run out of space here.
    char buffer[64];
    for (auto _ : state) {
        for (const double value : Doubles) {
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                              std::chars_format::general, 15);
            benchmark::DoNotOptimize(result.ptr);
            // Makes the compiler take the characters in the buffer as read; otherwise it could
            // drop the writes and keep only the end pointer.
            benchmark::ClobberMemory();
        }
    }
}

// 12345678.0f has eight digits before the point, one more than the 7 asked for, so std::to_chars
// writes 1.234568e+07; 100.0f stays plain.
const std::array<float, 8> Singles = {2.5f, -1.25f, 3.14159265f, 1.0f / 3, 100.0f, 2.5e-5f, 12345678.0f, 0.1f};

void NumberTextSingleOurs(benchmark::State& state)
{
    for (auto _ : state) {
        for (const float value : Singles)
            benchmark::DoNotOptimize(NumberText(value));
    }
}

// The same 7 significant digits for a single.
void NumberTextSingleBaseline(benchmark::State& state)
{
    char buffer[64];
    for (auto _ : state) {
        for (const float value : Singles) {
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                              std::chars_format::general, 7);
            benchmark::DoNotOptimize(result.ptr);
            benchmark::ClobberMemory();
        }
    }
}

// The table that both loads save and read back. Row 2, for example, holds the name 点2, x = 2 *
// 1.25 - 40 = -37.5 and y = 2 / 3 as a single; the cast comes before the division, which would
// otherwise drop the fraction.
PointTable FullTable()
{
    PointTable table;
    for (int row = 0; row < PointTable::RowCount; ++row) {
        [[maybe_unused]] const bool ok = table.SetRow(
            row, PointRow{QStringLiteral("点%1").arg(row), row * 1.25 - 40.0, static_cast<float>(row) / 3});
    }
    [[maybe_unused]] const bool ok = table.SetLastRow(PointTable::MaxRow);
    return table;
}

// The reader through its public read function, from the file as the program saves it,
// into a table.
void Load101Ours(benchmark::State& state)
{
    QTemporaryDir temporary;
    const Folder folder = Folder::At(temporary.path());
    if (!WritePointFile(FullTable(), QStringLiteral("point"), folder).ok()) {
        state.SkipWithError("the point file was not written");
        return;
    }
    for (auto _ : state) {
        // A fresh table in each pass, so that no row can be left over from the last read. Its
        // construction and destruction are timed, as they are in the baseline.
        PointTable table;
        const FileResult read = ReadPointFile(table, QStringLiteral("point.kq"), folder);
        if (!read.ok() || table.LastRowInUse() != PointTable::MaxRow) {
            state.SkipWithError("the point file did not read back");
            break;
        }
        benchmark::DoNotOptimize(table);
    }
}

// The same bytes read with plain system calls, split into records and fields, the numbers
// parsed by std::from_chars and the names decoded from code page 932 by the C library's
// iconv, into the same rows: what any reader of the file pays, without its checks.
void Load101Baseline(benchmark::State& state)
{
    QTemporaryDir temporary;
    const QByteArray path = QFile::encodeName(QDir(temporary.path()).filePath("point.kq"));
    const QByteArray bytes = SerializePointFile(FullTable()).bytes;
    {
        // The inner block closes the file, which flushes QFile's buffer, before the raw open below
        // reads it.
        QFile file(QFile::decodeName(path));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            state.SkipWithError("raw write failed");
            return;
        }
    }
    iconv_t decoder = iconv_open("UTF-16LE", "CP932");
    // The spare byte lets a file longer than expected show itself: the read then returns more than
    // bytes.size(), and the check after it fails.
    std::vector<char> buffer(static_cast<std::size_t>(bytes.size()) + 1);
    for (auto _ : state) {
        const int in = open(path.constData(), O_RDONLY | O_CLOEXEC);
        // A failed open becomes -1 here, so one comparison catches it together with a failed or
        // short read.
        const ssize_t got = in >= 0 ? read(in, buffer.data(), buffer.size()) : -1;
        if (in >= 0)
            close(in);
        if (got != bytes.size()) {
            state.SkipWithError("raw read failed");
            break;
        }
        PointTable table;
        const char* p = buffer.data();
        const char* const end = p + got;
        int records = 0;
        while (p < end && records < PointTable::RowCount) {
            const char* close = static_cast<const char*>(std::memchr(p + 1, '"', std::size_t(end - p - 1)));
            if (*p != '"' || !close)
                break;
            // The byte count is an upper bound for the UTF-16 length, because code page 932 uses
            // one or two bytes for a character that becomes one unit.
            QString name(close - p - 1, Qt::Uninitialized);
            char* from = const_cast<char*>(p + 1);
            std::size_t fromLeft = std::size_t(close - p - 1);
            char* to = reinterpret_cast<char*>(name.data());
            std::size_t toLeft = std::size_t(name.size()) * 2;
            iconv(decoder, &from, &fromLeft, &to, &toLeft);
            // Cuts the units iconv did not fill. 点12 is 4 bytes, so 4 units (8 bytes) are
            // reserved; 3 are written, toLeft is 2, and one unit goes.
            name.truncate(name.size() - qsizetype(toLeft / 2));
            // Steps over the closing quote and the comma after it.
            const char* x = close + 2;
            const char* comma = static_cast<const char*>(std::memchr(x, ',', std::size_t(end - x)));
            const char* eol = static_cast<const char*>(std::memchr(x, '\r', std::size_t(end - x)));
            if (!comma || !eol)
                break;
            double xValue = 0.0;
            float yValue = 0.0f;
            std::from_chars(x, comma, xValue);
            std::from_chars(comma + 1, eol, yValue);
            (void)table.SetRow(records++, PointRow{std::move(name), xValue, yValue});
            p = eol + 2;
        }
        (void)table.SetLastRow(records - 1);
        // A malformed record only ends the inner loop; the short count is what turns it into a
        // reported error.
        if (records != PointTable::RowCount) {
            state.SkipWithError("the floor did not read the file");
            break;
        }
        benchmark::DoNotOptimize(table);
    }
    // Failures inside the timed loop break instead of returning, so the decoder is closed on those
    // paths too.
    iconv_close(decoder);
}

} // namespace

BENCHMARK(ParseLeadingNumberOurs)->Name("ParseLeadingNumber/ours");
BENCHMARK(ParseLeadingNumberBaseline)->Name("ParseLeadingNumber/baseline");
BENCHMARK(ParseNumberFieldOurs)->Name("ParseNumberField/ours");
// The same baseline function is registered a second time, so that this pair also has a floor under
// its own name.
BENCHMARK(ParseLeadingNumberBaseline)->Name("ParseNumberField/baseline");
BENCHMARK(NumberTextOurs)->Name("NumberText/ours");
BENCHMARK(NumberTextBaseline)->Name("NumberText/baseline");
BENCHMARK(NumberTextSingleOurs)->Name("NumberTextSingle/ours");
BENCHMARK(NumberTextSingleBaseline)->Name("NumberTextSingle/baseline");
BENCHMARK(Load101Ours)->Name("Load101/ours");
BENCHMARK(Load101Baseline)->Name("Load101/baseline");
