// Every control of the three windows tells assistive technology what it is: its caption, or
// for a cell, the column and the screen row ("点の名前 1"). Names are read the way a screen
// reader reads them, through QAccessible, not from the widget properties.

#include "data/pointtable.h"
#include "graph/form1.h"
#include "table/form2.h"
#include "ui/accessible.h"
#include "ui/filelistbox.h"
#include "ui/label.h"
#include "ui/optionbutton.h"
#include "ui/paper.h"
#include "ui/staticline.h"
#include "ui/textbox.h"
#include "units/form3.h"

#include "../support/widgettest.h"
#include "../support/windowfixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vantile;

namespace {

// Asks Qt's accessibility layer for names, roles, descriptions and actions and compares them with
// fixed Japanese strings. Most tests take a window key from a data row and let the fixture build
// that window; the others build a form on a point table of their own, or a bare widget.
// AccessibleName reads one object, and IsControl and Unnamed turn that into a sweep over a whole
// window. The tests share one piece of state, the accessible factory that initTestCase installs
// for the process, which has to be in place before the first query.
QString AccessibleName(QObject* object)
{
    // The interface belongs to Qt's own cache, so it is not deleted here. An object without one
    // yields an empty name, which fails a comparison with a caption and makes the sweep report the
    // control.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(QAccessible::Name) : QString();
}

QString Describe(const QWidget* widget)
{
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName());
}

/// Widgets a user meets as controls: anything that takes the focus, every button, box,
/// list and slider, and every label with a caption.
bool IsControl(const QWidget* widget)
{
    if (qobject_cast<const QMenuBar*>(widget) || qobject_cast<const QMenu*>(widget))
        return false; // checked item by item below
    // The climb covers the whole chain of parents, because a list's scroll bar may sit in a
    // container and not directly under the list. It starts at the parent, so a list itself is not
    // ruled out here and is still judged by the last test.
    for (const QWidget* p = widget->parentWidget(); p; p = p->parentWidget()) {
        // The parts of a list (viewport, its own scroll bars) belong to the list, and the
        // menu bar's overflow arrow to the menu bar.
        if (qobject_cast<const QAbstractItemView*>(p) || qobject_cast<const QMenuBar*>(p))
            return false;
    }
    // A label is settled here by its text alone. One with the caption たて needs a name; one that is
    // empty for now does not.
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return !label->text().isEmpty();
    // The focus policy at the end catches widgets of the program's own that derive from none of
    // the Qt classes listed before it.
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget)
           || qobject_cast<const QAbstractItemView*>(widget)
           || qobject_cast<const QAbstractSlider*>(widget) || widget->focusPolicy() != Qt::NoFocus;
}

/// Controls of a window without an accessible name, as "Class "objectName"" lines.
QStringList Unnamed(QWidget* window)
{
    QStringList missing;
    // The search goes down through all levels and ignores visibility, so hidden children are swept
    // too. The window itself is not in the result; its name is checked in roles().
    const auto widgets = window->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        // Trimming makes a name of nothing but blanks count as missing: a single ideographic space
        // shrinks to an empty string and the widget is reported.
        if (IsControl(w) && AccessibleName(w).trimmed().isEmpty())
            missing << Describe(w);
    }
    return missing;
}

/// Names of the menu bar's menus and of their items, as a screen reader walks them;
/// separators are skipped.
QStringList MenuNames(QMainWindow* window)
{
    QStringList names;
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(window->menuBar());
    // A marker instead of an empty list, so that the comparison in menus() fails with a readable
    // reason.
    if (!bar)
        return {QStringLiteral("<no accessible menu bar>")};
    for (int i = 0; i < bar->childCount(); ++i) {
        QAccessibleInterface* title = bar->child(i);
        names << title->text(QAccessible::Name);
        const auto actions = window->menuBar()->actions();
        // The titles are paired with the menu bar's actions by position: accessible child i is
        // taken to be action i. An index past the actions, or an action without a menu, gives
        // null, and then just the title is listed.
        QMenu* menu = i < actions.size() ? actions.at(i)->menu() : nullptr;
        QAccessibleInterface* popup = menu ? QAccessible::queryAccessibleInterface(menu) : nullptr;
        if (!popup)
            continue;
        for (int j = 0; j < popup->childCount(); ++j) {
            QAccessibleInterface* item = popup->child(j);
            // Two leading spaces mark an item as belonging to the title above it, so the flat list
            // keeps the structure: "メニュー", then "  終了". The expected lists in menus_data() carry
            // the same two spaces.
            if (item->role() != QAccessible::Separator)
                names << QStringLiteral("  ") + item->text(QAccessible::Name);
        }
    }
    return names;
}

