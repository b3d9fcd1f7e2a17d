/*
 * Checks the twips-to-pixel layer over Qt Widgets with Qt Test: conversion and placement, drawing
 * on a Paper, labels and label arrays, focus tracking, key events, the file list, message boxes
 * and the control factories. Most tests build a small window from a fixture, show it with
 * Activate, feed it drawing calls or input events, then compare geometry, pixels or recorded
 * signals with tabled values. Those values hold at 15 twips per pixel, which initTestCase confirms
 * before the rest run. Pixel checks scale their expectations by the device pixel ratio, and
 * results that arrive through the event loop are polled for with the QTRY macros.
 */
#include "tests/support/boxanswerer.h"
#include "tests/support/widgettest.h"
#include "ui/accessible.h"
#include "ui/controls.h"
#include "ui/filelistbox.h"
#include "ui/focustracker.h"
#include "ui/label.h"
#include "ui/msgbox.h"
#include "ui/optionbutton.h"
#include "ui/paper.h"
#include "ui/staticline.h"
#include "data/pointtable.h"
#include "ui/textbox.h"
#include "ui/twips.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QIcon>
#include <QInputMethodEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>
#include <cstring>
#include <limits>

#ifndef Q_OS_WIN
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using namespace vantile;
using vantile::test::Activate;
using vantile::test::SendPointer;

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Every pixel of the image is pure black inside expected and pure white outside.
QString CheckBlackExactly(const QImage& image, const QRect& expected)
{
    // Scans row by row and stops at the first pixel that differs, so the message names one
    // position and the two colours. An empty string means that the image matched. An empty
    // expected rectangle contains no point, so passing QRect() asks for an entirely white image,
    // as the refusal and clear tests do.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The mask drops the alpha byte, so only the colour counts and the check gives the
            // same answer for image formats with and without alpha.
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
    // The window owns the paper through Qt's parent link, so the raw pointer needs no delete and
    // stays valid for as long as the fixture lives. The window is not shown here: a test that
    // needs real painting or pointer delivery calls Activate on it first.
    QWidget window;
    Paper* paper;
    PaperFixture()
    {
        window.resize(240, 200);
        paper = new Paper(&window);
        // At 15 twips per pixel, 3000 x 2250 twips is 200 x 150 pixels. The frame takes 2 pixels
        // on each side, which leaves the 196 x 146 that the image sizes and clipping rows below
        // are worked out from.
        PlaceTwips(paper, 0, 0, 3000, 2250);
    }
};

} // namespace

// Qt Test finds the tests through the private slots and runs them in the order declared here,
// initTestCase before the others. A slot named like a test with _data added fills that test's
// table first, and the test then runs once per row, reading its columns with QFETCH. A new test
// must therefore be declared here as well as defined, and the column names in both halves must
// agree.
class TestUi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void twipsRounding_data();
    void twipsRounding();
    void twipsPlacement();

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

    void labelSizing_data();
    void labelSizing();
    void labelArrayCopiesMemberZero();
    void labelArrayLoadsLater();

    void focusRealMove();
    void focusIgnoresMenus();
    void focusIgnoresOtherWindow();
    void focusProgramMoveInInactiveWindow();
    void focusMoveFromLostFocusHandler();
    void focusButtonBeforeClick();

    void keyCodes_data();
    void keyCodes();
    void inputMethodRaisesNoKeys();
    void textBoxKeepsLongText();

    void scrollBarChangeEvent();

    void fileList();
    void fileListRegularFilesOnly_data();
    void fileListRegularFilesOnly();
    void fileListDoubleClick();

    void msgBoxReal_data();
    void msgBoxReal();

    void fontsAndIcon();
    void fixedClientSize();
    void fixedSizeRefusesMaximise_data();
    void fixedSizeRefusesMaximise();
    void factories();
    void staticLine();
};

// The limit has to hold on both ways in. Typing at a full box and setting a text one character too
// long must each leave exactly MaxNameLength characters, and a name of exactly that length must
// survive untouched.
void TestUi::textBoxKeepsLongText()
{
    // The longest name that a point file gives is kept whole, and the box takes no more:
    // every caret blink lays out the whole text.
    QWidget window;
    auto* box = new TextBox(&window);
    const QString longName(PointTable::MaxNameLength, QChar(u'点'));
    box->setText(longName);
    QCOMPARE(box->text(), longName);
    // Moves the caret to the end without selecting. With the text selected, the typed letter would
    // replace it instead of testing the limit.
    box->end(false);
    QTest::keyClicks(box, QStringLiteral("A"));
    QCOMPARE(box->text(), longName);
    box->setText(longName + u'A');
    QCOMPARE(box->text(), longName);
}

// A failure here makes Qt Test skip the other tests, which is wanted: at another DPI nearly every
// tabled number below would be off, and the real cause would be buried. The fonts and the
// accessibility factory are installed before a test makes its first widget.
void TestUi::initTestCase()
{
    InstallFonts();
    InstallAccessibleFactory();
    // Every expectation below assumes 96 logical DPI, which offscreen reports at any scale.
    QCOMPARE(TwipsPerPixel(), 15.0);
}

// The rows pin down rounding to the nearest pixel with halves going up, also below zero: 22.5 / 15
// = 1.5 gives 2, while -7.5 / 15 = -0.5 gives 0 and -7.6 / 15 = -0.507 gives -1. Results stop at
// half the int range, so adding two converted values still fits an int. Infinity is clamped like a
// huge number, and NaN, which has no nearest pixel, becomes 0.
void TestUi::twipsRounding_data()
{
    QTest::addColumn<double>("twips");
    QTest::addColumn<int>("pixels");
    QTest::newRow("zero") << 0.0 << 0;
    QTest::newRow("one pixel") << 15.0 << 1;
    QTest::newRow("one inch") << 1440.0 << 96;
    QTest::newRow("below half") << 7.4 << 0;
    QTest::newRow("half rounds up") << 7.5 << 1;
    QTest::newRow("one and a half") << 22.5 << 2;
    QTest::newRow("negative half rounds up") << -7.5 << 0;
    QTest::newRow("negative beyond half") << -7.6 << -1;
    QTest::newRow("fraction of a twip") << 1507.0 << 100;
    QTest::newRow("huge is clamped") << 1e300 << std::numeric_limits<int>::max() / 2;
    QTest::newRow("huge negative is clamped") << -1e300 << std::numeric_limits<int>::min() / 2;
    QTest::newRow("infinity is clamped") << Inf << std::numeric_limits<int>::max() / 2;
    QTest::newRow("nan is zero") << NaN << 0;
}

void TestUi::twipsRounding()
{
    QFETCH(double, twips);
    QFETCH(int, pixels);
    QCOMPARE(TwipsToPixels(twips), pixels);
}

// Position and size are converted separately: 120 / 15 = 8, 2520 / 15 = 168, 3720 / 15 = 248, and
// 262.5 / 15 = 17.5 rounds up to 18. Moving must leave the size alone. The way back from pixels is
// not rounded, so 2.5 pixels become 37.5 twips.
void TestUi::twipsPlacement()
{
    QWidget parent;
    QWidget child(&parent);
    PlaceTwips(&child, 120, 2520, 3720, 262.5);
    QCOMPARE(child.geometry(), QRect(8, 168, 248, 18));
    MoveTwips(&child, 1500, 30);
    QCOMPARE(child.geometry(), QRect(100, 2, 248, 18));
    QCOMPARE(PixelsToTwips(QPointF(2.5, -1)), QPointF(37.5, -15));
}

