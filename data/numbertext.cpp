#include "numbertext.h"
#include "numberscan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <type_traits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vantile {

namespace detail {

namespace {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal order of magnitude of a checked shape, used only to tell underflow
// from overflow when from_chars reports the value out of range.
long long DecimalOrder(std::string_view s)
{
    std::size_t i = 0;
    if (i < s.size() && s[i] == '-')
        ++i;
    long long intDigits = 0;
    long long firstNonZero = -1;
    long long index = 0;
    bool inFraction = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '.') {
            inFraction = true;
            continue;
        }
        if (!IsDigit(c))
            break;
        if (!inFraction)
            ++intDigits;
        if (c != '0' && firstNonZero < 0)
            firstNonZero = index;
        ++index;
    }
    long long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            negative = s[i++] == '-';
        for (; i < s.size() && IsDigit(s[i]); ++i)
            exponent = std::min<long long>(exponent * 10 + (s[i] - '0'), 1'000'000'000LL);
        if (negative)
            exponent = -exponent;
    }
    if (firstNonZero < 0)
        return std::numeric_limits<long long>::min();
    return intDigits - 1 - firstNonZero + exponent;
}

} // namespace

std::optional<double> ConvertDecimal(std::string_view ascii)
{
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value,
                                           std::chars_format::general);
    if (ec == std::errc() && ptr == ascii.data() + ascii.size())
        return value;
    if (ec == std::errc::result_out_of_range && DecimalOrder(ascii) < 0)
        return (!ascii.empty() && ascii.front() == '-') ? -0.0 : 0.0;
    return std::nullopt;
}

FieldNumber ParseNumberField(std::string_view text)
{
    // Checked in place; a text with a '+' sign or a D exponent is rewritten for from_chars,
    // every other one is its own shape.
    bool ownShape = true;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ownShape = text[i] == '-';
        ++i;
    }
    bool sawDigit = false;
    bool sawPoint = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            sawDigit = true;
        } else if (c == '.' && !sawPoint) {
            sawPoint = true;
        } else {
            break;
        }
    }
    if (!sawDigit)
        return {};
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        ownShape = ownShape && (text[i] == 'E' || text[i] == 'e');
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        bool exponentDigit = false;
        for (; i < text.size() && IsDigit(text[i]); ++i)
            exponentDigit = true;
        if (!exponentDigit)
            return {};
    }
    if (i != text.size())
        return {};
    std::optional<double> value;
    if (ownShape) {
        value = ConvertDecimal(text);
    } else {
        std::string shape;
        shape.reserve(text.size());
        for (std::size_t k = 0; k < text.size(); ++k) {
            const char c = text[k];
            if (k == 0 && c == '+')
                continue;
            shape.push_back(c == 'd' || c == 'D' ? 'e' : c);
        }
        value = ConvertDecimal(shape);
    }
    if (!value)
        return {FieldNumberStatus::OutOfRange, 0.0};
    return {FieldNumberStatus::Ok, *value};
}

} // namespace detail

namespace {

// Full-width forms (U+FF01..U+FF5E) count as their ASCII forms, the ideographic
// space as a blank: users often type with the input method in full-width mode.
// Input methods also write a minus typed before digits as U+2212 or U+30FC and a
// full stop as U+3002 or U+FF61. Mapping them everywhere is safe: "-" and "."
// only count where a sign or a point may stand, and end the number elsewhere.
constexpr char16_t Normalise(char16_t c)
{
    if (c >= 0xFF01 && c <= 0xFF5E)
        return static_cast<char16_t>(c - 0xFF01 + 0x21);
    switch (c) {
    case 0x3000: return u' ';
    case 0x2212: // MINUS SIGN
    case 0x30FC: // KATAKANA-HIRAGANA PROLONGED SOUND MARK
        return u'-';
    case 0x3002: // IDEOGRAPHIC FULL STOP
    case 0xFF61: // HALFWIDTH IDEOGRAPHIC FULL STOP
        return u'.';
    default: return c;
    }
}

constexpr bool IsRemoved(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; }

constexpr bool IsDigit16(char16_t c) { return c >= u'0' && c <= u'9'; }

// Steps over the characters that the reader ignores wherever they stand. ASCII is its
// own form, so only other characters go through Normalise, and each only once.
class Scanner {
public:
    explicit Scanner(QStringView text) : m_text(text.utf16()), m_size(text.size()) {}
    char16_t Peek()
    {
        while (m_pos < m_size) {
            const char16_t c = m_text[m_pos] < 0x80 ? m_text[m_pos] : Normalise(m_text[m_pos]);
            if (!IsRemoved(c))
                return c;
            ++m_pos;
        }
        return u'\0';
    }
    void Next() { ++m_pos; }

private:
    const char16_t* m_text;
    qsizetype m_size;
    qsizetype m_pos = 0;
};

// The leading number's shape in ASCII, into `ascii`, which has room for the whole text.
std::optional<double> ParseInto(QStringView text, char* ascii)
{
    Scanner scan(text);
    std::size_t length = 0;
    char16_t c = scan.Peek();
    if (c == u'+' || c == u'-') {
        if (c == u'-')
            ascii[length++] = '-';
        scan.Next();
        c = scan.Peek();
    }
    bool sawDigit = false;
    bool sawPoint = false;
    while (true) {
        if (IsDigit16(c)) {
            sawDigit = true;
        } else if (c == u'.' && !sawPoint) {
            sawPoint = true;
        } else {
            break;
        }
        ascii[length++] = static_cast<char>(c);
        scan.Next();
        c = scan.Peek();
    }
    if (!sawDigit)
        return 0.0;
    if (c == u'E' || c == u'e' || c == u'D' || c == u'd') {
        // The exponent belongs to the number only when digits follow it.
        const std::size_t kept = length;
        ascii[length++] = 'e';
        scan.Next();
        c = scan.Peek();
        if (c == u'+' || c == u'-') {
            ascii[length++] = static_cast<char>(c);
            scan.Next();
            c = scan.Peek();
        }
        bool exponentDigit = false;
        while (IsDigit16(c)) {
            ascii[length++] = static_cast<char>(c);
            exponentDigit = true;
            scan.Next();
            c = scan.Peek();
        }
        if (!exponentDigit)
            length = kept;
    }
    return detail::ConvertDecimal(std::string_view(ascii, length));
}

// Characters that may stand in a number as from_chars reads it: digits, point, signs, e.
constexpr std::array<bool, 128> PlainTable = [] {
    std::array<bool, 128> table{};
    for (char c = '0'; c <= '9'; ++c)
        table[static_cast<std::size_t>(c)] = true;
    for (const char c : {'.', '+', '-', 'e', 'E'})
        table[static_cast<std::size_t>(c)] = true;
    return table;
}();

// The common case, a plain ASCII number: when the run of number characters is followed by
// the end or by an ASCII character that neither is ignored nor can continue the number
// (a blank, a full-width form and D can), from_chars reads exactly the shape of the full
// reader. A NaN, which no text reads as, when the full reader must decide. `ascii` has room
// for 128 characters. The result is a plain double so that it stays in a register.
double ParsePlain(QStringView text, char* ascii)
{
    const char16_t* const chars = text.utf16();
    const qsizetype size = std::min<qsizetype>(text.size(), 128);
    qsizetype length = 0;
    bool ended = false;
#ifdef __SSE2__
    // Eight characters at a time while eight remain: tested, narrowed and stored at once.
    while (length + 8 <= size) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + length));
        const __m128i offset = _mm_sub_epi16(block, _mm_set1_epi16('0'));
        __m128i plain = _mm_cmpeq_epi16(_mm_subs_epu16(offset, _mm_set1_epi16(9)), _mm_setzero_si128());
        for (const char c : {'.', '+', '-', 'e', 'E'})
            plain = _mm_or_si128(plain, _mm_cmpeq_epi16(block, _mm_set1_epi16(c)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(ascii + length), _mm_packus_epi16(block, block));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(plain));
        if (mask != 0xFFFF) {
            length += std::countr_one(mask) / 2;
            ended = true;
            break;
        }
        length += 8;
    }
