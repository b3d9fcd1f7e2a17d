// Twips: the one conversion to pixels, its rounding and the placing of widgets.

#include "ui/twips.h"

#include <QTest>
#include <QWidget>

#include <cmath>
#include <limits>
#include <memory>

using namespace vantile;

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

class TestTwips : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void twipsRounding_data();
    void twipsRounding();
    void twipsPlacement();
};

void TestTwips::twipsRounding_data()
{
    QTest::addColumn<double>("twips");
    QTest::addColumn<int>("pixels");
    QTest::newRow("zero") << 0.0 << 0;
    QTest::newRow("one pixel") << 15.0 << 1;
    // 15 twips make a pixel, so 1440 / 15 = 96.
    QTest::newRow("one inch") << 1440.0 << 96;
    QTest::newRow("below half") << 7.4 << 0;
    // A half goes up, not away from zero: 7.5 / 15 = 0.5 gives 1, but -0.5 gives 0. Only beyond
    // the half, as with -7.6, is the result -1.
    QTest::newRow("half rounds up") << 7.5 << 1;
    QTest::newRow("one and a half") << 22.5 << 2;
    QTest::newRow("negative half rounds up") << -7.5 << 0;
    QTest::newRow("negative beyond half") << -7.6 << -1;
    QTest::newRow("fraction of a twip") << 1507.0 << 100;
    // The limits are half the range of int, so the sum of two clamped values, such as a left edge
    // and a width, still fits.
    QTest::newRow("huge is clamped") << 1e300 << std::numeric_limits<int>::max() / 2;
    QTest::newRow("huge negative is clamped") << -1e300 << std::numeric_limits<int>::min() / 2;
    QTest::newRow("infinity is clamped") << Inf << std::numeric_limits<int>::max() / 2;
    QTest::newRow("nan is zero") << NaN << 0;
}

void TestTwips::twipsRounding()
{
    QFETCH(double, twips);
    QFETCH(int, pixels);
    QCOMPARE(TwipsToPixels(twips), pixels);
}

void TestTwips::twipsPlacement()
{
    QWidget parent;
    QWidget child(&parent);
    // The height shows the rounding: 262.5 / 15 = 17.5 becomes 18. The others divide evenly into
    // 8, 168 and 248.
    PlaceTwips(&child, 120, 2520, 3720, 262.5);
    QCOMPARE(child.geometry(), QRect(8, 168, 248, 18));
    // Only the position changes, to 1500 / 15 = 100 and 30 / 15 = 2; the size must stay.
    MoveTwips(&child, 1500, 30);
    QCOMPARE(child.geometry(), QRect(100, 2, 248, 18));
    // The way back multiplies by 15 and does not round: 2.5 pixels are 37.5 twips.
    QCOMPARE(PixelsToTwips(QPointF(2.5, -1)), QPointF(37.5, -15));
}

std::unique_ptr<QObject> MakeTwipsTest()
{
    return std::make_unique<TestTwips>();
}

#include "tst_twips.moc"
