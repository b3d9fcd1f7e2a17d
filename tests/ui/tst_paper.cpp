// The paper: the retained image and its exact pixels, the repaints it asks for, the frame
// around its drawing area, pointer events in twips, and the labels it clips.

#include "tests/support/widgettest.h"
#include "ui/controls.h"
#include "ui/label.h"
#include "ui/paper.h"
#include "ui/twips.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <limits>
#include <memory>

using namespace vantile;
using vantile::test::Activate;
using vantile::test::SendPointer;

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
// NaN compares false with every number, so a bound check that only asks whether a value is outside
// the range would let it through.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Every pixel of the image is pure black inside expected and pure white outside.
QString CheckBlackExactly(const QImage& image, const QRect& expected)
{
    // Stops at the first wrong pixel, row by row, and describes it; an empty string means the
    // image matches. An empty QRect contains no point, so passing QRect() asks for an all-white
    // image.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The mask drops the alpha byte, so only the colour is compared.
            const QRgb pixel = image.pixel(x, y) & 0xFFFFFF;
            const QRgb want = expected.contains(x, y) ? 0x000000 : 0xFFFFFF;
            if (pixel != want) {
                return QStringLiteral("pixel (%1, %2) is %3, expected %4")
                    .arg(x).arg(y).arg(pixel, 6, 16, QLatin1Char('0'))
                    .arg(want, 6, 16, QLatin1Char('0'));
            }
        }
    }
    return QString();
}

// A paper of 200 x 150 logical pixels (196 x 146 inside the frame) on a shown window.
struct PaperFixture {
    QWidget window;
    Paper* paper;
    // The window owns the paper and is not shown here: tests that need real events or the screen's
    // pixel ratio call Activate first.
    PaperFixture()
    {
        window.resize(240, 200);
        paper = new Paper(&window);
        // At 15 twips to a pixel this is 200 x 150; the frame takes 2 pixels on each side, which
        // leaves 196 x 146 to draw on.
        PlaceTwips(paper, 0, 0, 3000, 2250);
    }
};

// Records the rectangles a widget is asked to repaint.
class PaintWatcher : public QObject {
public:
    // Adds up over all paint events until a test empties it, so a test must reset it before the
    // step it wants to measure.
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        // False lets the event go on to the widget, which still paints itself.
        return false;
    }
};

} // namespace

// Drives a Paper through its drawing calls and through pointer events, then compares its image,
// its repaint requests and its signals with values worked out by hand. Drawing positions and
// reported positions are in twips, while widget positions are in logical pixels and Image() is in
// device pixels, so many checks convert between the three. Qt Test runs a slot ending in _data
// first and then its partner once per row, each time with a new fixture.
class TestPaper : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void paperPixels_data();
    void paperPixels();
    void paperSlantedLineHasNoGrey();
    void paperRefusesPositions_data();
    void paperRefusesPositions();
    void paperPaintCopiesImageInsideFrame();
    void paperRequestsWhatChanged();
    void paperClearKeepsLabels();
    void paperKeepsDrawingOnResize();
    void paperOuterSize();
    void paperMouseInTwips_data();
    void paperMouseInTwips();
    void paperDragBeyondDrawingArea_data();
    void paperDragBeyondDrawingArea();
    void paperClipsLabels_data();
    void paperClipsLabels();
    void labelTakesPointerFromPaper();
};