#endif
    while (!ended && length < size && chars[length] < 0x80 && PlainTable[chars[length]]) {
        ascii[length] = static_cast<char>(chars[length]);
        ++length;
    }
    if (length < text.size()) {
        const char16_t next = chars[length];
        if (next >= 0x80 || IsRemoved(next) || next == u'd' || next == u'D' || length == size)
            return std::numeric_limits<double>::quiet_NaN();
    }
    // The sign is the reader's own: from_chars takes no '+' and would take a second sign.
    std::size_t start = 0;
    const bool negative = length > 0 && ascii[0] == '-';
    if (length > 0 && (ascii[0] == '-' || ascii[0] == '+'))
        start = 1;
    if (start == static_cast<std::size_t>(length) || !(IsDigit16(static_cast<unsigned char>(ascii[start])) || ascii[start] == '.'))
        return 0.0;
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(ascii + start, ascii + length, value,
                                           std::chars_format::general);
    if (ec == std::errc::invalid_argument) // a point without digits
        return 0.0;
    if (ec != std::errc()) // beyond the double range either way: the full reader tells which
        return std::numeric_limits<double>::quiet_NaN();
    return negative ? -value : value;
}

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
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::scientific, digits - 1);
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
    static const auto table = [] {
        std::array<long double, MaxPower - MinPower + 1> powers{};
        for (int k = MinPower; k <= MaxPower; ++k)
            powers[static_cast<std::size_t>(k - MinPower)] = std::pow(10.0L, static_cast<long double>(k));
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
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    return biased ? biased - 1023 : std::ilogb(value);
}

int Log2(float value)
{
    const auto bits = std::bit_cast<std::uint32_t>(value);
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
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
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

double NumberValue(const TaggedNumber& value)
{
    return std::visit(
        [](const auto& held) -> double {
            if constexpr (std::is_same_v<std::decay_t<decltype(held)>, std::monostate>)
                return 0.0;
            else
                return static_cast<double>(held);
        },
        value);
}

double detail::ParseLeadingValue(QStringView text)
{
    constexpr qsizetype stackSize = 128;
    char ascii[stackSize];
    if (const double quick = ParsePlain(text, ascii); !std::isnan(quick))
        return quick;
    // The shape is never longer than the text; typed texts stay on the stack.
    const std::unique_ptr<char[]> heap(text.size() <= stackSize
                                           ? nullptr
                                           : new char[static_cast<std::size_t>(text.size())]);
    const std::optional<double> value = ParseInto(text, heap ? heap.get() : ascii);
    return value ? *value : std::numeric_limits<double>::quiet_NaN();
}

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

std::optional<float> ToSingle(double value)
{
    if (std::isnan(value))
        return std::nullopt;
    // Round-to-nearest overflows at FLT_MAX plus half an ulp: 2^128 - 2^103.
    constexpr double overflow = 340282356779733661637539395458142568448.0;
    if (std::fabs(value) >= overflow)
        return std::nullopt;
    return static_cast<float>(value);
}

std::optional<std::int16_t> ToInt16(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double floor = std::floor(value);
    const double fraction = value - floor;
    double rounded = floor;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0))
        rounded = floor + 1.0;
    if (rounded < -32768.0 || rounded > 32767.0)
        return std::nullopt;
    return static_cast<std::int16_t>(rounded);
}

} // namespace vantile
