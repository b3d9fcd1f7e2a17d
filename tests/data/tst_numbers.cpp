/*
 * Checks the conversions between numbers and text: reading typed text and file fields, writing a
 * TaggedNumber as text, and narrowing doubles to 16-bit integers and singles. A slot with a _data
 * partner runs once per row of that partner's table; numberValue has none and runs once. Fixed
 * tables pin down single rules, round trips then feed the writer's text back to the reader, and
 * random samples are compared with a reference implementation. Reals mostly pass through Exact or
 * Bits before QCOMPARE, so that a difference in the last bit is not forgiven.
 */
#include "data/numberformat.h"
#include "data/numberscan.h"
#include "data/numbertext.h"
#include "data/realconv.h"
#ifndef __EMSCRIPTEN__
#include "numberreference.h"
#endif

#include <QtTest/QTest>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>
#include <string>

using namespace vantile;

// QFETCH and addColumn carry values through QVariant, which needs these types known to the
// meta-type system. The macro must stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(TaggedNumber)

namespace {

// The cast selects the 16-bit integer alternative of TaggedNumber. Arguments must lie in -32768 to
// 32767, since a larger int would wrap, 32768 becoming -32768.
TaggedNumber Int(int value) { return static_cast<std::int16_t>(value); }

// QCOMPARE on reals is fuzzy; these checks need the exact value.
QByteArray Exact(double value) { return QByteArray::number(value, 'g', 17); }

// What the reference says of values and texts of one kind.
enum class Sample { Singles, Doubles, ShortDecimals, TypedTexts };

// A value's bits, or "nothing", so that a difference shows which one.
QByteArray Bits(const std::optional<double>& value)
{
    // Comparing the bit pattern tells -0 (8000000000000000) from 0 (0) and one neighbouring double
    // from the next, and a mismatch prints both patterns. The word "nothing" cannot be mistaken
    // for a hexadecimal number.
    return value ? QByteArray::number(realconv::BitCast<std::uint64_t>(*value), 16) : QByteArray("nothing");
}

QByteArray Bits(const detail::FieldNumber& number)
{
    // The status comes first and the value is added whatever the status is, so two readers must
    // also agree on the value they leave behind when they refuse a field.
    return QByteArray::number(int(number.status)) + ' ' + Bits(std::optional<double>(number.value));
}

} // namespace

// Has to follow the definition of Sample and stand outside the namespace that holds it, so it
// cannot join the declarations further up.
Q_DECLARE_METATYPE(Sample)

class NumbersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parseLeadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<double>>("expected");
        // The expected column is an optional because the reader has two different answers for odd
        // input: text without a number gives 0, while a number too large for a double gives no
        // value. Texts are decoded as UTF-8 to let rows hold full-width characters.
        const auto row = [](const char* name, const char* text, std::optional<double> value) {
            QTest::newRow(name) << QString::fromUtf8(text) << value;
        };
        row("1.0", "1.0", 1.0);
        row("empty", "", 0.0);
        row("lone point", ".", 0.0);
        row("lone minus", "-", 0.0);
        row("letters", "abc", 0.0);
        row("-3", "-3", -3.0);
        row("+4", "+4", 4.0);
        // Blanks are dropped wherever they stand, so the digits on both sides join: " 12 .5 "
        // reads as 12.5. Tab and line feed go the same way, but a carriage return ends the number.
        row("blanks anywhere", " 12 .5 ", 12.5);
        row("blank inside digits", " 1 5", 15.0);
        row("tab and line feed removed", "\t1\n2", 12.0);
        row("carriage return ends it", "1\r2", 1.0);
        row("3e2", "3e2", 300.0);
        row("exponent D", "1.5D3", 1500.0);
        row("exponent with sign", "2E-05", 2e-05);
        row("exponent split by blanks", "1 E - 4", 1e-04);
        // An exponent letter counts only with at least one digit behind it, after an optional
        // sign. Otherwise the number ends before the letter, so "7e+x" gives 7 and not an error.
        row("E without digits is not taken", "7E", 7.0);
        row("E and sign without digits", "7e+x", 7.0);
        row("no exponent without mantissa digit", ".E5", 0.0);
        row("2.5cm", "2.5cm", 2.5);
        row("second point ends it", "1.2.3", 1.2);
        row("comma ends it", "1,000", 1.0);
        row("point without leading digit", ".5", 0.5);
        row("point without trailing digit", "5.", 5.0);
        row("sign after digits ends it", "5-3", 5.0);
        row("hex prefix not honoured", "&H10", 0.0);
        row("octal prefix not honoured", "&O17", 0.0);
        row("full-width digits", "１２．５", 12.5);
        row("full-width minus", "－３", -3.0);
        row("full-width plus and exponent", "＋１Ｅ２", 100.0);
        // Full-width characters and the ideographic space follow the same rules as their ASCII
        // forms, including the removal of blanks, which makes this 12 and not 1.
        row("ideographic space removed", "１\u3000２", 12.0);
        // What an input method writes for -2, -0.5, .5 and 1e-2 in hiragana mode.
        row("minus sign U+2212", "\u2212２", -2.0);
        row("minus sign and ideographic full stop", "\u2212０\u3002５", -0.5);
        row("prolonged sound mark as minus", "\u30FC３", -3.0);
        row("prolonged sound mark in the exponent", "１Ｅ\u30FC２", 0.01);
        row("minus sign in the exponent", "2e\u22123", 0.002);
        row("ideographic full stop", "\u3002５", 0.5);
        row("halfwidth ideographic full stop", "1\uFF6125", 1.25);
        row("ideographic full stop without trailing digit", "５\u3002", 5.0);
        // The ideographic full stop and the ASCII point count as the same decimal point, so a
        // second one of either kind ends the number, even when the two are mixed.
        row("second ideographic full stop ends it", "1\u30022\u30023", 1.2);
        row("ASCII point then ideographic full stop ends it", "1.2\u30023", 1.2);
        row("minus sign after digits ends it", "5\u22123", 5.0);
        row("prolonged sound mark after digits ends it", "5\u30FC3", 5.0);
        // The second sign stands where a digit or point is due, so the number ends without a digit
        // and reads as 0, like the other texts without one.
        row("two minus signs give 0", "\u2212\u22122", 0.0);
        row("lone minus sign", "\u2212", 0.0);
        row("lone ideographic full stop", "\u3002", 0.0);
        row("prolonged sound mark in a word", "メーター", 0.0);
        // Out of range is judged after the sign character has been understood; a reader that did
        // not know U+2212 would give 0 here instead of no value.
        row("minus sign beyond the double range", "\u22121E+309", std::nullopt);
        row("0.30000000000000004", "0.30000000000000004", 0.30000000000000004);
        row("largest double", "1.7976931348623157E+308", std::numeric_limits<double>::max());
        row("beyond the double range", "1E+309", std::nullopt);
        row("negative beyond the double range", "-2e400", std::nullopt);
        // The exponent itself is too long for a 64-bit integer. A wrapped exponent could turn this
        // into a small number or zero, so the reader has to keep its size while collecting the
        // digits.
        row("many digits beyond the range", "9999e99999999999999999999", std::nullopt);
        row("underflow gives zero", "1E-400", 0.0);
        // A zero mantissa wins over the exponent: the result is 0, not out of range, however large
        // the power.
        row("zero with huge exponent", "0e99999999999999999999", 0.0);
        row("smallest subnormal", "4.9406564584124654E-324", std::numeric_limits<double>::denorm_min());
        row("negative zero", "-0", -0.0);
        // Where the digits stop being an exact double or the power of ten an exact one.
        row("2^53", "9007199254740992", 9007199254740992.0);
        // Above 2^53 doubles are 2 apart, so this text lies midway between 9007199254740992 and
        // 9007199254740994 and goes to the one with the even significand. In the next row
        // 9007199254740995 lies midway between ...994 and ...996, and there the even one is the
        // upper.
        row("2^53 + 1 rounds to even", "9007199254740993", 9007199254740992.0);
        row("2^53 + 3 rounds to even", "9007199254740995", 9007199254740996.0);
        // The digits alone are not an exact double. Rounding them first and then dividing by 100
        // would round twice, which can end on a neighbour of the correct result.
        row("2^53 + 1 scaled, rounded once", "9007199254740993e-2", 9007199254740993e-2);
        row("18 digits", "123456789012345678", 123456789012345678.0);
        // 10^22 is the largest power of ten that a double holds exactly. Up to there one
        // multiplication or division of exact operands rounds once; from 10^23 on the power is
        // itself rounded, so the rows test both sides of that border.
        row("10^22", "1e22", 1e22);
        row("10^23", "1e23", 1e23);
        row("digits over 10^22", "123e-22", 123e-22);
        row("digits over 10^23", "123e-23", 123e-23);
        // The digits are 123 with 25 places after the point, so the power to apply is -25 although
        // no exponent is written. In the next row 23 places and the exponent 22 leave only -1,
        // giving 1/10.
        row("fraction digits count as a power", "0.0000000000000000000000123", 1.23e-23);
        row("exponent against fraction digits", "0.00000000000000000000001e22", 0.1);
        // Zeros before the first other digit must not use up whatever room the reader has for
        // significant digits, or the 1.5 at the end would be lost.
        row("leading zeros are no digits", "0000000000000000000000000000000001.5", 1.5);
        row("many digits", "0.1000000000000000055511151231257827", 0.1000000000000000055511151231257827);
        row("long text", QByteArray(300, '9').constData(), 1e300);
    }

    void parseLeadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<double>, expected);
        const std::optional<double> actual = ParseLeadingNumber(text);
        // QCOMPARE leaves the method on a mismatch, so the dereference of actual below is reached
        // only when both sides hold a value.
        QCOMPARE(actual.has_value(), expected.has_value());
        if (expected)
            QCOMPARE(Exact(*actual), Exact(*expected));
    }

    // One scanner reads typed text and file fields; they differ in what may stand around the
    // number and how its characters may be written.
    void bothReaders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<double>>("typed");
        QTest::addColumn<int>("fieldStatus");
        QTest::addColumn<double>("field");
        // The status travels as an int, which needs no meta-type registration. The last argument
        // matters only for rows with status Ok; elsewhere bothReaders does not look at it and 0.0
        // fills the column.
        const auto row = [](const char* name, const QString& text, std::optional<double> typed,
                            detail::FieldNumberStatus status, double field) {
            QTest::newRow(name) << text << typed << static_cast<int>(status) << field;
        };
        using enum detail::FieldNumberStatus;
        const auto u = [](const char* text) { return QString::fromUtf8(text); };
        row("plain", u("2.5"), 2.5, Ok, 2.5);
        row("plus sign", u("+4"), 4.0, Ok, 4.0);
        row("negative zero", u("-0"), -0.0, Ok, -0.0);
        row("D exponent", u("1d2"), 100.0, Ok, 100.0);
        row("no digit before the point", u(".5"), 0.5, Ok, 0.5);
        row("no digit after the point", u("-7."), -7.0, Ok, -7.0);
        row("exponent form", u("1.5E+20"), 1.5e20, Ok, 1.5e20);
        row("many digits", u("3.14159265358979323846"), 3.14159265358979323846, Ok, 3.14159265358979323846);
        row("underflow", u("1E-400"), 0.0, Ok, 0.0);
        row("negative underflow", u("-1E-400"), -0.0, Ok, -0.0);
        // The typed reader takes the longest number at the start and ignores the rest, while a
        // file field must be a number from its first character to its last and in ASCII only.
        row("text after the number", u("2.5cm"), 2.5, NotNumber, 0.0);
        row("blanks inside", u(" 1 5"), 15.0, NotNumber, 0.0);
        row("tab before", u("\t1"), 1.0, NotNumber, 0.0);
        row("full-width digits", u("１２．５"), 12.5, NotNumber, 0.0);
        row("input method minus", u("\u22122"), -2.0, NotNumber, 0.0);
        row("exponent without digits", u("7E"), 7.0, NotNumber, 0.0);
        row("exponent sign without digits", u("1E+"), 1.0, NotNumber, 0.0);
        row("second point", u("1.2.3"), 1.2, NotNumber, 0.0);
        row("empty", QString(), 0.0, NotNumber, 0.0);
        row("lone point", u("."), 0.0, NotNumber, 0.0);
        row("lone sign", u("-"), 0.0, NotNumber, 0.0);
        row("two signs", u("+-1"), 0.0, NotNumber, 0.0);
        row("beyond the double range", u("1E+309"), std::nullopt, OutOfRange, 0.0);
        row("negative beyond the double range", u("-2e400"), std::nullopt, OutOfRange, 0.0);
        // The two failures have an order for a field: trailing text makes it NotNumber even though
        // the number before it overflows. The typed reader ignores the x and so still reports the
        // overflow.
        row("beyond the range, then text", u("1E+309x"), std::nullopt, NotNumber, 0.0);
        // Longer than the copy kept on the stack.
        row("long number", u("1") + QString(199, u'0'), 1e199, Ok, 1e199);
        // The 1 is the 299th digit after the point, hence 1e-299. The long rows also differ in
        // where the length lies: in the digits, in the text behind them, or in blanks before them.
        row("long fraction", u("0.") + QString(298, u'0') + u("1"), 1e-299, Ok, 1e-299);
        row("long text after the number", u("2.5") + QString(200, u'x'), 2.5, NotNumber, 0.0);
        row("long run of blanks", QString(200, u' ') + u("-3"), -3.0, NotNumber, 0.0);
    }

    void bothReaders()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<double>, typed);
        QFETCH(int, fieldStatus);
        QFETCH(double, field);
        const std::optional<double> actual = ParseLeadingNumber(text);
        QCOMPARE(actual.has_value(), typed.has_value());
        if (typed)
            QCOMPARE(Exact(*actual), Exact(*typed));
        const detail::FieldNumber number = detail::ParseNumberField(text);
        QCOMPARE(static_cast<int>(number.status), fieldStatus);
        if (number.status == detail::FieldNumberStatus::Ok)
            QCOMPARE(Exact(number.value), Exact(field));
    }

    void numberText_data()
    {
        QTest::addColumn<TaggedNumber>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << TaggedNumber{} << QString();
        QTest::newRow("integer 0") << Int(0) << QStringLiteral("0");
        QTest::newRow("integer -7") << Int(-7) << QStringLiteral("-7");
        QTest::newRow("integer 100") << Int(100) << QStringLiteral("100");
        QTest::newRow("integer -32768") << Int(-32768) << QStringLiteral("-32768");
        QTest::newRow("double 0") << TaggedNumber{0.0} << QStringLiteral("0");
        // The sign of a zero is not shown, so -0 and 0 share one text. That text reads back as
        // plain 0, which is why the read-back checks leave zero out.
        QTest::newRow("double -0") << TaggedNumber{-0.0} << QStringLiteral("0");
        QTest::newRow("double 2.5") << TaggedNumber{2.5} << QStringLiteral("2.5");
        QTest::newRow("double 100") << TaggedNumber{100.0} << QStringLiteral("100");
        QTest::newRow("double -0.25") << TaggedNumber{-0.25} << QStringLiteral("-0.25");
        QTest::newRow("double -0.5") << TaggedNumber{-0.5} << QStringLiteral("-0.5");
        QTest::newRow("double 1/3") << TaggedNumber{1.0 / 3} << QStringLiteral("0.333333333333333");
        QTest::newRow("double 2/3 rounds") << TaggedNumber{2.0 / 3} << QStringLiteral("0.666666666666667");
        QTest::newRow("double 0.30000000000000004") << TaggedNumber{0.30000000000000004} << QStringLiteral("0.3");
        QTest::newRow("double 3.14159265") << TaggedNumber{3.14159265} << QStringLiteral("3.14159265");
        // The alternative held decides the precision: a single shows at most 7 significant digits
        // and a double at most 15. The same 0.1f widened to a double therefore shows the error
        // that the single's text hides.
        QTest::newRow("single 1/3") << TaggedNumber{1.0f / 3} << QStringLiteral("0.3333333");
        QTest::newRow("single 0.1") << TaggedNumber{0.1f} << QStringLiteral("0.1");
        QTest::newRow("single 0.1 widened") << TaggedNumber{double(0.1f)} << QStringLiteral("0.100000001490116");
        QTest::newRow("single 3.14159265") << TaggedNumber{3.14159265f} << QStringLiteral("3.141593");
        // Whole numbers stay plain while they fit the precision: 7 digits for a single, 15 for a
        // double. 12345678 has 8, so it is rounded to 7 digits and takes exponent form.
        QTest::newRow("single 12345678") << TaggedNumber{12345678.0f} << QStringLiteral("1.234568E+07");
        QTest::newRow("single 9999999") << TaggedNumber{9999999.0f} << QStringLiteral("9999999");
        // Singles are 1 apart at this size, so the literal already becomes 10000000, the even
        // neighbour. That has 8 digits and therefore takes exponent form, with trailing zeros
        // dropped.
        QTest::newRow("single 9999999.5 rounds up to 1E+07") << TaggedNumber{9999999.5f} << QStringLiteral("1E+07");
        QTest::newRow("double 10^15") << TaggedNumber{1e15} << QStringLiteral("1E+15");
        QTest::newRow("double below 10^15") << TaggedNumber{999999999999999.0} << QStringLiteral("999999999999999");
        QTest::newRow("double -1.5E+20") << TaggedNumber{-1.5e20} << QStringLiteral("-1.5E+20");
        QTest::newRow("double 1E+100") << TaggedNumber{1e100} << QStringLiteral("1E+100");
        QTest::newRow("double 0.001 plain") << TaggedNumber{0.001} << QStringLiteral("0.001");
        QTest::newRow("double 0.00123 plain") << TaggedNumber{0.00123} << QStringLiteral("0.00123");
        QTest::newRow("double just below 0.001 rounds to it") << TaggedNumber{0.000999999999999999999} << QStringLiteral("0.001");
        // Small numbers change form between 0.001, which stays plain, and 0.0001. The exponent has
        // at least two digits, hence E-04.
        QTest::newRow("double 1E-04") << TaggedNumber{1e-4} << QStringLiteral("1E-04");
        QTest::newRow("double 2.5E-05") << TaggedNumber{2.5e-5} << QStringLiteral("2.5E-05");
        QTest::newRow("single -2.5E-05") << TaggedNumber{-2.5e-5f} << QStringLiteral("-2.5E-05");
        QTest::newRow("double 1E-300") << TaggedNumber{1e-300} << QStringLiteral("1E-300");
        QTest::newRow("smallest subnormal") << TaggedNumber{std::numeric_limits<double>::denorm_min()} << QStringLiteral("4.94065645841247E-324");
        // Rounded to nearest these would show 1.79769313486232E+308, above every double.
        const double maxDouble = std::numeric_limits<double>::max();
        QTest::newRow("largest double rounds toward zero") << TaggedNumber{maxDouble} << QStringLiteral("1.79769313486231E+308");
        QTest::newRow("largest negative double") << TaggedNumber{-maxDouble} << QStringLiteral("-1.79769313486231E+308");
        // 1.797693134862315E+308 is midway between two 15-digit texts. The next double above that
        // literal is past the midpoint and would round to ...232, a number no double can hold, so
        // it is cut to ...231. The literal itself gives ...231 as well.
        QTest::newRow("lowest double that would round out")
            << TaggedNumber{std::nextafter(1.797693134862315e308, HUGE_VAL)} << QStringLiteral("1.79769313486231E+308");
        QTest::newRow("double below it rounds to nearest") << TaggedNumber{1.797693134862315e308} << QStringLiteral("1.79769313486231E+308");
        // The 15 digits are 1.79769313486230, and the last zero is dropped.
        QTest::newRow("double 1.79769313486230E+308 region") << TaggedNumber{1.797693134862305e308} << QStringLiteral("1.7976931348623E+308");
        // No cut is needed for singles: the largest is about 3.4028235E+38, and its nearest
        // 7-digit text, 3.402823E+38, already lies below it.
        const float maxSingle = std::numeric_limits<float>::max();
        QTest::newRow("largest single") << TaggedNumber{maxSingle} << QStringLiteral("3.402823E+38");
        QTest::newRow("largest negative single") << TaggedNumber{-maxSingle} << QStringLiteral("-3.402823E+38");
    }

    void numberText()
    {
        QFETCH(TaggedNumber, value);
        QFETCH(QString, expected);
        QCOMPARE(NumberText(value), expected);
    }

    // Every text NumberText writes must read back to the number it shows,
    // exponent forms included, across the whole range.
    void numberTextReadsBack_data()
    {
        QTest::addColumn<bool>("single");
        QTest::newRow("double") << false;
        QTest::newRow("single") << true;
    }

    void numberTextReadsBack()
    {
        QFETCH(bool, single);
        // The mantissas exercise different roundings. 9.9999999999 keeps its 11 digits as a
        // double, but in 7 digits it carries over into the next power of ten; others have more
        // digits than either precision shows.
        const double mantissas[] = {1.0, 1.5, 2.0 / 3, 9.87654321987654321, 9.9999999999, 3.14159265358979};
        // The loops start among the subnormals, just above the smallest single (about 1.4e-45) and
        // double (about 4.9e-324). At 38 the larger mantissas exceed the single range and are
        // skipped below; 307 keeps every double finite.
        const int lowest = single ? -44 : -320;
        const int highest = single ? 38 : 307;
        for (int exponent = lowest; exponent <= highest; ++exponent) {
            for (const double mantissa : mantissas) {
                for (const double sign : {1.0, -1.0}) {
                    // The power from its text, which every C library reads correctly
                    // rounded (mingw-w64's pow is some hundred ulps off here and there).
                    const std::string power = "1e" + std::to_string(exponent);
                    const double value = sign * mantissa * std::strtod(power.c_str(), nullptr);
                    if (!std::isfinite(value) || value == 0)
                        continue;
                    TaggedNumber tagged;
                    if (single) {
                        // Narrowing can leave the range or reach 0. Neither is a case for this
                        // test, and a zero would also divide by zero in the relative error further
                        // down.
                        const std::optional<float> narrowed = ToSingle(value);
                        if (!narrowed || *narrowed == 0)
                            continue;
                        tagged = *narrowed;
                    } else {
                        tagged = value;
                    }
                    const QString text = NumberText(tagged);
                    const std::optional<double> reread = ParseLeadingNumber(text);
                    QVERIFY2(reread.has_value(), qPrintable(text));
                    TaggedNumber again;
                    // The reader returns a double, and NumberText picks its precision by type.
                    // Without narrowing, 1.234568E+07 would come back as the double 12345680 and
                    // show in plain form, failing the comparison.
                    if (single)
                        again = *ToSingle(*reread);
                    else
                        again = *reread;
                    QVERIFY2(NumberText(again) == text, qPrintable(text + u" -> " + NumberText(again)));
                    // The shown digits are the value rounded, so the read-back lies within them.
                    const double relative = std::fabs(*reread - NumberValue(tagged)) / std::fabs(NumberValue(tagged));
                    // Rounding to 7 digits moves a value by at most half a unit of the last digit,
                    // 5e-7 of a number starting with 1; for 15 digits it is 5e-15. Close to the
                    // subnormals doubles lie too far apart for a relative limit, so tiny values
                    // are checked by their text alone.
                    QVERIFY2(relative <= (single ? 5e-7 : 5e-15) || std::fabs(NumberValue(tagged)) < 1e-300,
                             qPrintable(text));
                }
            }
        }
    }

    // At the top of each range every text reads back into the range, within one
    // unit of its last digit, and shows the same text again.
    void topOfRangeReadsBack_data()
    {
        QTest::addColumn<TaggedNumber>("value");
        const double maxDouble = std::numeric_limits<double>::max();
        double below = maxDouble;
        // Neighbouring doubles here are 2^971 apart, about 2e292, so the eight steps cover less
        // than one unit of the 15th digit, which is 1e294.
        for (int i = 0; i < 8; ++i) {
            QTest::addRow("double max - %d ulp", i) << TaggedNumber{below};
            QTest::addRow("double -max + %d ulp", i) << TaggedNumber{-below};
            below = std::nextafter(below, 0.0);
        }
        // Stepping needs float arguments on both sides. With 0.0 in place of 0.0f std::nextafter
        // would work on doubles, and the result, rounded back to float, would stay at the same
        // single.
        float belowSingle = std::numeric_limits<float>::max();
        for (int i = 0; i < 8; ++i) {
            QTest::addRow("single max - %d ulp", i) << TaggedNumber{belowSingle};
            QTest::addRow("single -max + %d ulp", i) << TaggedNumber{-belowSingle};
            belowSingle = std::nextafter(belowSingle, 0.0f);
        }
    }

    void topOfRangeReadsBack()
    {
        QFETCH(TaggedNumber, value);
        const bool single = std::holds_alternative<float>(value);
        const QString text = NumberText(value);
        const std::optional<double> reread = ParseLeadingNumber(text);
        QVERIFY2(reread && std::isfinite(*reread), qPrintable(text));
        if (single)
            QVERIFY2(ToSingle(*reread).has_value(), qPrintable(text));
        // One unit of the last of 7 or 15 digits, at this exponent.
        const double unit = single ? 1e32 : 1e294;
        // The limit is a whole unit and not half of one because the text may be cut toward zero:
        // the largest double 1.7976931348623157E+308 shows as ...231, a loss of about 5.7e293.
        QVERIFY2(std::fabs(*reread - NumberValue(value)) < unit, qPrintable(text));
        // ReparsedText of a single shows the number its text reads back to as a double, so it is
        // compared with the text of that double and not with the single's own text.
        QCOMPARE(ReparsedText(value), single ? NumberText(*reread) : text);
        const TaggedNumber again = single ? TaggedNumber{*ToSingle(*reread)} : TaggedNumber{*reread};
        QCOMPARE(NumberText(again), text);
    }

    void reparsedText_data()
    {
        QTest::addColumn<TaggedNumber>("value");
        QTest::addColumn<QString>("expected");
        // An empty value has an empty text, and an empty text reads as 0, so the result is "0"
        // where NumberText gives nothing.
        QTest::newRow("empty x gives 0") << TaggedNumber{} << QStringLiteral("0");
        QTest::newRow("double as NumberText") << TaggedNumber{-1.25} << QStringLiteral("-1.25");
        QTest::newRow("double exponent form") << TaggedNumber{2.5e-5} << QStringLiteral("2.5E-05");
        QTest::newRow("single 0.1") << TaggedNumber{0.1f} << QStringLiteral("0.1");
        // The text 1.234568E+07 reads back as the double 12345680, which has 8 digits and so fits
        // the plain form of a double.
        QTest::newRow("single 12345678") << TaggedNumber{12345678.0f} << QStringLiteral("12345680");
        QTest::newRow("single 3.14159265") << TaggedNumber{3.14159265f} << QStringLiteral("3.141593");
        QTest::newRow("integer") << Int(-7) << QStringLiteral("-7");
        QTest::newRow("largest double") << TaggedNumber{std::numeric_limits<double>::max()} << QStringLiteral("1.79769313486231E+308");
        QTest::newRow("largest single") << TaggedNumber{std::numeric_limits<float>::max()} << QStringLiteral("3.402823E+38");
    }

    void reparsedText()
    {
        QFETCH(TaggedNumber, value);
        QFETCH(QString, expected);
        QCOMPARE(ReparsedText(value), expected);
    }

    void numberValue()
    {
        QCOMPARE(NumberValue(TaggedNumber{}), 0.0);
        QCOMPARE(NumberValue(Int(-7)), -7.0);
        // A single is widened bit for bit, giving 0.10000000149011612, and not by way of its text
        // "0.1".
        QCOMPARE(Exact(NumberValue(TaggedNumber{0.1f})), Exact(double(0.1f)));
        QCOMPARE(Exact(NumberValue(TaggedNumber{0.1})), Exact(0.1));
    }

    void toInt16_data()
    {
        QTest::addColumn<double>("value");
        // 99999 lies outside the 16-bit range, so it cannot collide with a real result.
        QTest::addColumn<int>("expected"); // 99999 for no value
        QTest::newRow("2.5 to even 2") << 2.5 << 2;
        QTest::newRow("3.5 to even 4") << 3.5 << 4;
        QTest::newRow("-2.5 to even -2") << -2.5 << -2;
        QTest::newRow("-3.5 to even -4") << -3.5 << -4;
        QTest::newRow("6.5") << 6.5 << 6;
        QTest::newRow("7.5") << 7.5 << 8;
        QTest::newRow("2.4999") << 2.4999 << 2;
        QTest::newRow("-0.6") << -0.6 << -1;
        QTest::newRow("32767.4") << 32767.4 << 32767;
        // The range is checked after rounding to even, which makes the ends differ: 32767.5 goes
        // to 32768 and is out, while -32768.5 goes to -32768 and still fits.
        QTest::newRow("32767.5 rounds out") << 32767.5 << 99999;
        QTest::newRow("-32768.5 to even -32768") << -32768.5 << -32768;
        QTest::newRow("-32769") << -32769.0 << 99999;
        QTest::newRow("1e300") << 1e300 << 99999;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 99999;
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 99999;
    }

    void toInt16()
    {
        QFETCH(double, value);
        QFETCH(int, expected);
        const std::optional<std::int16_t> actual = ToInt16(value);
        if (expected == 99999)
            QVERIFY(!actual.has_value());
        else
            QCOMPARE(actual, std::optional<std::int16_t>(static_cast<std::int16_t>(expected)));
    }

    void toSingle_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<float>("expected");
        const float maxSingle = std::numeric_limits<float>::max();
        QTest::newRow("0.1 nearest") << 0.1 << true << 0.1f;
        // Singles just above 1 are 2^-23 apart. 1 + 2^-24 is midway between 1 and the next single
        // and goes down to 1; 1 + 3 * 2^-24 is midway between the first and second single above 1
        // and goes up to the second, the even one.
        QTest::newRow("tie to even below") << 1.0 + std::ldexp(1.0, -24) << true << 1.0f;
        QTest::newRow("tie to even above") << 1.0 + 3 * std::ldexp(1.0, -24) << true << (1.0f + 2 * std::ldexp(1.0f, -23));
        QTest::newRow("largest single") << double(maxSingle) << true << maxSingle;
        // The largest single is 2^128 - 2^104, so the midpoint to 2^128 is 2^128 - 2^103. From
        // there on rounding leaves the range. Subtracting a further 2^80 is exact in a double and
        // keeps the value just inside.
        QTest::newRow("just below the overflow point") << std::ldexp(1.0, 128) - std::ldexp(1.0, 103) - std::ldexp(1.0, 80) << true << maxSingle;
        QTest::newRow("overflow point rounds out") << std::ldexp(1.0, 128) - std::ldexp(1.0, 103) << false << 0.0f;
        QTest::newRow("negative beyond range") << -3.5e38 << false << 0.0f;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << false << 0.0f;
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << false << 0.0f;
        // Too small is not out of range: the result is a valid 0, unlike values too large,
        // infinite or not a number.
        QTest::newRow("tiny becomes 0") << 1e-50 << true << 0.0f;
    }

    void toSingle()
    {
        QFETCH(double, value);
        QFETCH(bool, fits);
        QFETCH(float, expected);
        const std::optional<float> actual = ToSingle(value);
        QCOMPARE(actual.has_value(), fits);
        if (fits)
            QCOMPARE(Exact(*actual), Exact(expected));
    }

    // The frozen first form of the rules is the oracle: a sample of every kind of input
    // gives the same text and the same value, read both as typed and as a file field.
    // make check-numbers runs the same comparison over every single and millions more.
    void sameAsTheReference_data()
    {
        QTest::addColumn<Sample>("sample");
        QTest::newRow("single bit patterns") << Sample::Singles;
        QTest::newRow("double bit patterns, each text read back") << Sample::Doubles;
        QTest::newRow("short decimals near their ties") << Sample::ShortDecimals;
        QTest::newRow("typed texts") << Sample::TypedTexts;
    }

    void sameAsTheReference()
    {
        QFETCH(Sample, sample);
#ifdef __EMSCRIPTEN__
        // The skip needs the preprocessor: the reference header is not included in this build, so
        // the code below would not even compile.
        QSKIP("the reference is built on the floating-point std::to_chars and std::from_chars, "
              "which the browser build's standard library (libc++ 13) lacks");
#else
        // The fixed seed repeats the same samples on every run, and adding the sample kind gives
        // each row its own sequence. Values are drawn with % because the standard fixes the
        // generator's output but not that of its distributions.
        std::mt19937_64 random(0x0dd5eed + int(sample));
        // A failing QCOMPARE in here returns from the lambda only. The loop therefore has to ask
        // QTest::currentTestFailed after each sample, or it would go on and report further
        // failures.
        const auto checkText = [](const QString& text) {
            QCOMPARE(Bits(ParseLeadingNumber(text)), Bits(reference::ParseLeadingNumber(text)));
            QCOMPARE(Bits(detail::ParseNumberField(text)), Bits(reference::ParseNumberField(text)));
        };
        // The pieces mix ASCII and full-width forms, the signs and points an input method writes,
        // blanks, and characters that belong to no number, so that random strings often come close
        // to a valid number.
        static const char16_t pieces[] = {u'0', u'1', u'5', u'9', u'.', u'-', u'+', u'e', u'D', u' ', u'\t',
                                          u'x', 0xFF11, 0xFF0E, 0xFF0D, 0x3000, 0x2212, 0x30FC, 0x3002, 0x65E5};
        for (int i = 0; i < 20000; ++i) {
            switch (sample) {
            case Sample::Singles: {
                // Taking any 32 bits reaches subnormals, infinities and NaNs too, and evenly over
                // the exponents, which drawing by size would not do.
                const float value = realconv::BitCast<float>(static_cast<std::uint32_t>(random()));
                QCOMPARE(NumberText(value), reference::NumberText(value));
                break;
            }
            case Sample::Doubles: {
                const double value = realconv::BitCast<double>(random());
                const QString text = NumberText(value);
                QCOMPARE(text, reference::NumberText(value));
                checkText(text);
                break;
            }
            case Sample::ShortDecimals: {
                // 15 or 16 digits with a 5 last: the 15th digit's tie, and its neighbours.
                const std::uint64_t digits = (random() % 100000000000000ULL + 100000000000000ULL) * 10 + 5;
                // The digits stay below 2 * 10^15 and so under 2^53, which makes the cast exact;
                // the rounding comes from the power, between 10^-20 and 10^19.
                double value = static_cast<double>(digits) * std::pow(10.0, int(random() % 40) - 20);
                // Half of the samples move to a neighbouring double, up or down with equal chance,
                // to catch a wrong decision on either side of the tie.
                if (random() & 1)
                    value = std::nextafter(value, (random() & 1) ? INFINITY : 0.0);
                QCOMPARE(NumberText(value), reference::NumberText(value));
                QCOMPARE(NumberText(float(value)), reference::NumberText(float(value)));
                break;
            }
            case Sample::TypedTexts: {
                QString text;
                // The length, 0 to 15 characters, is drawn once before the loop, so the empty text
                // is among the samples.
                for (std::uint64_t n = random() % 16; n > 0; --n)
                    text.append(QChar(pieces[random() % std::size(pieces)]));
                checkText(text);
                break;
            }
            }
            if (QTest::currentTestFailed())
                return;
        }
#endif
    }
};

// The class is defined only in this source file, so a runner gets it as a QObject that it owns.
// For the same reason the moc output is included below, after the class it describes.
std::unique_ptr<QObject> MakeNumbersTest() { return std::make_unique<NumbersTest>(); }

#include "tst_numbers.moc"
