// The factory helpers, the scroll bar's change event and fixed-size windows.

#include "tests/support/widgettest.h"
#include "ui/controls.h"
#include "ui/optionbutton.h"

#include <QApplication>
#include <QButtonGroup>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <memory>

using namespace vantile;
using vantile::test::Activate;

// Checks the widget helpers that take positions and sizes in twips against the pixel geometry and
// behaviour they produce. Expected numbers are the twips divided by 15, the ratio the test
// program's main verifies before running anything. Each test builds its own windows on the stack,
// so no state passes between them; the maximise test alone is data-driven, its rows naming a way
// to ask for a window state and what may remain of it.
class TestControls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scrollBarChangeEvent();
    void fixedClientSize();
    void fixedSizeRefusesMaximise_data();
    void fixedSizeRefusesMaximise();
    void factories();
};

void TestControls::scrollBarChangeEvent()
{
    QWidget window;
    // The first four numbers are left, top, width and height in twips: 3600/15 = 240, 480/15 = 32,
    // 255/15 = 17, 1815/15 = 121. Then come the minimum, the maximum, the single step and the page
    // step.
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
    // One single step up takes 10 to 11, then one page step down takes 11 to 6.
    QCOMPARE(seen, (QList<int>{10, 11, 6}));
    // Dragging the thumb reports once, on release.
    bar->setSliderDown(true);
    // Neither move may emit valueChanged, which requires the bar's tracking to be off; with
    // tracking on, 30 and 40 would each be reported during the drag.
    bar->setSliderPosition(30);
    bar->setSliderPosition(40);
    QCOMPARE(seen, (QList<int>{10, 11, 6}));
    bar->setSliderDown(false);
    QCOMPARE(seen, (QList<int>{10, 11, 6, 40}));
}

void TestControls::fixedClientSize()
{
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("ファイル"));
    window.setCentralWidget(new QWidget);
    // The size asked for is that of the central widget, 3960/15 = 264 by 2430/15 = 162 pixels; the
    // menu bar's height comes on top of it.
    SetFixedClientSize(&window, 3960, 2430);
    MoveWindowTwips(&window, 1500, 1500);
    window.show();
    // The menu bar's height is measured only after this wait, when the window's layout has been
    // applied.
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
    // QWidget::setWindowFlags hides a shown window, so a second call that set the flags again
    // without showing it would fail here.
    QVERIFY(window.isVisible());
    QCOMPARE(window.minimumSize(), window.maximumSize());

    // A plain window is its own client area.
    QWidget plain;
    SetFixedClientSize(&plain, 1500, 750);
    QCOMPARE(plain.size(), QSize(100, 50));
    QCOMPARE(plain.minimumSize(), plain.maximumSize());
}

void TestControls::fixedSizeRefusesMaximise_data()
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

// Asks for a state in the way the row names, then waits until only the permitted part is left and
// checks that the size never gave way.
void TestControls::fixedSizeRefusesMaximise()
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
    // The native window must exist before the steps below, since windowHandle() returns null until
    // then.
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
    // The widget's state may also carry WindowActive, which depends on focus and not on the
    // request, so it is masked out.
    QCOMPARE(window.windowState() & ~Qt::WindowActive, left);
    QCOMPARE(window.size(), size);
    QCOMPARE(window.isMaximized(), false);
}

void TestControls::factories()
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
    // Shows that the helper put both buttons into the group; the exclusive group is what unchecks
    // the first when the second is checked.
    QCOMPARE(group.checkedButton(), b);
    QPushButton* button = MakeButton(&window, QStringLiteral("軸を書く"), 150, 1500, 1215, 495);
    QCOMPARE(button->geometry(), QRect(10, 100, 81, 33));
    QCOMPARE(button->text(), QStringLiteral("軸を書く"));
    QCOMPARE(button->focusPolicy(), Qt::StrongFocus);
    SetBackColor(&window, QColor(0xC0, 0xC0, 0xC0));
    // A child widget paints its palette's Window colour only with this property on, so the colour
    // check alone would not be enough.
    QVERIFY(window.autoFillBackground());
    QCOMPARE(window.palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
}

// The program's main passes this function on, not an object, so the test is constructed only after
// QApplication exists.
std::unique_ptr<QObject> MakeControlsTest()
{
    return std::make_unique<TestControls>();
}

#include "tst_controls.moc"