// Both ends of a line are inclusive: 150 to 1500 twips is pixel 10 to 100, which is 91 pixels. A
// pen of w device pixels begins (w - 1) / 2, rounded down, before its position. So 3 pixels at 100
// cover 99 to 101, and 2 pixels at 10 cover 10 and 11. At ratio 2 that same pen is 4 device pixels
// wide and covers 19 to 22 around 20.
void TestUi::paperPixels_data()
{
    QTest::addColumn<int>("pen");
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QRect>("atRatio1"); // image pixels expected black at ratio 1
    QTest::addColumn<QRect>("atRatio2"); // and at ratio 2

    QTest::newRow("horizontal 1 px") << 1 << QPointF(150, 300) << QPointF(1500, 300)
                                     << QRect(10, 20, 91, 1) << QRect(20, 40, 182, 2);
    QTest::newRow("vertical 1 px drawn upwards") << 1 << QPointF(450, 1200) << QPointF(450, 150)
                                                 << QRect(30, 10, 1, 71) << QRect(60, 20, 2, 142);
    QTest::newRow("horizontal 2 px") << 2 << QPointF(150, 150) << QPointF(300, 150)
                                     << QRect(10, 10, 12, 2) << QRect(19, 19, 24, 4);
    // The pen reaches from pixel -1 to 51 across, since 750 / 15 = 50 and the pen adds one on each
    // side. Column -1 lies outside the image, which leaves 0 to 51, a width of 52.
    QTest::newRow("horizontal 3 px clipped at the left")
        << 3 << QPointF(0, 750) << QPointF(750, 750) << QRect(0, 49, 52, 3)
        << QRect(0, 98, 104, 6);
    QTest::newRow("dot 3 px") << 3 << QPointF(1500, 1500) << QPointF(1500, 1500)
                              << QRect(99, 99, 3, 3) << QRect(198, 198, 6, 6);
    // Shows that a position is rounded to a logical pixel before it is scaled. 1507 / 15 = 100.47
    // becomes 100 and then 200 at ratio 2, where scaling first would give 200.93 and so 201.
    // Likewise 22.4 twips is 1.49, hence row 1, and row 2 at ratio 2.
    QTest::newRow("dot 1 px rounds to the nearest pixel")
        << 1 << QPointF(1507, 22.4) << QPointF(1507, 22.4) << QRect(100, 1, 1, 1)
        << QRect(200, 2, 2, 2);
    // Pixel 2000 is far outside the image but within the accepted range. The call must still
    // report success, as paperPixels verifies, although no pixel turns black.
    QTest::newRow("dot beyond the right edge") << 3 << QPointF(30000, 300) << QPointF(30000, 300)
                                               << QRect() << QRect();
    // Coordinates this large must be clipped without overflowing or losing the line: of more than
    // a million pixels, just the 196 that cross the image remain.
    QTest::newRow("line across the whole accepted range")
        << 1 << QPointF(-1e7, 600) << QPointF(1e7, 600) << QRect(0, 40, 196, 1)
        << QRect(0, 80, 392, 2);
}

// Draws one tabled line or dot and checks it in three ways: against every pixel of the image,
// against the rectangle that Paper::DeviceRect predicts, and through PixelAt. Equal end points
// select Dot, others Line. Ratios other than 1 and 2 are skipped because no rectangle is tabled
// for them.
void TestUi::paperPixels()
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
    const bool drawn = from == to ? f.paper->Dot(from) : f.paper->Line(from, to);
    QVERIFY(drawn);
    const QImage& image = f.paper->Image();
    QCOMPARE(image.size(), QSize(196, 146) * dpr);
    const QString fault = CheckBlackExactly(image, expected);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // The published rule predicts the same pixels (before clipping to the image).
    QCOMPARE(Paper::DeviceRect(from, to, pen, dpr) & image.rect(), expected);
    // The midpoint lies on the stroke for the horizontal and vertical lines tabled here, and for
    // the longest line it is x = 0, still on the image. The row that draws outside has no pixel to
    // read, so it is left out.
    if (!expected.isEmpty())
        QCOMPARE(f.paper->PixelAt((from + to) / 2), QColor(Qt::black));
}

// A slanted line is where antialiasing would show, so each pixel must be pure black or pure white.
// The rounded end points must also be black, which rules out a stroke that stops one pixel short.
void TestUi::paperSlantedLineHasNoGrey()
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
    // The line runs from pixel (10, 10) to (120, 80), so it crosses 111 columns and needs at least
    // one black pixel in each. The bound of 110 per unit of ratio leaves a little slack and still
    // catches a line with gaps.
    QVERIFY(black >= 110 * f.paper->devicePixelRatioF());
    QCOMPARE(f.paper->PixelAt(QPointF(150, 150)), QColor(Qt::black));
    QCOMPARE(f.paper->PixelAt(QPointF(1800, 1200)), QColor(Qt::black));
}

// Covers both axes, both signs, and the values that no comparison with a plain upper bound would
// stop, such as NaN. The row just beyond the bound pairs with the last check in
// paperRefusesPositions, which shows that the bound itself is still accepted.
void TestUi::paperRefusesPositions_data()
{
    QTest::addColumn<QPointF>("bad");
    QTest::newRow("huge x") << QPointF(1e300, 100);
    QTest::newRow("huge negative y") << QPointF(100, -1e300);
    QTest::newRow("just beyond the bound") << QPointF(Paper::MaxTwips + 1, 0);
    QTest::newRow("infinite") << QPointF(Inf, 0);
    QTest::newRow("not a number") << QPointF(0, NaN);
}

// A refused position must leave no trace. For a line, one bad end is enough to refuse the whole
// call whichever end it is, so no part of it is drawn from the good end. The image is checked
// after the three calls and must still be white throughout.
void TestUi::paperRefusesPositions()
{
    QFETCH(QPointF, bad);
    PaperFixture f;
    QVERIFY(Activate(&f.window));
    f.paper->SetPenWidth(3);
    QVERIFY(!Paper::Accepts(bad));
    QVERIFY(!f.paper->Dot(bad));
    QVERIFY(!f.paper->Line(QPointF(300, 300), bad));
    QVERIFY(!f.paper->Line(bad, QPointF(300, 300)));
    const QString fault = CheckBlackExactly(f.paper->Image(), QRect());
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(Paper::Accepts(QPointF(-Paper::MaxTwips, Paper::MaxTwips)));
}

// Compares what the widget shows with what Image() holds. The grab is 200 x 150 logical pixels,
// and cutting the 2 pixel frame from each side leaves 196 x 146. Both sides are converted to RGB32
// first, because images that differ in format do not compare equal. The dot at the origin would
// reveal an offset of a single pixel.
void TestUi::paperPaintCopiesImageInsideFrame()
{
    PaperFixture f;
    QVERIFY(Activate(&f.window));
    f.paper->SetPenWidth(1);
    f.paper->Dot(QPointF(0, 0));
    f.paper->Line(QPointF(300, 450), QPointF(2000, 450));
    const qreal dpr = f.paper->devicePixelRatioF();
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
    // Without the ratio on the pixmap, rendering would treat its device pixels as logical ones and
    // fill only a part of it at ratio 2.
    target.setDevicePixelRatio(dpr);
    // Magenta serves as a marker, being neither black nor white. Rendering with DrawChildren alone
    // leaves out the window background that Qt would otherwise paint first, so any magenta still
    // there afterwards is a pixel that the paper and its children did not paint themselves.
    target.fill(QColor(255, 0, 255));
    f.paper->render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
    const QImage rendered = target.toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rendered.height(); ++y) {
        for (int x = 0; x < rendered.width(); ++x)
            QVERIFY2((rendered.pixel(x, y) & 0xFFFFFF) != 0xFF00FF,
                     qPrintable(QStringLiteral("pixel (%1, %2) left unpainted").arg(x).arg(y)));
    }
}

