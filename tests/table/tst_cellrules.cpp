// The commit rules of the cells: what a typed name, x or y stores into its row.

#include "tablewindowtest.h"

#include "table/cellrules.h"

#include <QTest>

#include <memory>
#include <optional>

using namespace vantile;
using namespace vantile::test;

// Runs CommitCell over a table of cases and checks what one commit stores. Each case gives a
// column, a row number, the typed text and the state before and after; commitRules builds a new
// PointTable from it, takes a Snapshot, commits once and compares. The metatype declaration lets
// CellColumn travel through the QTest data columns, and MakeCellRulesTest hands the test object
// out as a plain QObject.
Q_DECLARE_METATYPE(vantile::CellColumn)

class TestCellRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void commitRules_data();
    void commitRules();
};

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

    const PointRow blank;
    const PointRow old{QStringLiteral("old"), 4.5, 3.0f};
    QTest::newRow("name raises LastRow")
        << CellColumn::Name << 3 << "A" << blank << 0 << true
        << PointRow{QStringLiteral("A"), std::nullopt, 0.0f} << 3;
    // A refused commit returns false and leaves both the row and LastRow as they were.
    QTest::newRow("empty name stores nothing")
        << CellColumn::Name << 3 << "" << old << 0 << false << old << 0;
    QTest::newRow("one blank is a name")
        << CellColumn::Name << 5 << " " << blank << 2 << true
        << PointRow{QStringLiteral(" "), std::nullopt, 0.0f} << 5;
    // Row 1 lies below LastRow 4, so LastRow stays 4: a name can raise it but not lower it.
    QTest::newRow("name below LastRow, untrimmed")
        << CellColumn::Name << 1 << " a,b " << old << 4 << true
        << PointRow{QStringLiteral(" a,b "), 4.5, 3.0f} << 4;
    // A LastRow of -1 stands for no row in use; naming row 0 raises it to 0.
    QTest::newRow("name after an empty file")
        << CellColumn::Name << 0 << "P" << blank << -1 << true
        << PointRow{QStringLiteral("P"), std::nullopt, 0.0f} << 0;
    // Row 20 lies beyond LastRow 3, yet storing an x there does not raise it.
    QTest::newRow("12abc is 12, LastRow stays")
        << CellColumn::X << 20 << "12abc" << blank << 3 << true
        << PointRow{QString(), 12.0, 0.0f} << 3;
    QTest::newRow("empty x becomes the number 0")
        << CellColumn::X << 2 << "" << blank << 0 << true << PointRow{QString(), 0.0, 0.0f} << 0;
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
    // 1e39 fits a double but exceeds the largest float, about 3.4e38, so the narrower type
    // decides.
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
    QVERIFY(table.SetLastRow(lastBefore));
    // Taken after both setup calls, so that a later difference can come only from CommitCell.
    const Snapshot start(table);

    QCOMPARE(CommitCell(table, column, row, text), stored);
    QCOMPARE(table.Row(row)->name, after.name);
    QCOMPARE(table.Row(row)->x, after.x);
    QCOMPARE(table.Row(row)->y, after.y);
    QCOMPARE(table.LastRowInUse(), lastAfter);
    for (int r = 0; r < PointTable::RowCount; ++r) {
        // The committed row was compared field by field above; every other row must equal its copy
        // in the snapshot.
        if (r != row)
            QVERIFY(*table.Row(r) == start.rows[r]);
    }
}

std::unique_ptr<QObject> MakeCellRulesTest()
{
    return std::make_unique<TestCellRules>();
}

#include "tst_cellrules.moc"