void TestPaper::paperPixels_data()
{
    QTest::addColumn<int>("pen");
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QRect>("atRatio1"); // image pixels expected black at ratio 1
    QTest::addColumn<QRect>("atRatio2"); // and at ratio 2

    // Both end pixels belong to the line: 150 / 15 = 10 to 1500 / 15 = 100 makes 91 columns. At
    // ratio 2 each of them doubles, giving 182.
    QTest::newRow("horizontal 1 px") << 1 << QPointF(150, 300) << QPointF(1500, 300)
                                     << QRect(10, 20, 91, 1) << QRect(20, 40, 182, 2);
    QTest::newRow("vertical 1 px drawn upwards") << 1 << QPointF(450, 1200) << QPointF(450, 150)
                                                 << QRect(30, 10, 1, 71) << QRect(60, 20, 2, 142);
    // The pen covers w device pixels and starts (w - 1) / 2, rounded down, before the position. At
    // ratio 1, w is 2 and the line starts at 10 itself; at ratio 2, w is 4 and it starts at 20 - 1
    // = 19, ending at 40 - 1 + 3 = 42, so it is 24 long.
    QTest::newRow("horizontal 2 px") << 2 << QPointF(150, 150) << QPointF(300, 150)
                                     << QRect(10, 10, 12, 2) << QRect(19, 19, 24, 4);
    QTest::newRow("horizontal 3 px clipped at the left")
        << 3 << QPointF(0, 750) << QPointF(750, 750) << QRect(0, 49, 52, 3)
        << QRect(0, 98, 104, 6);
    QTest::newRow("dot 3 px") << 3 << QPointF(1500, 1500) << QPointF(1500, 1500)
                              << QRect(99, 99, 3, 3) << QRect(198, 198, 6, 6);
    // Rounding is to logical pixels and the ratio is applied afterwards. 1507 / 15 = 100.47 gives
    // 100, hence 200 at ratio 2; rounding in device pixels would give 1507 / 7.5 = 200.9, which is
    // 201.
    QTest::newRow("dot 1 px rounds to the nearest pixel")
        << 1 << QPointF(1507, 22.4) << QPointF(1507, 22.4) << QRect(100, 1, 1, 1)
        << QRect(200, 2, 2, 2);
    // Column 2000 is far outside the image, yet the position is accepted: Dot returns true and
    // blackens nothing.
    QTest::newRow("dot beyond the right edge") << 3 << QPointF(30000, 300) << QPointF(30000, 300)
                                               << QRect() << QRect();
    // The ends lie about 666,667 pixels to either side, and only the 196 columns of the image
    // remain after clipping.
    QTest::newRow("line across the whole accepted range")
        << 1 << QPointF(-1e7, 600) << QPointF(1e7, 600) << QRect(0, 40, 196, 1)
        << QRect(0, 80, 392, 2);
}

void TestPaper::paperPixels()
{
    QFETCH(int, pen);
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(QRect, atRatio1);
    QFETCH(QRect, atRatio2);

    PaperFixture f;
    QVERIFY(Activate(&f.window));
    const qreal dpr = f.paper->devicePixelRatioF();
    if (dpr != 1 && dpr != 2)
        QSKIP("exact pixels are tabled for ratios 1 and 2");
    const QRect expected = dpr == 1 ? atRatio1 : atRatio2;

    f.paper->SetPenWidth(pen);
    QCOMPARE(f.paper->PenWidth(), pen);
    // The result says whether the positions were accepted, not whether a pixel changed; the dot
    // beyond the right edge returns true as well.
    const bool drawn = from == to ? f.paper->Dot(from) : f.paper->Line(from, to);
    QVERIFY(drawn);
    const QImage& image = f.paper->Image();
    QCOMPARE(image.size(), QSize(196, 146) * dpr);
    const QString fault = CheckBlackExactly(image, expected);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // The published rule predicts the same pixels (before clipping to the image).
    QCOMPARE(Paper::DeviceRect(from, to, pen, dpr) & image.rect(), expected);
    // The row beyond the right edge has its middle outside the image, so there is no pixel to ask
    // for.
    if (!expected.isEmpty())
        QCOMPARE(f.paper->PixelAt((from + to) / 2), QColor(Qt::black));
}

