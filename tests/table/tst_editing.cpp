// Typing in the cells: Enter and the arrows, what reaches the table when the focus leaves
// a cell or the window, and the clear command while a cell has the focus.

#include "tablewindowtest.h"

#include "data/pointtable.h"
#include "table/form2.h"
#include "ui/focustracker.h"
#include "ui/textbox.h"

#include <QAction>
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <memory>
#include <optional>

using namespace vantile;
using namespace vantile::test;

// Drives the table window with key and focus events and checks where the focus ends up and which
// table values change. Each test opens the window on its own PointTable, and those that look at
// single values take a Snapshot, act, and let Writes turn the differences into a short text such
// as "x7=6". The numbers in that text are table rows: the scroll value plus the index of the cell.
// The snapshot has to come after the setup, because moving the focus can itself store a cell.
class TestTableEditing : public TableWindowTest {
    Q_OBJECT

private Q_SLOTS:
    void navigation_data();
    void navigation();
    void typedTextAfterLeavingAndScrolling_data();
    void typedTextAfterLeavingAndScrolling();
    void lastRowGrowth_data();
    void lastRowGrowth();
    void clearWhileCellHasFocus_data();
    void clearWhileCellHasFocus();
    void uncommittedTextOnLeavingWindow_data();
    void uncommittedTextOnLeavingWindow();
};

void TestTableEditing::navigation_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("scroll");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("scrollAfter");
    QTest::addColumn<QString>("writes");
    QTest::addColumn<QString>("focusText"); // null: not checked

    const int none = Qt::NoModifier;
    const QString unchecked;
    // Scroll 10 plus cell 2 is table row 12. The name goes back unchanged, so raising LastRow to
    // 12 is the only difference.
    QTest::newRow("Enter: name to x")
        << "Pname(2)" << 10 << unchecked << int(Qt::Key_Return) << none << "Xbar(2)" << 10
        << "last=12" << "12.3333333333333";
    QTest::newRow("keypad Enter: name to x")
        << "Pname(1)" << 0 << unchecked << int(Qt::Key_Enter) << int(Qt::KeypadModifier)
        << "Xbar(1)" << 0 << "last=1" << unchecked;
    // Nothing is typed, yet x1 counts as written: the text shown in the cell goes back into the
    // row and differs from the value held before.
    QTest::newRow("Enter: x to y")
        << "Xbar(1)" << 0 << unchecked << int(Qt::Key_Return) << none << "Ybar(1)" << 0 << "x1"
        << unchecked;
    QTest::newRow("Enter: y to next name")
        << "Ybar(2)" << 0 << unchecked << int(Qt::Key_Return) << none << "Pname(3)" << 0 << "y2"
        << "N3";
    // The typed 7.5 goes to row 3 + 4 = 7. The scroll to 4 then fills the same cell with row 8,
    // and when the focus moves on to the name, the rounded text of y8 is stored too.
    QTest::newRow("Enter: bottom y scrolls")
        << "Ybar(4)" << 3 << "7.5" << int(Qt::Key_Return) << none << "Pname(4)" << 4
        << "y7=7.5 y8=1.234647E+07" << "N8";
    // Scroll 95 plus cell 4 is row 99, the last one. With no row to go to, the focus stays and the
    // typed 7.5 remains in the cell, not stored.
    QTest::newRow("Enter: bottom y at 95")
        << "Ybar(4)" << 95 << "7.5" << int(Qt::Key_Return) << none << "Ybar(4)" << 95 << ""
        << "7.5";
    QTest::newRow("Up: within x column")
        << "Xbar(2)" << 0 << unchecked << int(Qt::Key_Up) << none << "Xbar(1)" << 0 << "x2"
        << unchecked;
    // Up at the top edge scrolls from 5 to 4 without storing: the refill replaces the typed 9 with
    // the y of row 4.
    QTest::newRow("Up: top y scrolls, typed text dropped")
        << "Ybar(0)" << 5 << "9" << int(Qt::Key_Up) << none << "Ybar(0)" << 4 << ""
        << "1.234607E+07";
    QTest::newRow("Up: top x at 0")
        << "Xbar(0)" << 0 << "9" << int(Qt::Key_Up) << none << "Xbar(0)" << 0 << "" << "9";
    QTest::newRow("Down: within y column")
        << "Ybar(1)" << 0 << unchecked << int(Qt::Key_Down) << none << "Ybar(2)" << 0 << "y1"
        << unchecked;
    // Unlike Up at the top edge, Down at the bottom edge stores first: row 7 takes the 6, then the
    // cell shows the x of row 8.
    QTest::newRow("Down: bottom x commits, scrolls")
        << "Xbar(4)" << 3 << "6" << int(Qt::Key_Down) << none << "Xbar(4)" << 4 << "x7=6"
        << "8.33333333333333";
    QTest::newRow("Down: bottom y at 95")
        << "Ybar(4)" << 95 << "6" << int(Qt::Key_Down) << none << "Ybar(4)" << 95 << "" << "6";
    QTest::newRow("Down with Shift: same")
        << "Xbar(0)" << 0 << unchecked << int(Qt::Key_Down) << int(Qt::ShiftModifier)
        << "Xbar(1)" << 0 << "x0" << unchecked;
    // The arrows move within the x and y columns only; in a name cell, Down neither moves the
    // focus nor stores anything.
    QTest::newRow("Down in a name: nothing")
        << "Pname(2)" << 0 << unchecked << int(Qt::Key_Down) << none << "Pname(2)" << 0 << ""
        << unchecked;
    QTest::newRow("other key: nothing")
        << "Xbar(4)" << 3 << unchecked << int(Qt::Key_PageDown) << none << "Xbar(4)" << 3 << ""
        << unchecked;
}