using Fixture = test::WindowFixture;

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared. A
// slot whose name ends in _data supplies the rows for the slot of the same name without the
// ending, which then runs once for each row.
class TestA11y : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void names_data();
    void names();
    void everyControlNamed_data();
    void everyControlNamed();
    void menus_data();
    void menus();
    void tableCellNamesFollowScroll_data();
    void tableCellNamesFollowScroll();
    void roles_data();
    void roles();
    void optionChosenOnce_data();
    void optionChosenOnce();
    void paperDescription();
    void fileListFocusAndEntries();
    void namesFollowCaptions();
    void sweepFindsNamelessControls();
};

// Qt Test calls this once, ahead of the other slots. Qt keeps the interface it first made for an
// object, so an object queried before the factory was installed would go on answering through the
// old one.
void TestA11y::initTestCase()
{
    // As the program does at start-up, before the first window.
    InstallAccessibleFactory();
}

void TestA11y::names_data()
{
    // The first column is the key WindowFixture builds a window from, the second the objectName to
    // look up in it. Object names repeat between windows (there is a Command1 in all three), so a
    // control is identified by both together.
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("expected");

    // The main window.
    const QString m = QStringLiteral("main");
    QTest::newRow("main: paper") << m << "Picture1" << QStringLiteral("グラフ用紙");
    QTest::newRow("main: axes") << m << "Command1" << QStringLiteral("軸を書く");
    QTest::newRow("main: grid") << m << "Command2" << QStringLiteral("目盛りを書く");
    QTest::newRow("main: zoom") << m << "Command3" << QStringLiteral("拡大する");
    QTest::newRow("main: point settings") << m << "Command4" << QStringLiteral("点の設定");
    QTest::newRow("main: plot") << m << "Command5" << QStringLiteral("点を打つ");
    QTest::newRow("main: names heading") << m << "Label1" << QStringLiteral("点の名前");
    QTest::newRow("main: show") << m << "Option1" << QStringLiteral("表示");
    QTest::newRow("main: hide") << m << "Option2" << QStringLiteral("消去");
    QTest::newRow("main: tick heading") << m << "Label3" << QStringLiteral("一目盛り");
    QTest::newRow("main: vertical") << m << "Label5" << QStringLiteral("たて");
    // This box and Text1 below show no caption of their own, so the expected name joins two
    // labels: たて and 一目盛り, with a space between. Mind the numbers: here Text2 is the vertical box
    // and Text1 the horizontal one, while in the unit names dialog it is the other way round.
    QTest::newRow("main: vertical tick box") << m << "Text2" << QStringLiteral("たて 一目盛り");
    // The caption at start, the same for both directions. The unit names dialog can replace it,
    // which namesFollowCaptions() goes through.
    QTest::newRow("main: vertical unit") << m << "Label2" << QStringLiteral("ｃｍ");
    QTest::newRow("main: horizontal") << m << "Label6" << QStringLiteral("よこ");
    QTest::newRow("main: horizontal tick box") << m << "Text1" << QStringLiteral("よこ 一目盛り");
    QTest::newRow("main: horizontal unit") << m << "Label4" << QStringLiteral("ｃｍ");

    // The point table window.
    const QString t = QStringLiteral("table");

    // The index in the objectName counts from 0 and the spoken number from 1: Pname(0) is "点の名前 1"
    // and Ybar(4) is "縦軸の座標 5". These numbers hold for a table scrolled to the top;
    // tableCellNamesFollowScroll() covers other positions.
    for (int r = 0; r < 5; ++r) {
        const QString n = QString::number(r + 1);
        QTest::addRow("table: name cell %d", r + 1) << t << QStringLiteral("Pname(%1)").arg(r)
                                             << QStringLiteral("点の名前 ") + n;
        QTest::addRow("table: x cell %d", r + 1) << t << QStringLiteral("Xbar(%1)").arg(r)
                                          << QStringLiteral("横軸の座標 ") + n;
        QTest::addRow("table: y cell %d", r + 1) << t << QStringLiteral("Ybar(%1)").arg(r)
                                          << QStringLiteral("縦軸の座標 ") + n;
    }
    QTest::newRow("table: name heading") << t << "Label1" << QStringLiteral("点の名前");
    QTest::newRow("table: x heading") << t << "Label17" << QStringLiteral("横軸の座標");
    QTest::newRow("table: y heading") << t << "Label18" << QStringLiteral("縦軸の座標");
    QTest::newRow("table: scroll bar") << t << "VScroll1" << QStringLiteral("表示する行の位置");
    // The label and the box below it are expected to give the same name: the box is called what
    // its label says.
    QTest::newRow("table: data name label") << t << "Label19" << QStringLiteral("保存するデータの名前");
    QTest::newRow("table: data name box") << t << "Text1" << QStringLiteral("保存するデータの名前");
    QTest::newRow("table: save button") << t << "Command1" << QStringLiteral("データを保存する");
    QTest::newRow("table: load button") << t << "Command2" << QStringLiteral("データを読み出す");
    QTest::newRow("table: file list") << t << "File1" << QStringLiteral("読み出すファイルの一覧");

    // The unit names dialog.
    const QString u = QStringLiteral("units");
    // The name has to match the caption to the character, including the ten ideographic spaces
    // between its two sentences.
    QTest::newRow("units: instructions")
        << u << "Label3"
        << QStringLiteral("縦軸、横軸の単位の読みを変更します") + QString(10, QChar(0x3000))
               + QStringLiteral("下のボックスに読みを入れてＯＫボタンを押してください");
    // The bullet is part of the heading's caption and so of its name; the name of the box it heads
    // leaves it out.
    QTest::newRow("units: vertical heading") << u << "Label1" << QStringLiteral("●縦軸の単位");
    QTest::newRow("units: vertical box") << u << "Text1" << QStringLiteral("縦軸の単位");
    QTest::newRow("units: horizontal heading") << u << "Label2" << QStringLiteral("●横軸の単位");
    QTest::newRow("units: horizontal box") << u << "Text2" << QStringLiteral("横軸の単位");
    QTest::newRow("units: OK") << u << "Command1" << QStringLiteral("OK");
    QTest::newRow("units: Cancel") << u << "Command2" << QStringLiteral("Cancel");
}

