/*
 * Checks the point table through its public calls: starting contents, refusal of rows outside 0 to
 * 100, the edge rows, the last-row setting and clearing. Slots ending in _data build the cases,
 * and Qt Test runs the slot of the matching name once for each, which reads its values with
 * QFETCH. Every run makes its own table, so no state passes between cases and their order does not
 * matter.
 */
#include "data/pointtable.h"
#include "testsupport.h"

#include <QtTest/QTest>

#include <climits>
#include <memory>

using namespace vantile;
using vantile::test::FilledTable;
using vantile::test::Snapshot;

namespace {

enum class Access { Row, Name, X, Y, Whole };

} // namespace

// Lets addColumn and QFETCH carry Access in a QVariant. The macro specialises a Qt template, so it
// must stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Access)

class PointTableTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startValues()
    {
        const PointTable table;
        QVERIFY(!table.LastRow().has_value());
        // An unset last row still reads as 0, so a new table counts row 0 as in use.
        QCOMPARE(table.LastRowInUse(), 0);
        for (int row = 0; row <= PointTable::MaxRow; ++row)
            QCOMPARE(*table.Row(row), (PointRow{QString(), std::nullopt, 0.0f}));
    }

    void accessOutsideRowsFails_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<Access>("access");
        const std::pair<const char*, int> rows[] = {
            {"-1", -1}, {"101", 101}, {"INT_MIN", INT_MIN}, {"INT_MAX", INT_MAX}};
        const std::pair<const char*, Access> accesses[] = {{"read", Access::Row},
                                                           {"name", Access::Name},
                                                           {"x", Access::X},
                                                           {"y", Access::Y},
                                                           {"whole row", Access::Whole}};
        // Crosses 4 rows with 5 accesses, giving 20 cases with names such as "x 101".
        for (const auto& [rowName, row] : rows) {
            for (const auto& [accessName, access] : accesses)
                QTest::addRow("%s %s", accessName, rowName) << row << access;
        }
    }

    void accessOutsideRowsFails()
    {
        QFETCH(int, row);
        QFETCH(Access, access);
        PointTable table = FilledTable();
        const auto before = Snapshot(table);
        // Starts as true so that an Access value without a case below fails the test instead of
        // passing unnoticed.
        bool ok = true;
        switch (access) {
        case Access::Row: ok = table.Row(row).has_value(); break;
        case Access::Name: ok = table.SetPointName(row, QStringLiteral("x")); break;
        case Access::X: ok = table.SetPointX(row, 1.0); break;
        case Access::Y: ok = table.SetPointY(row, 1.0f); break;
        case Access::Whole: ok = table.SetRow(row, PointRow{QStringLiteral("x"), 1.0, 1.0f}); break;
        }
        QVERIFY(!ok);
        // A refused write must leave the table as it was, not just return false.
        QVERIFY(Snapshot(table) == before);
    }

    void accessAtTheEdges()
    {
        PointTable table;
        QVERIFY(table.SetPointName(0, QStringLiteral("first")));
        QVERIFY(table.SetPointX(100, -2.5));
        QVERIFY(table.SetPointY(100, 7.0f));
        QCOMPARE(table.Row(0)->name, QStringLiteral("first"));
        QCOMPARE(*table.Row(100), (PointRow{QString(), -2.5, 7.0f}));
        // An empty x is a valid value to store and differs from 0.0.
        QVERIFY(table.SetPointX(100, std::nullopt));
        QVERIFY(!table.Row(100)->x.has_value());
    }

    void setLastRow_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("-2") << -2 << false;
        QTest::newRow("-1 no row in use") << -1 << true;
        QTest::newRow("0") << 0 << true;
        QTest::newRow("100") << 100 << true;
        QTest::newRow("101") << 101 << false;
        // 32767 fits the 16-bit last row, so this case shows that the row limit decides, not the
        // width of the type.
        QTest::newRow("32767") << 32767 << false;
    }

    void setLastRow()
    {
        QFETCH(int, value);
        QFETCH(bool, accepted);
        PointTable table;
        // Starts from 7, which no case uses, so a refused value such as 101 must leave 7 behind
        // while -1 must replace it.
        QVERIFY(table.SetLastRow(7));
        QCOMPARE(table.SetLastRow(value), accepted);
        QCOMPARE(table.LastRowInUse(), accepted ? value : 7);
    }

    void clearRows_data()
    {
        QTest::addColumn<int>("lastRow"); // -2 leaves LastRow empty
        QTest::addColumn<int>("clearedUpTo");
        QTest::newRow("LastRow 5") << 5 << 5;
        QTest::newRow("LastRow 0") << 0 << 0;
        QTest::newRow("LastRow empty reads as 0") << -2 << 0;
        QTest::newRow("LastRow -1 clears nothing") << -1 << -1;
        QTest::newRow("LastRow 100") << 100 << 100;
    }

    void clearRows()
    {
        QFETCH(int, lastRow);
        QFETCH(int, clearedUpTo);
        PointTable table;
        // Fills each row so that name, x and y all differ from their cleared values.
        for (int row = 0; row < PointTable::RowCount; ++row)
            QVERIFY(table.SetRow(row, PointRow{QStringLiteral("n%1").arg(row), std::nullopt, 2.0f}));
        if (lastRow != -2)
            QVERIFY(table.SetLastRow(lastRow));
        table.ClearRows();
        QCOMPARE(table.LastRow(), std::optional<std::int16_t>(0));
        for (int row = 0; row < PointTable::RowCount; ++row) {
            // Clearing sets x to 0.0, unlike the empty x of a new table. With last row 5, rows 0
            // to 5 are cleared and row 6 keeps "n6", an empty x and 2.0.
            const PointRow expected = row <= clearedUpTo
                ? PointRow{QString(), 0.0, 0.0f}
                : PointRow{QStringLiteral("n%1").arg(row), std::nullopt, 2.0f};
            QCOMPARE(*table.Row(row), expected);
        }
    }
};

std::unique_ptr<QObject> MakePointTableTest() { return std::make_unique<PointTableTest>(); }

#include "tst_table.moc"
