// The number reader on arbitrary text, read both as UTF-8 and as UTF-16.
// Checked: the result is finite; blanks, full-width forms and the minus and full
// stop forms of input methods change nothing;
// where the whole text is a file number, the file reader agrees; the text
// written for the number as a double reads back to the same text, and the one
// written for it as a single to a single within its rounding whose text then
// holds (what a save followed by a load relies on); and the number is the one strtod
// gives for the shape cut out by hand. Besides, the input's bytes
// taken as bit patterns of doubles and singles: the text written for each reads
// back by strtod within the rounding of its 15 or 7 digits, and inside the range.

#include "fuzzcheck.h"

#include "data/numberformat.h"
#include "data/numberscan.h"
#include "data/numbertext.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

using namespace vantile;

namespace {

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool SameResult(const std::optional<double>& a, const std::optional<double>& b)
{
    return a.has_value() == b.has_value() && (!a || SameBits(*a, *b));
}

// The text with blanks removed and full-width forms made ASCII, as the reader sees it;
// the minus and full stop forms of input methods too.
QString Normalised(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E)
            u = static_cast<char16_t>(u - 0xFF01 + 0x21);
        else if (u == 0x3000)
            u = u' ';
        else if (u == 0x2212 || u == 0x30FC)
            u = u'-';
        else if (u == 0x3002 || u == 0xFF61)
            u = u'.';
        if (u == u' ' || u == u'\t' || u == u'\n')
            continue;
        out.append(QChar(u));
    }
    return out;
}

// The reading the C library gives: the number's shape is cut out of the normalised text
// by hand, as the rules describe it, and strtod converts it. Nothing beyond the double
// range; below it, strtod's nearest subnormal or signed zero.
std::optional<double> StrtodReading(QStringView text)
{
    const QString plain = Normalised(text);
    std::string shape;
    qsizetype i = 0;
    const auto at = [&](qsizetype k) { return k < plain.size() ? plain[k].unicode() : u'\0'; };
    const auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    if (at(i) == u'+' || at(i) == u'-')
        shape.push_back(static_cast<char>(plain[i++].unicode()));
    bool digits = false;
    bool point = false;
    for (;; ++i) {
        const char16_t c = at(i);
        if (isDigit(c))
            digits = true;
        else if (c == u'.' && !point)
            point = true;
        else
            break;
        shape.push_back(static_cast<char>(c));
    }
    if (!digits)
        return 0.0;
    const char16_t e = at(i);
    if (e == u'e' || e == u'E' || e == u'd' || e == u'D') {
        std::string exponent = "e";
        qsizetype k = i + 1;
        if (at(k) == u'+' || at(k) == u'-')
            exponent.push_back(static_cast<char>(plain[k++].unicode()));
        const std::size_t signLength = exponent.size();
        for (; isDigit(at(k)); ++k)
            exponent.push_back(static_cast<char>(at(k)));
        if (exponent.size() > signLength)
            shape += exponent;
    }
    errno = 0;
    const double value = std::strtod(shape.c_str(), nullptr);
    if (errno == ERANGE && std::isinf(value))
        return std::nullopt;
    return value;
}

void CheckWrittenDouble(double value)
{
    const QString text = NumberText(value);
    const std::optional<double> reread = ParseLeadingNumber(text);
    FUZZ_CHECK(reread.has_value(), "the text of a double did not read back");
    FUZZ_CHECK(NumberText(*reread) == text, "the text of a double read back to another text");
    FUZZ_CHECK(ReparsedText(value) == text, "ReparsedText of a double differs from NumberText");
    // What the file writer puts down, the file reader takes whole, as the same number.
    const detail::FieldNumber field = detail::ParseNumberField(text);
    FUZZ_CHECK(field.status == detail::FieldNumberStatus::Ok && SameBits(field.value, *reread),
               "the file reader does not take the text of a double");
}

float ReadBackSingle(float value)
{
    const QString text = NumberText(value);
    const std::optional<double> reread = ParseLeadingNumber(text);
    FUZZ_CHECK(reread.has_value(), "the text of a single did not read back");
    const std::optional<float> narrowed = ToSingle(*reread);
    FUZZ_CHECK(narrowed.has_value(), "the text of a single read back beyond the single range");
    return *narrowed;
}

// Seven digits do not single out one single, and next to a power of ten the
// single nearest to the text can even show the digits just below it (1E+28
// reads back as 9.999999E+27). From the second read on the text holds.
void CheckWrittenSingle(float value)
{
    const float once = ReadBackSingle(value);
    FUZZ_CHECK(WithinSingleTextRounding(value, once), "the text of a single read back too far away");
    const float twice = ReadBackSingle(once);
    FUZZ_CHECK(NumberText(twice) == NumberText(once), "the text of a single read back changes again");
}