void TestPaper::paperSlantedLineHasNoGrey()
{
    PaperFixture f;
    QVERIFY(Activate(&f.window));
    f.paper->SetPenWidth(1);
    QVERIFY(f.paper->Line(QPointF(150, 150), QPointF(1800, 1200)));
    const QImage& image = f.paper->Image();
    int black = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y) & 0xFFFFFF;
            QVERIFY2(p == 0 || p == 0xFFFFFF, qPrintable(QStringLiteral("grey at %1,%2").arg(x).arg(y)));
            black += p == 0;
        }
    }
    // The line runs from column 10 to column 120 and is wider than it is high, so an unbroken one
    // has a pixel in each of 111 columns, and twice as many at ratio 2.
    QVERIFY(black >= 110 * f.paper->devicePixelRatioF());
    QCOMPARE(f.paper->PixelAt(QPointF(150, 150)), QColor(Qt::black));
    QCOMPARE(f.paper->PixelAt(QPointF(1800, 1200)), QColor(Qt::black));
}

void TestPaper::paperRefusesPositions_data()
{
    QTest::addColumn<QPointF>("bad");
    // Finite, but far too large for an int pixel; converting such a value to int is undefined
    // behaviour in C++, so it has to be refused before any conversion.
    QTest::newRow("huge x") << QPointF(1e300, 100);
    QTest::newRow("huge negative y") << QPointF(100, -1e300);
    QTest::newRow("just beyond the bound") << QPointF(Paper::MaxTwips + 1, 0);
    QTest::newRow("infinite") << QPointF(Inf, 0);
    // The bad value is in y and x is fine, so checking x alone is not enough.
    QTest::newRow("not a number") << QPointF(0, NaN);
}

void TestPaper::paperRefusesPositions()
{
    QFETCH(QPointF, bad);
    PaperFixture f;
    QVERIFY(Activate(&f.window));
    f.paper->SetPenWidth(3);
    QVERIFY(!Paper::Accepts(bad));
    QVERIFY(!f.paper->Dot(bad));
    QVERIFY(!f.paper->Line(QPointF(300, 300), bad));
    QVERIFY(!f.paper->Line(bad, QPointF(300, 300)));
    // The good end (300, 300), which is pixel (20, 20), must stay white too: a line with one bad
    // end is refused whole, whichever end it is, and not drawn in part.
    const QString fault = CheckBlackExactly(f.paper->Image(), QRect());
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // The bound itself is accepted, in both signs; one twip more is refused in the rows above.
    QVERIFY(Paper::Accepts(QPointF(-Paper::MaxTwips, Paper::MaxTwips)));
}

void TestPaper::paperPaintCopiesImageInsideFrame()
{
    PaperFixture f;
    QVERIFY(Activate(&f.window));
    f.paper->SetPenWidth(1);
    // This blackens the image's very first pixel, so a copy shifted by one pixel or overlapped by
    // the frame would show up in the comparison.
    f.paper->Dot(QPointF(0, 0));
    f.paper->Line(QPointF(300, 450), QPointF(2000, 450));
    const qreal dpr = f.paper->devicePixelRatioF();
    // QImage equality also compares the format, so both sides are brought to RGB32 before they
    // meet.
    const QImage shot = f.paper->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int frame = int(Paper::FramePixels * dpr);
    const QImage inside = shot.copy(frame, frame, shot.width() - 2 * frame,
                                    shot.height() - 2 * frame);
    QCOMPARE(inside, f.paper->Image().convertToFormat(QImage::Format_RGB32));
    // The frame is drawn around it, not over it.
    QVERIFY((shot.pixel(0, 0) & 0xFFFFFF) != 0xFFFFFF);
    // Every pixel is painted, the frame's too at a scale factor: nothing of what lay in the
    // target before shows through.
    QPixmap target(f.paper->size() * dpr);
    // With the ratio set, the paper's logical size covers the whole pixmap; without it, render
    // would fill only the top-left part at ratio 2 and the rest would count as unpainted.
    target.setDevicePixelRatio(dpr);
    target.fill(QColor(255, 0, 255));
    // Passing DrawChildren alone leaves out DrawWindowBackground, which is on by default and would
    // have Qt fill the background, hiding a gap the paper leaves.
    f.paper->render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
    const QImage rendered = target.toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rendered.height(); ++y) {
        for (int x = 0; x < rendered.width(); ++x)
            QVERIFY2((rendered.pixel(x, y) & 0xFFFFFF) != 0xFF00FF,
                     qPrintable(QStringLiteral("pixel (%1, %2) left unpainted").arg(x).arg(y)));
    }
}

