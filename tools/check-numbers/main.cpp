// Holds the number text rules to the frozen copy in tests/data/numberreference.cpp: every single,
// 100 million doubles and 20 million texts must give the very same result. Every text is
// read both as typed and as a file field.
// Run by `make check-numbers`; it takes minutes, so it is no test.

#include "tests/data/numberreference.h"

#include "data/numberformat.h"
#include "data/numberscan.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using namespace vantile;

namespace {

std::mutex g_report;
std::atomic<std::uint64_t> g_differences{0};

void Report(const char* what, const QString& detail)
{
    if (++g_differences > 20)
        return;
    const std::lock_guard<std::mutex> lock(g_report);
    std::printf("DIFFERENCE %s: %s\n", what, qPrintable(detail));
}

QString Show(const std::optional<double>& value)
{
    if (!value)
        return QStringLiteral("nothing");
    return QString::asprintf("%.17g (bits %016" PRIx64 ")", *value, std::bit_cast<std::uint64_t>(*value));
}

bool Same(const std::optional<double>& a, const std::optional<double>& b)
{
    return a.has_value() == b.has_value()
        && (!a || std::bit_cast<std::uint64_t>(*a) == std::bit_cast<std::uint64_t>(*b));
}

// Runs body(begin, end) over [0, count) split among the threads.
template <typename Body>
void InParallel(std::uint64_t count, unsigned threads, Body body)
{
    std::vector<std::thread> workers;
    const std::uint64_t share = (count + threads - 1) / threads;
    for (unsigned t = 0; t < threads; ++t) {
        const std::uint64_t begin = std::min<std::uint64_t>(count, t * share);
        const std::uint64_t end = std::min<std::uint64_t>(count, begin + share);
        workers.emplace_back([=] { body(t, begin, end); });
    }
    for (std::thread& worker : workers)
        worker.join();
}

void CheckSingle(float value)
{
    const QString ours = NumberText(value);
    const QString theirs = reference::NumberText(value);
    if (ours != theirs) {
        Report("NumberText(single)", QString::asprintf("bits %08x: ", std::bit_cast<std::uint32_t>(value))
                                         + ours + QStringLiteral(" vs ") + theirs);
    }
}

void CheckText(const QString& text);

// The text of each double is also a text for the reader: numbers as the program writes them.
void CheckDouble(double value)
{
    const QString ours = NumberText(value);
    const QString theirs = reference::NumberText(value);
    if (ours != theirs) {
        Report("NumberText(double)", QString::asprintf("bits %016" PRIx64 ": ", std::bit_cast<std::uint64_t>(value))
                                         + ours + QStringLiteral(" vs ") + theirs);
    }
    CheckText(ours);
}

// Doubles of every kind: any bit pattern; short decimals and halves, where the 15th digit
// is a tie or close to one; integers; values next to powers of ten.
double RandomDouble(std::mt19937_64& random)
{
    const std::uint64_t bits = random();
    switch (bits & 7) {
    case 0:
    case 1:
    case 2:
        return std::bit_cast<double>(random());
    case 3: { // a decimal of up to 17 digits at a random scale
        const std::uint64_t digits = random() % 100000000000000000ULL;
        const int exponent = static_cast<int>(random() % 60) - 30;
        return static_cast<double>(digits) * std::pow(10.0, exponent);
    }
    case 4: { // an odd number of halves, quarters, ... : exact ties in some digit
        const std::uint64_t whole = random() >> (11 + random() % 40);
        const int shift = 1 + static_cast<int>(random() % 20);
        return std::ldexp(static_cast<double>(whole | 1), -shift);
    }
    case 5: { // neighbours of a power of ten
        const int exponent = static_cast<int>(random() % 640) - 320;
        double value = std::pow(10.0, exponent);
        const int steps = static_cast<int>(random() % 9) - 4;
        for (int i = 0; i < std::abs(steps); ++i)
            value = std::nextafter(value, steps < 0 ? 0.0 : INFINITY);
        return (bits & 8) ? -value : value;
    }
    case 6: // 15 and 16 digit integers
        return static_cast<double>(random() % 10000000000000000ULL);
    default: { // a decimal with a 5 in the 16th place, and its neighbours
        const std::uint64_t digits = (random() % 100000000000000ULL + 100000000000000ULL) * 10 + 5;
        const int exponent = static_cast<int>(random() % 40) - 20;
        double value = static_cast<double>(digits) * std::pow(10.0, exponent);
        if (bits & 16)
            value = std::nextafter(value, (bits & 32) ? INFINITY : 0.0);
        return value;
    }
    }
}

// Texts the reader may meet: numbers typed in every way, blanks, full-width forms and
// the input method's minus and full stop forms, and whatever follows them.
QString RandomText(std::mt19937_64& random)
{
    static const char16_t pieces[] = {
        u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u'.', u'.', u'-', u'+',
        u'e', u'E', u'd', u'D', u' ', u'\t', u'\n', u'\r', u',', u'x', u'a', u'&', u'H',
        0xFF10, 0xFF11, 0xFF15, 0xFF19, 0xFF0E, 0xFF0D, 0xFF0B, 0xFF45, 0xFF25, 0xFF44,
        0x3000, 0x2212, 0x30FC, 0x3002, 0xFF61, 0x00A0, 0x3001, 0x65E5, 0xD83D, 0xDE00, 0};
    constexpr std::size_t pieceCount = sizeof pieces / sizeof pieces[0];
    const std::uint64_t shape = random();
    std::size_t length = shape % 24;
    if ((shape >> 8) % 64 == 0)
        length = 24 + (shape >> 16) % 400; // long runs: beyond any stack buffer
    QString text;
    text.reserve(static_cast<qsizetype>(length));
    const bool digitHeavy = (shape >> 32) & 1;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint64_t r = random();
        if (digitHeavy && r % 3 != 0)
            text.append(QChar(u'0' + static_cast<char16_t>((r >> 8) % 10)));
        else
            text.append(QChar(pieces[(r >> 8) % pieceCount]));
    }
    return text;
}

