// Labels: self-sizing and wrapping, and the label array that copies member 0.

#include "tests/support/widgettest.h"
#include "ui/controls.h"
#include "ui/label.h"
#include "ui/paper.h"

#include <QCursor>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace vantile;
using vantile::test::Activate;

namespace {

// A paper in a window, with a self-sizing member 0 for a label array to copy.
struct LabelOnPaper {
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

    QWidget window;
    Paper* paper = new Paper(&window);
    QWidget* area = paper->DrawingArea();
    Label* model = new Label(area, 0);
};

} // namespace

class TestLabel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void labelSizing_data();
    void labelSizing();
    void labelArrayCopiesMemberZero();
    void labelArrayLoadsLater();
    void labelArrayShowsUnderPointer_data();
    void labelArrayShowsUnderPointer();
};

void TestLabel::labelSizing_data()
{
    QTest::addColumn<bool>("autoSize");
    QTest::addColumn<QString>("caption");
    QTest::newRow("self-sizing, short") << true << QStringLiteral("あ");
    QTest::newRow("self-sizing, long") << true << QStringLiteral("横軸の単位の名前はとても長い");
    QTest::newRow("fixed, wrapping") << false << QStringLiteral("横軸の単位の名前はとても長い");
    // Typed text that looks like markup is shown as typed, so it takes its full width.
    QTest::newRow("self-sizing, markup-like") << true << QStringLiteral("<b>m</b>&amp;");
}

void TestLabel::labelSizing()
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

void TestLabel::labelArrayCopiesMemberZero()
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
    copy->MoveTwips(1500, 1500); // (100, 100) in the drawing area, 2 px inside the frame
    copy->show();
    QVERIFY(Activate(&window));
    QTest::mouseMove(paper, QPoint(104, 103));
    QTRY_COMPARE(moves.count(), 1);
    QCOMPARE(moves[0][0].toInt(), 3);
    QCOMPARE(moves[0][3].toFloat(), 30.0f);
    QCOMPARE(moves[0][4].toFloat(), 15.0f);
}

void TestLabel::labelArrayLoadsLater()
{
    LabelOnPaper fixture;
    QWidget& window = fixture.window;
    Paper* paper = fixture.paper;
    Label* model = fixture.model;
    QWidget* area = fixture.area;
    auto* above = new Label(area); // a sibling over the array, as the popup once raised
    LabelArray array(model);
    const auto made = [area] { return area->findChildren<Label*>().size(); };
    array.LoadLater(1, 4);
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

void TestLabel::labelArrayShowsUnderPointer_data()
{
    QTest::addColumn<int>("under"); // the member the pointer is over, 0 for none
    QTest::addColumn<QPoint>("bare"); // else where the pointer is, in the window
    QTest::newRow("on member 2") << 2 << QPoint();
    QTest::newRow("on the bare paper") << 0 << QPoint(150, 150);
    QTest::newRow("beside the paper") << 0 << QPoint(260, 100);
}

void TestLabel::labelArrayShowsUnderPointer()
{
#ifdef Q_OS_WASM
    QSKIP("a page cannot move the browser's pointer (QCursor::setPos), so nothing is under it");
#endif
    QFETCH(int, under);
    QFETCH(QPoint, bare);
    LabelOnPaper fixture;
    QWidget& window = fixture.window;
    fixture.paper->setGeometry(0, 0, 200, 200); // the window goes on 100 pixels to its right
    LabelArray array(fixture.model);
    array.LoadLater(1, 3);
    for (int k = 1; k <= 3; ++k)
        array.Member(k)->move(20 + 30 * k, 30 + 30 * k);
    // Who held the mouse grab while each member was shown.
    struct ShowWatch : QObject {
        QList<QWidget*> grabbers;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Show)
                grabbers.append(QWidget::mouseGrabber());
            return false;
        }
    } watch;
    for (int k = 1; k <= 3; ++k)
        array.Member(k)->installEventFilter(&watch);
    QVERIFY(Activate(&window));
    const QPoint pointer = under ? array.Member(under)->geometry().center() + fixture.area->mapTo(&window, QPoint())
                                 : bare;
    QCursor::setPos(window.mapToGlobal(pointer));
    QTRY_VERIFY(window.underMouse());

    array.SetVisible(0, 3, true);
    for (int k = 1; k <= 3; ++k) {
        QVERIFY(array.Member(k)->isVisible());
        // Entered as Qt enters a child shown under the pointer, and only that one.
        QCOMPARE(array.Member(k)->underMouse(), k == under);
    }
    QCOMPARE(watch.grabbers.size(), 3);
    const bool outside = !fixture.area->rect().contains(fixture.area->mapFrom(&window, pointer));
    QCOMPARE(outside, bare.x() > 200);
    for (QWidget* grabber : watch.grabbers) {
        // Away from the pointer a grab that no window holds spares Qt its pointer look-ups.
        QCOMPARE(grabber != nullptr, outside);
        if (grabber)
            QVERIFY(!grabber->windowHandle());
    }
    QCOMPARE(QWidget::mouseGrabber(), nullptr);

    // Hidden again, then shown while another widget holds the grab: it keeps it.
    array.SetVisible(1, 3, false);
    for (int k = 1; k <= 3; ++k)
        QVERIFY(array.Member(k)->isHidden());
    QWidget other;
    other.grabMouse();
    array.SetVisible(1, 2, true);
    QCOMPARE(QWidget::mouseGrabber(), &other);
    other.releaseMouse();
    QVERIFY(array.Member(1)->isVisible() && array.Member(2)->isVisible());
    QVERIFY(array.Member(3)->isHidden());
}

std::unique_ptr<QObject> MakeLabelTest()
{
    return std::make_unique<TestLabel>();
}

#include "tst_label.moc"