void TestA11y::names()
{
    QFETCH(QString, window);
    QFETCH(QString, objectName);
    QFETCH(QString, expected);

    // A new window for each row, so no row depends on what an earlier one did to its controls.
    Fixture f(window);
    QVERIFY(f.window);
    // All matches are fetched, not just the first, so that two controls sharing an objectName fail
    // as "2 controls named ..." instead of one hiding the other. The check for exactly one also
    // rules out none, which makes first() below valid.
    const auto found = f.window->findChildren<QWidget*>(objectName);
    QVERIFY2(found.size() == 1, qPrintable(QStringLiteral("%1 controls named %2")
                                               .arg(found.size())
                                               .arg(objectName)));
    QCOMPARE(AccessibleName(found.first()), expected);
}

void TestA11y::everyControlNamed_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("main window") << QStringLiteral("main");
    QTest::newRow("point table window") << QStringLiteral("table");
    QTest::newRow("unit names dialog") << QStringLiteral("units");
}

void TestA11y::everyControlNamed()
{
    QFETCH(QString, window);

    Fixture f(window);
    QVERIFY(f.window);
    // The save/load area too: expanded, so that what is hidden at first is in the sweep.
    if (auto* form2 = qobject_cast<Form2*>(f.window.get()))
        form2->Menu2()->trigger();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    const QStringList missing = Unnamed(f.window.get());
    // The whole list goes into the message, so one run shows all the nameless controls of a window
    // and not just the first.
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
}

void TestA11y::menus_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("main window")
        << QStringLiteral("main")
        << QStringList{QStringLiteral("メニュー"), QStringLiteral("  各種設定"),
                       QStringLiteral("  終了")};
    QTest::newRow("point table window")
        << QStringLiteral("table")
        << QStringList{QStringLiteral("メニュー"), QStringLiteral("  座標データのクリア"),
                       QStringLiteral("  データのセーブ・ロード")};
}

