// The view state without a window: defaults, scales, zoom, mapping, axes and grid runs.

#include "data/pointtable.h"
#include "graph/graphview.h"

#include <QtTest/QTest>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

using namespace vantile;

namespace {

// The tests expect grid and axes in a band from 100 to 6035, that is, 100 in from either side of
// this value.
constexpr double Paper = 6135; // the outer side of the window's paper

// Hands out a separate view by value, so a test can change it without touching another's.
GraphView DefaultView()
{
    GraphView view;
    ApplyViewDefaults(view);
    return view;
}

// Sets the origin and one spacing for both axes but leaves the scales at their default of 100. A
// spacing of 1600 from here is therefore not matched by a scale of 1600, and a test that depends
// on the scale has to set it afterwards, as mapping() does.
GraphView ViewWith(float originX, float originY, std::int16_t tick)
{
    GraphView view = DefaultView();
    view.OriginX = originX;
    view.OriginY = originY;
    view.TickX = tick;
    view.TickY = tick;
    return view;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row. The names and types given to addColumn must match
// the QFETCH lines exactly, or the row fails while running rather than at compile time.
class TestGraphView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void defaults();
    void scaleFromText_data();
    void scaleFromText();
    void unusableScaleKeepsPrevious_data();
    void unusableScaleKeepsPrevious();
    void scaleYIsSingle();
    void zoomCycle();
    void zoomUsesTextsAtTheStep();
    void mapping_data();
    void mapping();
    void mappingOutOfRange_data();
    void mappingOutOfRange();
    void axes();
    void gridCounts_data();
    void gridCounts();
    void gridRunsInOrder();
    void gridAtSpacing1600();
    void gridOriginAtMargins_data();
    void gridOriginAtMargins();
    void pointer_data();
    void pointer();
    void popupCaption_data();
    void popupCaption();
};

void TestGraphView::defaults()
{
    const GraphView fresh;
    QVERIFY(!fresh.MouseX.has_value());
    QCOMPARE(fresh.MouseY, std::int16_t(0));
    QCOMPARE(fresh.ZoomCount, std::int16_t(0));

    // Every field starts away from its default, so one that ApplyViewDefaults leaves alone still
    // shows the value set here.
    GraphView view;
    view.OriginX = 1;
    view.OriginY = 2;
    view.TickX = 800;
    view.TickY = 800;
    view.TwipsPerUnitX = -3;
    view.TwipsPerUnitY = 7;
    view.MouseX = 5.5f;
    view.MouseY = 9;
    view.ZoomCount = 3;
    ApplyViewDefaults(view);
    QCOMPARE(view.OriginX, 3200.0f);
    QCOMPARE(view.OriginY, 3000.0f);
    QCOMPARE(view.TickX, std::int16_t(100));
    QCOMPARE(view.TickY, std::int16_t(100));
    // QCOMPARE wants one type on both sides: the x scale is a double and the y scale a float,
    // hence the different literals.
    QCOMPARE(view.TwipsPerUnitX, 100.0);
    QCOMPARE(view.TwipsPerUnitY, 100.0f);
    // The pointer and the zoom counter belong to the window's life, not to the defaults.
    QCOMPARE(view.MouseX, std::optional<float>(5.5f));
    QCOMPARE(view.MouseY, std::int16_t(9));
    QCOMPARE(view.ZoomCount, std::int16_t(3));
}

// The expected scale is the spacing divided by the number the text starts with: 100 / 0.5 = 200.
// In rows that are not usable the last column is only a filler, since scaleFromText() does not
// compare it.
void TestGraphView::scaleFromText_data()
{
    QTest::addColumn<int>("tick");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<double>("scale");
    QTest::newRow("start text") << 100 << "1.0" << true << 100.0;
    QTest::newRow("2") << 100 << "2" << true << 50.0;
    QTest::newRow("leading number of 0.5cm") << 100 << "0.5cm" << true << 200.0;
    QTest::newRow("negative mirrors") << 100 << "-1" << true << -100.0;
    // A full-width 2 counts as a digit: 200 / 2 = 100.
    QTest::newRow("full-width digits") << 200 << "\uFF12" << true << 100.0;
    QTest::newRow("third, double") << 100 << "3" << true << 100.0 / 3.0;
    QTest::newRow("spacing 1600") << 1600 << "1.0" << true << 1600.0;
    QTest::newRow("empty") << 100 << "" << false << 0.0;
    QTest::newRow("zero") << 100 << "0" << false << 0.0;
    // This parses as a number, but dividing by it would give minus infinity, so it has to be
    // refused like plain zero.
    QTest::newRow("negative zero") << 100 << "-0" << false << 0.0;
    QTest::newRow("no number") << 100 << "cm" << false << 0.0;
    QTest::newRow("beyond double range") << 100 << "1E+999" << false << 0.0;
    // 100 / 1E-37 is 1E+39. A double holds that, but a float ends near 3.4E+38.
    QTest::newRow("scale beyond single") << 100 << "1E-37" << false << 0.0;
    // The opposite end: 100 / 1E+300 is 1E-298, far below the smallest float, so it would round to
    // a scale of 0 and put every point on the axis.
    QTest::newRow("scale becomes 0 in single") << 100 << "1E+300" << false << 0.0;
    // 1E-310 is still a nonzero double, but 100 divided by it passes the largest double.
    QTest::newRow("scale infinite") << 100 << "1E-310" << false << 0.0;
    QTest::newRow("small but usable") << 100 << "1E+30" << true << 1e-28;
}

void TestGraphView::scaleFromText()
{
    QFETCH(int, tick);
    QFETCH(QString, text);
    QFETCH(bool, usable);
    QFETCH(double, scale);
    const std::optional<double> got = ScaleFromText(std::int16_t(tick), text);
    // A failing QCOMPARE leaves the function, so the optional is dereferenced below only when it
    // holds a value.
    QCOMPARE(got.has_value(), usable);
    if (usable)
        QCOMPARE(*got, scale);
}

void TestGraphView::unusableScaleKeepsPrevious_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << "0";
    QTest::newRow("empty") << "";
    QTest::newRow("letters") << "abc";
    // 100 / 1E-300 is 1E+302, which would fit the double x scale. The x axis must refuse it all
    // the same, because one limit, that of a float, applies to both axes.
    QTest::newRow("tiny per-tick") << "1E-300";
    QTest::newRow("huge per-tick") << "1E+300";
}

