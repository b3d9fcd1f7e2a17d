// What fills the cells when the window loads and when it scrolls, and what reopening it keeps.

#include "tablewindowtest.h"

#include "tests/support/boxanswerer.h"
#include "data/pointtable.h"
#include "table/form2.h"
#include "ui/filelistbox.h"
#include "ui/textbox.h"
#include "ui/twips.h"

#include <QAction>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <optional>

using namespace vantile;
using namespace vantile::test;

// Checks how table values turn into cell text and what outlasts the window. Loading and scrolling
// follow different rules: a missing x shows as 0 on load but empty after a scroll, and a large y
// changes to exponent form. The tests therefore compare both fills of the same row. The PointTable
// is owned by the test, so it can be opened a second time after its first window is gone, and even
// saved from there.
class TestTableFills : public TableWindowTest {
    Q_OBJECT

private Q_SLOTS:
    void fills_data();
    void fills();
    void reopeningResets();
    void loadStepKeepsLastRow_data();
    void loadStepKeepsLastRow();
};

void TestTableFills::fills_data()
{
    QTest::addColumn<PointRow>("row");
    QTest::addColumn<QStringList>("loadFill");
    QTest::addColumn<QStringList>("scrollFill");

    QTest::newRow("never set")
        << PointRow{} << QStringList{"", "0", "0"} << QStringList{"", "", "0"};
    // Both fills round y to seven significant digits, 12345678 to 1234568 times ten; only the
    // scroll fill writes it with an exponent.
    QTest::newRow("y in exponent form")
        << PointRow{QStringLiteral("大"), 1.5, 12345678.0f}
        << QStringList{"大", "1.5", "12345680"} << QStringList{"大", "1.5", "1.234568E+07"};
    // x shows at most 15 significant digits. y is formatted as a single, so 0.1f reads 0.1 and not
    // the longer digits of its double value.
    QTest::newRow("single 0.1 and a double third")
        << PointRow{QStringLiteral(" p "), 1.0 / 3.0, 0.1f}
        << QStringList{" p ", "0.333333333333333", "0.1"}
        << QStringList{" p ", "0.333333333333333", "0.1"};
    // Longer than their cells: each must show its beginning, not its end.
    const QString longName = QStringLiteral("東京都千代田区千代田一丁目一番一号の測量点");
    QTest::newRow("texts longer than the cells")
        << PointRow{longName, -1.0 / 7.0, -3.333333f}
        << QStringList{longName, "-0.142857142857143", "-3.333333"}
        << QStringList{longName, "-0.142857142857143", "-3.333333"};
}

void TestTableFills::fills()
{
    QFETCH(PointRow, row);
    QFETCH(QStringList, loadFill);
    QFETCH(QStringList, scrollFill);

    PointTable table;
    // Row 2 can be seen both at scroll 0, in cell 2, and at scroll 1, in cell 1. Row 99 appears
    // only at the far end, in cell 4 at scroll 95.
    QVERIFY(table.SetRow(2, row));
    QVERIFY(table.SetRow(99, PointRow{QStringLiteral("末"), 9.0, 9.0f}));
    QVERIFY(Open(table));
    // A filled cell shows its text from the start: the cursor is at 0 in each.
    const auto texts = [&](int r) {
        for (TextBox* cell : {m_form->Pname(r), m_form->Xbar(r), m_form->Ybar(r)}) {
            // A wrong cursor position replaces the three texts with a message, so the comparison
            // fails and names the cell.
            if (cell->cursorPosition() != 0)
                return QStringList{QStringLiteral("cursor at %1 in %2")
                                       .arg(cell->cursorPosition())
                                       .arg(cell->objectName())};
        }
        return QStringList{m_form->Pname(r)->text(), m_form->Xbar(r)->text(),
                           m_form->Ybar(r)->text()};
    };
    QCOMPARE(texts(2), loadFill);
    QCOMPARE(texts(0), (QStringList{"", "0", "0"}));

    // Uses the scroll bar's own step action, so the path from the bar to the cells is tested too.
    m_form->VScroll1()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(m_form->ScrollValue(), 1);
    QCOMPARE(texts(1), scrollFill);
    m_form->VScroll1()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    QCOMPARE(texts(2), scrollFill);
    // Going back to 0 does not bring the load fill back: the missing x of row 0 showed 0 before
    // and is empty now.
    QCOMPARE(texts(0), (QStringList{"", "", "0"}));

    // A fill never writes the table, and the far end shows rows 95..99.
    m_form->SetScrollValue(95);
    QCOMPARE(m_form->Pname(4)->text(), QStringLiteral("末"));
    QCOMPARE(m_form->Xbar(4)->text(), QStringLiteral("9"));
    QVERIFY(*table.Row(2) == row);
    // The 0 shown for a missing x on load is text only; the table still holds no value.
    QVERIFY(!table.Row(0)->x.has_value());
}

