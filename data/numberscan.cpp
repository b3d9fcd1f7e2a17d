// The number readers: one scanner of the decimal shape, read by two readers that differ
// only in what may stand around the number and how its characters may be written (Form).
//
// The shape: an optional sign "+" or "-"; digits with at most one "." among them and at least
// one digit; then optionally an exponent, E or D in either case, an optional sign and digits.
// An exponent without digits is not part of the number.

#include "numberscan.h"
#include "realconv.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cstdint>
#include <limits>
#include <memory>
#include <system_error>

namespace vantile {

namespace detail {

namespace {

// Where the two readers differ.
enum class Form {
    // Typed text. The number leads the text and whatever follows it is ignored. Blanks, tabs
    // and line feeds are ignored wherever they stand, and full-width forms and the minus and
    // full stop forms of input methods count as ASCII. Text without a number reads as 0.
    Typed,
    // A field of a point file. The field is one number as the file writes it: ASCII only,
    // nothing ignored, nothing before or after it. Anything else is no number.
    Field,
};

// Marks a character that the typed reader ignores.
constexpr char Ignored = 1;

// What each ASCII character stands for in the shape: digits, the point and the signs as
// themselves, all four exponent letters as e. Zero for a character that ends the shape.
template <Form form>
constexpr std::array<char, 128> ShapeTable = [] {
    std::array<char, 128> table{};
    for (char c = '0'; c <= '9'; ++c)
        table[static_cast<std::size_t>(c)] = c;
    for (const char c : {'.', '+', '-'})
        table[static_cast<std::size_t>(c)] = c;
    for (const char c : {'e', 'E', 'd', 'D'})
        table[static_cast<std::size_t>(c)] = 'e';
    if constexpr (form == Form::Typed) {
        for (const char c : {' ', '\t', '\n'})
            table[static_cast<std::size_t>(c)] = Ignored;
    }
    return table;
}();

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

// The shape character a text character stands for, zero where it ends the shape, or Ignored.
template <Form form>
char ShapeChar(char16_t c)
{
    if (c < 0x80)
        return ShapeTable<form>[c];
    if constexpr (form == Form::Typed) {
        c = Normalise(c);
        if (c < 0x80)
            return ShapeTable<form>[c];
    }
    return '\0';
}

// Steps through the shape characters of a text, over the ones the form ignores.
template <Form form>
class Cursor {
public:
    Cursor(const char16_t* text, qsizetype size) : m_text(text), m_size(size) {}
    char Peek()
    {
        if constexpr (form == Form::Field) // ignores nothing
            return m_pos < m_size ? ShapeChar<form>(m_text[m_pos]) : '\0';
        for (; m_pos < m_size; ++m_pos) {
            const char c = ShapeChar<form>(m_text[m_pos]);
            if (c != Ignored)
                return c;
        }
        return '\0';
    }
    void Next() { ++m_pos; }
    qsizetype Position() const { return m_pos; }
    void Rewind(qsizetype pos) { m_pos = pos; }
    bool AtEnd() const { return m_pos == m_size; }

private:
    const char16_t* m_text;
    qsizetype m_size;
    qsizetype m_pos = 0;
};

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal order of magnitude of an unsigned shape, used only to tell underflow from
// overflow when from_chars reports the value out of range.
long long DecimalOrder(const char* begin, const char* end)
{
    const char* p = begin;
    long long intDigits = 0;
    long long firstNonZero = -1;
    long long index = 0;
    bool inFraction = false;
    for (; p != end; ++p) {
        const char c = *p;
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
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negative = false;
        if (p != end && (*p == '+' || *p == '-'))
            negative = *p++ == '-';
        for (; p != end && IsDigit(*p); ++p)
            exponent = std::min<long long>(exponent * 10 + (*p - '0'), 1'000'000'000LL);
        if (negative)
            exponent = -exponent;
    }
    if (firstNonZero < 0)
        return std::numeric_limits<long long>::min();
    return intDigits - 1 - firstNonZero + exponent;
}

enum class Status { Number, NoNumber, TooLarge };

// An unsigned shape in ASCII to the nearest double, by the standard library. Underflow
// reads as zero.
Status Convert(const char* begin, const char* end, double& value)
{
    const auto [ptr, ec] = realconv::DecimalToDouble(begin, end, value);
    if (ec == std::errc() && ptr == end)
        return Status::Number;
    value = 0.0;
    if (ec == std::errc::result_out_of_range)
        return DecimalOrder(begin, ptr) < 0 ? Status::Number : Status::TooLarge;
    return Status::NoNumber;
}

// Up to 10^22 every power of ten is a double, and so is every integer up to 2^53: the
// quotient or product of two of them, rounded once, is the nearest double to the decimal.
// That takes most numbers people type or the program writes. It needs arithmetic in double
// precision itself, not in a wider register.
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
constexpr bool ExactArithmetic = true;
#else
constexpr bool ExactArithmetic = false;
#endif
constexpr std::array<double, 23> ExactPowers = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t ExactMantissa = std::uint64_t(1) << 53;

struct Scanned {
    Status status;
    double value;
    bool whole; // the number is the whole text
};

// Reads the shape at the start of the text. Its digits are gathered as an integer and a
// power of ten on the way; where those do not give the value exactly, the shape is
// converted from the ASCII copy written on the way too.
template <Form form>
Scanned Scan(const char16_t* const text, const qsizetype textSize)
{
    // The copy is never longer than the text; short texts stay on the stack.
    constexpr qsizetype stackSize = 128;
    char stack[stackSize];
    const std::unique_ptr<char[]> heap(textSize <= stackSize
                                           ? nullptr
                                           : new char[static_cast<std::size_t>(textSize)]);
    char* const ascii = heap ? heap.get() : stack;
    std::size_t length = 0; // of the unsigned shape in `ascii`

    Cursor<form> cursor(text, textSize);
    char c = cursor.Peek();
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        cursor.Next();
        c = cursor.Peek();
    }
    std::uint64_t mantissa = 0;
    bool mantissaExact = true;
    long long power = 0; // of ten, by which the digits are scaled
    bool sawDigit = false;
    bool sawPoint = false;
    while (true) {
        if (IsDigit(c)) {
            sawDigit = true;
            if (mantissa < ExactMantissa)
                mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
            else
                mantissaExact = false;
            if (sawPoint)
                --power;
        } else if (c == '.' && !sawPoint) {
            sawPoint = true;
        } else {
            break;
        }
        ascii[length++] = c;
        cursor.Next();
        c = cursor.Peek();
    }
    if (!sawDigit)
        return {Status::NoNumber, 0.0, false};
    if (c == 'e') {
        // The exponent belongs to the number only when digits follow it.
        const qsizetype mark = cursor.Position();
        const std::size_t kept = length;
        ascii[length++] = 'e';
        cursor.Next();
        c = cursor.Peek();
        bool negativeExponent = false;
        if (c == '+' || c == '-') {
            negativeExponent = c == '-';
            ascii[length++] = c;
            cursor.Next();
            c = cursor.Peek();
        }
        bool exponentDigit = false;
        long long exponent = 0;
        while (IsDigit(c)) {
            exponentDigit = true;
            exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);
            ascii[length++] = c;
            cursor.Next();
            c = cursor.Peek();
        }
        if (exponentDigit) {
            power += negativeExponent ? -exponent : exponent;
        } else {
            length = kept;
            cursor.Rewind(mark);
        }
    }
    const bool whole = cursor.AtEnd();
    double value = 0.0;
    Status status = Status::Number;
    if (ExactArithmetic && mantissaExact && mantissa <= ExactMantissa && power >= -22 && power <= 22) {
        const double digits = static_cast<double>(mantissa);
        value = power < 0 ? digits / ExactPowers[static_cast<std::size_t>(-power)]
                          : digits * ExactPowers[static_cast<std::size_t>(power)];
    } else {
        status = Convert(ascii, ascii + length, value);
    }
    return {status, negative ? -value : value, whole};
}

} // namespace

std::optional<double> ConvertDecimal(std::string_view ascii)
{
    const char* begin = ascii.data();
    const char* const end = begin + ascii.size();
    const bool negative = begin != end && *begin == '-';
    if (negative)
        ++begin;
    double value = 0.0;
    if (Convert(begin, end, value) != Status::Number)
        return std::nullopt;
    return negative ? -value : value;
}

FieldNumber ParseNumberField(QStringView field)
{
    const Scanned number = Scan<Form::Field>(field.utf16(), field.size());
    if (number.status == Status::NoNumber || !number.whole)
        return {FieldNumberStatus::NotNumber, 0.0};
    if (number.status == Status::TooLarge)
        return {FieldNumberStatus::OutOfRange, 0.0};
    return {FieldNumberStatus::Ok, number.value};
}

double ParseLeadingValue(QStringView text)
{
    const Scanned number = Scan<Form::Typed>(text.utf16(), text.size());
    switch (number.status) {
    case Status::Number:
        return number.value;
    case Status::NoNumber:
        return 0.0;
    case Status::TooLarge:
        break;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

} // namespace detail

} // namespace vantile