void TestGraphView::unusableScaleKeepsPrevious()
{
    QFETCH(QString, text);
    GraphView view = DefaultView();
    // Neither value is the default of 100 and the two differ, so a reset to the defaults or a
    // mix-up of the axes would be noticed.
    view.TwipsPerUnitX = 25.0;
    view.TwipsPerUnitY = 40.0f;
    const GraphView before = view;
    RecomputeScaleX(view, text);
    RecomputeScaleY(view, text);
    QCOMPARE(view.TwipsPerUnitX, before.TwipsPerUnitX);
    QCOMPARE(view.TwipsPerUnitY, before.TwipsPerUnitY);

    // A usable text afterwards is taken again, each axis by its own box.
    RecomputeScaleX(view, u"4");
    QCOMPARE(view.TwipsPerUnitX, 25.0);
    QCOMPARE(view.TwipsPerUnitY, 40.0f);
}

// The same text gives the two axes slightly different scales, because x keeps the quotient in
// double and y rounds it to float.
void TestGraphView::scaleYIsSingle()
{
    GraphView view = DefaultView();
    RecomputeScaleX(view, u"3");
    RecomputeScaleY(view, u"3");
    QCOMPARE(view.TwipsPerUnitX, 100.0 / 3.0);
    QCOMPARE(view.TwipsPerUnitY, static_cast<float>(100.0 / 3.0));
    // 100 / 3 has no exact binary form, so rounding to float changes it. A quotient such as 50 is
    // exact in both types and could not tell them apart.
    QVERIFY(double(view.TwipsPerUnitY) != view.TwipsPerUnitX);
}