// Numbers near the limits of exact arithmetic: up to 20 digits, a point anywhere, a power of
// ten up to 30 either way, where the reader's own conversion hands over to the library's.
QString NearExactText(std::mt19937_64& random)
{
    QString text;
    const std::uint64_t shape = random();
    if (shape & 1)
        text.append(shape & 2 ? u'-' : u'+');
    const int digits = 1 + static_cast<int>((shape >> 2) % 20);
    const int point = static_cast<int>((shape >> 8) % (digits + 2)); // digits + 1: no point
    for (int i = 0; i < digits; ++i) {
        if (i == point)
            text.append(u'.');
        text.append(QChar(u'0' + static_cast<char16_t>(random() % 10)));
    }
    if ((shape >> 16) % 4 != 0) {
        text.append((shape >> 20) & 1 ? u'e' : u'D');
        if ((shape >> 21) & 1)
            text.append((shape >> 22) & 1 ? u'-' : u'+');
        text.append(QString::number((shape >> 24) % 31));
    }
    return text;
}

QString Show(const detail::FieldNumber& number)
{
    switch (number.status) {
    case detail::FieldNumberStatus::Ok:
        return Show(std::optional<double>(number.value));
    case detail::FieldNumberStatus::NotNumber:
        return QStringLiteral("no number");
    case detail::FieldNumberStatus::OutOfRange:
        break;
    }
    return QStringLiteral("out of range");
}

bool Same(const detail::FieldNumber& a, const detail::FieldNumber& b)
{
    return a.status == b.status
        && (a.status != detail::FieldNumberStatus::Ok || Same(a.value, b.value));
}

// Each text is read both ways: typed, and as a whole field of a point file.
void CheckText(const QString& text)
{
    const std::optional<double> ours = ParseLeadingNumber(text);
    const std::optional<double> theirs = reference::ParseLeadingNumber(text);
    if (!Same(ours, theirs))
        Report("ParseLeadingNumber", QStringLiteral("\"") + text + QStringLiteral("\": ") + Show(ours)
                                         + QStringLiteral(" vs ") + Show(theirs));
    const detail::FieldNumber field = detail::ParseNumberField(text);
    const detail::FieldNumber frozen = reference::ParseNumberField(text);
    if (!Same(field, frozen))
        Report("ParseNumberField", QStringLiteral("\"") + text + QStringLiteral("\": ") + Show(field)
                                       + QStringLiteral(" vs ") + Show(frozen));
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv)
{
    // At least one: InParallel divides by it, and a count that is no number reads as 0.
    const int asked = argc > 1 ? std::atoi(argv[1]) : static_cast<int>(std::thread::hardware_concurrency() / 2);
    const unsigned threads = static_cast<unsigned>(std::max(1, asked));
    constexpr std::uint64_t doubleCount = 100'000'000;
    constexpr std::uint64_t textCount = 10'000'000;
    constexpr std::uint64_t nearExactCount = 10'000'000;
    std::printf("check-numbers: new NumberText, ParseLeadingNumber and ParseNumberField against the frozen copy, %u threads\n",
                threads);
    std::fflush(stdout);

    auto start = std::chrono::steady_clock::now();
    InParallel(std::uint64_t(1) << 32, threads, [](unsigned, std::uint64_t begin, std::uint64_t end) {
        for (std::uint64_t bits = begin; bits < end; ++bits)
            CheckSingle(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    });
    std::printf("NumberText, every single (4294967296 values): %" PRIu64 " differences, %.0f s\n",
                g_differences.load(), Seconds(start));
    std::fflush(stdout);

    std::uint64_t before = g_differences.load();
    start = std::chrono::steady_clock::now();
    InParallel(doubleCount, threads, [](unsigned t, std::uint64_t begin, std::uint64_t end) {
        std::mt19937_64 random(0x5eed0000 + t);
        for (std::uint64_t i = begin; i < end; ++i)
            CheckDouble(RandomDouble(random));
    });
    std::printf("NumberText, random doubles (%" PRIu64 " values, each text read back by both readers): %" PRIu64
                " differences, %.0f s\n",
                doubleCount, g_differences.load() - before, Seconds(start));
    std::fflush(stdout);

    before = g_differences.load();
    start = std::chrono::steady_clock::now();
    InParallel(textCount, threads, [](unsigned t, std::uint64_t begin, std::uint64_t end) {
        std::mt19937_64 random(0x7e470000 + t);
        for (std::uint64_t i = begin; i < end; ++i)
            CheckText(RandomText(random));
    });
    std::printf("ParseLeadingNumber and ParseNumberField, random texts (%" PRIu64 " texts): %" PRIu64
                " differences, %.0f s\n",
                textCount, g_differences.load() - before, Seconds(start));

    before = g_differences.load();
    start = std::chrono::steady_clock::now();
    InParallel(nearExactCount, threads, [](unsigned t, std::uint64_t begin, std::uint64_t end) {
        std::mt19937_64 random(0xe8ac0000 + t);
        for (std::uint64_t i = begin; i < end; ++i)
            CheckText(NearExactText(random));
    });
    std::printf("ParseLeadingNumber and ParseNumberField, numbers near exact arithmetic (%" PRIu64
                " texts): %" PRIu64 " differences, %.0f s\n",
                nearExactCount, g_differences.load() - before, Seconds(start));

    const std::uint64_t total = g_differences.load();
    std::printf(total == 0 ? "no difference\n" : "%" PRIu64 " differences\n", total);
    return total == 0 ? 0 : 1;
}