void TestA11y::menus()
{
    QFETCH(QString, window);
    QFETCH(QStringList, expected);

    Fixture f(window);
    // Rows must name a window derived from QMainWindow, since MenuNames() needs its menu bar; for
    // anything else the cast gives null and the row fails at the next line.
    auto* main = qobject_cast<QMainWindow*>(f.window.get());
    QVERIFY(main);
    QCOMPARE(MenuNames(main), expected);
}

void TestA11y::tableCellNamesFollowScroll_data()
{
    QTest::addColumn<int>("scroll");
    // The value is the number of table rows above the first one shown. With five rows on screen, 0
    // shows rows 1 to 5 and 95 shows rows 96 to 100.
    QTest::newRow("top") << 0;
    QTest::newRow("one page down") << 5;
    QTest::newRow("middle") << 37;
    QTest::newRow("bottom") << 95;
}

void TestA11y::tableCellNamesFollowScroll()
{
    // A cell is named after the table row it shows, which is what the user sees beside it;
    // the names must follow every scroll, and back again.
    QFETCH(int, scroll);
    PointTable table;
    auto form2 = std::make_unique<Form2>(table);
    // Moving to 37 first makes the next call a real scroll even for 0, where the window starts;
    // names written just once at creation would otherwise pass that row. In the row for 37 the
    // second call repeats the position, and the names must stand that as well.
    form2->SetScrollValue(37);
    form2->SetScrollValue(scroll);
    QStringList names;
    for (int r = 0; r < 5; ++r) {
        // Screen row r counts from 0 and the spoken number from 1. At scroll 37 the first cell is
        // named 38 and the last 42.
        const QString n = QString::number(scroll + r + 1);
        QCOMPARE(AccessibleName(form2->Pname(r)), QStringLiteral("点の名前 ") + n);
        QCOMPARE(AccessibleName(form2->Xbar(r)), QStringLiteral("横軸の座標 ") + n);
        QCOMPARE(AccessibleName(form2->Ybar(r)), QStringLiteral("縦軸の座標 ") + n);
        names << AccessibleName(form2->Pname(r)) << AccessibleName(form2->Xbar(r))
              << AccessibleName(form2->Ybar(r));
    }
    // Five rows of three cells give 15 names, and a set drops duplicates, so 15 means that no two
    // cells on screen sound alike.
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 15);
}

void TestA11y::roles_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("objectName"); // empty: the window itself
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");

    QTest::newRow("unit names dialog")
        << "units" << QString() << int(QAccessible::Dialog) << QStringLiteral("各種設定");
    // The empty name is the expected result, not a gap in the data: the line is announced as a
    // separator and has no words of its own.
    QTest::newRow("dividing line") << "table" << "Line1" << int(QAccessible::Separator)
                                   << QString();
    QTest::newRow("show option") << "main" << "Option1" << int(QAccessible::RadioButton)
                                 << QStringLiteral("表示");
    QTest::newRow("hide option") << "main" << "Option2" << int(QAccessible::RadioButton)
                                 << QStringLiteral("消去");
    QTest::newRow("main window") << "main" << QString() << int(QAccessible::Window)
                                 << QStringLiteral("Vantile -グラフ用紙");
}

void TestA11y::roles()
{
    QFETCH(QString, window);
    QFETCH(QString, objectName);
    QFETCH(int, role);
    QFETCH(QString, name);

    Fixture f(window);
    QVERIFY(f.window);
    QObject* object = f.window.get();
    // An empty objectName leaves the window itself as the object. A name that matches nothing
    // replaces it with null, which the check below catches, so a misspelt row cannot end up
    // testing the window.
    if (!objectName.isEmpty())
        object = f.window->findChild<QWidget*>(objectName);
    QVERIFY(object);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    QVERIFY(iface);
    QCOMPARE(int(iface->role()), role);
    QCOMPARE(iface->text(QAccessible::Name), name);
}