void TestTableEditing::navigation()
{
    QFETCH(QString, start);
    QFETCH(int, scroll);
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, focus);
    QFETCH(int, scrollAfter);
    QFETCH(QString, writes);
    QFETCH(QString, focusText);

    PointTable table;
    FillSensitive(table);
    QVERIFY(Open(table));
    // Scroll before focusing: the scroll value decides which table row the start cell stands for.
    m_form->SetScrollValue(scroll);
    TextBox* startCell = CellNamed(start);
    QVERIFY(startCell);
    startCell->setFocus();
    QTRY_VERIFY(startCell->hasFocus());
    // A null text leaves the cell as filled. Otherwise everything is selected first, so that the
    // typed keys replace the old text instead of adding to it.
    if (!typed.isNull()) {
        startCell->selectAll();
        QTest::keyClicks(startCell, typed);
    }
    // Taken after the focus change and the typing, so that only the effects of the key count.
    const Snapshot before(table);

    // The key goes to the window and not to the cell, so it reaches whichever widget has the
    // focus, as a real key press would.
    QTest::keyClick(m_form->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    auto* focused = qobject_cast<TextBox*>(QApplication::focusWidget());
    QVERIFY(focused);
    QCOMPARE(focused->objectName(), focus);
    // The form's own tracker must agree with Qt about the focused widget.
    QCOMPARE(m_form->Tracker()->Current(), static_cast<QWidget*>(focused));
    QCOMPARE(m_form->ScrollValue(), scrollAfter);
    // An expected text with an equals sign asks for the new values as well; without one, only the
    // names of the changed fields are compared.
    QCOMPARE(Writes(before, table, writes.contains(u'=')), writes);
    if (!focusText.isNull())
        QCOMPARE(focused->text(), focusText);
    // A cell entered by the move has its whole text selected. If the focus did not move, the
    // selection is not checked.
    if (focused != startCell)
        QCOMPARE(focused->selectedText(), focused->text());
    // Scrolled or not, the top name cell must show the table row given by the scroll value.
    QCOMPARE(m_form->Pname(0)->text(), table.Row(scrollAfter)->name);
}

void TestTableEditing::typedTextAfterLeavingAndScrolling_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("writes");
    QTest::addColumn<QString>("shownAfterScroll");

    // Until the refill the cell still reads 12abc; the 12 appears only once the text is read back
    // from the table.
    QTest::newRow("12abc") << "Xbar(0)" << "12abc" << "x0=12" << "12";
    QTest::newRow("empty x") << "Xbar(0)" << "" << "x0=0" << "0";
    // The value is refused, so x still has none and the refill shows an empty cell.
    QTest::newRow("x beyond double") << "Xbar(0)" << "-1e999" << "" << "";
    QTest::newRow("y beyond single") << "Ybar(0)" << "4e38" << "" << "0.5";
    QTest::newRow("empty name") << "Pname(0)" << "" << "" << "old";
    // Of the two blanks after the equals sign, one is the stored name and the other separates the
    // entries.
    QTest::newRow("name of one blank") << "Pname(0)" << " " << "n0=  last=0" << " ";
}