// The text NumberText writes for a real of the given digits, read by the C library:
// a finite number of the same kind, no farther from the value than rounding to
// nearest moves it, or, where that rounding would leave the range, than rounding
// toward zero does.
template <typename Real>
Real ReadReal(const char* text, char** end)
{
    if constexpr (std::is_same_v<Real, float>)
        return std::strtof(text, end);
    else
        return std::strtod(text, end);
}

template <typename Real>
void CheckWrittenBits(Real value, int digits)
{
    if (!std::isfinite(value))
        return;
    const QByteArray text = NumberText(value).toLatin1();
    char* end = nullptr;
    const Real read = ReadReal<Real>(text.constData(), &end);
    FUZZ_CHECK(end == text.constData() + text.size(), "strtod does not take the whole text");
    FUZZ_CHECK(std::isfinite(read), "the text reads back beyond the range");
    if (value == 0) {
        FUZZ_CHECK(text == "0", "zero is not written as 0");
        return;
    }
    // The nearest rounding to `digits` digits, as the C library prints it, gives
    // the decimal exponent and so the size of one unit in the last digit.
    char nearest[64];
    std::snprintf(nearest, sizeof nearest, "%.*e", digits - 1, static_cast<double>(value));
    const char* exponent = std::strchr(nearest, 'e');
    FUZZ_CHECK(exponent, "printf wrote no exponent");
    const long double unit = std::pow(10.0L, std::atoi(exponent + 1) - (digits - 1));
    const long double exact = std::strtold(text.constData(), nullptr);
    const long double distance = std::fabs(exact - static_cast<long double>(value));
    // strtold's own rounding, some thousand times below one unit of the last digit.
    const long double slack = std::fabs(static_cast<long double>(value)) * 4 * LDBL_EPSILON;
    const bool nearestOverflows = !std::isfinite(ReadReal<Real>(nearest, nullptr));
    if (nearestOverflows) {
        FUZZ_CHECK(distance < unit + slack && std::fabs(exact) <= std::fabs(static_cast<long double>(value)),
                   "at the top of the range the text is not the value rounded toward zero");
    } else {
        FUZZ_CHECK(distance <= unit / 2 + slack, "the text is farther from the value than its rounding");
    }
}

void CheckBitPatterns(const std::uint8_t* data, std::size_t size)
{
    for (std::size_t i = 0; i + sizeof(double) <= size; i += sizeof(double)) {
        double value;
        std::memcpy(&value, data + i, sizeof value);
        CheckWrittenBits(value, 15);
    }
    for (std::size_t i = 0; i + sizeof(float) <= size; i += sizeof(float)) {
        float value;
        std::memcpy(&value, data + i, sizeof value);
        CheckWrittenBits(value, 7);
    }
}

void CheckText(QStringView text)
{
    const std::optional<double> value = ParseLeadingNumber(text);
    FUZZ_CHECK(!value || std::isfinite(*value), "a parsed number is not finite");

    FUZZ_CHECK(SameResult(ParseLeadingNumber(Normalised(text)), value),
               "blanks or full-width forms changed the number");
    FUZZ_CHECK(SameResult(StrtodReading(text), value), "the reader and strtod disagree");

    // A text that is one whole file number reads the same either way; the file reader takes
    // only ASCII.
    const detail::FieldNumber field = detail::ParseNumberField(text);
    if (field.status == detail::FieldNumberStatus::Ok)
        FUZZ_CHECK(value && SameBits(*value, field.value), "the two readers disagree");
    else if (field.status == detail::FieldNumberStatus::OutOfRange)
        FUZZ_CHECK(!value, "the file reader finds it out of range, the other does not");
    if (field.status != detail::FieldNumberStatus::NotNumber) {
        for (const QChar c : text)
            FUZZ_CHECK(c.unicode() < 0x80, "the file reader took a character beyond ASCII");
    }

    if (!value)
        return;
    CheckWrittenDouble(*value);
    if (const std::optional<float> single = ToSingle(*value))
        CheckWrittenSingle(*single);
    if (const std::optional<std::int16_t> integer = ToInt16(*value))
        FUZZ_CHECK(std::fabs(*integer - *value) <= 0.5, "the integer is not the nearest");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    CheckText(QString::fromUtf8(bytes, static_cast<qsizetype>(size)));
    const qsizetype units = static_cast<qsizetype>(size / 2);
    QString utf16(units, Qt::Uninitialized);
    std::memcpy(utf16.data(), data, static_cast<std::size_t>(units) * 2);
    CheckText(utf16);
    CheckBitPatterns(data, size);
    return 0;
}