void TestGraphView::zoomCycle()
{
    GraphView view = DefaultView();
    // Starting from 100, each step doubles the spacing up to 1600, and the fifth returns to 100
    // with the counter at 0. Seven steps go past that return and into the second round, which
    // shows that the cycle repeats.
    const int spacings[] = {200, 400, 800, 1600, 100, 200, 400};
    const int counts[] = {1, 2, 3, 4, 0, 1, 2};
    for (int step = 0; step < 7; ++step) {
        ZoomStep(view, u"1.0", u"1.0");
        QCOMPARE(int(view.TickX), spacings[step]);
        QCOMPARE(int(view.TickY), spacings[step]);
        QCOMPARE(int(view.ZoomCount), counts[step]);
        // With 1.0 in both boxes the scale equals the spacing, so this also checks that a step
        // recomputes the scales after changing the spacing.
        QCOMPARE(view.TwipsPerUnitX, double(spacings[step]));
        QCOMPARE(view.TwipsPerUnitY, float(spacings[step]));
    }
    // The view origin is not part of the step.
    QCOMPARE(view.OriginX, 3200.0f);
    QCOMPARE(view.OriginY, 3000.0f);
}

void TestGraphView::zoomUsesTextsAtTheStep()
{
    GraphView view = DefaultView();
    ZoomStep(view, u"2", u"0.5");
    // The scales follow from the new spacing, not the old one: 200 / 2 = 100 and 200 / 0.5 = 400.
    QCOMPARE(view.TwipsPerUnitX, 100.0);
    QCOMPARE(view.TwipsPerUnitY, 400.0f);
    // A box holding 0 keeps its axis's scale, while the spacing moves on.
    ZoomStep(view, u"0", u"4");
    QCOMPARE(int(view.TickX), 400);
    QCOMPARE(int(view.ZoomCount), 2);
    QCOMPARE(view.TwipsPerUnitX, 100.0);
    // The second step has a spacing of 400, and 400 / 4 = 100.
    QCOMPARE(view.TwipsPerUnitY, 100.0f);
    QVERIFY(std::isfinite(view.TwipsPerUnitX));
}

// Expected positions are px = originX + x * scaleX and py = originY - y * scaleY. The minus is
// there because paper y grows downwards: y 1 at scale 100 lies at 3000 - 100 = 2900. The columns
// keep the mapping's own types, double for x and float for y, so that the table does not round a
// value before the test sees it.
void TestGraphView::mapping_data()
{
    QTest::addColumn<float>("originX");
    QTest::addColumn<float>("originY");
    QTest::addColumn<double>("scaleX");
    QTest::addColumn<float>("scaleY");
    QTest::addColumn<double>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<double>("px");
    QTest::addColumn<float>("py");
    QTest::newRow("(1, 1) at start") << 3200.f << 3000.f << 100.0 << 100.f << 1.0 << 1.f << 3300.0
                                     << 2900.f;
    QTest::newRow("(-2, 0.5) at start") << 3200.f << 3000.f << 100.0 << 100.f << -2.0 << 0.5f
                                        << 3000.0 << 2950.f;
    QTest::newRow("A (1.5, -2)") << 3200.f << 3000.f << 100.0 << 100.f << 1.5 << -2.f << 3350.0
                                 << 3200.f;
    QTest::newRow("x box 2: x 2 one tick right")
        << 3200.f << 3000.f << 50.0 << 100.f << 2.0 << 0.f << 3300.0 << 3000.f;
    QTest::newRow("x box -1 mirrors") << 3200.f << 3000.f << -100.0 << 100.f << 1.0 << 0.f
                                      << 3100.0 << 3000.f;
    QTest::newRow("y box -1 mirrors") << 3200.f << 3000.f << 100.0 << -100.f << 0.0 << 1.f
                                      << 3200.0 << 3100.f;
    QTest::newRow("after one zoom step") << 3200.f << 3000.f << 200.0 << 200.f << 1.0 << 1.f
                                         << 3400.0 << 2800.f;
    QTest::newRow("origin moved to (1000, 2000)")
        << 1000.f << 2000.f << 100.0 << 100.f << 0.0 << 0.f << 1000.0 << 2000.f;
    // These fractions are exact in binary, so the sums are too: 1234.5 + 25 = 1259.5 and 987.25 -
    // 50 = 937.25.
    QTest::newRow("origin from a press, single")
        << 1234.5f << 987.25f << 100.0 << 100.f << 0.25 << 0.5f << 1259.5 << 937.25f;
    // Rows whose last bits tell the precisions apart. Formed in double, the y product
    // would give py 2983.54321 and 1949.19006; px in single would be 3211.956787109375
    // and 1285.31005859375.
    QTest::newRow("box 3 on both axes: scale 100/3")
        << 3200.f << 3000.f << 100.0 / 3 << float(100.0 / 3) << 0.3587 << 0.4937f
        << 3211.9566666666665 << 2983.54346f;
    QTest::newRow("origin from a press, fractions of a unit")
        << 1234.5f << 2000.f << 100.0 << 100.f << 0.5081 << 0.5081f << 1285.3099999999999
        << 1949.18994f;
}