namespace {

// Records the rectangles a widget is asked to repaint.
class PaintWatcher : public QObject {
public:
    // Collects the union of the painted regions since it was last reset. A test assigns an empty
    // QRegion before the step it wants to observe.
    QRegion painted;

protected:
    // Returns false so that the event still reaches the widget. Returning true would swallow the
    // paint and leave nothing on the screen.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

} // namespace

// Ties drawing to repainting through the event loop: a stroke that changes pixels must lead to a
// paint event covering it, and one that changes nothing must cause no paint event at all. The
// watched region is cleared before each step, so a paint left over from an earlier step cannot
// satisfy a later check.
void TestUi::paperRequestsWhatChanged()
{
    PaperFixture f;
    Paper* paper = f.paper;
    PaintWatcher watcher;
    // Installed before the window is shown, so the first paint is recorded too. Waiting for that
    // paint below keeps it from being taken for the answer to a later drawing call.
    paper->DrawingArea()->installEventFilter(&watcher);
    QVERIFY(Activate(&f.window));
    QTRY_VERIFY(!watcher.painted.isEmpty());
    // Positions are the drawing area's, where the image is shown.
    const auto drawnAt = [&](QPointF twips) {
        return QRect(QPoint(TwipsToPixels(twips.x()), TwipsToPixels(twips.y())), QSize(1, 1));
    };

    // Each line drawn after a repaint is repainted in turn.
    paper->SetPenWidth(1);
    // The rows go down and then back up, 20, 100 and 40 in pixels, so the repaint must follow each
    // new line and not merely grow downwards from the last one. The middle and both ends, columns
    // 10 and 180, are checked.
    for (const double y : {300.0, 1500.0, 600.0}) {
        watcher.painted = QRegion();
        // QImage shares its pixels until one side writes. Holding this copy while the paper draws
        // shows that the paper's next stroke goes into pixels of its own.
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
    // The two strokes lie apart, a vertical line in column 30 and a dot near (160, 120), and no
    // events run between them. A repaint request that replaced the earlier one would lose the
    // line.
    QVERIFY(paper->Line(QPointF(450, 150), QPointF(450, 2000)));
    QVERIFY(paper->Dot(QPointF(2400, 1800)));
    QTRY_VERIFY(watcher.painted.contains(drawnAt(QPointF(2400, 1800))));
    QVERIFY(watcher.painted.contains(drawnAt(QPointF(450, 1000))));

    // Drawing what is there already changes no pixel and asks for no repaint.
    watcher.painted = QRegion();
    QVERIFY(paper->Line(QPointF(150, 300), QPointF(2700, 300)));
    QVERIFY(paper->Dot(QPointF(2400, 1800)));
    // The absence of an event cannot be polled for, so the loop runs for 50 ms to give a queued
    // repaint time to arrive before the region is checked.
    QTest::qWait(50);
    QVERIFY(watcher.painted.isEmpty());
    // After a clear, the same line is drawn and repainted again.
    paper->Clear();
    // Clearing turns the pixels white again, so the line at 300 twips, which was just shown to be
    // no change, counts as one once more.
    QTRY_VERIFY(!watcher.painted.isEmpty());
    watcher.painted = QRegion();
    QVERIFY(paper->Line(QPointF(150, 300), QPointF(2700, 300)));
    QTRY_VERIFY(watcher.painted.contains(drawnAt(QPointF(1500, 300))));
}

// Clearing concerns the image and nothing else. A label is a child widget of the drawing area and
// not part of its pixels, so it keeps its parent, visibility and caption, and the pen width set
// before stays in force.
void TestUi::paperClearKeepsLabels()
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
    QCOMPARE(f.paper->PenWidth(), 3);
}

// Growing from 200 x 150 to 220 x 160 pixels gives an image of 216 x 156 inside the frame. What
// was drawn stays at its place measured from the top-left corner. The second position is pixel
// (200, 133), to the right of the old 196 columns, so it shows that the added strip is white.
void TestUi::paperKeepsDrawingOnResize()
{
    PaperFixture f;
    QVERIFY(Activate(&f.window));
    QVERIFY(f.paper->Dot(QPointF(150, 150)));
    PlaceTwips(f.paper, 0, 0, 3300, 2400);
    QCOMPARE(f.paper->Image().size(), QSize(216, 156) * f.paper->devicePixelRatioF());
    QCOMPARE(f.paper->PixelAt(QPointF(150, 150)), QColor(Qt::black));
    QCOMPARE(f.paper->PixelAt(QPointF(3000, 2000)), QColor(Qt::white));
}

// The outer size counts the frame: 200 pixels are 3000 twips, where the drawing area alone would
// give 196 x 15 = 2940. Nothing is shown here, so the size is available before the first paint.
void TestUi::paperOuterSize()
{
    PaperFixture f;
    QCOMPARE(f.paper->OuterWidth(), 3000.0);
    QCOMPARE(f.paper->OuterHeight(), 2250.0);
}

// Mouse positions are given in the paper's own pixels, while reported twips count from inside the
// frame: (12, 7) less 2 is (10, 5), hence 150 and 75. The last inner pixel is 197 across, giving
// 195 x 15 = 2925, and 198 already belongs to the frame.
void TestUi::paperMouseInTwips_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<Qt::KeyboardModifiers>("shift");
    QTest::addColumn<bool>("reported"); // the frame is not drawing area: no event there
    QTest::addColumn<QPointF>("twips");
    const Qt::KeyboardModifiers none;
    QTest::newRow("inner top-left") << QPoint(2, 2) << none << true << QPointF(0, 0);
    QTest::newRow("inside with shift") << QPoint(12, 7)
                                       << Qt::KeyboardModifiers(Qt::ShiftModifier) << true
                                       << QPointF(150, 75);
    QTest::newRow("inner bottom-right") << QPoint(197, 147) << none << true
                                        << QPointF(2925, 2175);
    QTest::newRow("frame corner") << QPoint(0, 0) << none << false << QPointF();
    QTest::newRow("left frame") << QPoint(1, 60) << none << false << QPointF();
    QTest::newRow("top frame") << QPoint(60, 1) << none << false << QPointF();
    QTest::newRow("right frame") << QPoint(198, 60) << none << false << QPointF();
    QTest::newRow("bottom frame") << QPoint(60, 149) << none << false << QPointF();
}

// Sends a move, then a right-button press and release, to one point. On the frame neither signal
// may come. Inside, each comes once, with the position as its third and fourth arguments. The
// press must also carry the button and modifiers that were sent, which is why it uses the right
// button and not the usual left one.
void TestUi::paperMouseInTwips()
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
    QCOMPARE(move[0][2].toFloat(), float(twips.x()));
    QCOMPARE(move[0][3].toFloat(), float(twips.y()));
    QCOMPARE(down.count(), 1);
    QCOMPARE(down[0][0].value<Qt::MouseButton>(), Qt::RightButton);
    QCOMPARE(down[0][1].value<Qt::KeyboardModifiers>(), shift);
    QCOMPARE(down[0][2].toFloat(), float(twips.x()));
    QCOMPARE(down[0][3].toFloat(), float(twips.y()));
}

void TestUi::paperDragBeyondDrawingArea_data()
{
    // A press in the drawing area holds the pointer there, as the platform's grab gives it;
    // events handed to the paper itself are those of its frame.
    QTest::addColumn<bool>("toDrawingArea");
    QTest::newRow("grabbed by the drawing area") << true;
    QTest::newRow("handed to the paper") << false;
}

// Follows one drag that begins inside and one that begins on the frame. The first keeps reporting
// outside the drawing area, with negative twips: pixel 1 is 1 - 2 = -1, hence -15, and pixel -10
// is -12, hence -180. The second reports only once it is inside, where pixel 3 is 1 and gives 15.
// The running count of moves, 2 and then 3, shows which steps were silent.
void TestUi::paperDragBeyondDrawingArea()
{
    QFETCH(bool, toDrawingArea);
    PaperFixture f;
    QVERIFY(Activate(&f.window));
    QSignalSpy move(f.paper, &Paper::MouseMove);
    // at is in the paper's pixels.
    const auto send = [&](QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        const QPointF local = to->mapFrom(f.paper, QPointF(at));
        QMouseEvent event(type, local, to->mapToGlobal(local), Qt::LeftButton, held, {});
        QApplication::sendEvent(to, &event);
    };
    QWidget* inside = toDrawingArea ? f.paper->DrawingArea() : f.paper;
    // A press inside holds the pointer: the drag goes on over the frame and past the paper.
    send(inside, QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton);
    send(inside, QEvent::MouseMove, QPoint(1, 20), Qt::LeftButton);
    send(inside, QEvent::MouseMove, QPoint(-10, 20), Qt::LeftButton);
    send(inside, QEvent::MouseButtonRelease, QPoint(-10, 20), {});
    QCOMPARE(move.count(), 2);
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
    QCOMPARE(move.count(), 3);
    QCOMPARE(move[2][2].toFloat(), 15.0f);
}

// The label is 16 x 12, so each row leaves a part of it inside: at -6 ten columns remain, at 190
// six, at -5 seven rows and at 141 five.
void TestUi::paperClipsLabels_data()
{
    // Where the label's top-left corner goes, in the drawing area's pixels (196 x 146).
    QTest::addColumn<QPoint>("at");
    QTest::newRow("across the left edge") << QPoint(-6, 60);
    QTest::newRow("across the top edge") << QPoint(60, -5);
    QTest::newRow("across the right edge") << QPoint(190, 60);
    QTest::newRow("across the bottom edge") << QPoint(60, 141);
    QTest::newRow("across a corner") << QPoint(-6, -5);
}

// Works out the visible part and checks it in both directions: red is required where the label
// overlaps the drawing area and forbidden elsewhere. For -6 at ratio 1, the label begins at -4 on
// the paper and ends at 11, and the drawing area begins at 2, so columns 2 to 11 are red. The
// label has no caption, since text would break up the red.
void TestUi::paperClipsLabels()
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
    const QRect visible = QRect(label->mapTo(f.paper, QPoint(0, 0)) * dpr, label->size() * dpr)
                          & inner;
    QVERIFY(!visible.isEmpty());
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const bool red = (shot.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
            QVERIFY2(red == visible.contains(x, y),
                     qPrintable(QStringLiteral("pixel (%1, %2) is %3").arg(x).arg(y)
                                    .arg(shot.pixel(x, y), 0, 16)));
        }
    }
}

