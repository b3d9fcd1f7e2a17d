// The commit rules of the cells: what a typed name, x or y stores into its row; and the
// codes of the keys that move in the grid, as a text box raises them.

#include "tablewindowtest.h"

#include "table/cellrules.h"
#include "ui/textbox.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

using namespace vantile;
using namespace vantile::test;

// Lets the column travel through QTest's data table; PointRow has its declaration in the shared
// header.
Q_DECLARE_METATYPE(vantile::CellColumn)

class TestCellRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void commitRules_data();
    void commitRules();
    void keyCodesOfTheBoxes_data();
    void keyCodesOfTheBoxes();
};

// Each row gives a start state, one commit and the state expected after it. A refused commit
// expects false, the old row and the old last row. The values must follow the order of the
// columns, and commitRules fetches them by these names.
void TestCellRules::commitRules_data()
{
    QTest::addColumn<CellColumn>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<PointRow>("before");
    QTest::addColumn<int>("lastBefore");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<PointRow>("after");
    QTest::addColumn<int>("lastAfter");

    // A blank row has an empty name, no x and y 0. This differs from a row whose x is the number
    // 0.
    const PointRow blank;
    const PointRow old{QStringLiteral("old"), 4.5, 3.0f};
    // A name in row 3 while the last row is 0 raises the last row to 3.
    QTest::newRow("name raises LastRow")
        << CellColumn::Name << 3 << "A" << blank << 0 << true
        << PointRow{QStringLiteral("A"), std::nullopt, 0.0f} << 3;
    QTest::newRow("empty name stores nothing")
        << CellColumn::Name << 3 << "" << old << 0 << false << old << 0;
    // A blank is not trimmed away, so it counts as a name and raises the last row from 2 to 5.
    QTest::newRow("one blank is a name")
        << CellColumn::Name << 5 << " " << blank << 2 << true
        << PointRow{QStringLiteral(" "), std::nullopt, 0.0f} << 5;
    // Row 1 lies below the last row 4, which therefore stays. The comma and the outer blanks are
    // kept.
    QTest::newRow("name below LastRow, untrimmed")
        << CellColumn::Name << 1 << " a,b " << old << 4 << true
        << PointRow{QStringLiteral(" a,b "), 4.5, 3.0f} << 4;
    // A last row of -1 means that no row is in use, so the first name brings it to 0.
    QTest::newRow("name after an empty file")
        << CellColumn::Name << 0 << "P" << blank << -1 << true
        << PointRow{QStringLiteral("P"), std::nullopt, 0.0f} << 0;
    // The leading number counts and the letters after it are dropped. An x in row 20 leaves the
    // last row at 3, where a name would have raised it.
    QTest::newRow("12abc is 12, LastRow stays")
        << CellColumn::X << 20 << "12abc" << blank << 3 << true
        << PointRow{QString(), 12.0, 0.0f} << 3;
    // Committing an empty x does not keep "no value": the row then holds 0.
    QTest::newRow("empty x becomes the number 0")
        << CellColumn::X << 2 << "" << blank << 0 << true << PointRow{QString(), 0.0, 0.0f} << 0;
    // A double ends near 1.8e308, so 1e999 is refused and the old 4.5 stays.
    QTest::newRow("x beyond double range refused")
        << CellColumn::X << 2 << "1e999" << old << 0 << false << old << 0;
    QTest::newRow("y rounded to single")
        << CellColumn::Y << 2 << "0.1" << old << 0 << true
        << PointRow{QStringLiteral("old"), 4.5, 0.1f} << 0;
    QTest::newRow("empty y stores 0")
        << CellColumn::Y << 2 << "" << old << 0 << true
        << PointRow{QStringLiteral("old"), 4.5, 0.0f} << 0;
    QTest::newRow("letters in y store 0")
        << CellColumn::Y << 2 << "abc" << old << 0 << true
        << PointRow{QStringLiteral("old"), 4.5, 0.0f} << 0;
    // 1e39 fits a double but not a single, which ends near 3.4e38; the range that counts is the
    // one of the stored type.
    QTest::newRow("y beyond single range refused")
        << CellColumn::Y << 2 << "1e39" << old << 0 << false << old << 0;
    QTest::newRow("y beyond double range refused")
        << CellColumn::Y << 2 << "-1e400" << old << 0 << false << old << 0;
}

void TestCellRules::commitRules()
{
    QFETCH(CellColumn, column);
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(PointRow, before);
    QFETCH(int, lastBefore);
    QFETCH(bool, stored);
    QFETCH(PointRow, after);
    QFETCH(int, lastAfter);

    PointTable table;
    QVERIFY(table.SetRow(row, before));
    // Set after the row, so the case starts from lastBefore whatever storing the row did to it.
    // The value may be -1.
    QVERIFY(table.SetLastRow(lastBefore));
    const Snapshot start(table);

    QCOMPARE(CommitCell(table, column, row, text), stored);
    QCOMPARE(table.Row(row)->name, after.name);
    QCOMPARE(table.Row(row)->x, after.x);
    QCOMPARE(table.Row(row)->y, after.y);
    QCOMPARE(table.LastRowInUse(), lastAfter);
    // A commit may touch its own row and the last row, nothing else.
    for (int r = 0; r < PointTable::RowCount; ++r) {
        if (r != row)
            QVERIFY(*table.Row(r) == start.rows[r]);
    }
}

// Enter is checked by the character code of KeyPress, the arrows by the key code of KeyDown, since
// arrows produce no character.
void TestCellRules::keyCodesOfTheBoxes_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("press"); // the key press's character code, else the key down's
    QTest::addColumn<int>("code");

    QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << true
                            << GridKey::Enter;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter)
                                  << Qt::KeyboardModifiers(Qt::KeypadModifier) << true
                                  << GridKey::Enter;
    QTest::newRow("Up") << int(Qt::Key_Up) << Qt::KeyboardModifiers() << false << GridKey::Up;
    QTest::newRow("Down") << int(Qt::Key_Down) << Qt::KeyboardModifiers() << false
                          << GridKey::Down;
}

void TestCellRules::keyCodesOfTheBoxes()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, press);
    QFETCH(int, code);

    // The rules act on the codes that the text boxes raise, which the layer over Qt defines.
    TextBox box(nullptr, 2);
    // Both spies have to listen before the key is sent, or its signals would be missed.
    QSignalSpy presses(&box, &TextBox::KeyPress);
    QSignalSpy downs(&box, &TextBox::KeyDown);
    QTest::keyClick(&box, Qt::Key(key), modifiers);
    QSignalSpy& raised = press ? presses : downs;
    QCOMPARE(raised.count(), 1);
    // The first argument is the index the box was built with, the second the code.
    QCOMPARE(raised.at(0).at(0).toInt(), 2);
    QCOMPARE(raised.at(0).at(1).toInt(), code);
    // And the plan of an x cell at the middle of the grid moves somewhere on it.
    const CellRef from{CellColumn::X, 2};
    // Row 2 has visible rows above and below it, so Up and Down both have somewhere to go. Each
    // plan gets the code exactly as the box raised it, so a mismatch between the two layers shows
    // here.
    const NavPlan plan = press ? EnterPlan(from, 10, raised.at(0).at(1).toInt())
                               : ArrowPlan(from, 10, raised.at(0).at(1).toInt());
    QVERIFY(plan.moveTo.has_value());
}

// The test program's main declares this function by hand and calls it to build the test, as the
// class itself is visible in this file alone.
std::unique_ptr<QObject> MakeCellRulesTest()
{
    return std::make_unique<TestCellRules>();
}

#include "tst_cellrules.moc"