void TestA11y::optionChosenOnce_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("chooseShow"); // 表示, else 消去 (selected at start)
    QTest::addColumn<bool>("shown");      // the labels afterwards

    QTest::newRow("mouse on 表示") << "mouse" << true << true;
    // Choosing the selected option changes no checked state, so a handler tied to that change
    // would run 0 times. The expected count is still 1, as it is for a real change.
    QTest::newRow("mouse on 消去, already selected") << "mouse" << false << false;
    QTest::newRow("Space on 表示") << "space" << true << true;
    // The arrow starts on 消去 and must end on 表示, so chooseShow names the option arrived at, not
    // the one that has the focus when the key is pressed.
    QTest::newRow("Up from 消去 to 表示") << "arrow" << true << true;
    QTest::newRow("toggle action on 表示") << "toggle" << true << true;
    QTest::newRow("toggle action on 消去, already selected") << "toggle" << false << false;
}

void TestA11y::optionChosenOnce()
{
    // Whatever the means, one choice runs the option's handler once. The already selected
    // option counts too: after plotting more points the user chooses 表示 again.
    QFETCH(QString, how);
    QFETCH(bool, chooseShow);
    QFETCH(bool, shown);

    PointTable table;
    // One point is enough to see the handler's effect. Table rows count from 0 and point labels
    // from 1, so row 0 is the PointLabel(1) checked at the end.
    QVERIFY(table.SetRow(0, PointRow{QStringLiteral("A"), 1.0, 1.0f}));
    QVERIFY(table.SetLastRow(0));
    Form1 form1(table);
    form1.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form1));
    form1.activateWindow();
    // The key presses below go to whatever has the focus, and a widget gets it only in the active
    // window, hence the wait for activation and not just for exposure.
    QVERIFY(QTest::qWaitForWindowActive(&form1));
    auto* show = qobject_cast<OptionButton*>(form1.Option1());
    auto* hide = qobject_cast<OptionButton*>(form1.Option2());
    QVERIFY(show && hide);
    // The rows for the already selected option mean something only from this starting state.
    QVERIFY(hide->isChecked());
    // The spies are attached once the window is up, so a Click sent while it was being built or
    // shown is not counted.
    QSignalSpy showRuns(show, &OptionButton::Click);
    QSignalSpy hideRuns(hide, &OptionButton::Click);
    OptionButton* target = chooseShow ? show : hide;

    if (how == QLatin1String("mouse")) {
        QTest::mouseClick(target, Qt::LeftButton);
    } else if (how == QLatin1String("space")) {
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        // The key is sent to the native window and not to the button, so Qt routes it to the focus
        // widget as it does for a real keyboard. That is why the focus is awaited first.
        QTest::keyClick(form1.windowHandle(), Qt::Key_Space);
    } else if (how == QLatin1String("arrow")) {
        hide->setFocus();
        QTRY_VERIFY(hide->hasFocus());
        // Up is pressed on 消去 and has to both move to 表示 and choose it. The spies then expect one
        // Click from 表示 and none from the option that was left.
        QTest::keyClick(form1.windowHandle(), Qt::Key_Up);
    } else {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(target);
        QVERIFY(iface && iface->actionInterface());
        // Checking that the action is offered makes a missing one fail here, and not further down
        // as an unexplained count of 0.
        QVERIFY(iface->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::toggleAction()));
        iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    }
    test::DeliverQueued(); // a second Click still to come would arrive now

    // The two counts together say which option ran: 1 for the chosen one and 0 for the other, so
    // the option that merely loses its mark must not report a Click.
    QCOMPARE(showRuns.count(), chooseShow ? 1 : 0);
    QCOMPARE(hideRuns.count(), chooseShow ? 0 : 1);
    QVERIFY(target->isChecked());
    QCOMPARE(form1.PointLabel(1)->isVisible(), shown);
}