// The pointer belongs to the label where the label lies and to the paper elsewhere. Paper pixel
// (60, 55) is 10 right and 5 down from the label's corner at (50, 50), hence 150 and 75 twips,
// counted from the label and not from the paper.
void TestUi::labelTakesPointerFromPaper()
{
    PaperFixture f;
    auto* label = new Label(f.paper->DrawingArea(), 7);
    label->setGeometry(48, 48, 40, 20); // (50, 50) on the paper, inside its frame
    label->SetCaption(QStringLiteral("名前"));
    QVERIFY(Activate(&f.window));
    QSignalSpy paperDown(f.paper, &Paper::MouseDown);
    QSignalSpy paperMove(f.paper, &Paper::MouseMove);
    // The label's signal carries its index as the first argument, which moves the position to
    // arguments 3 and 4, where the paper has it in 2 and 3.
    QSignalSpy labelMove(label, &Label::MouseMove);

    SendPointer(f.paper, QEvent::MouseMove, QPoint(60, 55));
    QCOMPARE(labelMove.count(), 1);
    QCOMPARE(labelMove[0][0].toInt(), 7);
    QCOMPARE(labelMove[0][3].toFloat(), 150.0f); // 10 px into the label
    QCOMPARE(labelMove[0][4].toFloat(), 75.0f);
    // Presses go to the widget given; one the label ignored would climb to the paper.
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(10, 5));
    QCOMPARE(paperDown.count(), 0);
    QCOMPARE(paperMove.count(), 0);

    SendPointer(f.paper, QEvent::MouseMove, QPoint(20, 20));
    QCOMPARE(paperMove.count(), 1);
    QCOMPARE(labelMove.count(), 1);
}

void TestUi::labelSizing_data()
{
    QTest::addColumn<bool>("autoSize");
    QTest::addColumn<QString>("caption");
    QTest::newRow("self-sizing, short") << true << QStringLiteral("あ");
    QTest::newRow("self-sizing, long") << true << QStringLiteral("横軸の単位の名前はとても長い");
    QTest::newRow("fixed, wrapping") << false << QStringLiteral("横軸の単位の名前はとても長い");
    // Typed text that looks like markup is shown as typed, so it takes its full width.
    QTest::newRow("self-sizing, markup-like") << true << QStringLiteral("<b>m</b>&amp;");
}

// Word wrap is switched on and the box starts too small for the long captions, so a self-sizing
// label must overrule both and grow to a single line. The fixed label must keep its 50 x 17 box
// and go on wrapping. AutoSize is set before the caption, so it is the caption change that has to
// refit the box. The top-left corner must not move in either case.
void TestUi::labelSizing()
{
    QFETCH(bool, autoSize);
    QFETCH(QString, caption);
    QWidget window;
    auto* label = new Label(&window);
    label->setFont(JapaneseFont(9.75, false));
    label->setWordWrap(true);
    label->setGeometry(30, 40, 50, 17);
    label->SetAutoSize(autoSize);
    label->SetCaption(caption);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(label->pos(), QPoint(30, 40));
    QCOMPARE(label->Caption(), caption);
    QCOMPARE(label->accessibleName(), caption);
    const QFontMetrics metrics(label->font());
    if (autoSize) {
        // The whole caption fits on one line, and the box is no wider than it needs.
        QVERIFY(metrics.horizontalAdvance(caption) <= label->contentsRect().width());
        // The upper bound catches a box that merely happens to be large enough. Eight pixels allow
        // for margins around the text.
        QVERIFY(label->width() <= metrics.horizontalAdvance(caption) + 8);
        QVERIFY(label->height() >= metrics.height());
    } else {
        QCOMPARE(label->size(), QSize(50, 17));
        QVERIFY(label->wordWrap());
    }
    // A later font change refits a self-sizing label only.
    const QSize before = label->size();
    label->setFont(JapaneseFont(18, true));
    if (autoSize)
        QVERIFY(label->width() > before.width());
    else
        QCOMPARE(label->size(), before);
}

namespace {

// A paper in a window, with a self-sizing member 0 for a label array to copy.
struct LabelOnPaper {
    // Sets up member 0 in full before an array sees it. Font, back colour, self-sizing, caption
    // and position each differ from a fresh label, so a property that a copy fails to take over
    // shows up in the comparison.
    LabelOnPaper()
    {
        window.resize(300, 200);
        paper->setGeometry(0, 0, 300, 200);
        model->setFont(JapaneseFont(9.75, true));
        model->SetBackColor(QColor(0xFF, 0xFF, 0xC0));
        model->SetAutoSize(true);
        model->SetCaption(QStringLiteral("点0"));
        model->move(40, 30);
    }

    // The initialisers below use one another, and C++ runs them in declaration order: window,
    // paper, its drawing area, then the label. Reordering these members would pass a pointer that
    // is not yet set. The window owns the rest, and a test may delete the paper early, because a
    // deleted child leaves its parent's list.
    QWidget window;
    Paper* paper = new Paper(&window);
    QWidget* area = paper->DrawingArea();
    Label* model = new Label(area, 0);
};

} // namespace

// Loading index 3 with 1 and 2 absent shows that an array may have gaps: Member gives null for an
// index not loaded. Load also returns null when the index is taken, and 0 is taken from the start
// by the model. A caller must therefore check the result of Load before using it.
void TestUi::labelArrayCopiesMemberZero()
{
    LabelOnPaper fixture;
    QWidget& window = fixture.window;
    Paper* paper = fixture.paper;
    Label* model = fixture.model;
    model->hide();
    LabelArray array(model);
    QSignalSpy moves(&array, &LabelArray::MouseMove);

    Label* copy = array.Load(3);
    QVERIFY(copy);
    QCOMPARE(copy->Index(), 3);
    QCOMPARE(array.Member(3), copy);
    QCOMPARE(array.Member(0), model);
    QCOMPARE(array.Member(2), nullptr);
    QCOMPARE(array.Member(4), nullptr);
    QCOMPARE(array.Load(3), nullptr);
    QCOMPARE(array.Load(0), nullptr);
    QCOMPARE(copy->parentWidget(), fixture.area);
    QCOMPARE(copy->geometry(), model->geometry());
    QCOMPARE(copy->font(), model->font());
    QCOMPARE(copy->BackColor(), QColor(0xFF, 0xFF, 0xC0));
    QVERIFY(copy->autoFillBackground());
    QCOMPARE(copy->palette().color(QPalette::Window), QColor(0xFF, 0xFF, 0xC0));
    QVERIFY(copy->AutoSize());
    QCOMPARE(copy->Caption(), QStringLiteral("点0"));
    QVERIFY(copy->isHidden());

    // The copy sizes itself like member 0 and forwards its pointer moves with its own index.
    copy->SetCaption(QStringLiteral("ずっと長い名前"));
    QVERIFY(copy->width() > model->width());
    // 1500 twips is pixel 100 in the drawing area and 102 on the paper. The pointer goes to (104,
    // 103), which is 2 right and 1 down inside the copy, hence the 30 and 15 twips expected below.
    // The array must pass the move on with index 3.
    copy->MoveTwips(1500, 1500); // (100, 100) in the drawing area, 2 px inside the frame
    copy->show();
    QVERIFY(Activate(&window));
    QTest::mouseMove(paper, QPoint(104, 103));
    QTRY_COMPARE(moves.count(), 1);
    QCOMPARE(moves[0][0].toInt(), 3);
    QCOMPARE(moves[0][3].toFloat(), 30.0f);
    QCOMPARE(moves[0][4].toFloat(), 15.0f);
}