void TestPaper::paperRequestsWhatChanged()
{
    PaperFixture f;
    Paper* paper = f.paper;
    PaintWatcher watcher;
    // Installed before the window is shown, so that the first paint is recorded and can be waited
    // for. Otherwise it might arrive later and pass for the repaint of a line.
    paper->DrawingArea()->installEventFilter(&watcher);
    QVERIFY(Activate(&f.window));
    QTRY_VERIFY(!watcher.painted.isEmpty());
    // Positions are the drawing area's, where the image is shown.
    const auto drawnAt = [&](QPointF twips) {
        return QRect(QPoint(TwipsToPixels(twips.x()), TwipsToPixels(twips.y())), QSize(1, 1));
    };

    // Each line drawn after a repaint is repainted in turn.
    paper->SetPenWidth(1);
    for (const double y : {300.0, 1500.0, 600.0}) {
        watcher.painted = QRegion();
        // QImage copies share their pixels until one of them is written, so this one stays white
        // only if drawing on the paper detaches from it.
        const QImage before = paper->Image();
        QVERIFY(paper->Line(QPointF(150, y), QPointF(2700, y)));
        QTRY_VERIFY(watcher.painted.contains(drawnAt(QPointF(1500, y))));
        QVERIFY(watcher.painted.contains(drawnAt(QPointF(150, y))));
        QVERIFY(watcher.painted.contains(drawnAt(QPointF(2700, y))));
        // A copy taken before keeps what it had.
        QCOMPARE(before.pixelColor(TwipsToPixels(1500) * paper->devicePixelRatioF(),
                                   TwipsToPixels(y) * paper->devicePixelRatioF()),
                 QColor(Qt::white));
        QCOMPARE(paper->PixelAt(QPointF(1500, y)), QColor(Qt::black));
    }
    // Two lines before one repaint are both repainted.
    watcher.painted = QRegion();
    QVERIFY(paper->Line(QPointF(450, 150), QPointF(450, 2000)));
    QVERIFY(paper->Dot(QPointF(2400, 1800)));
    // Waits for the later request and then looks for the earlier one in the same record: (450,
    // 1000) is pixel (30, 67), on the vertical line.
    QTRY_VERIFY(watcher.painted.contains(drawnAt(QPointF(2400, 1800))));
    QVERIFY(watcher.painted.contains(drawnAt(QPointF(450, 1000))));

    // Drawing what is there already changes no pixel and asks for no repaint. A repaint asked
    // for afterwards, of one pixel elsewhere, comes with any asked for before: it alone comes.
    watcher.painted = QRegion();
    QVERIFY(paper->Line(QPointF(150, 300), QPointF(2700, 300)));
    QVERIFY(paper->Dot(QPointF(2400, 1800)));
    // Clear of everything drawn so far: the lines start at column 10 and the lowest black row is
    // 2000 / 15, rounded to 133.
    const QRect marker(QPoint(5, 140), QSize(1, 1));
    paper->DrawingArea()->update(marker);
    QTRY_VERIFY(!watcher.painted.isEmpty());
    QCOMPARE(watcher.painted, QRegion(marker));
    // After a clear, the same line is drawn and repainted again.
    paper->Clear();
    // The repaint of the clear has to arrive before the record is emptied, or it would be taken
    // for the repaint of the line that follows.
    QTRY_VERIFY(!watcher.painted.isEmpty());
    watcher.painted = QRegion();
    QVERIFY(paper->Line(QPointF(150, 300), QPointF(2700, 300)));
    QTRY_VERIFY(watcher.painted.contains(drawnAt(QPointF(1500, 300))));
}