void TestA11y::paperDescription()
{
    // What a screen reader hears about the paper follows what is drawn on it.
    PointTable table;
    // Three rows but two places on the paper: A and C share 1.0, 1.0. The expected number of dots
    // after plotting is therefore 2, not 3.
    QVERIFY(table.SetRow(0, PointRow{QStringLiteral("A"), 1.0, 1.0f}));
    QVERIFY(table.SetRow(1, PointRow{QStringLiteral("B"), -2.0, 0.5f}));
    QVERIFY(table.SetRow(2, PointRow{QStringLiteral("C"), 1.0, 1.0f})); // on A's dot
    QVERIFY(table.SetLastRow(2));
    Form1 form1(table);
    // The text is asked for anew on each call, so each comparison below sees the paper as the last
    // click left it.
    const auto described = [&] {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(form1.Picture1());
        return iface ? iface->text(QAccessible::Description) : QString();
    };
    // The two strings fill %1 and %2 in one step; the calls after it fill the lowest marker left,
    // first %3 with the spacing, then %4 with the dots. text("あり", "なし", 100, 0) reads as axes
    // drawn, no grid, a spacing of 100 twips and no dots.
    const auto text = [](const char* axes, const char* grid, int spacing, int points) {
        // The key that copies the paper is in no menu: the description names it.
        return QStringLiteral("軸：%1、目盛り：%2、目盛りの間隔：%3 トゥイップ、打った点：%4 個。"
                              "Ctrl+C で画像としてコピーできます。")
            .arg(QString::fromUtf8(axes), QString::fromUtf8(grid))
            .arg(spacing)
            .arg(points);
    };
    // From here the order of the clicks matters: each expected text builds on the state left by
    // the steps before it.
    QCOMPARE(described(), text("なし", "なし", 100, 0));
    QTest::mouseClick(form1.Command5(), Qt::LeftButton);
    QCOMPARE(described(), text("なし", "なし", 100, 2));
    QTest::mouseClick(form1.Command5(), Qt::LeftButton); // the same dots again
    // Plotting again adds nothing, since the number counts places with a dot and not the dots
    // drawn: it stays 2 and does not become 4.
    QCOMPARE(described(), text("なし", "なし", 100, 2));
    QTest::mouseClick(form1.Command1(), Qt::LeftButton); // clears the dots
    QCOMPARE(described(), text("あり", "なし", 100, 0));
    QTest::mouseClick(form1.Command2(), Qt::LeftButton);
    QCOMPARE(described(), text("あり", "あり", 100, 0));
    QTest::mouseClick(form1.Command3(), Qt::LeftButton);
    // One zoom takes the spacing from 100 to 200 twips, and the axes and the grid are still
    // reported as drawn.
    QCOMPARE(described(), text("あり", "あり", 200, 0));
    QTest::mouseClick(form1.Command5(), Qt::LeftButton);
    QCOMPARE(described(), text("あり", "あり", 200, 2));
}

void TestA11y::fileListFocusAndEntries()
{
    // Without a mouse the load starts in the list: assistive technology must be able to
    // give it the focus and to pick an entry, the keyboard's Enter does the rest.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Empty files will do, as just their names are listed. Each QFile closes at the end of its
    // pass.
    for (const char* name : {"a.kq", "b.kq"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QWidget window;
    auto* other = new QLineEdit(&window);
    other->setAccessibleName(QStringLiteral("ほか"));
    const Folder folder = Folder::At(dir.path());
    auto* list = new FileListBox(&window);
    list->SetListing(folder.List(QStringLiteral("*.kq")));
    list->setAccessibleName(QStringLiteral("一覧"));
    list->setGeometry(0, 40, 120, 80);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The focus is put elsewhere first, so that the list can only have it later because the
    // accessible action moved it.
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::List);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("一覧"));
    QCOMPARE(iface->childCount(), 2);
    // Children count from 0, so child 1 is the second entry, b.kq. This pointer is used to the end
    // of the test.
    QAccessibleInterface* entry = iface->child(1);
    QVERIFY(entry && entry->isValid());
    QCOMPARE(entry->role(), QAccessible::ListItem);
    QCOMPARE(entry->text(QAccessible::Name), QStringLiteral("b.kq"));
    QCOMPARE(entry->parent(), iface);
    QCOMPARE(iface->indexOfChild(entry), 1);
    // The same pointer must come back, not an equal copy, because assistive technology holds on to
    // an entry between calls.
    QCOMPARE(iface->child(1), entry); // one interface per entry, as the bus knows it
    QVERIFY(!entry->state().selected);

    QVERIFY(entry->actionInterface());
    // The selection is made through the entry and checked from both sides, in the list's own index
    // and in the entry's state, which must agree.
    entry->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(list->SelectedIndex(), 1);
    QVERIFY(entry->state().selected);

    QVERIFY(iface->actionInterface());
    QVERIFY(iface->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::setFocusAction()));
    iface->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    QTRY_VERIFY(list->hasFocus());
    // The widget focus is on the list, but the list has to pass it on to the selected entry;
    // otherwise a screen reader would announce the list and not the file.
    QCOMPARE(iface->focusChild(), entry);
    QVERIFY(entry->state().focused);

    // The spy starts after the selection and the focus change, so the single DblClick it counts
    // can only come from Return.
    QSignalSpy loads(list, &FileListBox::DblClick);
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    QCOMPARE(loads.count(), 1);

    // A refresh that drops the entry leaves no stale name behind it.
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("b.kq"))));
    list->SetListing(folder.List(QStringLiteral("*.kq")));
    QCOMPARE(iface->childCount(), 1);
    // The entry is still called after its file has left the list. Its interface must therefore
    // outlive the entry and report itself invalid; deleting it during the refresh would leave this
    // pointer dangling.
    QVERIFY(!entry->isValid());
    QCOMPARE(iface->indexOfChild(entry), -1);
}