// LoadLater reserves indices without making widgets, and the first call to Member makes the one
// asked for. The test counts Label children to see exactly when that happens, changes member 0 in
// between, and checks that late copies still look as member 0 did when they were reserved.
// Stacking and the death of the parent are checked as well, since both could betray the delay.
void TestUi::labelArrayLoadsLater()
{
    LabelOnPaper fixture;
    QWidget& window = fixture.window;
    Paper* paper = fixture.paper;
    Label* model = fixture.model;
    QWidget* area = fixture.area;
    auto* above = new Label(area); // a sibling over the array, as the popup once raised
    LabelArray array(model);
    const auto made = [area] { return area->findChildren<Label*>().size(); };
    // Reserves 1 to 4, so together with member 0 the count is 5. The two labels found afterwards
    // are the model and the one above it.
    array.LoadLater(1, 4);
    // Taken right after the reservation, before the model is altered, so these are the values that
    // the late copies must show.
    const QRect modelThen = model->geometry();
    const QFont fontThen = model->font();
    QCOMPARE(array.Count(), 5);
    QCOMPARE(made(), 2); // loading for later makes no widget
    QCOMPARE(array.Load(2), nullptr); // loaded already, if not made yet
    QCOMPARE(array.Member(5), nullptr);
    QCOMPARE(made(), 2);

    // Member 0 changes afterwards; copies made later still take it as it was.
    model->SetCaption(QStringLiteral("ずっと長い名前"));
    model->move(90, 90);
    model->setFont(JapaneseFont(18, false));
    QSignalSpy moves(&array, &LabelArray::MouseMove);
    // Member 3 is asked for before member 1, so the order in which the widgets are made differs
    // from the order of their indices.
    Label* third = array.Member(3);
    QCOMPARE(made(), 3); // the first use makes it, and only it
    Label* first = array.Member(1);
    QVERIFY(third && first);
    QCOMPARE(array.Member(3), third);
    QCOMPARE(made(), 4);
    for (Label* copy : {first, third}) {
        QCOMPARE(copy->geometry(), modelThen);
        QCOMPARE(copy->font(), fontThen);
        QCOMPARE(copy->Caption(), QStringLiteral("点0"));
        QCOMPARE(copy->accessibleName(), QStringLiteral("点0"));
        QCOMPARE(copy->BackColor(), QColor(0xFF, 0xFF, 0xC0));
        QVERIFY(copy->AutoSize());
        QVERIFY(copy->isHidden());
        QCOMPARE(copy->parentWidget(), area);
    }
    // Both the index and the pointer move further down depend on the copy knowing its own number,
    // not on how many copies were made before it.
    QCOMPARE(third->Index(), 3);
    // Stacked as if made at once, in index order right above member 0.
    const auto stacking = [area] {
        QList<QWidget*> order;
        for (QObject* child : area->children()) {
            if (auto* widget = qobject_cast<QWidget*>(child))
                order.append(widget);
        }
        return order;
    };
    QCOMPARE(stacking(), (QList<QWidget*>{model, first, third, above}));
    Label* second = array.Member(2);
    QCOMPARE(stacking(), (QList<QWidget*>{model, first, second, third, above}));

    third->MoveTwips(1500, 1500);
    third->show();
    QVERIFY(Activate(&window));
    QTest::mouseMove(paper, third->mapTo(paper, third->rect().center()));
    QTRY_COMPARE(moves.count(), 1);
    QCOMPARE(moves[0][0].toInt(), 3);

    // A member not yet made dies with its surface: it is never made afterwards.
    delete paper;
    QCOMPARE(array.Member(4), nullptr);
    QCOMPARE(array.Member(3), nullptr);
}

namespace {

// One window with three text boxes and a menu, as the program's windows are built.
struct FocusFixture {
    // Declared as a value, it owns the widgets behind the raw pointers below, which are made as
    // its descendants.
    QMainWindow window;
    QMenu* menu;
    TextBox* boxes[3];
    QPushButton* button;
    FocusTracker* tracker;
    // Lost-focus notices and button clicks go into one shared list, so a test can check their
    // order across different controls as well as their number.
    QStringList events;

    // The boxes are made in index order, which is also the order in which Tab visits them, and
    // they lie 30 pixels apart at y = 10, 40 and 70. The button sits to their right at pixel (120,
    // 10), so mouse clicks on either never overlap.
    FocusFixture()
    {
        window.setWindowTitle(QStringLiteral("one"));
        menu = window.menuBar()->addMenu(QStringLiteral("ファイル"));
        menu->addAction(QStringLiteral("終了"));
        auto* client = new QWidget;
        window.setCentralWidget(client);
        for (int i = 0; i < 3; ++i) {
            boxes[i] = new TextBox(client, i);
            boxes[i]->setGeometry(10, 10 + 30 * i, 100, 24);
            QObject::connect(boxes[i], &TextBox::LostFocus, [this](int index) {
                events.append(QStringLiteral("lost %1").arg(index));
            });
        }
        button = MakeButton(client, QStringLiteral("押す"), 1800, 150, 1200, 450);
        QObject::connect(button, &QPushButton::clicked, [this] { events.append("click"); });
        tracker = new FocusTracker(&window);
        window.resize(300, 200);
    }

    // Brings a test to its common starting point: window active, box 0 holding the keyboard, and
    // the tracker agreeing. Callers must check the result, since the focus counts that follow mean
    // nothing from another starting state.
    bool Start()
    {
        if (!Activate(&window))
            return false;
        boxes[0]->setFocus();
        return QTest::qWaitFor([this] { return boxes[0]->hasFocus(); }) &&
               tracker->Current() == boxes[0];
    }
};

} // namespace

// Follows two moves by the user, a mouse click and a Tab. Each raises one loss, for the control
// that was left, and the tracker's current control follows. Setting the focus where it already is
// must add no entry.
void TestUi::focusRealMove()
{
    FocusFixture f;
    QVERIFY(f.Start());
    QSignalSpy left(f.tracker, &FocusTracker::Left);
    QTest::mouseClick(f.boxes[1], Qt::LeftButton);
    QTRY_VERIFY(f.boxes[1]->hasFocus());
    QCOMPARE(f.events, QStringList{"lost 0"});
    QCOMPARE(left.count(), 1);
    QCOMPARE(left[0][0].value<QWidget*>(), f.boxes[0]);
    QCOMPARE(f.tracker->Current(), f.boxes[1]);
    // Focus given back to the current control raises nothing.
    f.boxes[1]->setFocus();
    QCOMPARE(f.events, QStringList{"lost 0"});
    // Given no widget, QTest sends the key to whatever has the focus, as a real keyboard would.
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Tab);
    QTRY_VERIFY(f.boxes[2]->hasFocus());
    QCOMPARE(f.events, (QStringList{"lost 0", "lost 1"}));
}

// Menus take Qt's keyboard focus for a while, but the user has not left the box. The tracker must
// go on naming box 0 throughout, so that neither a popup opened and closed nor the focused menu
// bar counts as leaving it.
void TestUi::focusIgnoresMenus()
{
    FocusFixture f;
    QVERIFY(f.Start());
    // A menu popup takes the keyboard and gives it back on close.
    f.menu->popup(f.window.mapToGlobal(QPoint(10, 10)));
    QVERIFY(QTest::qWaitForWindowExposed(f.menu));
    QTRY_COMPARE(QApplication::activePopupWidget(), f.menu);
    f.menu->close();
    QTRY_VERIFY(f.boxes[0]->hasFocus());
    // The menu bar in keyboard mode holds the focus of the window.
    f.window.menuBar()->setFocus(Qt::MenuBarFocusReason);
    QTRY_VERIFY(f.window.menuBar()->hasFocus());
    f.boxes[0]->setFocus();
    QTRY_VERIFY(f.boxes[0]->hasFocus());
    QCOMPARE(f.events, QStringList());
    QCOMPARE(f.tracker->Current(), f.boxes[0]);
}

// When another window becomes active, Qt takes the focus away from the box, but for this window
// box 0 is still the current control. Activating the other window, focusing a box in it and coming
// back must raise no loss.
void TestUi::focusIgnoresOtherWindow()
{
    FocusFixture f;
    QVERIFY(f.Start());
    QWidget other;
    other.setWindowTitle(QStringLiteral("two"));
    auto* otherBox = new TextBox(&other, 9);
    otherBox->setGeometry(10, 10, 100, 24);
    QVERIFY(Activate(&other));
    otherBox->setFocus();
    QTRY_VERIFY(otherBox->hasFocus());
    QCOMPARE(f.tracker->Current(), f.boxes[0]);
    QVERIFY(Activate(&f.window));
    QTRY_VERIFY(f.boxes[0]->hasFocus());
    QCOMPARE(f.events, QStringList());
}

// In an inactive window Qt only remembers which widget is to have the focus and sends no focus
// events. MoveFocus therefore has to raise the loss itself, inside the call. Once the window is
// active again, the real focus events arrive, and the loss must not be raised a second time.
void TestUi::focusProgramMoveInInactiveWindow()
{
    FocusFixture f;
    QVERIFY(f.Start());
    QWidget other;
    other.resize(100, 100);
    QVERIFY(Activate(&other));
    QVERIFY(!f.window.isActiveWindow());

    f.tracker->MoveFocus(f.boxes[2]);
    // Raised inside the call, before any event is processed.
    QCOMPARE(f.events, QStringList{"lost 0"});
    QCOMPARE(f.tracker->Current(), f.boxes[2]);
    QCOMPARE(f.window.focusWidget(), f.boxes[2]);

    QVERIFY(Activate(&f.window));
    QTRY_VERIFY(f.boxes[2]->hasFocus());
    QCOMPARE(f.events, QStringList{"lost 0"});
}

// The handler moves the focus while a move is still under way. Asked to go from 0 to 1, the
// tracker raises the loss of 0. The handler then goes on to 2, which raises the loss of 1. The
// outer move must not pull the focus back to 1 when the handler returns, so the list ends at two
// entries and box 2 keeps the focus.
void TestUi::focusMoveFromLostFocusHandler()
{
    FocusFixture f;
    QVERIFY(f.Start());
    // A lost-focus handler that sends the focus on, as an Enter chain does.
    QObject::connect(f.boxes[0], &TextBox::LostFocus, f.tracker,
                     [&f] { f.tracker->MoveFocus(f.boxes[2]); });
    f.tracker->MoveFocus(f.boxes[1]);
    QTRY_VERIFY(f.boxes[2]->hasFocus());
    QCOMPARE(f.tracker->Current(), f.boxes[2]);
    QCOMPARE(f.events, (QStringList{"lost 0", "lost 1"}));
    // Lets late focus events run, so that a second loss or a return to box 1 would show up in the
    // two checks that follow.
    QTest::qWait(20);
    QVERIFY(f.boxes[2]->hasFocus());
    QCOMPARE(f.events.size(), 2);
}

