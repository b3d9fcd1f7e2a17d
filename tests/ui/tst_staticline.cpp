// The static line: its place in twips and the pixels of its pen.

#include "ui/staticline.h"

#include <QImage>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace vantile;

// The widget's place is checked first, without showing anything; then the window is shown and its
// pixels are read.
class TestStaticLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void staticLine();
};

void TestStaticLine::staticLine()
{
    QWidget window;
    window.resize(300, 200);
    auto* line = new StaticLine(&window, QPointF(120, 2520), QPointF(3840, 2520), 2);
    // 15 twips make a pixel: 120 gives 8, 2520 gives 168 and 3840 gives 256. The width is 256 - 8
    // = 248 plus the pen's 2, so 250.
    QCOMPARE(line->geometry(), QRect(8, 168, 250, 2));
    QVERIFY(line->testAttribute(Qt::WA_TransparentForMouseEvents));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage shot = window.grab().toImage();
    const qreal dpr = window.devicePixelRatioF();
    // The grab counts device pixels, hence the scaling by dpr. Rows 168 and 169 are the pen's; 170
    // is the first below it.
    QCOMPARE(shot.pixelColor(QPoint(100, 168) * dpr), QColor(Qt::black));
    QCOMPARE(shot.pixelColor(QPoint(100, 169) * dpr), QColor(Qt::black));
    QVERIFY(shot.pixelColor(QPoint(100, 170) * dpr) != QColor(Qt::black));
}

std::unique_ptr<QObject> MakeStaticLineTest()
{
    return std::make_unique<TestStaticLine>();
}

#include "tst_staticline.moc"