void TestA11y::namesFollowCaptions()
{
    // Captions that change while the program runs: the plotted point names and the unit
    // captions the dialog writes. A name set once at creation would go stale here.
    PointTable table;
    // The names differ from each other and from any fixed caption, so a label that keeps an old
    // name or takes its neighbour's cannot match. Row 0 is read back through PointLabel(1), row 1
    // through PointLabel(2).
    QVERIFY(table.SetRow(0, PointRow{QStringLiteral("点A"), 1.5, 2.0f}));
    QVERIFY(table.SetRow(1, PointRow{QStringLiteral("B"), -2.0, 0.5f}));
    QVERIFY(table.SetLastRow(1));
    Form1 form1(table);
    form1.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form1));

    QTest::mouseClick(form1.Command5(), Qt::LeftButton);
    QTest::mouseClick(form1.Option1(), Qt::LeftButton);
    QVERIFY(form1.PointLabel(1) && form1.PointLabel(2));
    QVERIFY(form1.PointLabel(1)->isVisible());
    QCOMPARE(AccessibleName(form1.PointLabel(1)), QStringLiteral("点A"));
    QCOMPARE(AccessibleName(form1.PointLabel(2)), QStringLiteral("B"));
    // The sweep runs again here because the point labels now carry captions, which makes them
    // controls in the sense of IsControl().
    QStringList missing = Unnamed(&form1);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));

    // The trigger has to return while the dialog is open, since the lines below fill it in; a
    // dialog that ran its own event loop here would stall the test.
    form1.Menu1()->trigger();
    auto* form3 = qobject_cast<Form3*>(form1.UnitNamesDialog());
    QVERIFY(form3);
    // Text1 is the vertical unit and ends up in the main window's Label2; Text2 is the horizontal
    // one and goes to Label4. Command1 is OK.
    form3->Text1()->setText(QStringLiteral("秒"));
    form3->Text2()->setText(QStringLiteral("メートル"));
    QTest::mouseClick(form3->Command1(), Qt::LeftButton);
    // The caption is checked before the name, so a failure tells whether the dialog did not write
    // the text or the name did not follow it.
    QCOMPARE(form1.Label2()->text(), QStringLiteral("秒"));
    QCOMPARE(AccessibleName(form1.Label2()), QStringLiteral("秒"));
    QCOMPARE(AccessibleName(form1.Label4()), QStringLiteral("メートル"));
}

void TestA11y::sweepFindsNamelessControls()
{
    // The sweep itself must see through to a box or button nobody named.
    QWidget window;
    auto* named = new QLineEdit(&window);
    named->setObjectName(QStringLiteral("named"));
    named->setAccessibleName(QStringLiteral("名前"));
    (new QLineEdit(&window))->setObjectName(QStringLiteral("bare"));
    auto* blank = new QPushButton(&window);
    blank->setObjectName(QStringLiteral("blank"));
    // Order counts: the list follows the window's children, here the order of creation. The box
    // that was given a name must be absent. The expected list is in parentheses because the macro
    // would otherwise split it at its comma.
    QCOMPARE(Unnamed(&window),
             (QStringList{QStringLiteral("QLineEdit \"bare\""),
                          QStringLiteral("QPushButton \"blank\"")}));
}

// Supplies main() with the application object that widgets need. The moc output is included below
// because the class is defined in a source file and not in a header.
QTEST_MAIN(TestA11y)
#include "tst_a11y.moc"