// A click handler may rely on what the lost-focus handler did, so the loss must come first. The
// press moves the focus to the button and the release raises the click, which fixes that order.
void TestUi::focusButtonBeforeClick()
{
    FocusFixture f;
    QVERIFY(f.Start());
    QCOMPARE(f.button->accessibleName(), QStringLiteral("押す"));
    QTest::mouseClick(f.button, Qt::LeftButton);
    QCOMPARE(f.events, (QStringList{"lost 0", "click"}));
    QCOMPARE(f.tracker->Current(), f.button);
}

// The key code names the key and the character code names what it types. The A key without shift
// gives 65 and 97, and keypad 7 gives 103 where the character is 55, the same as on the main row.
// Arrow keys type nothing. Delete does carry a text, yet it must raise no key press, so testing
// for an empty text is not enough to tell the two cases apart.
void TestUi::keyCodes_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<int>("charCode"); // -1: no key press
    const Qt::KeyboardModifiers none;
    QTest::newRow("up") << int(Qt::Key_Up) << none << QString() << 38 << -1;
    QTest::newRow("down") << int(Qt::Key_Down) << none << QString() << 40 << -1;
    QTest::newRow("shift down") << int(Qt::Key_Down) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                << QString() << 40 << -1;
    QTest::newRow("left") << int(Qt::Key_Left) << none << QString() << 37 << -1;
    QTest::newRow("right") << int(Qt::Key_Right) << none << QString() << 39 << -1;
    QTest::newRow("return") << int(Qt::Key_Return) << none << QStringLiteral("\r") << 13 << 13;
    QTest::newRow("keypad enter") << int(Qt::Key_Enter)
                                  << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                  << QStringLiteral("\r") << 13 << 13;
    QTest::newRow("letter") << int(Qt::Key_A) << none << QStringLiteral("a") << 65 << 97;
    QTest::newRow("shifted letter") << int(Qt::Key_Z) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                    << QStringLiteral("Z") << 90 << 90;
    QTest::newRow("digit") << int(Qt::Key_5) << none << QStringLiteral("5") << 53 << 53;
    QTest::newRow("keypad digit") << int(Qt::Key_7) << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                  << QStringLiteral("7") << 103 << 55;
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << none << QStringLiteral("\b") << 8 << 8;
    QTest::newRow("delete") << int(Qt::Key_Delete) << none << QStringLiteral("\x7f") << 46 << -1;
}

// Each log entry ends with the box's text at that moment. Both signals must show [12], which
// proves that they come before the box edits itself and that KeyDown precedes KeyPress. For the
// letter row the log is "down 4 65 0 [12]" and then "press 4 97 [12]", and only afterwards does
// the text become "12a". The keypad flag is left out of the reported modifiers.
void TestUi::keyCodes()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, text);
    QFETCH(int, keyCode);
    QFETCH(int, charCode);

    TextBox box(nullptr, 4);
    box.setText(QStringLiteral("12"));
    QStringList order;
    connect(&box, &TextBox::KeyDown, &box,
            [&](int index, int code, Qt::KeyboardModifiers shift) {
                order.append(QStringLiteral("down %1 %2 %3 [%4]")
                                 .arg(index).arg(code).arg(int(shift)).arg(box.text()));
            });
    connect(&box, &TextBox::KeyPress, &box, [&](int index, int code) {
        order.append(QStringLiteral("press %1 %2 [%3]").arg(index).arg(code).arg(box.text()));
    });

    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&box, &event);

    QStringList expected{QStringLiteral("down 4 %1 %2 [12]")
                             .arg(keyCode)
                             .arg(int(modifiers & ~Qt::KeypadModifier))};
    if (charCode >= 0)
        expected.append(QStringLiteral("press 4 %1 [12]").arg(charCode));
    QCOMPARE(order, expected);
    // The box's own handling runs afterwards.
    if (key == Qt::Key_A || key == Qt::Key_5)
        QCOMPARE(box.text(), QStringLiteral("12") + text);
}

// Text composed with an input method arrives through input method events and not as key events.
// The composition is still provisional and the commit replaces it, so the box ends with the
// committed character alone, and handlers of KeyDown and KeyPress hear nothing.
void TestUi::inputMethodRaisesNoKeys()
{
    TextBox box(nullptr, 0);
    QSignalSpy down(&box, &TextBox::KeyDown);
    QSignalSpy press(&box, &TextBox::KeyPress);
    QInputMethodEvent compose(QStringLiteral("てん"), {});
    QApplication::sendEvent(&box, &compose);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("点"));
    QApplication::sendEvent(&box, &commit);
    QCOMPARE(box.text(), QStringLiteral("点"));
    QCOMPARE(down.count(), 0);
    QCOMPARE(press.count(), 0);
}

// The first four numbers are twips: 3600 / 15 = 240, 480 / 15 = 32, 255 / 15 = 17 and 1815 / 15 =
// 121. Range, single step and page step follow as plain values. The rest checks when a change is
// reported: at once inside setValue, not at all for an unchanged value, and once per step, 10 + 1
// = 11 and then 11 - 5 = 6.
void TestUi::scrollBarChangeEvent()
{
    QWidget window;
    QScrollBar* bar = MakeVScrollBar(&window, 3600, 480, 255, 1815, 0, 95, 1, 5);
    QCOMPARE(bar->geometry(), QRect(240, 32, 17, 121));
    QCOMPARE(bar->singleStep(), 1);
    QCOMPARE(bar->pageStep(), 5);
    QCOMPARE(bar->maximum(), 95);
    QList<int> seen;
    connect(bar, &QScrollBar::valueChanged, bar, [&](int value) { seen.append(value); });

    bar->setValue(10);
    QCOMPARE(seen, QList<int>{10}); // inside the setter
    bar->setValue(10);
    QCOMPARE(seen, QList<int>{10}); // unchanged: nothing
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    QCOMPARE(seen, (QList<int>{10, 11, 6}));
    // Dragging the thumb reports once, on release.
    bar->setSliderDown(true);
    bar->setSliderPosition(30);
    bar->setSliderPosition(40);
    QCOMPARE(seen, (QList<int>{10, 11, 6}));
    bar->setSliderDown(false);
    QCOMPARE(seen, (QList<int>{10, 11, 6, 40}));
}

// The names probe the edges of the pattern: ".kq" matches since the star may stand for nothing,
// "kq" lacks the dot, and "x.kq.bak" goes on after the extension. The folder matches by name and
// is left out all the same. An index past the end gives an empty name, and the selection is -1
// until a row is chosen.
void TestUi::fileList()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto touch = [&](const QString& name) {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::WriteOnly);
    };
    for (const char* name : {"point.kq", ".kq", "b.kq", "a.txt", "kq", "Apex.kq", "x.kq.bak"})
        QVERIFY(touch(QString::fromLatin1(name)));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.kq")));

    FileListBox list(QStringLiteral("*.kq"), nullptr, Folder::At(dir.path()));
    const QStringList expected{".kq", "Apex.kq", "b.kq", "point.kq"};
    QCOMPARE(list.FileNames(), expected);
    QCOMPARE(list.count(), 4);
    QCOMPARE(list.FileName(1), QStringLiteral("Apex.kq"));
    QCOMPARE(list.FileName(9), QString());
    QCOMPARE(list.SelectedIndex(), -1);
    list.setCurrentRow(2);
    QCOMPARE(list.SelectedIndex(), 2);

    // A new file appears on refresh only.
    QVERIFY(touch(QStringLiteral("データ.kq")));
    QCOMPARE(list.FileNames(), expected);
    list.Refresh();
    QCOMPARE(list.FileNames(), (QStringList{".kq", "Apex.kq", "b.kq", "point.kq", "データ.kq"}));
}

// Each row puts one more entry beside point.kq, and none of them may be listed. The first two show
// that the extension is matched by case. The links show that a link is left out whatever it leads
// to, even a regular file in the same folder.
void TestUi::fileListRegularFilesOnly_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::newRow("upper-case extension") << "file" << "A.KQ";
    QTest::newRow("mixed-case extension") << "file" << "b.Kq";
    QTest::newRow("link to a regular file elsewhere") << "link to file" << "far.kq";
    QTest::newRow("link to a regular file beside it") << "link to point.kq" << "near.kq";
    QTest::newRow("dangling link") << "dangling link" << "gone.kq";
    QTest::newRow("link to a FIFO") << "link to fifo" << "pipe.kq";
    QTest::newRow("link to a folder") << "link to folder" << "dir.kq";
    QTest::newRow("FIFO") << "fifo" << "fifo.kq";
    QTest::newRow("socket") << "socket" << "sock.kq";
    QTest::newRow("character device") << "device" << "null.kq";
    QTest::newRow("folder") << "folder" << "folder.kq";
}