void TestTableEditing::typedTextAfterLeavingAndScrolling()
{
    QFETCH(QString, cell);
    QFETCH(QString, typed);
    QFETCH(QString, writes);
    QFETCH(QString, shownAfterScroll);

    PointTable table;
    QVERIFY(table.SetRow(0, PointRow{QStringLiteral("old"), std::nullopt, 0.5f}));
    QVERIFY(Open(table));
    QVERIFY(table.SetLastRow(-1)); // so that a stored name shows in LastRow
    TextBox* box = CellNamed(cell);
    FocusAndType(box, typed);
    const Snapshot before(table);

    m_form->Pname(3)->setFocus();
    QTRY_VERIFY(m_form->Pname(3)->hasFocus());
    QCOMPARE(Writes(before, table, true), writes);
    QCOMPARE(box->text(), typed); // leaving never rewrites the cell

    // Scrolling away and back refills the cells from the table, which reveals what was really
    // stored.
    m_form->SetScrollValue(1);
    m_form->SetScrollValue(0);
    QCOMPARE(box->text(), shownAfterScroll);
}

void TestTableEditing::lastRowGrowth_data()
{
    QTest::addColumn<QStringList>("edits"); // "scroll|cell|text"
    QTest::addColumn<int>("lastRow");

    QTest::newRow("name at 10, row 2") << QStringList{"10|Pname(2)|A"} << 12;
    // The later edits hit rows 0 + 1 = 1 and 5 + 4 = 9, both below 12, so LastRow keeps its value.
    QTest::newRow("then a lower name")
        << QStringList{"10|Pname(2)|A", "0|Pname(1)|B", "5|Pname(4)|C"} << 12;
    QTest::newRow("x and y without name") << QStringList{"20|Xbar(3)|1", "20|Ybar(3)|2"} << 0;
    QTest::newRow("empty name") << QStringList{"30|Pname(4)|"} << 0;
    QTest::newRow("name of one blank") << QStringList{"30|Pname(4)| "} << 34;
    QTest::newRow("last reachable row") << QStringList{"95|Pname(4)|Z"} << 99;
}

void TestTableEditing::lastRowGrowth()
{
    QFETCH(QStringList, edits);
    QFETCH(int, lastRow);

    PointTable table;
    QVERIFY(Open(table));
    QCOMPARE(table.LastRow(), std::optional<std::int16_t>(0)); // set by the load step
    // Each edit must leave its cell before the next one scrolls, because a scroll refills the
    // cells and would replace the typed text.
    for (const QString& edit : edits) {
        const QStringList parts = edit.split(u'|');
        m_form->SetScrollValue(parts[0].toInt());
        // An empty part is passed on as a null text, which types nothing; the name cell is already
        // empty, since its row was never set.
        FocusAndType(CellNamed(parts[1]), parts[2].isEmpty() ? QString() : parts[2]);
        m_form->VScroll1()->setFocus(); // leave the cell without entering another one
        QTRY_VERIFY(m_form->VScroll1()->hasFocus());
    }
    QCOMPARE(table.LastRowInUse(), lastRow);
}

void TestTableEditing::clearWhileCellHasFocus_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("row11AfterLeaving"); // the cell's row lies beyond LastRow

    // The clear empties the cell but leaves the focus in it. Leaving then stores the empty text:
    // as 0 in x or y, while an empty name stores nothing.
    QTest::newRow("x cell") << "Xbar(1)" << "x11=0";
    QTest::newRow("y cell") << "Ybar(1)" << "y11=0";
    QTest::newRow("name cell") << "Pname(1)" << "";
}