void TestGraphView::mapping()
{
    QFETCH(float, originX);
    QFETCH(float, originY);
    QFETCH(double, scaleX);
    QFETCH(float, scaleY);
    QFETCH(double, x);
    QFETCH(float, y);
    QFETCH(double, px);
    QFETCH(float, py);
    // The spacing stays at 100 in every row, even where the scale is 200, because the mapping
    // depends on the scales alone.
    GraphView view = ViewWith(originX, originY, 100);
    view.TwipsPerUnitX = scaleX;
    view.TwipsPerUnitY = scaleY;
    const PaperPosition at = MapToPaper(view, x, y);
    QVERIFY(at.usable);
    QCOMPARE(at.px, px);
    // The x position is given twice, as the double px and as the same value rounded to float. The
    // label is placed from px, before that rounding.
    QCOMPARE(at.x, float(px));
    QCOMPARE(at.y, py);
    // A label's corner lies 130 left of its point and 50 below it: the point (3300, 2900) has its
    // label at (3170, 2950).
    QCOMPARE(at.labelLeft, px - 130);
    QCOMPARE(at.labelTop, py + 50);
    // QCOMPARE forgives the last bits of a float; the mapping's precision is in them.
    const auto exactly = [](double got, double want) {
        // Plain equality is meant here. Widening a float to double loses nothing, so the two sides
        // match only if the original values do. An empty result means a match, and 17 digits are
        // enough to tell any two doubles apart in the message.
        return got == want ? QByteArray()
                           : QByteArray::number(got, 'g', 17) + " is not " +
                                 QByteArray::number(want, 'g', 17);
    };
    for (const QByteArray& fault : {exactly(at.px, px), exactly(at.x, float(px)),
                                    exactly(at.y, py), exactly(at.labelLeft, px - 130),
                                    exactly(at.labelTop, py + 50.f)})
        QVERIFY2(fault.isEmpty(), fault.constData());
}

void TestGraphView::mappingOutOfRange_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<double>("scaleX");
    // 1E+300 times 100 still fits a double, but the position must also fit a float.
    QTest::newRow("x 1E+300") << 1e300 << 0.f << 100.0;
    QTest::newRow("x -1E+300") << -1e300 << 0.f << 100.0;
    QTest::newRow("x product overflows double") << 1e307 << 0.f << 100.0;
    // The product is 1E+39. Formed in double it would be finite, so this row depends on the float
    // limit.
    QTest::newRow("y product overflows single") << 0.0 << 1e37f << 100.0;
    QTest::newRow("y largest single") << 0.0 << std::numeric_limits<float>::max() << 100.0;
}

// The closing check runs with every row: 1E+30 at scale 100 gives about 1E+32, below the float
// limit near 3.4E+38.
void TestGraphView::mappingOutOfRange()
{
    QFETCH(double, x);
    QFETCH(float, y);
    QFETCH(double, scaleX);
    GraphView view = DefaultView();
    view.TwipsPerUnitX = scaleX;
    QVERIFY(!MapToPaper(view, x, y).usable);
    // Just inside the single range is still a position (the window decides what it can draw).
    QVERIFY(MapToPaper(view, 1e30, 0.f).usable);
}