// Makes the entry that the row asks for, confirms that it exists, and expects the list to hold
// point.kq alone, both when built and after Refresh. The preprocessor lines cut through one if
// chain: on Windows it shrinks to file, folder and the final failure, so a new kind must be added
// inside the guarded branch or handled on both sides.
void TestUi::fileListRegularFilesOnly()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
#ifdef Q_OS_WIN
    // Windows has no FIFOs, Unix sockets or device nodes in a folder, and QFile::link makes
    // a shell shortcut there, not a link.
    if (kind != "file" && kind != "folder")
        QSKIP("no FIFOs, sockets, device nodes or POSIX links on Windows");
#endif
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    QVERIFY(dir.isValid() && elsewhere.isValid());
    const auto touch = [](const QString& path) { return QFile(path).open(QIODevice::WriteOnly); };
    QVERIFY(touch(dir.filePath(QStringLiteral("point.kq"))));
    QVERIFY(touch(elsewhere.filePath(QStringLiteral("target.kq"))));
    if (kind == "file")
        QVERIFY(touch(dir.filePath(name)));
    else if (kind == "folder")
        QVERIFY(QDir(dir.path()).mkdir(name));
#ifndef Q_OS_WIN
    else if (kind.contains("link") || kind == "fifo" || kind == "socket" || kind == "device") {
        // Made for each kind in this branch, whether it uses it or not, and outside the listed
        // folder, so that only a link to it can bring it into view.
        QVERIFY(::mkfifo(QFile::encodeName(elsewhere.filePath(QStringLiteral("fifo"))), 0600) == 0);
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        // The target is stored as given. A relative one such as point.kq is looked up from the
        // folder that holds the link, not from the working directory.
        const auto link = [&](const QString& target) {
            return ::symlink(QFile::encodeName(target).constData(), path.constData()) == 0;
        };
        if (kind == "link to file")
            QVERIFY(link(elsewhere.filePath(QStringLiteral("target.kq"))));
        else if (kind == "link to point.kq")
            QVERIFY(link(QStringLiteral("point.kq")));
        else if (kind == "dangling link")
            QVERIFY(link(elsewhere.filePath(QStringLiteral("missing.kq"))));
        else if (kind == "link to fifo")
            QVERIFY(link(elsewhere.filePath(QStringLiteral("fifo"))));
        else if (kind == "link to folder")
            QVERIFY(link(elsewhere.path()));
        else if (kind == "fifo")
            QVERIFY(::mkfifo(path.constData(), 0600) == 0);
        else if (kind == "socket") {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            QVERIFY(fd >= 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // The strict comparison keeps room for the terminating zero, which is already there
            // because the structure was zero-initialised. A temporary folder with a very long path
            // fails here and does not overrun the field.
            QVERIFY(std::size_t(path.size()) < sizeof(address.sun_path));
            std::memcpy(address.sun_path, path.constData(), path.size());
            // Binding is what creates the entry in the folder, and it stays there after the
            // descriptor is closed. The result is kept and checked after the close, because
            // QVERIFY returns on failure and would otherwise leave the descriptor open.
            const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
            ::close(fd);
            QVERIFY(bound);
        } else if (kind == "device") {
            if (::mknod(path.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
                QSKIP("making a device node needs privileges this run does not have");
        } else {
            QFAIL("unknown link kind");
        }
    }
#endif
    else {
        QFAIL("unknown kind");
    }
    // Guards against a row that passes because its entry was never made. QFileInfo::exists follows
    // links, so it is false for a dangling one, and that row is exempt.
    QVERIFY(QFileInfo(dir.filePath(name)).exists() || kind == "dangling link");

    FileListBox list(QStringLiteral("*.kq"), nullptr, Folder::At(dir.path()));
    QCOMPARE(list.FileNames(), QStringList{"point.kq"});
    list.Refresh();
    QCOMPARE(list.FileNames(), QStringList{"point.kq"});
}

// A double click counts only when it hits an entry. The blank part of the list must raise nothing
// and keep the earlier selection, although an entry is still selected there that could be mistaken
// for the target. A double click on another entry must select it as well as raise the signal.
void TestUi::fileListDoubleClick()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char* name : {"a.kq", "point.kq"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    FileListBox list(QStringLiteral("*.kq"), nullptr, Folder::At(dir.path()));
    list.resize(120, 80);
    QVERIFY(Activate(&list));
    QSignalSpy dbl(&list, &FileListBox::DblClick);
    // Item rectangles are in the viewport's coordinates, so the clicks are sent to the viewport
    // and not to the list itself.
    const QPoint second = list.visualItemRect(list.item(1)).center();
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(dbl.count(), 1);
    QCOMPARE(list.SelectedIndex(), 1);
    // Below the last entry, with an entry still selected from before: not a double click
    // on an entry, so nothing is raised.
    const QPoint blank(10, list.viewport()->height() - 3);
    // Confirms that the two entries leave empty space at the bottom of the list. With a larger
    // font the point could fall on an entry, and the next check would then fail for the wrong
    // reason.
    QVERIFY(!list.itemAt(blank));
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, blank);
    QCOMPARE(dbl.count(), 1);
    QCOMPARE(list.SelectedIndex(), 1);
    // Another entry is selected by the double click itself.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {},
                       list.visualItemRect(list.item(0)).center());
    QCOMPARE(dbl.count(), 2);
    QCOMPARE(list.SelectedIndex(), 0);
}

// In these rows style 48 gives the warning icon with OK alone, and 33 the question icon with OK
// and Cancel. Closing the box without a button counts as the harmless answer: OK where nothing
// else is offered, and Cancel where there is a choice. Titles and prompts must come through
// unchanged.
void TestUi::msgBoxReal_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("press"); // QMessageBox::NoButton closes the box
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("title");
    const QStringList ok{"OK"};
    const QStringList okCancel{"OK", "キャンセル"};
    const int pressOk = QMessageBox::Ok;
    const int pressCancel = QMessageBox::Cancel;
    const int close = QMessageBox::NoButton;
    // Markup in a prompt (a typed file name) is shown as it is.
    const QString saved = QStringLiteral("ファイル名「<b>点</b>」で、保存しました");
    const QString savedTitle = QStringLiteral("保存完了！");
    QTest::newRow("exclamation, OK") << 48 << pressOk << MsgBoxOk
                                     << int(QMessageBox::Warning) << ok << saved << savedTitle;
    QTest::newRow("exclamation, closed") << 48 << close << MsgBoxOk
                                         << int(QMessageBox::Warning) << ok << saved << savedTitle;
    QTest::newRow("question, OK") << 33 << pressOk << MsgBoxOk
                                  << int(QMessageBox::Question) << okCancel << saved << savedTitle;
    QTest::newRow("question, Cancel") << 33 << pressCancel << MsgBoxCancel
                                      << int(QMessageBox::Question) << okCancel << saved << savedTitle;
    QTest::newRow("question, closed") << 33 << close << MsgBoxCancel
                                      << int(QMessageBox::Question) << okCancel << saved << savedTitle;
    // The load's own question, as the table window asks it.
    QTest::newRow("the load's question, Cancel")
        << 33 << pressCancel << MsgBoxCancel << int(QMessageBox::Question) << okCancel
        << QStringLiteral("ファイルpoint.kqを読み出します") << QStringLiteral("ファイルの読み出し");
}

// MsgBox returns the answer itself, so the answerer has to be in place before the call and press
// the button from within. It also records the box, which is compared afterwards. The box is asked
// for from a child widget, and the window around that child must be active again once the box is
// gone.
void TestUi::msgBoxReal()
{
    QFETCH(int, style);
    QFETCH(int, press);
    QFETCH(int, answer);
    QFETCH(int, icon);
    QFETCH(QStringList, buttons);
    QFETCH(QString, prompt);
    QFETCH(QString, title);

    QWidget window;
    window.resize(200, 100);
    auto* child = new QWidget(&window);
    QVERIFY(Activate(&window));
    test::BoxAnswerer answerer{QMessageBox::StandardButton(press)};
    const int result = MsgBox(child, prompt, style, title);
    // Exactly one box must have appeared. The check also comes before first(), which must not be
    // called on an empty list.
    QCOMPARE(answerer.Boxes().size(), 1);
    QCOMPARE(result, answer);
    const test::SeenBox& box = answerer.Boxes().first();
    QCOMPARE(box.text, prompt);
    QCOMPARE(box.title, title);
    QCOMPARE(int(box.icon), icon);
    QCOMPARE(box.captions, buttons);
    QTRY_VERIFY(window.isActiveWindow());
}