void TestPaper::paperClearKeepsLabels()
{
    PaperFixture f;
    auto* label = new Label(f.paper->DrawingArea());
    label->SetCaption(QStringLiteral("点"));
    label->show();
    QVERIFY(Activate(&f.window));
    f.paper->SetPenWidth(3);
    QVERIFY(f.paper->Dot(QPointF(600, 600)));
    f.paper->Clear();
    const QString fault = CheckBlackExactly(f.paper->Image(), QRect());
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QCOMPARE(label->parentWidget(), f.paper->DrawingArea());
    QVERIFY(label->isVisible());
    QCOMPARE(label->Caption(), QStringLiteral("点"));
    // Clear wipes pixels only; a dot drawn next would still be 3 pixels wide.
    QCOMPARE(f.paper->PenWidth(), 3);
}

void TestPaper::paperKeepsDrawingOnResize()
{
    PaperFixture f;
    QVERIFY(Activate(&f.window));
    QVERIFY(f.paper->Dot(QPointF(150, 150)));
    PlaceTwips(f.paper, 0, 0, 3300, 2400);
    // 3300 x 2400 twips are 220 x 160 pixels, less 2 on each side for the frame.
    QCOMPARE(f.paper->Image().size(), QSize(216, 156) * f.paper->devicePixelRatioF());
    QCOMPARE(f.paper->PixelAt(QPointF(150, 150)), QColor(Qt::black));
    // Pixel (200, 133) lies beyond the old width of 196, so this checks that the added area starts
    // out white.
    QCOMPARE(f.paper->PixelAt(QPointF(3000, 2000)), QColor(Qt::white));
}

void TestPaper::paperOuterSize()
{
    PaperFixture f;
    // The outer size counts the frame: the drawing area alone would give 196 * 15 = 2940. The
    // window need not be shown for it.
    QCOMPARE(f.paper->OuterWidth(), 3000.0);
    QCOMPARE(f.paper->OuterHeight(), 2250.0);
}

void TestPaper::paperMouseInTwips_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<Qt::KeyboardModifiers>("shift");
    QTest::addColumn<bool>("reported"); // the frame is not drawing area: no event there
    QTest::addColumn<QPointF>("twips");
    const Qt::KeyboardModifiers none;
    QTest::newRow("inner top-left") << QPoint(2, 2) << none << true << QPointF(0, 0);
    // Twips count from the drawing area's corner, not the paper's: (12 - 2) * 15 = 150 and (7 - 2)
    // * 15 = 75.
    QTest::newRow("inside with shift") << QPoint(12, 7)
                                       << Qt::KeyboardModifiers(Qt::ShiftModifier) << true
                                       << QPointF(150, 75);
    // The last pixel of the drawing area: (197 - 2) * 15 = 2925 and (147 - 2) * 15 = 2175. Column
    // 198 and row 148 already belong to the frame.
    QTest::newRow("inner bottom-right") << QPoint(197, 147) << none << true
                                        << QPointF(2925, 2175);
    QTest::newRow("frame corner") << QPoint(0, 0) << none << false << QPointF();
    QTest::newRow("left frame") << QPoint(1, 60) << none << false << QPointF();
    QTest::newRow("top frame") << QPoint(60, 1) << none << false << QPointF();
    QTest::newRow("right frame") << QPoint(198, 60) << none << false << QPointF();
    QTest::newRow("bottom frame") << QPoint(60, 149) << none << false << QPointF();
}