void TestGraphView::axes()
{
    const std::vector<Segment> axes = AxesSegments(DefaultView(), Paper, Paper);
    QCOMPARE(axes.size(), std::size_t(2));
    // The order counts: the x axis comes first, as a horizontal line at the origin's y, then the y
    // axis as a vertical line at its x.
    QCOMPARE(axes[0], (Segment{100, 3000, 6035, 3000}));
    QCOMPARE(axes[1], (Segment{3200, 100, 3200, 6035}));
    // The band is fixed whatever the origin: an origin in the margin leaves the axes apart.
    const std::vector<Segment> moved = AxesSegments(ViewWith(40, 6100, 100), Paper, Paper);
    QCOMPARE(moved[0], (Segment{100, 6100, 6035, 6100}));
    QCOMPARE(moved[1], (Segment{40, 100, 40, 6035}));
    // The origin's label uses the same offsets as a point's label: 3200 - 130 = 3070 and 3000 + 50
    // = 3050.
    QCOMPARE(OriginLabelCorner(DefaultView()).left, 3070.0);
    QCOMPARE(OriginLabelCorner(DefaultView()).top, 3050.0);
}

// Each count is the distance from the origin to the edge of the band, divided by the spacing and
// rounded down. At 100 the right side has (6035 - 3200) / 100 = 28.35, so 28 lines, and the left
// side (3200 - 100) / 100 = 31. At 200 the left side has 15.5, so 15.
void TestGraphView::gridCounts_data()
{
    QTest::addColumn<int>("tick");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("lower");
    QTest::addColumn<int>("upper");
    QTest::newRow("100") << 100 << 28 << 31 << 30 << 29;
    QTest::newRow("200") << 200 << 14 << 15 << 15 << 14;
    QTest::newRow("400") << 400 << 7 << 7 << 7 << 7;
    QTest::newRow("800") << 800 << 3 << 3 << 3 << 3;
    QTest::newRow("1600") << 1600 << 1 << 1 << 1 << 1;
}

void TestGraphView::gridCounts()
{
    QFETCH(int, tick);
    QFETCH(int, right);
    QFETCH(int, left);
    QFETCH(int, lower);
    QFETCH(int, upper);
    const GraphView view = ViewWith(3200, 3000, std::int16_t(tick));
    // Counted from the segments themselves, by which side of the origin they lie.
    int seen[4] = {0, 0, 0, 0};
    for (const Segment& s : GridSegments(view, Paper, Paper)) {
        if (s.x1 == s.x2) {
            QCOMPARE(s.y1, 100.0);
            QCOMPARE(s.y2, 6035.0);
            // No grid line may pass through the origin itself, as that place belongs to the axes.
            QVERIFY(s.x1 != 3200);
            // Both ends are allowed: at spacing 100 the last line to the left falls exactly on
            // 100.
            QVERIFY(s.x1 >= 100 && s.x1 <= 6035);
            ++seen[s.x1 > 3200 ? 0 : 1];
        } else {
            QCOMPARE(s.y1, s.y2);
            QCOMPARE(s.x1, 100.0);
            QCOMPARE(s.x2, 6035.0);
            QVERIFY(s.y1 != 3000);
            QVERIFY(s.y1 >= 100 && s.y1 <= 6035);
            ++seen[s.y1 > 3000 ? 2 : 3];
        }
    }
    QCOMPARE(seen[0], right);
    QCOMPARE(seen[1], left);
    QCOMPARE(seen[2], lower);
    QCOMPARE(seen[3], upper);
}