void TestTableEditing::clearWhileCellHasFocus()
{
    QFETCH(QString, cell);
    QFETCH(QString, row11AfterLeaving);

    PointTable table;
    // No field in rows 0 to 11 is empty or 0, so each field that gets cleared shows up as a write.
    for (int r = 0; r <= 11; ++r)
        QVERIFY(table.SetRow(r, PointRow{QStringLiteral("N%1").arg(r), r + 0.5, r + 0.25f}));
    QVERIFY(Open(table));
    m_form->SetScrollValue(10);
    TextBox* box = CellNamed(cell);
    FocusAndType(box, QStringLiteral("7"));
    QVERIFY(table.SetLastRow(5)); // after the focus moves, which stored row 10's name
    const Snapshot before(table);

    // Opening the menu takes the focus to the popup only: the typed 7 is not stored.
    OpenMenuAndClick(m_form->Menu1());
    // The clear covers rows 0 to LastRow, here 5. Rows 6 to 11 keep their values, although rows 10
    // and 11 are on the screen.
    QCOMPARE(Writes(before, table, true),
             QStringLiteral("n0= x0=0 y0=0 n1= x1=0 y1=0 n2= x2=0 y2=0 n3= x3=0 y3=0 "
                            "n4= x4=0 y4=0 n5= x5=0 y5=0 last=0"));
    // All 15 cells, five rows of three, go empty, even those whose rows still hold data.
    QCOMPARE(CellTexts(*m_form), QStringList(15, QString()));
    QCOMPARE(m_form->ScrollValue(), 10);
    QTRY_VERIFY(box->hasFocus());

    // A second snapshot separates what leaving the cell stores from what the clear changed.
    const Snapshot cleared(table);
    m_form->VScroll1()->setFocus();
    QTRY_VERIFY(m_form->VScroll1()->hasFocus());
    QCOMPARE(Writes(cleared, table, true), row11AfterLeaving);
}

void TestTableEditing::uncommittedTextOnLeavingWindow_data()
{
    QTest::addColumn<bool>("close");
    QTest::addColumn<int>("scroll");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("typed"); // null: nothing typed
    QTest::addColumn<QString>("writes");

    QTest::newRow("switch: typed x") << false << 3 << "Xbar(1)" << "5" << "x4=5";
    QTest::newRow("switch: typed name") << false << 3 << "Pname(2)" << "Q" << "n5=Q last=5";
    // The scroll fills a missing x as an empty cell. Since nothing was typed, leaving the window
    // must not store it, or the missing value would become the number 0.
    QTest::newRow("switch: refilled empty x untouched") << false << 1 << "Xbar(0)" << QString()
                                                        << "";
    QTest::newRow("switch: typed x out of range") << false << 0 << "Xbar(0)" << "1e999" << "";
    QTest::newRow("close: typed y") << true << 0 << "Ybar(2)" << "8" << "y2=8";
    QTest::newRow("close: refilled empty x untouched") << true << 2 << "Xbar(3)" << QString()
                                                       << "";
}

void TestTableEditing::uncommittedTextOnLeavingWindow()
{
    QFETCH(bool, close);
    QFETCH(int, scroll);
    QFETCH(QString, cell);
    QFETCH(QString, typed);
    QFETCH(QString, writes);

    PointTable table;
    for (int r = 0; r < 10; ++r)
        QVERIFY(table.SetRow(r, PointRow{QStringLiteral("N"), std::nullopt, 1.0f}));
    QVERIFY(Open(table));
    m_form->SetScrollValue(scroll);
    FocusAndType(CellNamed(cell), typed);
    const Snapshot before(table);

    if (close) {
        // Closing destroys the form, so m_form turns null. The table belongs to the test and can
        // still be compared afterwards.
        m_form->close();
        QTRY_VERIFY(m_form.isNull());
    } else {
        // A second top-level window takes the activation away, while the focus inside the form is
        // not moved to another cell.
        QWidget other;
        other.setWindowTitle(QStringLiteral("other"));
        other.resize(100, 100);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        other.activateWindow();
        // Activation is asynchronous; without the wait, the comparison could run before the form
        // has been left.
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTRY_VERIFY(!m_form->isActiveWindow());
        QCOMPARE(Writes(before, table, true), writes);
        // Coming back and leaving again must not store a second time.
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form));
        const Snapshot back(table);
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QCOMPARE(Writes(back, table, true), QString());
        // The second window and both comparisons of this branch end here; the comparison below
        // serves the close case.
        return;
    }
    QCOMPARE(Writes(before, table, true), writes);
}

std::unique_ptr<QObject> MakeTableEditingTest()
{
    return std::make_unique<TestTableEditing>();
}

#include "tst_editing.moc"