void TestPaper::paperMouseInTwips()
{
    QFETCH(QPoint, at);
    QFETCH(Qt::KeyboardModifiers, shift);
    QFETCH(bool, reported);
    QFETCH(QPointF, twips);
    PaperFixture f;
    QVERIFY(Activate(&f.window));
    QSignalSpy down(f.paper, &Paper::MouseDown);
    QSignalSpy move(f.paper, &Paper::MouseMove);
    SendPointer(f.paper, QEvent::MouseMove, at, Qt::NoButton, shift);
    SendPointer(f.paper, QEvent::MouseButtonPress, at, Qt::RightButton, shift);
    SendPointer(f.paper, QEvent::MouseButtonRelease, at, Qt::RightButton, shift);
    if (!reported) {
        QCOMPARE(move.count(), 0);
        QCOMPARE(down.count(), 0);
        return;
    }
    QCOMPARE(move.count(), 1);
    // Both signals carry x and y as arguments 2 and 3, as float, so the expected doubles are
    // narrowed before comparing.
    QCOMPARE(move[0][2].toFloat(), float(twips.x()));
    QCOMPARE(move[0][3].toFloat(), float(twips.y()));
    QCOMPARE(down.count(), 1);
    QCOMPARE(down[0][0].value<Qt::MouseButton>(), Qt::RightButton);
    QCOMPARE(down[0][1].value<Qt::KeyboardModifiers>(), shift);
    QCOMPARE(down[0][2].toFloat(), float(twips.x()));
    QCOMPARE(down[0][3].toFloat(), float(twips.y()));
}

void TestPaper::paperDragBeyondDrawingArea_data()
{
    // A press in the drawing area holds the pointer there, as the platform's grab gives it;
    // events handed to the paper itself are those of its frame.
    QTest::addColumn<bool>("toDrawingArea");
    QTest::newRow("grabbed by the drawing area") << true;
    QTest::newRow("handed to the paper") << false;
}

void TestPaper::paperDragBeyondDrawingArea()
{
    QFETCH(bool, toDrawingArea);
    PaperFixture f;
    QVERIFY(Activate(&f.window));
    QSignalSpy move(f.paper, &Paper::MouseMove);
    // at is in the paper's pixels.
    const auto send = [&](QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        // The same point differs for the two receivers: x = 1 on the paper is -1 in the drawing
        // area. The signals must report the same twips either way.
        const QPointF local = to->mapFrom(f.paper, QPointF(at));
        QMouseEvent event(type, local, to->mapToGlobal(local), Qt::LeftButton, held, {});
        // sendEvent hands the event straight to the given widget, without Qt choosing one by
        // position or grab, so the row decides who receives the drag.
        QApplication::sendEvent(to, &event);
    };
    QWidget* inside = toDrawingArea ? f.paper->DrawingArea() : f.paper;
    // A press inside holds the pointer: the drag goes on over the frame and past the paper.
    send(inside, QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton);
    send(inside, QEvent::MouseMove, QPoint(1, 20), Qt::LeftButton);
    send(inside, QEvent::MouseMove, QPoint(-10, 20), Qt::LeftButton);
    send(inside, QEvent::MouseButtonRelease, QPoint(-10, 20), {});
    QCOMPARE(move.count(), 2);
    // Positions outside are reported as they are, not held at the edge: (1 - 2) * 15 = -15, and
    // then (-10 - 2) * 15 = -180.
    QCOMPARE(move[0][2].toFloat(), -15.0f);
    QCOMPARE(move[1][2].toFloat(), -180.0f);
    // Without a button the frame reports nothing again.
    send(f.paper, QEvent::MouseMove, QPoint(1, 20), {});
    QCOMPARE(move.count(), 2);
    // A press on the frame holds nothing: dragging from there reports the drawing area only.
    send(f.paper, QEvent::MouseButtonPress, QPoint(0, 20), Qt::LeftButton);
    send(f.paper, QEvent::MouseMove, QPoint(1, 21), Qt::LeftButton);
    send(f.paper, QEvent::MouseMove, QPoint(3, 21), Qt::LeftButton);
    send(f.paper, QEvent::MouseButtonRelease, QPoint(3, 21), {});
    // Of the two moves only the second counts: x = 1 is still frame, while x = 3 is inside and
    // gives (3 - 2) * 15 = 15.
    QCOMPARE(move.count(), 3);
    QCOMPARE(move[2][2].toFloat(), 15.0f);
}