// QFont reports the family that was asked for and QFontInfo the one actually found, so both are
// checked. The substitute must be installed on the machine running the test, or the second
// comparison fails however well the fonts were set up.
void TestUi::fontsAndIcon()
{
    const QString family = QString::fromUtf16(JapaneseFamily);
    QCOMPARE(QApplication::font().family(), family);
    QCOMPARE(QApplication::font().pointSizeF(), 9.0);
    // Windows tries the same font under its English name and the Japanese faces it ships
    // first; IPAPGothic is the substitute everywhere.
    QVERIFY(QFont::substitutes(family).contains(QStringLiteral("IPAPGothic"), Qt::CaseInsensitive));
    const QFont font = JapaneseFont(9.75, true);
    QCOMPARE(font.pointSizeF(), 9.75);
    QVERIFY(font.bold());
    // The substitute is really installed and picked.
    QCOMPARE(QFontInfo(font).family(), QStringLiteral("IPAPGothic"));

    const QIcon icon = AppIcon();
    QVERIFY(!icon.isNull());
    for (const int side : {16, 32, 128})
        QVERIFY2(icon.availableSizes().contains(QSize(side, side)), qPrintable(QString::number(side)));
    // The ratio of 1.0 is given explicitly, so the image is 32 x 32 at any screen scale and the
    // two pixel positions below stay valid.
    const QImage image = icon.pixmap(QSize(32, 32), 1.0).toImage();
    QCOMPARE(image.size(), QSize(32, 32));
    QVERIFY(image.pixelColor(0, 0).alpha() == 0); // transparent corner
    QCOMPARE(image.pixelColor(3, 3), QColor(Qt::white)); // paper
}

// The size asked for is that of the client area: 3960 / 15 = 264 by 2430 / 15 = 162. The menu
// bar's height comes on top of it, so the window is taller than the numbers passed. Equal minimum
// and maximum sizes are what keep the user from resizing it.
void TestUi::fixedClientSize()
{
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("ファイル"));
    window.setCentralWidget(new QWidget);
    SetFixedClientSize(&window, 3960, 2430);
    MoveWindowTwips(&window, 1500, 1500);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.centralWidget()->size(), QSize(264, 162));
    const int menuHeight = window.menuBar()->height();
    QVERIFY(menuHeight > 0);
    QCOMPARE(window.size(), QSize(264, 162 + menuHeight));
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QCOMPARE(window.pos(), QPoint(100, 100));
    const Qt::WindowFlags flags = window.windowFlags();
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);

    // A new height applies at once, and the window stays shown.
    SetFixedClientSize(&window, 3960, 5400);
    QCOMPARE(window.centralWidget()->size(), QSize(264, 360));
    QCOMPARE(window.size(), QSize(264, 360 + menuHeight));
    QVERIFY(window.isVisible());
    QCOMPARE(window.minimumSize(), window.maximumSize());

    // A plain window is its own client area.
    QWidget plain;
    SetFixedClientSize(&plain, 1500, 750);
    QCOMPARE(plain.size(), QSize(100, 50));
    QCOMPARE(plain.minimumSize(), plain.maximumSize());
}

// The rows come at maximising from three sides: the widget's state, the show call and the window
// system. Minimising must stay possible, so when both are asked for only the maximised part is
// dropped.
void TestUi::fixedSizeRefusesMaximise_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("mainWindow");
    QTest::addColumn<bool>("minimised"); // what is left of the state asked for
    QTest::newRow("the widget maximised") << "widget maximised" << true << false;
    QTest::newRow("shown maximised") << "show maximised" << true << false;
    // As a title bar button asks the window system, and the state comes back from it.
    QTest::newRow("the window system maximises") << "window maximised" << true << false;
    QTest::newRow("a plain window, maximised") << "widget maximised" << false << false;
    QTest::newRow("maximised and minimised") << "widget both" << true << true;
    QTest::newRow("minimised alone") << "widget minimised" << true << true;
}

// Shows the window, asks for the state in the row's way, and waits for the refusal to settle.
// Afterwards the widget and its native window must agree on the state, and the size must be what
// it was before.
void TestUi::fixedSizeRefusesMaximise()
{
    QFETCH(QString, how);
    QFETCH(bool, mainWindow);
    QFETCH(bool, minimised);

    QMainWindow main;
    main.menuBar()->addMenu(QStringLiteral("ファイル"));
    main.setCentralWidget(new QWidget);
    QWidget plain;
    QWidget& window = mainWindow ? static_cast<QWidget&>(main) : plain;
    SetFixedClientSize(&window, 3960, 2430);
    SetFixedClientSize(&window, 3960, 5400); // set up twice, as the table window's expansion does
    // The window must be shown before the request. Its native window handle, used below, exists
    // only once the window has been created.
    QVERIFY(Activate(&window));
    const QSize size = window.size();

    if (how == u"widget maximised")
        window.setWindowState(Qt::WindowMaximized);
    else if (how == u"show maximised")
        window.showMaximized();
    else if (how == u"window maximised")
        window.windowHandle()->setWindowStates(Qt::WindowMaximized);
    else if (how == u"widget both")
        window.setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
    else if (how == u"widget minimised")
        window.setWindowState(Qt::WindowMinimized);

    const Qt::WindowStates left = minimised ? Qt::WindowMinimized : Qt::WindowNoState;
    // The window system's state is the last to change back.
    QTRY_COMPARE(window.windowHandle()->windowStates(), left);
    // Whether the window is active can change along with its state and says nothing about
    // maximising, so that flag is masked out.
    QCOMPARE(window.windowState() & ~Qt::WindowActive, left);
    QCOMPARE(window.size(), size);
    QCOMPARE(window.isMaximized(), false);
}

// Checks that the factories place in twips, 120 / 15 = 8 and 1215 / 15 = 81, and set what other
// code relies on. Options in one group exclude each other. The button takes the focus on a click,
// without which the loss expected in focusButtonBeforeClick would not come. The back colour needs
// the fill flag as well as the palette, since a child widget does not paint its palette colour by
// itself.
void TestUi::factories()
{
    QWidget window;
    QButtonGroup group;
    QRadioButton* a = MakeOption(&window, &group, QStringLiteral("1"), 120, 150, 600, 300);
    QRadioButton* b = MakeOption(&window, &group, QStringLiteral("2"), 120, 450, 600, 300);
    QCOMPARE(a->geometry(), QRect(8, 10, 40, 20));
    QCOMPARE(b->accessibleName(), QStringLiteral("2"));
    a->setChecked(true);
    b->setChecked(true);
    QVERIFY(!a->isChecked());
    QCOMPARE(group.checkedButton(), b);
    QPushButton* button = MakeButton(&window, QStringLiteral("軸を書く"), 150, 1500, 1215, 495);
    QCOMPARE(button->geometry(), QRect(10, 100, 81, 33));
    QCOMPARE(button->text(), QStringLiteral("軸を書く"));
    QCOMPARE(button->focusPolicy(), Qt::StrongFocus);
    SetBackColor(&window, QColor(0xC0, 0xC0, 0xC0));
    QVERIFY(window.autoFillBackground());
    QCOMPARE(window.palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
}

// The end point is inclusive and the pen adds its width: 120 to 3840 twips is pixel 8 to 256, and
// a 2 pixel pen reaches 257, which makes 250 pixels. Rows 168 and 169 are black and 170 is not, so
// the thickness is exact. The line lets mouse events through, so it does not block what lies
// beneath it.
void TestUi::staticLine()
{
    QWidget window;
    window.resize(300, 200);
    auto* line = new StaticLine(&window, QPointF(120, 2520), QPointF(3840, 2520), 2);
    QCOMPARE(line->geometry(), QRect(8, 168, 250, 2));
    QVERIFY(line->testAttribute(Qt::WA_TransparentForMouseEvents));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage shot = window.grab().toImage();
    const qreal dpr = window.devicePixelRatioF();
    QCOMPARE(shot.pixelColor(QPoint(100, 168) * dpr), QColor(Qt::black));
    QCOMPARE(shot.pixelColor(QPoint(100, 169) * dpr), QColor(Qt::black));
    QVERIFY(shot.pixelColor(QPoint(100, 170) * dpr) != QColor(Qt::black));
}

// Supplies a main that creates the application object and runs the tests. The class is declared in
// a source file and not in a header, so the generated meta-object code has to be included after
// it, and without that the slots could not be found.
QTEST_MAIN(TestUi)
#include "test_ui.moc"