void TestTableFills::reopeningResets()
{
    PointTable table;
    QVERIFY(table.SetRow(12, PointRow{QStringLiteral("M"), std::nullopt, 2.5f}));
    QVERIFY(Open(table));
    QCOMPARE(table.LastRow(), std::optional<std::int16_t>(0));

    m_form->SetScrollValue(10);
    FocusAndType(m_form->Pname(3), QStringLiteral("Q"));
    m_form->VScroll1()->setFocus();
    QTRY_COMPARE(table.LastRowInUse(), 13);
    // Expands the window, changes the save name and opens the file list, so that the checks after
    // reopening find a changed state to reset.
    Expand();
    m_form->Text1()->setText(QStringLiteral("other"));
    QTest::mouseClick(m_form->Command2(), Qt::LeftButton);
    QVERIFY(m_form->File1()->isVisible());

    m_form->close();
    QTRY_VERIFY(m_form.isNull());
    // Closing leaves LastRow at 13, from scroll 10 plus cell 3; the check after reopening then
    // tests the load step alone.
    QCOMPARE(table.LastRowInUse(), 13);

    QVERIFY(Open(table));
    // The table outlives the window: the rows in use stay in use.
    QCOMPARE(table.LastRow(), std::optional<std::int16_t>(13));
    QCOMPARE(table.Row(13)->name, QStringLiteral("Q"));
    QCOMPARE(table.Row(12)->name, QStringLiteral("M"));
    QCOMPARE(m_form->ScrollValue(), 0);
    QVERIFY(!m_form->Menu2()->isChecked());
    QCOMPARE(m_form->centralWidget()->height(), TwipsToPixels(2430));
    QCOMPARE(m_form->Text1()->text(), QStringLiteral("point"));
    QVERIFY(m_form->File1()->isHidden());
    QTRY_VERIFY(m_form->Pname(0)->hasFocus());
    QCOMPARE(CellTexts(*m_form), (QStringList{"", "0", "0", "", "0", "0", "", "0", "0", "", "0",
                                              "0", "", "0", "0"}));

    // So a save right after reopening writes every row in use, not row 0 alone.
    Expand();
    // Created before the click, so that it is in place when the save brings up its box.
    BoxAnswerer answerer;
    QTest::mouseClick(m_form->Command1(), Qt::LeftButton);
    QTRY_COMPARE(answerer.Boxes().size(), 1);
    QCOMPARE(answerer.Boxes().at(0).title, QStringLiteral("保存完了！"));
    const QList<QByteArray> records = ReadAll("point.kq").split('\n');
    // Each of the 14 records ends in a line feed, so the split yields one more, empty part.
    QCOMPARE(records.size(), 14 + 1); // rows 0..13, each ending in CR LF
    // A missing x is written as an empty field between two commas. The split removes the line feed
    // and leaves the carriage return.
    QCOMPARE(records.at(12), QByteArray("\"M\",,2.5\r"));
    QCOMPARE(records.at(13), QByteArray("\"Q\",,0\r"));
}

void TestTableFills::loadStepKeepsLastRow_data()
{
    // The value -2 is a marker of this test and is not passed to the table: SetLastRow is then
    // skipped, which differs from setting -1.
    QTest::addColumn<int>("before"); // -2: never set
    QTest::addColumn<int>("after");
    QTest::newRow("never set becomes 0") << -2 << 0;
    QTest::newRow("no row in use stays so") << -1 << -1;
    QTest::newRow("row 0") << 0 << 0;
    QTest::newRow("three rows typed") << 2 << 2;
    // Rows count from 0, so 101 records end at row 100, one beyond the last row the cells can
    // reach.
    QTest::newRow("a file of 101 records") << 100 << 100;
}

void TestTableFills::loadStepKeepsLastRow()
{
    QFETCH(int, before);
    QFETCH(int, after);
    PointTable table;
    QVERIFY(table.SetRow(1, PointRow{QStringLiteral("B"), 2.0, 3.0f}));
    if (before != -2)
        QVERIFY(table.SetLastRow(before));
    const Snapshot rows(table);
    QVERIFY(Open(table));
    QCOMPARE(table.LastRow(), std::optional<std::int16_t>(after));
    // Only the rows are compared here, because LastRow may change from unset to 0.
    QVERIFY(Rows(table) == rows.rows);
    QCOMPARE(m_form->Pname(1)->text(), QStringLiteral("B"));
}

std::unique_ptr<QObject> MakeTableFillsTest()
{
    return std::make_unique<TestTableFills>();
}

#include "tst_fills.moc"
