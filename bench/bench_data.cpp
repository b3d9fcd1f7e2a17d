// Point data against the standard library and raw file I/O.

#include "data/numberformat.h"
#include "data/numberscan.h"
#include "data/pointfile.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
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

const std::array<double, 8> Doubles = {2.5, -1.25, 3.14159265, 1.0 / 3, 100.0, 2.5e-5, 123456.789, 1e20};

void ParseLeadingNumberOurs(benchmark::State& state)
{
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
    char buffer[64];
    for (auto _ : state) {
        for (const double value : Doubles) {
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                              std::chars_format::general, 15);
            benchmark::DoNotOptimize(result.ptr);
            benchmark::ClobberMemory();
        }
    }
}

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

void Save101Ours(benchmark::State& state)
{
    QTemporaryDir temporary;
    const Folder folder = Folder::At(temporary.path());
    const PointTable table = FullTable();
    for (auto _ : state) {
        const FileResult written = WritePointFile(table, QStringLiteral("point"), folder);
        if (!written.ok()) {
            state.SkipWithError("the point file was not written");
            break;
        }
    }
}

// What any atomic save of the same bytes costs: a new file written and made durable,
// then renamed over the old one; with flushFolder, the rename is made durable too by a
// sync of the folder. The program's save syncs its folder, so that is its floor; the floor
// without the sync only shows what the sync costs.
void SaveBaseline(benchmark::State& state, bool flushFolder)
{
    QTemporaryDir temporary;
    const QByteArray folder = QFile::encodeName(temporary.path());
    const QByteArray path = QFile::encodeName(QDir(temporary.path()).filePath("point.kq"));
    const QByteArray temp = path + ".new";
    const QByteArray bytes = SerializePointFile(FullTable()).bytes;
    const int dir = flushFolder ? open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    for (auto _ : state) {
        const int out = open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        const bool ok = out >= 0
            && write(out, bytes.constData(), static_cast<std::size_t>(bytes.size())) == bytes.size()
            && fdatasync(out) == 0;
        if (out >= 0)
            close(out);
        if (!ok || rename(temp.constData(), path.constData()) != 0
            || (flushFolder && (dir < 0 || fsync(dir) != 0))) {
            state.SkipWithError("raw write failed");
            break;
        }
    }
    if (dir >= 0)
        close(dir);
}

void Load101Ours(benchmark::State& state)
{
    QTemporaryDir temporary;
    const Folder folder = Folder::At(temporary.path());
    if (!WritePointFile(FullTable(), QStringLiteral("point"), folder).ok()) {
        state.SkipWithError("the point file was not written");
        return;
    }
    const FolderName file = folder.NameFor(QStringLiteral("point.kq"));
    for (auto _ : state) {
        const ParseResult read = LoadPointFile(file, folder);
        if (!read.ok() || read.records.size() != PointTable::RowCount) {
            state.SkipWithError("the point file did not read back");
            break;
        }
        benchmark::DoNotOptimize(read.records.data());
    }
}

// Reads the same bytes back with plain system calls.
void Load101Baseline(benchmark::State& state)
{
    QTemporaryDir temporary;
    const QByteArray path = QFile::encodeName(QDir(temporary.path()).filePath("point.kq"));
    const QByteArray bytes = SerializePointFile(FullTable()).bytes;
    {
        QFile file(QFile::decodeName(path));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            state.SkipWithError("raw write failed");
            return;
        }
    }
    std::vector<char> buffer(static_cast<std::size_t>(bytes.size()) + 1);
    for (auto _ : state) {
        const int in = open(path.constData(), O_RDONLY | O_CLOEXEC);
        const ssize_t got = in >= 0 ? read(in, buffer.data(), buffer.size()) : -1;
        if (in >= 0)
            close(in);
        if (got != bytes.size()) {
            state.SkipWithError("raw read failed");
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
}

} // namespace

BENCHMARK(ParseLeadingNumberOurs)->Name("ParseLeadingNumber/ours");
BENCHMARK(ParseLeadingNumberBaseline)->Name("ParseLeadingNumber/baseline");
BENCHMARK(ParseNumberFieldOurs)->Name("ParseNumberField/ours");
BENCHMARK(ParseLeadingNumberBaseline)->Name("ParseNumberField/baseline");
BENCHMARK(NumberTextOurs)->Name("NumberText/ours");
BENCHMARK(NumberTextBaseline)->Name("NumberText/baseline");
BENCHMARK(NumberTextSingleOurs)->Name("NumberTextSingle/ours");
BENCHMARK(NumberTextSingleBaseline)->Name("NumberTextSingle/baseline");
BENCHMARK(Save101Ours)->Name("Save101/ours");
BENCHMARK_CAPTURE(SaveBaseline, durable, true)->Name("Save101/baseline");
// Save101's ours against the floor that leaves the rename unsynced (SharedOurs in main.cpp).
BENCHMARK_CAPTURE(SaveBaseline, plain, false)->Name("SaveNoFolderSync101/baseline");
BENCHMARK(Load101Ours)->Name("Load101/ours");
BENCHMARK(Load101Baseline)->Name("Load101/baseline");
