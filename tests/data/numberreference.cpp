// The number text rules as they were before they were made faster, and the file field
// reader as it was before it shared the typed reader's scanner, kept unchanged (apart from
// the namespace and the field reader's name) as the standard that the number tests and the
// check tool (make check-numbers) hold the new code to.
// Refresh this copy only together with a deliberate change of behaviour.

#include "numberreference.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>
#include <type_traits>

namespace vantile::reference {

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

// Steps over the characters that the reader ignores wherever they stand.
class Scanner {
public:
    explicit Scanner(QStringView text) : m_text(text) {}
    char16_t Peek()
    {
        while (m_pos < m_text.size() && IsRemoved(Normalise(m_text[m_pos].unicode())))
            ++m_pos;
        return m_pos < m_text.size() ? Normalise(m_text[m_pos].unicode()) : u'\0';
    }
    void Next() { ++m_pos; }
    qsizetype Position() const { return m_pos; }
    void Rewind(qsizetype pos) { m_pos = pos; }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

// A real rounded to `digits` significant digits: the digits without trailing
// zeros and the decimal exponent of the first one.
struct RoundedDecimal {
    std::string digits;
    int exponent = 0;
};

template <typename Real>
RoundedDecimal Round(Real value, int digits)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::scientific, digits - 1);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    RoundedDecimal rounded;
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-')
        ++i;
    for (; i < text.size() && text[i] != 'e'; ++i) {
        if (text[i] != '.')
            rounded.digits.push_back(text[i]);
    }
    while (rounded.digits.size() > 1 && rounded.digits.back() == '0')
        rounded.digits.pop_back();
    if (i < text.size()) {
        int exponent = 0;
        std::string_view rest = text.substr(i + 1);
        if (!rest.empty() && rest.front() == '+')
            rest.remove_prefix(1);
        std::from_chars(rest.data(), rest.data() + rest.size(), exponent);
        rounded.exponent = exponent;
    }
    return rounded;
}

// Whether the rounded digits read back as a finite number of the value's kind.
template <typename Real>
bool InRange(const RoundedDecimal& r)
{
    std::string text = r.digits;
    text.insert(1, ".");
    text.append("e");
    text.append(std::to_string(r.exponent));
    const std::optional<double> value = ConvertDecimal(text);
    if constexpr (std::is_same_v<Real, float>)
        return value && ToSingle(*value);
    else
        return value.has_value();
}

// The digits one unit lower in the last place: where rounding to nearest went up,
// this is the value rounded toward zero.
void LowerByOneUnit(RoundedDecimal& r, int significant)
{
    r.digits.resize(static_cast<std::size_t>(significant), '0');
    for (std::size_t i = r.digits.size(); i-- > 0;) {
        if (r.digits[i] != '0') {
            --r.digits[i];
            break;
        }
        r.digits[i] = '9';
    }
    if (r.digits.size() > 1 && r.digits.front() == '0') {
        r.digits.erase(0, 1);
        --r.exponent;
    }
    while (r.digits.size() > 1 && r.digits.back() == '0')
        r.digits.pop_back();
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
    RoundedDecimal r = Round(value, significant);
    // Rounding to nearest can carry the largest values past the top of the range
    // (the largest double would show as 1.79769313486232E+308, beyond every double);
    // there the digits are rounded toward zero instead, so the text reads back.
    if (r.exponent >= std::numeric_limits<Real>::max_exponent10 && !InRange<Real>(r))
        LowerByOneUnit(r, significant);
    const int count = static_cast<int>(r.digits.size());
    std::string out;
    out.reserve(32);
    if (value < 0)
        out.push_back('-');
    // Below 0.001 or with more integer digits than significant ones: exponent form.
    if (r.exponent >= significant || r.exponent < -3) {
        out.push_back(r.digits[0]);
        if (count > 1) {
            out.push_back('.');
            out.append(r.digits, 1, std::string::npos);
        }
        out.push_back('E');
        out.push_back(r.exponent < 0 ? '-' : '+');
        const int magnitude = std::abs(r.exponent);
        if (magnitude < 10)
            out.push_back('0');
        out.append(std::to_string(magnitude));
    } else if (r.exponent >= 0) {
        const int integerDigits = r.exponent + 1;
        for (int i = 0; i < integerDigits; ++i)
            out.push_back(i < count ? r.digits[static_cast<std::size_t>(i)] : '0');
        if (count > integerDigits) {
            out.push_back('.');
            out.append(r.digits, static_cast<std::size_t>(integerDigits), std::string::npos);
        }
    } else {
        out.append("0.");
        out.append(static_cast<std::size_t>(-r.exponent - 1), '0');
        out.append(r.digits);
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

// The file field reader, from where it was beside the typed one.
detail::FieldNumber ParseAsciiField(std::string_view text)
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
        return {detail::FieldNumberStatus::OutOfRange, 0.0};
    return {detail::FieldNumberStatus::Ok, *value};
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

std::optional<double> ParseLeadingNumber(QStringView text)
{
    Scanner scan(text);
    std::string ascii;
    char16_t c = scan.Peek();
    if (c == u'+' || c == u'-') {
        if (c == u'-')
            ascii.push_back('-');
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
        ascii.push_back(static_cast<char>(c));
        scan.Next();
        c = scan.Peek();
    }
    if (!sawDigit)
        return 0.0;
    if (c == u'E' || c == u'e' || c == u'D' || c == u'd') {
        // The exponent belongs to the number only when digits follow it.
        const qsizetype mark = scan.Position();
        const std::size_t kept = ascii.size();
        ascii.push_back('e');
        scan.Next();
        c = scan.Peek();
        if (c == u'+' || c == u'-') {
            ascii.push_back(static_cast<char>(c));
            scan.Next();
            c = scan.Peek();
        }
        bool exponentDigit = false;
        while (IsDigit16(c)) {
            ascii.push_back(static_cast<char>(c));
            exponentDigit = true;
            scan.Next();
            c = scan.Peek();
        }
        if (!exponentDigit) {
            ascii.resize(kept);
            scan.Rewind(mark);
        }
    }
    return ConvertDecimal(ascii);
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

// The point file reader took only a field of ASCII characters to the field reader.
detail::FieldNumber ParseNumberField(QStringView field)
{
    std::string ascii;
    for (const QChar c : field) {
        if (c.unicode() >= 0x80)
            return {};
        ascii.push_back(static_cast<char>(c.unicode()));
    }
    return ParseAsciiField(ascii);
}

} // namespace vantile::reference
