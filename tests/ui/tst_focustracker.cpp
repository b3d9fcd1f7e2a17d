// The focus tracker: lost focus raised when the focus really moves to another control of
// the window, and never for menus, other windows or a focus given back.

#include "tests/support/widgettest.h"
#include "ui/controls.h"
#include "ui/focustracker.h"
#include "ui/textbox.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace vantile;
using vantile::test::Activate;

namespace {

// One window with three text boxes and a menu, as the program's windows are built.
struct FocusFixture {
    QMainWindow window;
    QMenu* menu;
    TextBox* boxes[3];
    QPushButton* button;
    FocusTracker* tracker;
    QStringList events;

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
        tracker = new FocusTracker(&window, nullptr);
        window.resize(300, 200);
    }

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

class TestFocusTracker : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void focusRealMove();
    void focusIgnoresMenus();
    void focusIgnoresOtherWindow();
    void focusProgramMoveInInactiveWindow();
    void focusMoveFromLostFocusHandler();
    void focusButtonBeforeClick();
};

void TestFocusTracker::focusRealMove()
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
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Tab);
    QTRY_VERIFY(f.boxes[2]->hasFocus());
    QCOMPARE(f.events, (QStringList{"lost 0", "lost 1"}));
}

void TestFocusTracker::focusIgnoresMenus()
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

void TestFocusTracker::focusIgnoresOtherWindow()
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

void TestFocusTracker::focusProgramMoveInInactiveWindow()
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

void TestFocusTracker::focusMoveFromLostFocusHandler()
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
    test::DeliverQueued(); // a focus event still to come would arrive now
    QVERIFY(f.boxes[2]->hasFocus());
    QCOMPARE(f.events.size(), 2);
}

void TestFocusTracker::focusButtonBeforeClick()
{
    FocusFixture f;
    QVERIFY(f.Start());
    QCOMPARE(f.button->accessibleName(), QStringLiteral("押す"));
    QTest::mouseClick(f.button, Qt::LeftButton);
    QCOMPARE(f.events, (QStringList{"lost 0", "click"}));
    QCOMPARE(f.tracker->Current(), f.button);
}

std::unique_ptr<QObject> MakeFocusTrackerTest()
{
    return std::make_unique<TestFocusTracker>();
}

#include "tst_focustracker.moc"
