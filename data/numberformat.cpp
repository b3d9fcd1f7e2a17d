// Numbers to text: each real rounded to 7 or 15 significant digits and written in plain
// decimal where it fits, in exponent form elsewhere.

#include "numberformat.h"
#include "numberscan.h"
#include "numbertext.h"
#include "realconv.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <type_traits>

namespace vantile {

namespace {

// A real rounded to some significant digits: the digits without trailing zeros and the
// decimal exponent of the first one.
struct RoundedDecimal {
    char digits[24];
    int count = 0;
    int exponent = 0;
};

// The exact but slow way: the standard library's correctly rounded digits.
template <typename Real>
void RoundByText(Real value, int digits, RoundedDecimal& rounded)
{
    char buffer[64];
    const auto result = realconv::ToScientific(buffer, buffer + sizeof buffer, value, digits - 1);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    rounded.count = 0;
    rounded.exponent = 0;
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-')
        ++i;
    for (; i < text.size() && text[i] != 'e'; ++i) {
        if (text[i] != '.')
            rounded.digits[rounded.count++] = text[i];
    }
    while (rounded.count > 1 && rounded.digits[rounded.count - 1] == '0')
        --rounded.count;
    if (i < text.size()) {
        int exponent = 0;
        std::string_view rest = text.substr(i + 1);
        if (!rest.empty() && rest.front() == '+')
            rest.remove_prefix(1);
        std::from_chars(rest.data(), rest.data() + rest.size(), exponent);
        rounded.exponent = exponent;
    }
}

// Powers of ten in extended precision, 10^MinPower to 10^MaxPower, each within an ulp.
constexpr int MinPower = -300;
constexpr int MaxPower = 340;

const long double* PowersOfTen()
{
    // Read from their decimal text, which the C library rounds correctly; powl is not that
    // exact everywhere (mingw-w64's is hundreds of ulps off far from 1).
    static const auto table = [] {
        std::array<long double, MaxPower - MinPower + 1> powers{};
        for (int k = MinPower; k <= MaxPower; ++k) {
            char text[8];
            std::snprintf(text, sizeof text, "1e%d", k);
            powers[static_cast<std::size_t>(k - MinPower)] = std::strtold(text, nullptr);
        }
        return powers;
    }();
    return table.data();
}

constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// floor(log2 |value|) of a finite non-zero value.
int Log2(double value)
{
    const auto bits = realconv::BitCast<std::uint64_t>(value);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    return biased ? biased - 1023 : std::ilogb(value);
}

int Log2(float value)
{
    const auto bits = realconv::BitCast<std::uint32_t>(value);
    const int biased = static_cast<int>((bits >> 23) & 0xFF);
    return biased ? biased - 127 : std::ilogb(value);
}

// The digits from one scaled multiplication in extended precision: |value| * 10^k lands
// in [10^(digits-1), 10^digits) and is rounded to an integer. The product is within
// 2^-12 of the exact one, so only a fraction near one half could round the wrong way;
// there the standard library decides.
template <typename Real>
void Round(Real value, int digits, RoundedDecimal& rounded)
{
    const long double magnitude = std::fabs(static_cast<long double>(value));
    // floor(log10 |value|), or one less, from floor(log2 |value|).
    int exponent10 = static_cast<int>(std::floor(Log2(value) * 0.30102999566398120));
    int power = digits - 1 - exponent10;
    if (power - 1 < MinPower || power > MaxPower)
        return RoundByText(value, digits, rounded);
    const long double* const powers = PowersOfTen();
    const long double top = powers[digits - MinPower];
    long double scaled = magnitude * powers[power - MinPower];
    if (scaled >= top) {
        ++exponent10;
        --power;
        scaled = magnitude * powers[power - MinPower];
    }
    auto whole = static_cast<std::uint64_t>(scaled);
    const long double fraction = scaled - static_cast<long double>(whole);
    constexpr long double nearHalf = 1.0L / 256;
    if (std::fabs(fraction - 0.5L) < nearHalf)
        return RoundByText(value, digits, rounded);
    if (fraction > 0.5L)
        ++whole;
    if (static_cast<long double>(whole) >= top) {
        whole /= 10; // a run of nines rounded up to the next power of ten
        ++exponent10;
    }
    rounded.exponent = exponent10;
    // Trailing zeros, at most 14, go in steps of 8, 4, 2 and 1: round numbers are common.
    if (whole % 100000000 == 0)
        whole /= 100000000;
    if (whole % 10000 == 0)
        whole /= 10000;
    if (whole % 100 == 0)
        whole /= 100;
    if (whole % 10 == 0)
        whole /= 10;
    int count = 1;
    for (std::uint64_t bound = 10; count < 16 && whole >= bound; bound *= 10)
        ++count;
    rounded.count = count;
    // Written from the last digit back, two at a time.
    char* out = rounded.digits + count;
    while (whole >= 100) {
        const auto pair = static_cast<std::size_t>(whole % 100) * 2;
        whole /= 100;
        *--out = DigitPairs[pair + 1];
        *--out = DigitPairs[pair];
    }
    if (whole >= 10) {
        *--out = static_cast<char>('0' + whole % 10);
        whole /= 10;
    }
    *--out = static_cast<char>('0' + whole);
}

// Whether the rounded digits read back as a finite number of the value's kind.
template <typename Real>
bool InRange(const RoundedDecimal& r)
{
    char text[48];
    char* out = text;
    *out++ = r.digits[0];
    *out++ = '.';
    out = std::copy(r.digits + 1, r.digits + r.count, out);
    *out++ = 'e';
    out = std::to_chars(out, text + sizeof text, r.exponent).ptr;
    const std::optional<double> value = detail::ConvertDecimal(std::string_view(text, out - text));
    if constexpr (std::is_same_v<Real, float>)
        return value && ToSingle(*value);
    else
        return value.has_value();
}

// The digits one unit lower in the last place: where rounding to nearest went up,
// this is the value rounded toward zero.
void LowerByOneUnit(RoundedDecimal& r, int significant)
{
    std::fill(r.digits + r.count, r.digits + significant, '0');
    r.count = significant;
    for (int i = r.count; i-- > 0;) {
        if (r.digits[i] != '0') {
            --r.digits[i];
            break;
        }
        r.digits[i] = '9';
    }
    if (r.count > 1 && r.digits[0] == '0') {
        std::copy(r.digits + 1, r.digits + r.count, r.digits);
        --r.count;
        --r.exponent;
    }
    while (r.count > 1 && r.digits[r.count - 1] == '0')
        --r.count;
}

// Writes a magnitude's exponent with at least two digits.
char* WriteExponent(char* out, int exponent)
{
    *out++ = 'E';
    *out++ = exponent < 0 ? '-' : '+';
    const int magnitude = std::abs(exponent);
    if (magnitude >= 100)
        *out++ = static_cast<char>('0' + magnitude / 100);
    *out++ = static_cast<char>('0' + magnitude / 10 % 10);
    *out++ = static_cast<char>('0' + magnitude % 10);
    return out;
}

template <typename Real>
QString RealText(Real value, int significant)
{
    if (value == 0)
        return QStringLiteral("0");
    if (!std::isfinite(value)) {
        char buffer[16];
        const auto result = realconv::NonFiniteText(buffer, buffer + sizeof buffer, value);
        return QString::fromLatin1(buffer, result.ptr - buffer);
    }
    RoundedDecimal r;
    Round(value, significant, r);
    // Rounding to nearest can carry the largest values past the top of the range
    // (the largest double would show as 1.79769313486232E+308, beyond every double);
    // there the digits are rounded toward zero instead, so the text reads back.
    if (r.exponent >= std::numeric_limits<Real>::max_exponent10 && !InRange<Real>(r))
        LowerByOneUnit(r, significant);
    const int count = r.count;
    // Sign, 0., up to 3 zeros and the digits; or the digits, a point and an exponent.
    char buffer[48];
    char* out = buffer;
    if (value < 0)
        *out++ = '-';
    // Below 0.001 or with more integer digits than significant ones: exponent form.
    if (r.exponent >= significant || r.exponent < -3) {
        *out++ = r.digits[0];
        if (count > 1) {
            *out++ = '.';
            out = std::copy(r.digits + 1, r.digits + count, out);
        }
        out = WriteExponent(out, r.exponent);
    } else if (r.exponent >= 0) {
        const int integerDigits = r.exponent + 1;
        for (int i = 0; i < integerDigits; ++i)
            *out++ = i < count ? r.digits[i] : '0';
        if (count > integerDigits) {
            *out++ = '.';
            out = std::copy(r.digits + integerDigits, r.digits + count, out);
        }
    } else {
        *out++ = '0';
        *out++ = '.';
        out = std::fill_n(out, -r.exponent - 1, '0');
        out = std::copy(r.digits, r.digits + count, out);
    }
    return QString::fromLatin1(buffer, out - buffer);
}

} // namespace

QString NumberText(const TaggedNumber& value)
{
    if (std::holds_alternative<std::monostate>(value))
        return QString();
    if (const auto* integer = std::get_if<std::int16_t>(&value))
        return QString::number(*integer);
    if (const auto* single = std::get_if<float>(&value))
        return RealText(*single, 7);
    return RealText(std::get<double>(value), 15);
}

QString ReparsedText(const TaggedNumber& value)
{
    const double reread = ParseLeadingNumber(NumberText(value)).value_or(0.0);
    return NumberText(reread);
}

} // namespace vantile