void TestGraphView::gridRunsInOrder()
{
    const std::vector<Segment> grid = GridSegments(DefaultView(), Paper, Paper);
    // The runs follow each other, so they begin at 0, 28, 28 + 31 = 59 and 59 + 30 = 89, and the
    // last index is 117. The index checks below use these borders.
    QCOMPARE(grid.size(), std::size_t(28 + 31 + 30 + 29));
    // Right run 3300..6000, left run from the far end 100..3100, lower 3100..6000, upper 100..2900.
    QCOMPARE(grid[0].x1, 3300.0);
    QCOMPARE(grid[27].x1, 6000.0);
    QCOMPARE(grid[28].x1, 100.0);
    QCOMPARE(grid[58].x1, 3100.0);
    QCOMPARE(grid[59].y1, 3100.0);
    QCOMPARE(grid[88].y1, 6000.0);
    QCOMPARE(grid[89].y1, 100.0);
    QCOMPARE(grid[117].y1, 2900.0);
    for (std::size_t i = 1; i < grid.size(); ++i) {
        // These are the first lines of the left, lower and upper runs. Their predecessor belongs
        // to another run, so the distance to it means nothing.
        if (i == 28 || i == 59 || i == 89)
            continue;
        const double step = grid[i].x1 == grid[i].x2 ? grid[i].x1 - grid[i - 1].x1
                                                     : grid[i].y1 - grid[i - 1].y1;
        // The step is positive in all four runs: the left and upper ones start at the far edge and
        // come towards the origin.
        QCOMPARE(step, 100.0);
    }
}

void TestGraphView::gridAtSpacing1600()
{
    // One line fits on each side, at 3200 ± 1600 and 3000 ± 1600. The next ones would be at 6400,
    // 0, 6200 and -200, all outside 100 to 6035.
    const std::vector<Segment> grid = GridSegments(ViewWith(3200, 3000, 1600), Paper, Paper);
    QCOMPARE(grid.size(), std::size_t(4));
    QCOMPARE(grid[0], (Segment{4800, 100, 4800, 6035}));
    QCOMPARE(grid[1], (Segment{1600, 100, 1600, 6035}));
    QCOMPARE(grid[2], (Segment{100, 4600, 6035, 4600}));
    QCOMPARE(grid[3], (Segment{100, 1400, 6035, 1400}));
}

// Counts are rounded down, not towards zero, so an origin outside the band gives -1 on its outer
// side: (40 - 100) / 100 = -0.6 becomes -1. An origin exactly on the margin line gives 0 there.
void TestGraphView::gridOriginAtMargins_data()
{
    QTest::addColumn<float>("originX");
    QTest::addColumn<float>("originY");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("lower");
    QTest::addColumn<int>("upper");
    QTest::addColumn<double>("firstRightX");
    QTest::newRow("on the left margin line") << 100.f << 3000.f << 59 << 0 << 30 << 29 << 200.0;
    QTest::newRow("inside the left margin") << 40.f << 3000.f << 59 << -1 << 30 << 29 << 140.0;
    // With no line to the right there is no first one, so the last column is unused in this row.
    QTest::newRow("beyond the right band") << 6100.f << 3000.f << -1 << 60 << 30 << 29 << 0.0;
    QTest::newRow("on the top margin line") << 3200.f << 100.f << 28 << 31 << 59 << 0 << 3300.0;
    QTest::newRow("below the band") << 3200.f << 6090.f << 28 << 31 << -1 << 59 << 3300.0;
}

void TestGraphView::gridOriginAtMargins()
{
    QFETCH(float, originX);
    QFETCH(float, originY);
    QFETCH(int, right);
    QFETCH(int, left);
    QFETCH(int, lower);
    QFETCH(int, upper);
    QFETCH(double, firstRightX);
    const GraphView view = ViewWith(originX, originY, 100);
    const GridCounts counts = GridLineCounts(view, Paper, Paper);
    QCOMPARE(counts.right, double(right));
    QCOMPARE(counts.left, double(left));
    QCOMPARE(counts.lower, double(lower));
    QCOMPARE(counts.upper, double(upper));
    const std::vector<Segment> grid = GridSegments(view, Paper, Paper);
    // A count of -1 draws nothing, so it must be raised to 0 before adding, or it would take one
    // line away from the expected total.
    const auto drawn = [](int count) { return std::max(count, 0); };
    QCOMPARE(int(grid.size()), drawn(right) + drawn(left) + drawn(lower) + drawn(upper));
    // The right run comes first in the vector, so the front element is its first line only if that
    // run is not empty.
    if (right > 0)
        QCOMPARE(grid.front().x1, firstRightX);
    for (const Segment& s : grid) {
        // Nothing is drawn on the far side of an origin that lies outside the band.
        if (s.x1 == s.x2 && right <= 0)
            QVERIFY(s.x1 < originX);
        if (s.x1 == s.x2 && left <= 0)
            QVERIFY(s.x1 > originX);
        if (s.y1 == s.y2 && s.x1 != s.x2 && upper <= 0)
            QVERIFY(s.y1 > originY);
    }
}

