// The program's own code page 932 table against ICU's windows-31j converter, as the program
// used it before: every UTF-16 unit, every surrogate pair of two planes, every one- and
// two-byte sequence, and mixed texts and bytes, must give the same bytes, text or refusal.

#include "data/cp932.h"
#include "tools/cp932-table/icucp932.h"

#include <QRandomGenerator>
#include <QStringList>
#include <QtTest/QTest>

#include <optional>

using namespace vantile;

namespace {

// Each UTF-16 unit becomes four upper-case hex digits, so U+1F600 reads "D83D DE00" and a lone
// surrogate stays visible. Empty text gives an empty string.
QString Units(QStringView text)
{
    QStringList units;
    for (const QChar c : text)
        units << QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    return units.join(u' ');
}

// Empty input needs a word of its own, or an empty result would print as nothing at all.
QString Bytes(QByteArrayView bytes)
{
    return bytes.empty() ? QStringLiteral("(none)") : QString::fromLatin1(bytes.toByteArray().toHex(' ').toUpper());
}

// An empty optional is a refusal; one that holds no bytes prints as "(none)", so the two stay
// apart in a report.
QString Shown(const std::optional<QByteArray>& bytes)
{
    return bytes ? Bytes(*bytes) : QStringLiteral("refused");
}

QString Shown(const std::optional<QString>& text)
{
    return text ? Units(*text) : QStringLiteral("refused");
}

// Collects the first few differences, so that one failure shows what kind of input differs.
class Differences {
public:
    // Compares the optionals themselves: two refusals agree, while a refusal and an empty result
    // differ. The template serves both directions, and the result type picks the Shown overload.
    template <typename Input, typename Ours, typename Theirs>
    void Check(const Input& input, const Ours& ours, const Theirs& theirs)
    {
        if (ours == theirs)
            return;
        // The count goes on after the eighth difference, but only eight are kept, so the report
        // still gives the true total.
        if (++m_count <= 8)
            m_shown << QStringLiteral("%1: ours %2, ICU %3").arg(input, Shown(ours), Shown(theirs));
    }
    QByteArray Report() const
    {
        return QStringLiteral("%1 differences, the first:\n%2").arg(m_count).arg(m_shown.join(u'\n')).toUtf8();
    }
    bool None() const { return m_count == 0; }

private:
    int m_count = 0;
    QStringList m_shown;
};

} // namespace

// Each test collects into its own Differences and verifies once after its loop, because QVERIFY2
// leaves the function at the first failure.
class Cp932IcuTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // When this fails, Qt Test runs none of the tests below.
    void initTestCase() { QVERIFY2(icu::Available(), "this Qt has no ICU windows-31j converter"); }

    void everyCodeUnit()
    {
        Differences differences;
        // The counter is wider than char16_t, which would wrap to 0 before reaching the bound. The
        // range takes in lone surrogates.
        for (unsigned c = 0; c < 0x10000; ++c) {
            const QChar unit(static_cast<char16_t>(c));
            const QStringView text(&unit, 1);
            differences.Check(Units(text), EncodeCp932(text), icu::Encode(text));
        }
        QVERIFY2(differences.None(), differences.Report().constData());
    }

    void everySurrogatePair_data()
    {
        QTest::addColumn<unsigned>("plane");
        QTest::newRow("plane 1, symbols and emoji") << 1u;
        QTest::newRow("plane 2, rare kanji") << 2u;
    }

    void everySurrogatePair()
    {
        QFETCH(unsigned, plane);
        Differences differences;
        // Plane 1 runs from 0x10000 to 0x1FFFF; its first pair is D800 DC00.
        for (char32_t c = plane << 16; c < (plane + 1) << 16; ++c) {
            const char16_t pair[2] = {QChar::highSurrogate(c), QChar::lowSurrogate(c)};
            const QStringView text(pair, 2);
            differences.Check(Units(text), EncodeCp932(text), icu::Encode(text));
        }
        QVERIFY2(differences.None(), differences.Report().constData());
    }

    void everyByteSequence_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("one byte") << 1;
        QTest::newRow("two bytes") << 2;
    }

    void everyByteSequence()
    {
        QFETCH(int, length);
        Differences differences;
        // 256 values for one byte, 65536 for two.
        for (unsigned value = 0; value < (1u << (8 * length)); ++value) {
            // For two bytes the high one comes first: 0x935F gives 93 5F. For one byte the second
            // element lies outside the view.
            const char bytes[2] = {static_cast<char>(length == 2 ? value >> 8 : value), static_cast<char>(value)};
            const QByteArrayView input(bytes, length);
            differences.Check(Bytes(input), DecodeCp932(input), icu::Decode(input));
        }
        QVERIFY2(differences.None(), differences.Report().constData());
    }

    // Longer inputs: a refusal anywhere refuses the whole, and nothing carries from one
    // character or pair into the next. Drawn from units and bytes of every kind.
    void mixedInputs()
    {
        // Surrogate halves are drawn independently, so valid pairs, lone halves and reversed pairs
        // can all occur.
        const char16_t units[] = {
            u'A', u'\\', u'~', 0x001A, 0x001C, 0x007F, 0x0080, 0x00A5, 0x00E9, 0x3000, 0x70B9,
            0xFF5E, 0x301C, 0x2212, 0x00AC, 0x2252, 0x2170, 0xFFE2, 0xE000, 0xFF61, 0x9AD9,
            0xD83D, 0xDE00, 0xD842, 0xDFB7, 0xFFFD, 0x0000,
        };
        const unsigned char bytes[] = {
            0x41, 0x5C, 0x7E, 0x1A, 0x1C, 0x7F, 0x80, 0xA0, 0xA1, 0xDF, 0xFD, 0xFF, 0x81, 0x40,
            0x60, 0x7F, 0xFC, 0x93, 0x5F, 0x87, 0xED, 0xEE, 0xFA, 0xFB, 0xF0, 0x85, 0x00,
        };
        // The fixed seed repeats the same inputs on each run, so a failure can be reproduced.
        QRandomGenerator random(932);
        Differences differences;
        for (int round = 0; round < 20000; ++round) {
            QString text;
            QByteArray data;
            // The upper bound is exclusive: one to eight units, and as many bytes.
            for (int i = random.bounded(1, 9); i > 0; --i) {
                text += QChar(units[random.bounded(int(std::size(units)))]);
                data += static_cast<char>(bytes[random.bounded(int(std::size(bytes)))]);
            }
            differences.Check(Units(text), EncodeCp932(text), icu::Encode(text));
            differences.Check(Bytes(data), DecodeCp932(data), icu::Decode(data));
        }
        QVERIFY2(differences.None(), differences.Report().constData());
    }
};

// Defines a main of its own, so this test is a separate program and does not appear in the list in
// main.cpp.
QTEST_GUILESS_MAIN(Cp932IcuTest)
#include "tst_cp932icu.moc"