void TestPaper::paperClipsLabels_data()
{
    // Where the label's top-left corner goes, in the drawing area's pixels (196 x 146).
    QTest::addColumn<QPoint>("at");
    // The label is 16 x 12, so 10 of its columns remain here. In each row it overhangs by at least
    // 5 pixels, more than the 2 of the frame, so a label that is not clipped would paint over the
    // frame.
    QTest::newRow("across the left edge") << QPoint(-6, 60);
    QTest::newRow("across the top edge") << QPoint(60, -5);
    QTest::newRow("across the right edge") << QPoint(190, 60);
    QTest::newRow("across the bottom edge") << QPoint(60, 141);
    QTest::newRow("across a corner") << QPoint(-6, -5);
}

void TestPaper::paperClipsLabels()
{
    QFETCH(QPoint, at);
    PaperFixture f;
    auto* label = new Label(f.paper->DrawingArea());
    label->SetBackColor(QColor(255, 0, 0));
    label->setGeometry(QRect(at, QSize(16, 12)));
    label->show();
    QVERIFY(Activate(&f.window));
    const QImage shot = f.paper->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal dpr = f.paper->devicePixelRatioF();
    // The label shows exactly where it overlaps the drawing area, and not on the frame.
    const int frame = qRound(Paper::FramePixels * dpr);
    const QRect inner = QRect(QPoint(0, 0), shot.size()).adjusted(frame, frame, -frame, -frame);
    // For the first row at ratio 1 the label lies at (-4, 62) on the paper, and the overlap is 10
    // x 12 at (2, 62).
    const QRect visible = QRect(label->mapTo(f.paper, QPoint(0, 0)) * dpr, label->size() * dpr)
                          & inner;
    // With an empty overlap the loop would pass for a label that never shows.
    QVERIFY(!visible.isEmpty());
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const bool red = (shot.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
            // Works both ways: red missing inside the overlap fails, and so does red anywhere
            // else.
            QVERIFY2(red == visible.contains(x, y),
                     qPrintable(QStringLiteral("pixel (%1, %2) is %3").arg(x).arg(y)
                                    .arg(shot.pixel(x, y), 0, 16)));
        }
    }
}

void TestPaper::labelTakesPointerFromPaper()
{
    PaperFixture f;
    auto* label = new Label(f.paper->DrawingArea(), 7);
    label->setGeometry(48, 48, 40, 20); // (50, 50) on the paper, inside its frame
    label->SetCaption(QStringLiteral("名前"));
    QVERIFY(Activate(&f.window));
    QSignalSpy paperDown(f.paper, &Paper::MouseDown);
    QSignalSpy paperMove(f.paper, &Paper::MouseMove);
    QSignalSpy labelMove(label, &Label::MouseMove);

    SendPointer(f.paper, QEvent::MouseMove, QPoint(60, 55));
    QCOMPARE(labelMove.count(), 1);
    // The label puts its index first, so its x and y are arguments 3 and 4, one later than in the
    // paper's signals, and count from the label's own corner.
    QCOMPARE(labelMove[0][0].toInt(), 7);
    QCOMPARE(labelMove[0][3].toFloat(), 150.0f); // 10 px into the label
    QCOMPARE(labelMove[0][4].toFloat(), 75.0f);
    // Presses go to the widget given; one the label ignored would climb to the paper.
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(10, 5));
    QCOMPARE(paperDown.count(), 0);
    QCOMPARE(paperMove.count(), 0);

    // (20, 20) is outside the label, which starts at (50, 50), so now the paper reports the move
    // and the label's count stays at 1.
    SendPointer(f.paper, QEvent::MouseMove, QPoint(20, 20));
    QCOMPARE(paperMove.count(), 1);
    QCOMPARE(labelMove.count(), 1);
}

std::unique_ptr<QObject> MakePaperTest()
{
    return std::make_unique<TestPaper>();
}

#include "tst_paper.moc"