void TestGraphView::pointer_data()
{
    QTest::addColumn<float>("y");
    QTest::addColumn<int>("mouseY");
    QTest::newRow("6.5 to even") << 6.5f << 6;
    QTest::newRow("7.5 to even") << 7.5f << 8;
    QTest::newRow("-2.5 to even") << -2.5f << -2;
    QTest::newRow("fraction") << 1234.6f << 1235;
    QTest::newRow("top of 16 bits") << 32767.4f << 32767;
    QTest::newRow("beyond the top") << 40000.f << 32767;
    // The half would round to the even 32768, one more than 16 bits can hold, so the limit must
    // also apply to the rounded value.
    QTest::newRow("rounds past the top") << 32767.5f << 32767;
    QTest::newRow("beyond the bottom") << -1e9f << -32768;
}

void TestGraphView::pointer()
{
    QFETCH(float, y);
    QFETCH(int, mouseY);
    GraphView view = DefaultView();
    RecordPointer(view, 12.25f, y);
    // Unlike y, the pointer's x is kept as a float with its fraction.
    QCOMPARE(view.MouseX, std::optional<float>(12.25f));
    QCOMPARE(int(view.MouseY), mouseY);
}

// Label 0 is the origin and label n stands for table row n - 1, so label 100 reads row 99.
void TestGraphView::popupCaption_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("caption");
    QTest::newRow("origin label") << 0 << QStringLiteral("原点");
    QTest::newRow("A") << 1 << QStringLiteral("（ 1.5 , -2 ）");
    // A missing x leaves its place empty and is not shown as 0. The next row has a real 0 for
    // comparison.
    QTest::newRow("empty x") << 2 << QStringLiteral("（  , 2 ）");
    QTest::newRow("x 0") << 3 << QStringLiteral("（ 0 , 2 ）");
    // The x value shows 15 significant digits. The y value has to be written as a float: 0.1f
    // widened to double and shown with 15 digits would read 0.100000001490116.
    QTest::newRow("single y") << 4 << QStringLiteral("（ 0.333333333333333 , 0.1 ）");
    QTest::newRow("last label, row 99") << 100 << QStringLiteral("（ 1E+300 , -7 ）");
}

void TestGraphView::popupCaption()
{
    QFETCH(int, index);
    QFETCH(QString, caption);
    PointTable table;
    QVERIFY(table.SetRow(0, {QStringLiteral("A"), 1.5, -2.f}));
    QVERIFY(table.SetRow(1, {QStringLiteral("B"), std::nullopt, 2.f}));
    QVERIFY(table.SetRow(2, {QStringLiteral("C"), 0.0, 2.f}));
    QVERIFY(table.SetRow(3, {QStringLiteral("D"), 1.0 / 3.0, 0.1f}));
    // Rows 4 to 98 are never set, so a row can be filled without those before it.
    QVERIFY(table.SetRow(99, {QStringLiteral("E"), 1e300, -7.f}));
    QCOMPARE(PopupCaption(index, table), caption);
}

// The test class is defined in this source file, so other code gets it as a plain QObject. The
// caller owns it.
std::unique_ptr<QObject> MakeGraphViewTest()
{
    return std::make_unique<TestGraphView>();
}

#include "tst_graphview.moc"
