/*
 * Works the coordinate window Form2 as a user would, with keys, clicks, focus moves, scrolling,
 * saving and loading, and checks the PointTable behind it. Each test runs in a temporary folder
 * made current by init, since the saves and the file list use the current folder; Open then shows
 * a window over a table local to the test. A cell is stored when the focus leaves it, so a
 * Snapshot is taken after the set-up has moved the focus, and Writes reports what changed since.
 * Boxes are modal, so a BoxAnswerer must exist before the click or key that raises one.
 */
#include "tests/support/boxanswerer.h"
#include "tests/support/folders.h"

#include "data/numbertext.h"
#include "data/pointfile.h"
#include "data/pointtable.h"
#include "table/cellrules.h"
#include "table/form2.h"
#include "ui/accessible.h"
#include "ui/controls.h"
#include "ui/filelistbox.h"
#include "ui/focustracker.h"
#include "ui/label.h"
#include "ui/textbox.h"
#include "ui/twips.h"

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

#include <sys/stat.h>

using namespace vantile;
using vantile::test::BoxAnswerer;

// Lets the type stand in a QVariant, and so in a test-data column and in QFETCH. The macro has to
// be used outside any namespace and before the first such column.
Q_DECLARE_METATYPE(vantile::PointRow)
Q_DECLARE_METATYPE(vantile::CellColumn)

namespace {

// Copies the rows by value, so later writes to the table do not reach the result. Row can be
// dereferenced unchecked because r stays below RowCount.
std::vector<PointRow> Rows(const PointTable& table)
{
    std::vector<PointRow> rows;
    for (int r = 0; r < PointTable::RowCount; ++r)
        rows.push_back(*table.Row(r));
    return rows;
}

// The state of a table at one moment, for Writes to compare against. LastRow is kept as an
// optional, so "never set" stays different from 0.
struct Snapshot {
    std::vector<PointRow> rows;
    std::optional<std::int16_t> lastRow;
    explicit Snapshot(const PointTable& table) : rows(Rows(table)), lastRow(table.LastRow()) {}
};

// An unset x must not look like the number 0 in a token, because the two are different contents of
// a row.
QString XText(const std::optional<double>& x)
{
    return x ? NumberText(*x) : QStringLiteral("empty");
}

/// The fields that differ from the snapshot, as "x4" or, with values, "x4=5".
QString Writes(const Snapshot& before, const PointTable& after, bool withValues)
{
    // Tokens come in row order, within a row as n, x, y, and LastRow at the end; expected strings
    // must follow that order. Storing the name Q in row 5 and raising LastRow to 5 gives "n5=Q
    // last=5".
    QStringList tokens;
    for (int r = 0; r < PointTable::RowCount; ++r) {
        const PointRow now = *after.Row(r);
        const PointRow& was = before.rows[r];
        // The value is filled in last, so a name that itself contains something like %1 is not
        // taken for a placeholder.
        const auto token = [&](QChar field, const QString& value) {
            tokens << (withValues ? QStringLiteral("%1%2=%3").arg(field).arg(r).arg(value)
                                  : QStringLiteral("%1%2").arg(field).arg(r));
        };
        if (now.name != was.name)
            token(u'n', now.name);
        if (now.x != was.x)
            token(u'x', XText(now.x));
        // The comparison is exact, so a change in the last digit counts. FillSensitive depends on
        // that.
        if (now.y != was.y)
            token(u'y', NumberText(now.y));
    }
    // Compared as optionals, so a LastRow set for the first time is reported even if its value is
    // 0.
    if (after.LastRow() != before.lastRow)
        tokens << QStringLiteral("last=%1").arg(after.LastRowInUse());
    return tokens.join(u' ');
}

// Lists the visible cells row by row as name, x, y: five rows give 15 texts, and the x of the
// third visible row is at index 7.
QStringList CellTexts(const Form2& form)
{
    QStringList texts;
    for (int r = 0; r < VisibleRows; ++r)
        texts << form.Pname(r)->text() << form.Xbar(r)->text() << form.Ybar(r)->text();
    return texts;
}

// For comparing file lists where the order in which the entries come is of no concern.
QSet<QString> SetOf(const QStringList& list)
{
    return QSet<QString>(list.begin(), list.end());
}

// An unreadable file gives a marker instead of empty bytes, so a missing file cannot pass for an
// empty one.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

// Replaces whatever the file held and reports a short write as failure. The file is closed as the
// function returns, so the window finds it complete.
bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

/// Every row 0..99 holds values that any commit of its cells visibly changes: an x
/// with a third does not survive its 15 digits, an 8-digit y not its 7 digits.
void FillSensitive(PointTable& table)
{
    // These are the rows the window can reach: the scroll bar ends at 95 and the fifth cell then
    // shows row 99.
    for (int r = 0; r < 100; ++r) {
        // Row 8, for example, gets 8.333... and 12346471. The cell shows the latter as
        // 1.234647E+07, which reads back as 12346470. All these y values are whole numbers below
        // 2^24, so a float holds them exactly.
        const PointRow row{QStringLiteral("N%1").arg(r), r + 1.0 / 3.0,
                           static_cast<float>(12345671 + 100 * r)};
        QVERIFY(table.SetRow(r, row));
        // The trial commits go into a copy and leave the table under test as it was filled.
        PointTable probe = table;
        // Both spellings in which a number can stand in a cell are tried, since the fill at
        // opening and the fill after scrolling may write the same value differently.
        for (const QString& text : {NumberText(*row.x), ReparsedText(*row.x)}) {
            QVERIFY(CommitX(probe, r, text));
            QVERIFY(probe.Row(r)->x != row.x);
        }
        for (const QString& text : {NumberText(row.y), ReparsedText(row.y)}) {
            QVERIFY(CommitY(probe, r, text));
            QVERIFY(probe.Row(r)->y != row.y);
        }
    }
}

} // namespace

// Qt Test runs these private slots in the order declared and feeds a test from its _data twin.
// init and cleanup run around each data row, not just each test, so every row starts with its own
// folder and without a window.
class TestTable : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void commitRules_data();
    void commitRules();
    void layout_data();
    void layout();
    void captionsFontsAndColours();
    void accessibleNames_data();
    void accessibleNames();
    void tabOrder();
    void expandAndCollapse();
    void fills_data();
    void fills();
    void reopeningResets();
    void loadStepKeepsLastRow_data();
    void loadStepKeepsLastRow();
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
    void saveWritesFile_data();
    void saveWritesFile();
    void saveReplacesFile();
    void listReadAtCreationAndAtSave();
    void refusedSaveChangesNothing_data();
    void refusedSaveChangesNothing();
    void loadWithOk_data();
    void loadWithOk();
    void loadCancelChangesNothing();
    void loadWithEnter_data();
    void loadWithEnter();
    void failedLoadChangesNothing_data();
    void failedLoadChangesNothing();
    void doubleClickOnBlankListSpace_data();
    void doubleClickOnBlankListSpace();
    void saveWhereTheFolderTakesNoFile_data();
    void saveWhereTheFolderTakesNoFile();
    void codePage932Names();
    void longestNameRoundTrip();
    void screenshot();

private:
    Form2* Open(PointTable& table);
    TextBox* CellNamed(const QString& name) const;
    void FocusAndType(TextBox* cell, const QString& typed);
    void Expand();
    void DoubleClickEntry(const QString& fileName);
    void OpenMenuAndClick(QAction* action);

    std::unique_ptr<QTemporaryDir> m_dir;
    // The folder to go back to before the temporary one is removed.
    QString m_oldCurrent;
    // Turns null by itself when the window is deleted. Tests that close the window wait for that,
    // and cleanup may then delete it without asking.
    QPointer<Form2> m_form;
};

void TestTable::initTestCase()
{
    // As the program does at start-up, before the first window.
    InstallAccessibleFactory();
}

void TestTable::init()
{
    // A new folder for each data row, so files left by one row cannot appear in the next one's
    // list.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_oldCurrent = QDir::currentPath();
    // Relative names such as "point.kq" in the tests and the window's own saves and list then meet
    // in the same folder.
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void TestTable::cleanup()
{
    // The window goes first, while the folder it works in still exists. After a test that closed
    // it, the pointer is null and the delete does nothing.
    delete m_form;
    // The process must step out of the temporary folder before it is removed; Windows refuses to
    // delete a folder that is current.
    QDir::setCurrent(m_oldCurrent);
    // The tree is removed by its encoded path, ahead of QTemporaryDir's own clean-up, because
    // codePage932Names leaves file names that no QString leads back to.
    test::RemoveTree(QFile::encodeName(m_dir->path()));
    m_dir.reset();
}

// Shows a new window over the table and returns it only once it is active, or null if it never
// gets there; callers wrap the call in QVERIFY. The table must outlive the window.
Form2* TestTable::Open(PointTable& table)
{
    // Stored before the waits, so cleanup deletes the window even when it never comes up.
    m_form = new Form2(table);
    m_form->show();
    if (!QTest::qWaitForWindowExposed(m_form))
        return nullptr;
    // Focus and keys reach only an active window, so a test that types has to wait for this as
    // well as for the window being shown.
    m_form->activateWindow();
    if (!QTest::qWaitForWindowActive(m_form))
        return nullptr;
    return m_form;
}

// Finds a cell by object name, such as "Xbar(2)" for the third visible x cell. It gives null for
// an unknown name.
TextBox* TestTable::CellNamed(const QString& name) const
{
    return m_form->findChild<TextBox*>(name);
}

// Three cases by the text: null only moves the focus, empty clears the cell, and anything else
// replaces its contents. Moving the focus also makes the cell that had it before store its text.
void TestTable::FocusAndType(TextBox* cell, const QString& typed)
{
    cell->setFocus();
    QTRY_VERIFY(cell->hasFocus());
    if (typed.isNull())
        return;
    cell->selectAll();
    // Typing an empty string would send no key at all, so the selected text is removed with
    // Backspace.
    if (typed.isEmpty())
        QTest::keyClick(cell, Qt::Key_Backspace);
    else
        QTest::keyClicks(cell, typed);
    // Confirms that the cell took the text as typed, neither cut short nor altered, before the
    // test builds on it.
    QCOMPARE(cell->text(), typed);
}

// Opens the lower part of the window, where the save and load controls lie. The menu entry is a
// toggle, so it is triggered only while unchecked; a second call would otherwise close that part
// again.
void TestTable::Expand()
{
    if (!m_form->Menu2()->isChecked())
        m_form->Menu2()->trigger();
    QVERIFY(m_form->Menu2()->isChecked());
}

void TestTable::DoubleClickEntry(const QString& fileName)
{
    FileListBox* list = m_form->File1();
    // The position in FileNames is used as the row in the list widget, which holds as long as both
    // have the same order.
    const int index = list->FileNames().indexOf(fileName);
    QVERIFY2(index >= 0, qPrintable(fileName));
    const QPoint at = list->visualItemRect(list->item(index)).center();
    // The first click selects the entry, as the first half of a real double click does.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// Clicks through the real menu rather than triggering the action, because opening the popup
// affects the focus and clearWhileCellHasFocus is about just that.
void TestTable::OpenMenuAndClick(QAction* action)
{
    QMenuBar* bar = m_form->menuBar();
    QMenu* menu = m_form->Menu();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    // Returns only when the popup is gone, so the focus can go back to the window.
    QTRY_VERIFY(!menu->isVisible());
}

// Gives the text of one cell together with the row and LastRow before and after its commit;
// "stored" is the value CommitCell must return.
void TestTable::commitRules_data()
{
    QTest::addColumn<CellColumn>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<PointRow>("before");
    QTest::addColumn<int>("lastBefore");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<PointRow>("after");
    QTest::addColumn<int>("lastAfter");

    // A default row has an empty name, no x at all and y 0.
    const PointRow blank;
    const PointRow old{QStringLiteral("old"), 4.5, 3.0f};
    // Naming row 3 while LastRow is 0 takes LastRow to 3, because a named row counts as in use.
    QTest::newRow("name raises LastRow")
        << CellColumn::Name << 3 << "A" << blank << 0 << true
        << PointRow{QStringLiteral("A"), std::nullopt, 0.0f} << 3;
    // An empty text does not erase a name: "old" stays, and the commit reports that nothing was
    // stored.
    QTest::newRow("empty name stores nothing")
        << CellColumn::Name << 3 << "" << old << 0 << false << old << 0;
    QTest::newRow("one blank is a name")
        << CellColumn::Name << 5 << " " << blank << 2 << true
        << PointRow{QStringLiteral(" "), std::nullopt, 0.0f} << 5;
    // Row 1 lies below LastRow 4, which must not shrink. Blanks and the comma are part of the
    // name.
    QTest::newRow("name below LastRow, untrimmed")
        << CellColumn::Name << 1 << " a,b " << old << 4 << true
        << PointRow{QStringLiteral(" a,b "), 4.5, 3.0f} << 4;
    // -1 stands for no row in use, so the first name brings LastRow to 0.
    QTest::newRow("name after an empty file")
        << CellColumn::Name << 0 << "P" << blank << -1 << true
        << PointRow{QStringLiteral("P"), std::nullopt, 0.0f} << 0;
    // The number at the start counts and the rest is ignored. Row 20 lies beyond LastRow 3, yet an
    // x does not bring a row into use.
    QTest::newRow("12abc is 12, LastRow stays")
        << CellColumn::X << 20 << "12abc" << blank << 3 << true
        << PointRow{QString(), 12.0, 0.0f} << 3;
    // An x that was unset becomes a real 0 here, which is a change of the row and is reported as
    // stored.
    QTest::newRow("empty x becomes the number 0")
        << CellColumn::X << 2 << "" << blank << 0 << true << PointRow{QString(), 0.0, 0.0f} << 0;
    // 1e999 is more than a double can hold, so the commit is refused and 4.5 stays.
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
    // 1e39 fits a double but not a single, whose largest value is about 3.4e38. The limit is thus
    // the one of the y column, not of the parser.
    QTest::newRow("y beyond single range refused")
        << CellColumn::Y << 2 << "1e39" << old << 0 << false << old << 0;
    QTest::newRow("y beyond double range refused")
        << CellColumn::Y << 2 << "-1e400" << old << 0 << false << old << 0;
}

// Runs one commit straight on the table, without a window, and checks its result, the row, LastRow
// and then that no other row was touched.
void TestTable::commitRules()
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
    const Snapshot start(table);

    QCOMPARE(CommitCell(table, column, row, text), stored);
    QCOMPARE(table.Row(row)->name, after.name);
    QCOMPARE(table.Row(row)->x, after.x);
    QCOMPARE(table.Row(row)->y, after.y);
    QCOMPARE(table.LastRowInUse(), lastAfter);
    for (int r = 0; r < PointTable::RowCount; ++r) {
        if (r != row)
            QVERIFY(*table.Row(r) == start.rows[r]);
    }
}

void TestTable::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRectF>("twips"); // width 0: sized to its caption, only the place counts

    // The cell rows lie 360 twips apart from 480 on: Pname(4) is at 480 + 4 * 360 = 1920, Xbar(2)
    // at 1200 and Ybar(3) at 1560.
    QTest::newRow("Label1") << "Label1" << QRectF(120, 120, 735, 255);
    QTest::newRow("Label17") << "Label17" << QRectF(960, 120, 975, 255);
    QTest::newRow("Label18") << "Label18" << QRectF(2280, 120, 975, 255);
    QTest::newRow("Pname(0)") << "Pname(0)" << QRectF(120, 480, 735, 375);
    QTest::newRow("Pname(4)") << "Pname(4)" << QRectF(120, 1920, 735, 375);
    QTest::newRow("Xbar(2)") << "Xbar(2)" << QRectF(960, 1200, 1095, 375);
    QTest::newRow("Ybar(3)") << "Ybar(3)" << QRectF(2160, 1560, 1215, 375);
    QTest::newRow("Label2") << "Label2" << QRectF(840, 480, 0, 0);
    QTest::newRow("Label6") << "Label6" << QRectF(840, 1920, 0, 0);
    QTest::newRow("Label9") << "Label9" << QRectF(2040, 1200, 0, 0);
    QTest::newRow("Label16") << "Label16" << QRectF(3360, 1920, 255, 375);
    QTest::newRow("VScroll1") << "VScroll1" << QRectF(3600, 480, 255, 1815);
    QTest::newRow("Label20") << "Label20" << QRectF(120, 2640, 3735, 855);
    QTest::newRow("Label19") << "Label19" << QRectF(120, 3600, 1815, 255);
    QTest::newRow("Text1") << "Text1" << QRectF(2040, 3600, 1215, 270);
    QTest::newRow("Command1") << "Command1" << QRectF(240, 4080, 1575, 495);
    QTest::newRow("Command2") << "Command2" << QRectF(240, 4800, 1575, 495);
    QTest::newRow("File1") << "File1" << QRectF(2040, 4080, 1815, 1170);
}

// The window is never shown here, so the places must already be right when the constructor is
// done.
void TestTable::layout()
{
    QFETCH(QString, name);
    QFETCH(QRectF, twips);

    PointTable table;
    Form2 form(table);
    auto* widget = form.findChild<QWidget*>(name);
    QVERIFY2(widget, qPrintable(name));
    // Positions are relative to the parent, so the numbers mean nothing unless the control sits
    // directly on the client area.
    QCOMPARE(widget->parentWidget(), form.centralWidget());
    const QRect expected = TwipsRect(twips.left(), twips.top(), twips.width(), twips.height());
    // A label sized to its caption gets its width from the font, which differs between systems;
    // its corner is all that can be fixed.
    if (twips.width() == 0)
        QCOMPARE(widget->pos(), expected.topLeft());
    else
        QCOMPARE(widget->geometry(), expected);
}

void TestTable::captionsFontsAndColours()
{
    PointTable table;
    Form2 form(table);

    QCOMPARE(form.windowTitle(), QStringLiteral("点の座標データ"));
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(form.centralWidget()->palette().color(QPalette::Window), QColor(192, 192, 192));

    const auto label = [&](const QString& name) { return form.findChild<Label*>(name); };
    // The long caption contains runs of two and eight ideographic spaces. They are built from
    // their code, since they can hardly be counted in a literal.
    const QList<std::tuple<QString, QString, QColor>> labels = {
        {"Label1", "点の名前", Qt::white},
        {"Label17", "横軸の座標", Qt::white},
        {"Label18", "縦軸の座標", Qt::white},
        {"Label3", "(", Qt::white},
        {"Label8", ",", Qt::white},
        {"Label15", ")", Qt::white},
        {"Label19", "保存するデータの名前", QColor(224, 224, 224)},
        {"Label20",
         QStringLiteral("点の座標データを保存する時、名前を入れて、")
             + QString(2, QChar(0x3000))
             + QStringLiteral("「保存する」ボタンを押してください。")
             + QString(8, QChar(0x3000))
             + QStringLiteral("また、読み出す時は、「読み出す」ボタンを押し、右のリストから選択してください"),
         QColor(224, 224, 224)},
    };
    for (const auto& [name, caption, colour] : labels) {
        Label* l = label(name);
        // A misspelt name gives a null label; this reports the name instead of crashing on the
        // next line.
        QVERIFY2(l, qPrintable(name));
        QCOMPARE(l->Caption(), caption);
        QCOMPARE(l->BackColor(), colour);
    }
    QVERIFY(label("Label20")->wordWrap());
    for (const char* name : {"Label2", "Label11", "Label12", "Label16"})
        QCOMPARE(label(name)->font(), JapaneseFont(18, true));
    // Label4 and Label10 grow with their captions, while Label14 keeps a set size, as Label16 does
    // in the layout data.
    QVERIFY(label("Label4")->AutoSize());
    QVERIFY(label("Label10")->AutoSize());
    QVERIFY(!label("Label14")->AutoSize());

    // Only the name cells have a frame; the x and y cells stand between the bracket and comma
    // labels without one.
    for (int r = 0; r < VisibleRows; ++r) {
        for (TextBox* cell : {form.Pname(r), form.Xbar(r), form.Ybar(r)})
            QCOMPARE(cell->font(), JapaneseFont(12, true));
        QVERIFY(form.Pname(r)->hasFrame());
        QVERIFY(!form.Xbar(r)->hasFrame());
        QVERIFY(!form.Ybar(r)->hasFrame());
    }

    QCOMPARE(form.Command1()->text(), QStringLiteral("データを保存する"));
    QCOMPARE(form.Command2()->text(), QStringLiteral("データを読み出す"));
    QCOMPARE(form.Text1()->text(), QStringLiteral("point"));
    QVERIFY(form.File1()->isHidden());
    QCOMPARE(form.VScroll1()->minimum(), 0);
    // The value is the table row in the topmost cell. At 95 the five cells show rows 95..99, so
    // row 100 can be loaded and saved but not scrolled to.
    QCOMPARE(form.VScroll1()->maximum(), 95);
    QCOMPARE(form.VScroll1()->singleStep(), 1);
    QCOMPARE(form.VScroll1()->pageStep(), 5);
    QCOMPARE(form.VScroll1()->value(), 0);

    const QList<QAction*> menus = form.menuBar()->actions();
    QCOMPARE(menus.size(), 1);
    QCOMPARE(menus[0]->text(), QStringLiteral("メニュー"));
    QCOMPARE(form.Menu()->actions(), (QList<QAction*>{form.Menu1(), form.Menu2()}));
    QCOMPARE(form.Menu1()->text(), QStringLiteral("座標データのクリア"));
    QCOMPARE(form.Menu2()->text(), QStringLiteral("データのセーブ・ロード"));
    QVERIFY(!form.Menu1()->isCheckable());
    QVERIFY(form.Menu2()->isCheckable());
    QVERIFY(!form.Menu2()->isChecked());
}

void TestTable::accessibleNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("accessible");
    // The spoken numbers count from 1 and the object names from 0, so Pname(4) is announced as 5.
    QTest::newRow("Pname(0)") << "Pname(0)" << "点の名前 1";
    QTest::newRow("Pname(4)") << "Pname(4)" << "点の名前 5";
    QTest::newRow("Xbar(2)") << "Xbar(2)" << "横軸の座標 3";
    QTest::newRow("Ybar(0)") << "Ybar(0)" << "縦軸の座標 1";
    QTest::newRow("Ybar(4)") << "Ybar(4)" << "縦軸の座標 5";
    QTest::newRow("Label1") << "Label1" << "点の名前";
    QTest::newRow("Label19") << "Label19" << "保存するデータの名前";
    QTest::newRow("Command1") << "Command1" << "データを保存する";
    QTest::newRow("Command2") << "Command2" << "データを読み出す";
}

void TestTable::accessibleNames()
{
    QFETCH(QString, name);
    QFETCH(QString, accessible);
    PointTable table;
    Form2 form(table);
    auto* widget = form.findChild<QWidget*>(name);
    QVERIFY2(widget, qPrintable(name));
    QCOMPARE(widget->accessibleName(), accessible);

    // The controls without a caption of their own still get a distinct name.
    QSet<QString> names;
    // The casts give the three controls one common type, without which the braces would not form a
    // list to loop over.
    for (QWidget* other : {static_cast<QWidget*>(form.VScroll1()),
                           static_cast<QWidget*>(form.Text1()),
                           static_cast<QWidget*>(form.File1())}) {
        QVERIFY(!other->accessibleName().isEmpty());
        names.insert(other->accessibleName());
    }
    // A name used twice would leave fewer than three in the set.
    QCOMPARE(names.size(), 3);
}

// Walks the whole focus chain by Tab and compares the object names met on the way.
void TestTable::tabOrder()
{
    PointTable table;
    QVERIFY(Open(table));
    Expand();
    // Tab passes over hidden controls, so the list has to be showing for File1 to be the last
    // stop.
    QTest::mouseClick(m_form->Command2(), Qt::LeftButton);
    QVERIFY(m_form->File1()->isVisible());
    m_form->Pname(0)->setFocus();
    QTRY_VERIFY(m_form->Pname(0)->hasFocus());

    // The chain does not run row by row: after the five names come x and y of the first row, then
    // the other x cells, then the other y cells. Changing the order in which controls are set up
    // would show here.
    const QStringList expected = {
        "Pname(0)", "Pname(1)", "Pname(2)", "Pname(3)", "Pname(4)", "Xbar(0)", "Ybar(0)",
        "Xbar(1)",  "Xbar(2)",  "Xbar(3)",  "Xbar(4)",  "Ybar(1)",  "Ybar(2)", "Ybar(3)",
        "Ybar(4)",  "VScroll1", "Command1", "Command2", "Text1",    "File1"};
    QStringList seen{QApplication::focusWidget()->objectName()};
    // The name of the starting cell is already in the list, so 19 Tabs make up the 20 names.
    for (int i = 1; i < expected.size(); ++i) {
        QTest::keyClick(m_form->windowHandle(), Qt::Key_Tab);
        seen << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(seen, expected);
}

void TestTable::expandAndCollapse()
{
    PointTable table;
    QVERIFY(Open(table));
    QWidget* client = m_form->centralWidget();
    // Only the height differs between the two states, 2430 or 5400 twips; the width stays 3945.
    const QSize collapsed(TwipsToPixels(3945), TwipsToPixels(2430));
    const QSize expanded(TwipsToPixels(3945), TwipsToPixels(5400));
    QCOMPARE(client->size(), collapsed);
    // Resizing must happen in place. The position is compared once the window has gone both ways.
    const QPoint framePos = m_form->pos();

    m_form->Menu2()->trigger();
    QVERIFY(m_form->Menu2()->isChecked());
    // The window system may apply the new size a little later, hence the retrying compare.
    QTRY_COMPARE(client->size(), expanded);
    // These two reach down furthest: Command2 ends at 4800 + 495 = 5295 and File1 at 5250 twips,
    // both within 5400.
    for (QWidget* lowest : {static_cast<QWidget*>(m_form->Command2()),
                            static_cast<QWidget*>(m_form->File1())})
        QVERIFY(lowest->geometry().bottom() < client->height());

    m_form->Menu2()->trigger();
    QVERIFY(!m_form->Menu2()->isChecked());
    QTRY_COMPARE(client->size(), collapsed);
    // Collapsed, the client ends just above the line.
    QVERIFY(m_form->findChild<QWidget*>("Line1")->geometry().top() >= client->height() - 1);
    QCOMPARE(m_form->pos(), framePos);
}

// The same row can read differently by the way it was filled in: loadFill is the text right after
// opening, scrollFill the text once the scroll bar has moved.
void TestTable::fills_data()
{
    QTest::addColumn<PointRow>("row");
    QTest::addColumn<QStringList>("loadFill");
    QTest::addColumn<QStringList>("scrollFill");

    // An unset x shows as "0" at opening but as an empty cell after scrolling, though the table
    // holds the same thing both times.
    QTest::newRow("never set")
        << PointRow{} << QStringList{"", "0", "0"} << QStringList{"", "", "0"};
    // Seven digits of 12345678 are 12345680. The opening fill writes that out, the scroll fill
    // puts it in exponent form.
    QTest::newRow("y in exponent form")
        << PointRow{QStringLiteral("大"), 1.5, 12345678.0f}
        << QStringList{"大", "1.5", "12345680"} << QStringList{"大", "1.5", "1.234568E+07"};
    // A double shows 15 digits and a single 7, so 0.1f reads 0.1 and a third is cut after 15
    // threes.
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

void TestTable::fills()
{
    QFETCH(PointRow, row);
    QFETCH(QStringList, loadFill);
    QFETCH(QStringList, scrollFill);

    PointTable table;
    // Row 2 is in the third cell at scroll 0 and in the second at scroll 1, so both fills of it
    // can be seen from the top of the table.
    QVERIFY(table.SetRow(2, row));
    QVERIFY(table.SetRow(99, PointRow{QStringLiteral("末"), 9.0, 9.0f}));
    QVERIFY(Open(table));
    // A filled cell shows its text from the start: the cursor is at 0 in each.
    const auto texts = [&](int r) {
        // Returns the place of a wrong cursor instead of the texts, so the failing compare prints
        // which cell is at fault and where its cursor stood.
        for (TextBox* cell : {m_form->Pname(r), m_form->Xbar(r), m_form->Ybar(r)}) {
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

    m_form->VScroll1()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(m_form->ScrollValue(), 1);
    QCOMPARE(texts(1), scrollFill);
    // Back at 0, row 2 is in the same cell as at opening but keeps the scroll form: the opening
    // fill does not come again.
    m_form->VScroll1()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    QCOMPARE(texts(2), scrollFill);
    QCOMPARE(texts(0), (QStringList{"", "", "0"}));

    // A fill never writes the table, and the far end shows rows 95..99.
    m_form->SetScrollValue(95);
    // The fifth cell at 95 is row 95 + 4 = 99, filled above to mark the far end.
    QCOMPARE(m_form->Pname(4)->text(), QStringLiteral("末"));
    QCOMPARE(m_form->Xbar(4)->text(), QStringLiteral("9"));
    QVERIFY(*table.Row(2) == row);
    QVERIFY(!table.Row(0)->x.has_value());
}

// Closing and reopening resets what belongs to the window, such as scroll, menu check, height,
// data name and list, but nothing that belongs to the table.
void TestTable::reopeningResets()
{
    PointTable table;
    QVERIFY(table.SetRow(12, PointRow{QStringLiteral("M"), std::nullopt, 2.5f}));
    QVERIFY(Open(table));
    // Filling row 12 through SetRow did not count it as in use; opening a table whose LastRow was
    // never set makes it 0.
    QCOMPARE(table.LastRow(), std::optional<std::int16_t>(0));

    m_form->SetScrollValue(10);
    // At scroll 10 the fourth cell is row 10 + 3 = 13. Moving to the scroll bar stores the name,
    // and that raises LastRow to 13.
    FocusAndType(m_form->Pname(3), QStringLiteral("Q"));
    m_form->VScroll1()->setFocus();
    QTRY_COMPARE(table.LastRowInUse(), 13);
    Expand();
    m_form->Text1()->setText(QStringLiteral("other"));
    QTest::mouseClick(m_form->Command2(), Qt::LeftButton);
    QVERIFY(m_form->File1()->isVisible());

    m_form->close();
    // Closing deletes the window, which the QPointer shows by turning null. The table is read only
    // after that.
    QTRY_VERIFY(m_form.isNull());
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
    // Rows 0..4 were never set, so each reads empty, 0, 0 in the opening fill.
    QCOMPARE(CellTexts(*m_form), (QStringList{"", "0", "0", "", "0", "0", "", "0", "0", "", "0",
                                              "0", "", "0", "0"}));

    // So a save right after reopening writes every row in use, not row 0 alone.
    Expand();
    BoxAnswerer answerer;
    QTest::mouseClick(m_form->Command1(), Qt::LeftButton);
    QTRY_COMPARE(answerer.Boxes().size(), 1);
    QCOMPARE(answerer.Boxes().at(0).title, QStringLiteral("保存完了！"));
    const QList<QByteArray> records = ReadAll("point.kq").split('\n');
    QCOMPARE(records.size(), 14 + 1); // rows 0..13, each ending in CR LF
    // Splitting at LF leaves the CR on each record and one empty piece after the last. Row 12 has
    // no x, hence the two commas in a row.
    QCOMPARE(records.at(12), QByteArray("\"M\",,2.5\r"));
    QCOMPARE(records.at(13), QByteArray("\"Q\",,0\r"));
}

// Opening must set LastRow only when it was never set; any value already there, -1 included, is an
// answer and stays.
void TestTable::loadStepKeepsLastRow_data()
{
    QTest::addColumn<int>("before"); // -2: never set
    QTest::addColumn<int>("after");
    QTest::newRow("never set becomes 0") << -2 << 0;
    QTest::newRow("no row in use stays so") << -1 << -1;
    QTest::newRow("row 0") << 0 << 0;
    QTest::newRow("three rows typed") << 2 << 2;
    // 101 records fill rows 0..100, and LastRow 100 must survive although the scroll bar does not
    // reach that row.
    QTest::newRow("a file of 101 records") << 100 << 100;
}

void TestTable::loadStepKeepsLastRow()
{
    QFETCH(int, before);
    QFETCH(int, after);
    PointTable table;
    QVERIFY(table.SetRow(1, PointRow{QStringLiteral("B"), 2.0, 3.0f}));
    // The marker -2 is not passed to the table; leaving the call out is what "never set" means.
    if (before != -2)
        QVERIFY(table.SetLastRow(before));
    const Snapshot rows(table);
    QVERIFY(Open(table));
    QCOMPARE(table.LastRow(), std::optional<std::int16_t>(after));
    QVERIFY(Rows(table) == rows.rows);
    QCOMPARE(m_form->Pname(1)->text(), QStringLiteral("B"));
}

// "writes" is in the form Writes produces, with values only if it contains "=". Table rows in it
// are scroll plus cell number, not cell numbers.
void TestTable::navigation_data()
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
    // The cell stands for row 10 + 2 = 12. The name goes back unchanged, but storing it raises
    // LastRow, which is the one difference reported.
    QTest::newRow("Enter: name to x")
        << "Pname(2)" << 10 << unchecked << int(Qt::Key_Return) << none << "Xbar(2)" << 10
        << "last=12" << "12.3333333333333";
    QTest::newRow("keypad Enter: name to x")
        << "Pname(1)" << 0 << unchecked << int(Qt::Key_Enter) << int(Qt::KeypadModifier)
        << "Xbar(1)" << 0 << "last=1" << unchecked;
    // Leaving an x cell by key stores it even if nothing was typed: the 15 digits shown are not
    // the exact third in the table, so x1 changes.
    QTest::newRow("Enter: x to y")
        << "Xbar(1)" << 0 << unchecked << int(Qt::Key_Return) << none << "Ybar(1)" << 0 << "x1"
        << unchecked;
    QTest::newRow("Enter: y to next name")
        << "Ybar(2)" << 0 << unchecked << int(Qt::Key_Return) << none << "Pname(3)" << 0 << "y2"
        << "N3";
    // 7.5 is stored in row 3 + 4 = 7, then the window scrolls to 4 and the same cell shows row 8.
    // The focus leaves it only after that, so row 8's shown text is stored too, as 1.234647E+07.
    QTest::newRow("Enter: bottom y scrolls")
        << "Ybar(4)" << 3 << "7.5" << int(Qt::Key_Return) << none << "Pname(4)" << 4
        << "y7=7.5 y8=1.234647E+07" << "N8";
    // At 95 there is no further row to scroll to. The focus stays in the cell, so the typed 7.5
    // remains there unstored.
    QTest::newRow("Enter: bottom y at 95")
        << "Ybar(4)" << 95 << "7.5" << int(Qt::Key_Return) << none << "Ybar(4)" << 95 << ""
        << "7.5";
    QTest::newRow("Up: within x column")
        << "Xbar(2)" << 0 << unchecked << int(Qt::Key_Up) << none << "Xbar(1)" << 0 << "x2"
        << unchecked;
    // The focus stays in the top cell while the rows move under it, and the new fill overwrites
    // the typed 9. The cell now shows row 4, where 12346071 reads 1.234607E+07.
    QTest::newRow("Up: top y scrolls, typed text dropped")
        << "Ybar(0)" << 5 << "9" << int(Qt::Key_Up) << none << "Ybar(0)" << 4 << ""
        << "1.234607E+07";
    QTest::newRow("Up: top x at 0")
        << "Xbar(0)" << 0 << "9" << int(Qt::Key_Up) << none << "Xbar(0)" << 0 << "" << "9";
    QTest::newRow("Down: within y column")
        << "Ybar(1)" << 0 << unchecked << int(Qt::Key_Down) << none << "Ybar(2)" << 0 << "y1"
        << unchecked;
    // Unlike Up at the top, Down at the bottom stores before it scrolls: 6 goes to row 3 + 4 = 7,
    // and the cell then shows row 8.
    QTest::newRow("Down: bottom x commits, scrolls")
        << "Xbar(4)" << 3 << "6" << int(Qt::Key_Down) << none << "Xbar(4)" << 4 << "x7=6"
        << "8.33333333333333";
    QTest::newRow("Down: bottom y at 95")
        << "Ybar(4)" << 95 << "6" << int(Qt::Key_Down) << none << "Ybar(4)" << 95 << "" << "6";
    QTest::newRow("Down with Shift: same")
        << "Xbar(0)" << 0 << unchecked << int(Qt::Key_Down) << int(Qt::ShiftModifier)
        << "Xbar(1)" << 0 << "x0" << unchecked;
    // The arrow keys move only in the x and y columns; from a name cell it is Enter that leads on.
    QTest::newRow("Down in a name: nothing")
        << "Pname(2)" << 0 << unchecked << int(Qt::Key_Down) << none << "Pname(2)" << 0 << ""
        << unchecked;
    QTest::newRow("other key: nothing")
        << "Xbar(4)" << 3 << unchecked << int(Qt::Key_PageDown) << none << "Xbar(4)" << 3 << ""
        << unchecked;
}

// Puts the focus in a cell, types if asked, sends one key and checks where the focus, the scroll
// position and the table end up.
void TestTable::navigation()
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
    m_form->SetScrollValue(scroll);
    TextBox* startCell = CellNamed(start);
    QVERIFY(startCell);
    startCell->setFocus();
    QTRY_VERIFY(startCell->hasFocus());
    if (!typed.isNull()) {
        startCell->selectAll();
        QTest::keyClicks(startCell, typed);
    }
    // Taken with the text typed but not stored. Leaving the first name cell on the way to the
    // start cell has already raised LastRow if it was going to.
    const Snapshot before(table);

    // Sent to the window, so the key takes the normal route to whichever control has the focus.
    QTest::keyClick(m_form->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    auto* focused = qobject_cast<TextBox*>(QApplication::focusWidget());
    QVERIFY(focused);
    QCOMPARE(focused->objectName(), focus);
    // The window's own record of the focus must agree with Qt's after the move.
    QCOMPARE(m_form->Tracker()->Current(), static_cast<QWidget*>(focused));
    QCOMPARE(m_form->ScrollValue(), scrollAfter);
    QCOMPARE(Writes(before, table, writes.contains(u'=')), writes);
    if (!focusText.isNull())
        QCOMPARE(focused->text(), focusText);
    // A cell entered by key has its whole text selected, so typing replaces it. If the focus did
    // not move, nothing new was selected and the check is left out.
    if (focused != startCell)
        QCOMPARE(focused->selectedText(), focused->text());
    // The top cell tells that the cells were really refilled for the new position, not just the
    // scroll value changed.
    QCOMPARE(m_form->Pname(0)->text(), table.Row(scrollAfter)->name);
}

void TestTable::typedTextAfterLeavingAndScrolling_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("writes");
    QTest::addColumn<QString>("shownAfterScroll");

    // Leaving stores 12 but keeps "12abc" in the cell; the tidy "12" appears only when scrolling
    // fills it anew.
    QTest::newRow("12abc") << "Xbar(0)" << "12abc" << "x0=12" << "12";
    QTest::newRow("empty x") << "Xbar(0)" << "" << "x0=0" << "0";
    // The refused text leaves x unset, and an unset x is an empty cell in the scroll fill.
    QTest::newRow("x beyond double") << "Xbar(0)" << "-1e999" << "" << "";
    // 4e38 is just above the largest single, so the old 0.5 is still in the table and comes back.
    QTest::newRow("y beyond single") << "Ybar(0)" << "4e38" << "" << "0.5";
    QTest::newRow("empty name") << "Pname(0)" << "" << "" << "old";
    // The token carries the blank itself, which together with the separator makes two spaces
    // before "last=0".
    QTest::newRow("name of one blank") << "Pname(0)" << " " << "n0=  last=0" << " ";
}

void TestTable::typedTextAfterLeavingAndScrolling()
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
    // Taken after the move into the cell: when that move leaves Pname(0), its "old" is stored and
    // LastRow goes to 0. For the Pname(0) rows there is no move, so LastRow is still -1 here.
    const Snapshot before(table);

    m_form->Pname(3)->setFocus();
    QTRY_VERIFY(m_form->Pname(3)->hasFocus());
    QCOMPARE(Writes(before, table, true), writes);
    QCOMPARE(box->text(), typed); // leaving never rewrites the cell

    // Scrolling away and back makes the cell read its row again, which shows what was really
    // stored.
    m_form->SetScrollValue(1);
    m_form->SetScrollValue(0);
    QCOMPARE(box->text(), shownAfterScroll);
}

// Only names bring rows into use. Each edit gives the scroll value, the cell and the text, so the
// row is the first number plus the cell's index.
void TestTable::lastRowGrowth_data()
{
    QTest::addColumn<QStringList>("edits"); // "scroll|cell|text"
    QTest::addColumn<int>("lastRow");

    QTest::newRow("name at 10, row 2") << QStringList{"10|Pname(2)|A"} << 12;
    // After row 12 come rows 0 + 1 = 1 and 5 + 4 = 9; both are lower, so LastRow stays at 12.
    QTest::newRow("then a lower name")
        << QStringList{"10|Pname(2)|A", "0|Pname(1)|B", "5|Pname(4)|C"} << 12;
    QTest::newRow("x and y without name") << QStringList{"20|Xbar(3)|1", "20|Ybar(3)|2"} << 0;
    QTest::newRow("empty name") << QStringList{"30|Pname(4)|"} << 0;
    QTest::newRow("name of one blank") << QStringList{"30|Pname(4)| "} << 34;
    // 95 + 4 = 99 is the highest row that can be typed into, one short of the table's last.
    QTest::newRow("last reachable row") << QStringList{"95|Pname(4)|Z"} << 99;
}

void TestTable::lastRowGrowth()
{
    QFETCH(QStringList, edits);
    QFETCH(int, lastRow);

    PointTable table;
    QVERIFY(Open(table));
    QCOMPARE(table.LastRow(), std::optional<std::int16_t>(0)); // set by the load step
    for (const QString& edit : edits) {
        const QStringList parts = edit.split(u'|');
        m_form->SetScrollValue(parts[0].toInt());
        // An empty third part becomes a null string, so the cell is entered and left again without
        // a key.
        FocusAndType(CellNamed(parts[1]), parts[2].isEmpty() ? QString() : parts[2]);
        m_form->VScroll1()->setFocus(); // leave the cell without entering another one
        QTRY_VERIFY(m_form->VScroll1()->hasFocus());
    }
    QCOMPARE(table.LastRowInUse(), lastRow);
}

// The clear empties all visible cells, but row 11 lies beyond LastRow 5 and keeps its values in
// the table. Leaving the emptied cell then stores its empty text by the column's rule: 0 for x and
// y, nothing for a name.
void TestTable::clearWhileCellHasFocus_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("row11AfterLeaving"); // the cell's row lies beyond LastRow

    QTest::newRow("x cell") << "Xbar(1)" << "x11=0";
    QTest::newRow("y cell") << "Ybar(1)" << "y11=0";
    QTest::newRow("name cell") << "Pname(1)" << "";
}

void TestTable::clearWhileCellHasFocus()
{
    QFETCH(QString, cell);
    QFETCH(QString, row11AfterLeaving);

    PointTable table;
    for (int r = 0; r <= 11; ++r)
        QVERIFY(table.SetRow(r, PointRow{QStringLiteral("N%1").arg(r), r + 0.5, r + 0.25f}));
    QVERIFY(Open(table));
    m_form->SetScrollValue(10);
    TextBox* box = CellNamed(cell);
    // At scroll 10 the second cell is row 11, which is outside the rows to be cleared.
    FocusAndType(box, QStringLiteral("7"));
    QVERIFY(table.SetLastRow(5)); // after the focus moves, which stored row 10's name
    const Snapshot before(table);

    // Opening the menu takes the focus to the popup only: the typed 7 is not stored.
    OpenMenuAndClick(m_form->Menu1());
    // Only rows 0..5 are cleared, each to an empty name, x as the number 0 and y 0; rows 6..11 do
    // not appear. A 7 stored on the way would show as a token of row 11.
    QCOMPARE(Writes(before, table, true),
             QStringLiteral("n0= x0=0 y0=0 n1= x1=0 y1=0 n2= x2=0 y2=0 n3= x3=0 y3=0 "
                            "n4= x4=0 y4=0 n5= x5=0 y5=0 last=0"));
    // All 15 cells go blank, those of rows the table still holds included.
    QCOMPARE(CellTexts(*m_form), QStringList(15, QString()));
    QCOMPARE(m_form->ScrollValue(), 10);
    QTRY_VERIFY(box->hasFocus());

    // A second snapshot separates what leaving the cell writes from what the clear wrote.
    const Snapshot cleared(table);
    m_form->VScroll1()->setFocus();
    QTRY_VERIFY(m_form->VScroll1()->hasFocus());
    QCOMPARE(Writes(cleared, table, true), row11AfterLeaving);
}

// Leaving the window, by switching or by closing, stores text that was typed but not yet
// committed.
void TestTable::uncommittedTextOnLeavingWindow_data()
{
    QTest::addColumn<bool>("close");
    QTest::addColumn<int>("scroll");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("typed"); // null: nothing typed
    QTest::addColumn<QString>("writes");

    // The second cell at scroll 3 is row 4, so the typed 5 lands in x4.
    QTest::newRow("switch: typed x") << false << 3 << "Xbar(1)" << "5" << "x4=5";
    QTest::newRow("switch: typed name") << false << 3 << "Pname(2)" << "Q" << "n5=Q last=5";
    // The scroll fill shows the unset x as an empty cell. Storing that text would turn it into 0,
    // so an untouched cell must not be stored when the window is left.
    QTest::newRow("switch: refilled empty x untouched") << false << 1 << "Xbar(0)" << QString()
                                                        << "";
    QTest::newRow("switch: typed x out of range") << false << 0 << "Xbar(0)" << "1e999" << "";
    QTest::newRow("close: typed y") << true << 0 << "Ybar(2)" << "8" << "y2=8";
    QTest::newRow("close: refilled empty x untouched") << true << 2 << "Xbar(3)" << QString()
                                                       << "";
}

void TestTable::uncommittedTextOnLeavingWindow()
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
        m_form->close();
        QTRY_VERIFY(m_form.isNull());
    } else {
        // Another real window has to take over the activation; this is what makes the form lose
        // it. It lives on the stack and goes at the end of the branch.
        QWidget other;
        other.setWindowTitle(QStringLiteral("other"));
        other.resize(100, 100);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTRY_VERIFY(!m_form->isActiveWindow());
        QCOMPARE(Writes(before, table, true), writes);
        // Coming back and leaving again must not store a second time.
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form));
        // The second round starts from what the first one left, so it has to come out with no
        // change at all.
        const Snapshot back(table);
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QCOMPARE(Writes(back, table, true), QString());
        return;
    }
    // Reached only after closing. The form is gone by then, but the table belongs to the test and
    // can still be read.
    QCOMPARE(Writes(before, table, true), writes);
}

void TestTable::saveWritesFile_data()
{
    QTest::addColumn<QString>("dataName");
    QTest::addColumn<QList<PointRow>>("rows");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");

    // The unset x of B is written as an empty field and y always has a value. 3.14159265 shows the
    // two precisions: whole as a double x, 3.141593 as a single y.
    QTest::newRow("point")
        << "point"
        << QList<PointRow>{{QStringLiteral("A"), 2.5, 3.0f},
                           {QStringLiteral("B"), std::nullopt, 0.0f},
                           {QStringLiteral("C"), -1.25, 12.5f},
                           {QStringLiteral("P"), 3.14159265, 3.14159265f}}
        << "point.kq"
        << QByteArray("\"A\",2.5,3\r\n\"B\",,0\r\n\"C\",-1.25,12.5\r\n\"P\",3.14159265,3.141593\r\n");
    // An empty data name is allowed and leaves just the extension as the file name.
    QTest::newRow("empty data name")
        << "" << QList<PointRow>{PointRow{}} << ".kq" << QByteArray("\"\",,0\r\n");
    // The contents are code page 932, where 点 is the two bytes 93 5F, while the file name is
    // looked up from the QString.
    QTest::newRow("Japanese names")
        << "点のデータ" << QList<PointRow>{{QStringLiteral("点A"), 2.5, 3.0f}} << "点のデータ.kq"
        << QByteArray::fromHex("22935F41222C322E352C330D0A");
}

void TestTable::saveWritesFile()
{
    QFETCH(QString, dataName);
    QFETCH(QList<PointRow>, rows);
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);

    PointTable table;
    for (int r = 0; r < rows.size(); ++r)
        QVERIFY(table.SetRow(r, rows[r]));
    // A filled row just past LastRow; the file must end before it.
    QVERIFY(table.SetRow(rows.size(), PointRow{QStringLiteral("beyond"), 1.0, 1.0f}));
    QVERIFY(Open(table));
    // Set after Open, which turns a LastRow that was never set into 0.
    QVERIFY(table.SetLastRow(rows.size() - 1));
    Expand();
    m_form->Text1()->setText(dataName);

    BoxAnswerer answerer;
    QTest::mouseClick(m_form->Command1(), Qt::LeftButton);
    QTRY_COMPARE(answerer.Boxes().size(), 1);
    const auto& box = answerer.Boxes().first();
    QCOMPARE(box.text, QStringLiteral("ファイル名「") + dataName + QStringLiteral("」で、保存しました"));
    QCOMPARE(box.title, QStringLiteral("保存完了！"));
    // The message of a successful save carries the warning icon as well, so the title is what
    // tells it from a refusal.
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    QCOMPARE(ReadAll(fileName), bytes);
    // The new file must be the only one, with nothing temporary left beside it. Hidden files are
    // listed too, as ".kq" is one on Unix.
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden), QStringList{fileName});
    QVERIFY(m_form->File1()->FileNames().contains(fileName));
    // The save refreshes the list but does not bring it up; that is what Command2 does.
    QVERIFY(m_form->File1()->isHidden());
}

void TestTable::saveReplacesFile()
{
    // The old contents are longer than the new, so a remainder left behind after the write would
    // show.
    QVERIFY(WriteAll("point.kq", "\"old\",1,1\r\n\"older\",2,2\r\n"));
    PointTable table;
    QVERIFY(table.SetRow(0, PointRow{QStringLiteral("new"), std::nullopt, 0.5f}));
    QVERIFY(Open(table));
    Expand();
    // A cell being edited reaches the table when the button takes the focus.
    FocusAndType(m_form->Xbar(0), QStringLiteral("4"));

    BoxAnswerer answerer;
    QTest::mouseClick(m_form->Command1(), Qt::LeftButton);
    QTRY_COMPARE(answerer.Boxes().size(), 1);
    QCOMPARE(answerer.Boxes().first().title, QStringLiteral("保存完了！"));
    QCOMPARE(ReadAll("point.kq"), QByteArray("\"new\",4,0.5\r\n"));
}

void TestTable::listReadAtCreationAndAtSave()
{
    QVERIFY(WriteAll("a.kq", ""));
    QVERIFY(WriteAll(".kq", ""));
    QVERIFY(WriteAll("b.txt", ""));
    QVERIFY(QDir().mkdir("sub"));
    // Only regular files of this folder whose names end in .kq exactly.
    QVERIFY(WriteAll("A.KQ", ""));
#ifndef Q_OS_WIN // Windows has no FIFOs, and QFile::link makes a shell shortcut there
    QVERIFY(QFile::link("a.kq", "link.kq"));
    QVERIFY(::mkfifo("pipe.kq", 0600) == 0);
#endif
    QVERIFY(QDir().mkdir("sub.kq"));
    PointTable table;
    QVERIFY(Open(table));
    // Left out are the other extension, the capital .KQ, the folder sub.kq and, where they exist,
    // the link and the FIFO.
    QCOMPARE(SetOf(m_form->File1()->FileNames()), (QSet<QString>{".kq", "a.kq"}));

    // Arrives after the list was read at creation. Opening the list must not pick it up, but the
    // save later on must.
    QVERIFY(WriteAll("c.kq", ""));
    Expand();
    QTest::mouseClick(m_form->Command2(), Qt::LeftButton);
    QVERIFY(m_form->File1()->isVisible());
    QCOMPARE(SetOf(m_form->File1()->FileNames()), (QSet<QString>{".kq", "a.kq"}));

    BoxAnswerer answerer;
    QTest::mouseClick(m_form->Command1(), Qt::LeftButton);
    QTRY_COMPARE(answerer.Boxes().size(), 1);
    // Reading again at the save brings in both the file just written and c.kq.
    QCOMPARE(SetOf(m_form->File1()->FileNames()),
             (QSet<QString>{".kq", "a.kq", "c.kq", "point.kq"}));
    QVERIFY(m_form->File1()->isVisible());
}

void TestTable::refusedSaveChangesNothing_data()
{
    QTest::addColumn<QString>("dataName");
    QTest::addColumn<QString>("badName"); // stored in row 1; null for none
    QTest::addColumn<QString>("blocker"); // what stands under the name blocked.kq; empty for nothing
    QTest::addColumn<QString>("reason");  // the start of the message

    // Ends at the opening bracket, because what follows names the kind of thing found and differs
    // from row to row.
    const QString notAFile = QStringLiteral("「blocked.kq」を保存できませんでした。「blocked.kq」はファイルではありません (");
    QTest::newRow("path in data name") << "../point" << QString() << QString()
                                       << QStringLiteral("名前「../point」には「/」や「\\」は使えません。");
    QTest::newRow("slash in data name") << "a/point" << QString() << QString()
                                        << QStringLiteral("名前「a/point」には「/」や「\\」は使えません。");
    QTest::newRow("data name .") << "." << QString() << QString() << QStringLiteral("名前「.」は使えません。");
    QTest::newRow("data name ..") << ".." << QString() << QString() << QStringLiteral("名前「..」は使えません。");
    // 253 letters and ".kq" make 256 bytes, one more than the 255 that common Linux file systems
    // allow for a name.
    QTest::newRow("data name too long") << QString(253, u'a') << QString() << QString()
                                        << QStringLiteral("データの名前が長すぎます。");
    QTest::newRow("double quote in a name") << "point" << "a\"b" << QString()
                                            << QStringLiteral("2 行目の点の名前に、ファイルに保存できない文字 「\"」(U+0022) があります。");
    QTest::newRow("name outside code page 932") << "point" << "x\U0001F600" << QString()
                                                << QStringLiteral("2 行目の点の名前に、ファイルに保存できない文字 「\U0001F600」(U+1F600) があります。");
    QTest::newRow("a folder has the name") << "blocked" << QString() << "folder" << notAFile;
    QTest::newRow("a link to a file elsewhere has the name") << "blocked" << QString() << "link" << notAFile;
    // The target does not exist. A save that followed the link would create it in the other
    // folder.
    QTest::newRow("a dangling link has the name") << "blocked" << QString() << "dangling link" << notAFile;
    QTest::newRow("a FIFO has the name") << "blocked" << QString() << "FIFO" << notAFile;
}

// Tries a save that has to be turned down and then checks that this folder, the folder a link
// points to, the list and the table are all as before.
void TestTable::refusedSaveChangesNothing()
{
    QFETCH(QString, dataName);
    QFETCH(QString, badName);
    QFETCH(QString, blocker);
    QFETCH(QString, reason);
#ifdef Q_OS_WIN
    // Windows has no FIFOs, and QFile::link makes a shell shortcut there, not a link.
    if (blocker == u"link" || blocker == u"dangling link" || blocker == u"FIFO")
        QSKIP("no FIFOs or POSIX links on Windows");
#endif

    const QByteArray old("\"old\",1,1\r\n");
    // Under the default data name, so that it is also the file which the rows with a bad point
    // name would overwrite.
    QVERIFY(WriteAll("point.kq", old));
    // A folder beside this one, where a link under the data name would lead the save.
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString target = elsewhere.filePath("target.kq");
    QVERIFY(WriteAll(target, old));
    if (blocker == u"folder")
        QVERIFY(QDir().mkdir("blocked.kq"));
    else if (blocker == u"link")
        QVERIFY(QFile::link(target, "blocked.kq"));
    else if (blocker == u"dangling link")
        QVERIFY(QFile::link(elsewhere.filePath("new.kq"), "blocked.kq"));
#ifndef Q_OS_WIN
    else if (blocker == u"FIFO")
        QCOMPARE(mkfifo("blocked.kq", 0644), 0);
#endif
    PointTable table;
    QVERIFY(table.SetRow(0, PointRow{QStringLiteral("A"), 1.0, 2.0f}));
    if (!badName.isNull())
        QVERIFY(table.SetRow(1, PointRow{badName, 3.0, 4.0f}));
    QVERIFY(Open(table));
    // Brings row 1 into use in every case, since a bad name beyond LastRow would not be looked at
    // by the save.
    QVERIFY(table.SetLastRow(1));
    QVERIFY(WriteAll("late.kq", "")); // would show up if the list were re-read
    // System is needed to list FIFOs and dangling links as well. The listing covers names only;
    // the contents are compared apart from it.
    const QStringList entries = QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const QStringList listed = m_form->File1()->FileNames();
    Expand();
    m_form->Text1()->setText(dataName);
    // Taken last, just before the click, so it holds whatever the window did to the table while
    // being set up.
    const Snapshot before(table);

    BoxAnswerer answerer;
    QTest::mouseClick(m_form->Command1(), Qt::LeftButton);
    QTRY_COMPARE(answerer.Boxes().size(), 1);
    QTest::qWait(50); // a success box would follow at once
    QCOMPARE(answerer.Boxes().size(), 1);
    const auto& box = answerer.Boxes().first();
    QVERIFY(box.title != QStringLiteral("保存完了！"));
    QVERIFY(!box.text.isEmpty());
    QVERIFY(!box.text.contains(QStringLiteral("保存しました")));
    QVERIFY2(box.text.startsWith(reason), qPrintable(box.text));
    QVERIFY2(box.text.endsWith(QStringLiteral("何も書き込んでいません。")), qPrintable(box.text));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    QCOMPARE(ReadAll("point.kq"), old);
    QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), entries);
    // Only the link's intended target may be here; new.kq would mean that the dangling link had
    // been followed.
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"target.kq"});
    QCOMPARE(ReadAll(target), old);
    QCOMPARE(m_form->File1()->FileNames(), listed);
    QCOMPARE(Writes(before, table, true), QString());
}

// cells lists the 15 visible texts after the load, three to a row.
void TestTable::loadWithOk_data()
{
    QTest::addColumn<int>("scroll");
    QTest::addColumn<int>("lastBefore");
    QTest::addColumn<QStringList>("cells");

    // Rows 0..19 were in use and the file brings four records, so the fifth visible row is already
    // one of those emptied.
    QTest::newRow("at the top")
        << 0 << 19
        << QStringList{"A", "2.5", "3", "B", "0", "0", "C", "-1.25", "12.5", "点", "1", "2",
                       "", "0", "0"};
    // Of the rows in view, 10 and 11 were in use and are emptied, while 12..14 lay beyond LastRow
    // and keep their numbers.
    QTest::newRow("scrolled to 10")
        << 10 << 11
        << QStringList{"", "0", "0", "", "0", "0", "N12", "12", "12", "N13", "13", "13", "N14",
                       "14", "14"};
}

void TestTable::loadWithOk()
{
    QFETCH(int, scroll);
    QFETCH(int, lastBefore);
    QFETCH(QStringList, cells);

    // The last name is added as bytes because the reader expects code page 932, not the UTF-8 of
    // this source.
    QVERIFY(WriteAll("data.kq", QByteArray("\"A\",2.5,3\r\n\"B\",,0\r\n\"C\",-1.25,12.5\r\n")
                                    + QByteArray::fromHex("22935F22") + ",1,2\r\n"));
    PointTable table;
    for (int r = 0; r <= 30; ++r)
        QVERIFY(table.SetRow(r, PointRow{QStringLiteral("N%1").arg(r), double(r), float(r)}));
    QVERIFY(Open(table));
    // Set once the window is open and before the focus moves. Leaving the name cell at scroll 10
    // stores row 10, which is below both values used here.
    QVERIFY(table.SetLastRow(lastBefore));
    m_form->SetScrollValue(scroll);
    Expand();
    QTest::mouseClick(m_form->Command2(), Qt::LeftButton);
    QVERIFY(m_form->File1()->isVisible());
    const Snapshot before(table);

    BoxAnswerer answerer(QMessageBox::Ok);
    DoubleClickEntry("data.kq");
    // Hiding the list is the visible end of a load that worked; the box has been answered by then.
    QTRY_VERIFY(m_form->File1()->isHidden());
    QCOMPARE(answerer.Boxes().size(), 1);
    const auto& box = answerer.Boxes().first();
    QCOMPARE(box.text, QStringLiteral("ファイルdata.kqを読み出します"));
    QCOMPARE(box.title, QStringLiteral("ファイルの読み出し"));
    QCOMPARE(box.icon, QMessageBox::Question);
    QCOMPARE(box.buttons, QMessageBox::Ok | QMessageBox::Cancel);

    QCOMPARE(m_form->Text1()->text(), QStringLiteral("data"));
    QCOMPARE(table.LastRowInUse(), 3);
    QCOMPARE(m_form->ScrollValue(), scroll);
    QCOMPARE(CellTexts(*m_form), cells);
    const QList<PointRow> records = {{QStringLiteral("A"), 2.5, 3.0f},
                                     {QStringLiteral("B"), std::nullopt, 0.0f},
                                     {QStringLiteral("C"), -1.25, 12.5f},
                                     {QStringLiteral("点"), 1.0, 2.0f}};
    // Goes up to row 30 to cover all three parts: records, emptied rows up to the old LastRow, and
    // rows that must not be touched. An emptied x is the number 0, not unset.
    for (int r = 0; r <= 30; ++r) {
        const PointRow expected = r < records.size() ? records[r]
                                  : r <= lastBefore  ? PointRow{QString(), 0.0, 0.0f}
                                                     : before.rows[r];
        QVERIFY2(*table.Row(r) == expected, qPrintable(QString::number(r)));
    }
}

// The question comes before any change, so Cancel has nothing to undo and the list stays up for
// another choice.
void TestTable::loadCancelChangesNothing()
{
    QVERIFY(WriteAll("point.kq", "\"Z\",9,9\r\n"));
    PointTable table;
    QVERIFY(table.SetRow(0, PointRow{QStringLiteral("A"), 1.0, 2.0f}));
    QVERIFY(Open(table));
    Expand();
    QTest::mouseClick(m_form->Command2(), Qt::LeftButton);
    const Snapshot before(table);
    const QStringList texts = CellTexts(*m_form);

    BoxAnswerer answerer(QMessageBox::Cancel);
    DoubleClickEntry("point.kq");
    QTRY_COMPARE(answerer.Boxes().size(), 1);
    QCOMPARE(answerer.Boxes().first().text, QStringLiteral("ファイルpoint.kqを読み出します"));
    QCOMPARE(Writes(before, table, true), QString());
    QCOMPARE(CellTexts(*m_form), texts);
    QCOMPARE(m_form->Text1()->text(), QStringLiteral("point"));
    QVERIFY(m_form->File1()->isVisible());
}

void TestTable::loadWithEnter_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("loaded");

    QTest::newRow("Return on the selected entry, OK") << int(Qt::Key_Return) << true
                                                        << int(QMessageBox::Ok) << true;
    QTest::newRow("keypad Enter on the selected entry, OK") << int(Qt::Key_Enter) << true
                                                              << int(QMessageBox::Ok) << true;
    QTest::newRow("Return, Cancel") << int(Qt::Key_Return) << true << int(QMessageBox::Cancel)
                                    << false;
    // With nothing selected there must be no question. The answer is given all the same, so that a
    // box would be dealt with and counted.
    QTest::newRow("Return with nothing selected") << int(Qt::Key_Return) << false
                                                  << int(QMessageBox::Ok) << false;
}

void TestTable::loadWithEnter()
{
    // The keyboard's way to the load: the list takes the focus, Enter asks and loads.
    QFETCH(int, key);
    QFETCH(bool, selected);
    QFETCH(int, answer);
    QFETCH(bool, loaded);

    // The two files hold different names, Z and Y, so the first cell tells which of them was
    // loaded.
    QVERIFY(WriteAll("a.kq", "\"Z\",9,8\r\n"));
    QVERIFY(WriteAll("b.kq", "\"Y\",7,6\r\n"));
    PointTable table;
    QVERIFY(Open(table));
    Expand();
    QTest::mouseClick(m_form->Command2(), Qt::LeftButton);
    FileListBox* list = m_form->File1();
    QVERIFY(list->isVisible());
    QCOMPARE(list->FileNames(), (QStringList{"a.kq", "b.kq"}));
    list->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(list->hasFocus());
    // Sent to the window so that it reaches the list as a real key would; the compare below
    // confirms that it landed on the second entry.
    if (selected)
        QTest::keyClick(m_form->windowHandle(), Qt::Key_Down); // the keyboard picks the second entry
    else
        list->clearSelection();
    QCOMPARE(list->SelectedIndex(), selected ? 1 : -1);

    BoxAnswerer answerer{QMessageBox::StandardButton(answer)};
    QTest::keyClick(m_form->windowHandle(), Qt::Key(key),
                    key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    if (selected) {
        QTRY_COMPARE(answerer.Boxes().size(), 1);
        QCOMPARE(answerer.Boxes().first().text, QStringLiteral("ファイルb.kqを読み出します"));
    } else {
        QTest::qWait(50);
        QVERIFY(answerer.Boxes().isEmpty());
    }
    // Leaves time for a second box, which would appear if one key press set off the load twice.
    QTest::qWait(20);
    QCOMPARE(answerer.Boxes().size(), selected ? 1 : 0); // once, not twice
    QCOMPARE(m_form->Pname(0)->text(), loaded ? QStringLiteral("Y") : QString());
    QCOMPARE(table.Row(0)->name, loaded ? QStringLiteral("Y") : QString());
    QCOMPARE(m_form->Text1()->text(), loaded ? QStringLiteral("b") : QStringLiteral("point"));
    QCOMPARE(list->isVisible(), !loaded);
}

void TestTable::failedLoadChangesNothing_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes"); // null: the listed file is gone when loaded
    QTest::addColumn<QString>("swap");     // what takes the listed file's place: "FIFO", "link" or nothing

    QByteArray tooMany;
    for (int i = 0; i < 102; ++i)
        tooMany += "\"p\",1,2\r\n";
    const QByteArray good("\"A\",1,2\r\n");
    QTest::newRow("unclosed quote") << "quote.kq" << QByteArray("\"A\",1,2\r\n\"B,1,2\r\n") << QString();
    QTest::newRow("not a number") << "number.kq" << QByteArray("\"A\",1,2\r\n\"B\",abc,2\r\n") << QString();
    // The byte 81 begins a two-byte character of code page 932, and a quote cannot be its second
    // half.
    QTest::newRow("bad bytes") << "bytes.kq" << QByteArray("\"A\x81\",1,2\r\n") << QString();
    QTest::newRow("102 records") << "many.kq" << tooMany << QString();
    // A default QByteArray is null, not merely empty. That is the mark by which the test knows to
    // delete the file again.
    QTest::newRow("missing file") << "gone.kq" << QByteArray() << QString();
    // Swapped after the list was read; a FIFO that nobody writes to must not block the load.
    QTest::newRow("FIFO in the file's place") << "fifo.kq" << good << "FIFO";
    QTest::newRow("link in the file's place") << "link.kq" << good << "link";
    // Control characters of a file's name show as escapes in both boxes.
    QTest::newRow("control characters in the name")
        << QStringLiteral("ctl\u0001\u001B.kq") << QByteArray("\"A\",1,x\r\n") << QString();
}

// The file is swapped or removed behind the window's back, the reader is asked directly for its
// reason, and the window must then show that reason and leave everything alone.
void TestTable::failedLoadChangesNothing()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, swap);
#ifdef Q_OS_WIN
    // Windows has no FIFOs, QFile::link makes a shell shortcut there, not a link, and a
    // Windows file name holds no control characters.
    if (!swap.isEmpty())
        QSKIP("no FIFOs or POSIX links on Windows");
    if (std::any_of(fileName.begin(), fileName.end(), [](QChar c) { return c.unicode() < 0x20; }))
        QSKIP("no control characters in Windows file names");
#endif

    // Done for the missing file too, since a null array still creates an empty file and the entry
    // has to get into the list.
    QVERIFY(WriteAll(fileName, bytes));
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString target = elsewhere.filePath("target.kq");
    QVERIFY(WriteAll(target, bytes));
    PointTable table;
    // These rows cannot pass through their cells unchanged, so a stray commit during the failed
    // load would be noticed.
    FillSensitive(table);
    QVERIFY(Open(table));
    QVERIFY(table.SetLastRow(7));
    m_form->SetScrollValue(2);
    Expand();
    QTest::mouseClick(m_form->Command2(), Qt::LeftButton);
    // Comes after Open, which read the list. The entry is now out of date, and that is the
    // situation to test.
    if (bytes.isNull() || !swap.isEmpty())
        QVERIFY(QFile::remove(fileName));
#ifndef Q_OS_WIN
    // The #endif splits the chain: elsewhere the link test is the else of this one, on Windows it
    // remains as an if of its own.
    if (swap == u"FIFO")
        QCOMPARE(mkfifo(QFile::encodeName(fileName).constData(), 0644), 0);
    else
#endif
    if (swap == u"link")
        QVERIFY(QFile::link(target, fileName));
    // The reader is the one place that refuses a file, too many records included.
    const QString refusal = LoadPointFile(Folder::Current().NameFor(fileName), Folder::Current()).error;
    QVERIFY(!refusal.isEmpty());
    // The window adds one sentence of its own to the reader's reason, saying that the table's data
    // are unchanged.
    const QString expected = refusal + QStringLiteral("表のデータはそのままです。");
    const Snapshot before(table);
    const QStringList texts = CellTexts(*m_form);
    const QStringList listed = m_form->File1()->FileNames();

    BoxAnswerer answerer(QMessageBox::Ok);
    DoubleClickEntry(fileName);
    // The question takes the first answer and the warning the second, so the message to check is
    // at index 1.
    QTRY_COMPARE(answerer.Boxes().size(), 2);
    const auto& box = answerer.Boxes().at(1);
    QCOMPARE(box.text, expected);
    if (fileName.startsWith(u"ctl")) {
        QCOMPARE(answerer.Boxes().at(0).text, QStringLiteral("ファイルctl<U+0001><U+001B>.kqを読み出します"));
        QCOMPARE(box.text, QStringLiteral("「ctl<U+0001><U+001B>.kq」の 1 行目: 3 番目の項目「x」は数ではありません。"
                                          "表のデータはそのままです。"));
    }
    // The name appears as VisibleText writes it, which matters for the row with control
    // characters.
    QVERIFY(box.text.contains(VisibleText(fileName)));
    if (fileName == u"many.kq")
        QVERIFY2(box.text.contains(QStringLiteral("の 102 行目: 点が 101 個を超えています。")), qPrintable(box.text));
    if (!swap.isEmpty())
        QVERIFY2(box.text.contains(QStringLiteral("はファイルではありません (%1)")
                                       .arg(swap == u"FIFO" ? QStringLiteral("名前付きパイプ") : QStringLiteral("シンボリックリンク"))),
                 qPrintable(box.text));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    QCOMPARE(Writes(before, table, true), QString());
    QCOMPARE(CellTexts(*m_form), texts);
    QCOMPARE(m_form->Text1()->text(), QStringLiteral("point"));
    QVERIFY(m_form->File1()->isVisible());
    QCOMPARE(m_form->File1()->FileNames(), listed);
}

void TestTable::doubleClickOnBlankListSpace_data()
{
    QTest::addColumn<int>("selected"); // entry selected before, or -1
    QTest::newRow("nothing selected") << -1;
    QTest::newRow("an entry selected earlier") << 0;
}

// The place of the double click decides, not the selection: with an entry selected earlier, a
// double click on empty space must still load nothing.
void TestTable::doubleClickOnBlankListSpace()
{
    QFETCH(int, selected);
    QVERIFY(WriteAll("point.kq", "\"Z\",9,9\r\n"));
    PointTable table;
    QVERIFY(Open(table));
    Expand();
    QTest::mouseClick(m_form->Command2(), Qt::LeftButton);
    FileListBox* list = m_form->File1();
    if (selected >= 0) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(selected)).center());
    }
    QCOMPARE(list->SelectedIndex(), selected);
    const Snapshot before(table);

    BoxAnswerer answerer;
    // Near the lower edge of the list, where a single entry does not reach; the next line proves
    // it.
    const QPoint below(list->viewport()->width() / 2, list->viewport()->height() - 3);
    QVERIFY(!list->itemAt(below));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, below);
    QTest::qWait(50);
    QVERIFY(answerer.Boxes().isEmpty());
    QCOMPARE(Writes(before, table, true), QString());
    QCOMPARE(m_form->Text1()->text(), QStringLiteral("point"));
    QVERIFY(list->isVisible());
}

// Two ways to lose the current folder give the same message; a folder that refuses new files gives
// another, with the system's reason in brackets.
void TestTable::saveWhereTheFolderTakesNoFile_data()
{
    QTest::addColumn<QString>("where"); // "deleted before", "deleted while open" or a system folder
    QTest::addColumn<QString>("message");
    const QString deleted =
        QStringLiteral("「point.kq」を保存できませんでした。このフォルダーは削除されています。何も書き込んでいません。");
    QTest::newRow("folder deleted before the window opens") << "deleted before" << deleted;
    QTest::newRow("folder deleted while the window is open") << "deleted while open" << deleted;
#ifdef Q_OS_WIN
    QTest::newRow("/proc") << "/proc" << QString();
#else
    // On Linux /proc takes no new files from anyone, so this row does not depend on the rights of
    // the user running the test.
    QTest::newRow("/proc") << "/proc"
                           << QStringLiteral("「point.kq」を保存できませんでした。このフォルダーに書き込めません (%1)。"
                                             "ファイルは作られていません。")
                                  .arg(test::ProcRefusal());
#endif
}

// The message says in words what happened and that nothing was written, and names no
// permission that was never refused.
void TestTable::saveWhereTheFolderTakesNoFile()
{
    QFETCH(QString, where);
    QFETCH(QString, message);
#ifdef Q_OS_WIN
    // Windows deletes no folder that a program has as its current folder, and has no /proc.
    QSKIP("no deleting a current folder, and no /proc, on Windows");
#endif
    const QString folder = m_dir->filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkdir(folder));
    // The two "deleted" rows work in a folder of their own inside the temporary one; any other
    // value is itself the path to go to.
    QVERIFY(QDir::setCurrent(where.startsWith(u"deleted") ? folder : where));
    // Unix lets a process remove its current folder. The window is then created in a place that no
    // longer exists and still has to open.
    if (where == u"deleted before")
        QVERIFY(QDir().rmdir(folder));
    PointTable table;
    QVERIFY(table.SetRow(0, PointRow{QStringLiteral("A"), 1.0, 2.0f}));
    QVERIFY(Open(table));
    // Here the folder was good while the window read its list and disappears before the save.
    if (where == u"deleted while open")
        QVERIFY(QDir().rmdir(folder));
    Expand();

    BoxAnswerer answerer;
    QTest::mouseClick(m_form->Command1(), Qt::LeftButton);
    QTRY_COMPARE(answerer.Boxes().size(), 1);
    QTest::qWait(50); // a success box would follow at once
    QCOMPARE(answerer.Boxes().size(), 1);
    QCOMPARE(answerer.Boxes().first().title, QStringLiteral("保存できませんでした"));
    QCOMPARE(answerer.Boxes().first().text, message);
}

// Names unpacked from archives of Japanese Windows keep their code page 932 bytes: listed
// decoded, loaded by their own bytes, and saved back into the same file. A name that no
// encoding reads is left out, and the list says so without an entry of its own.
void TestTable::codePage932Names()
{
#ifdef Q_OS_WIN
    QSKIP("Windows names are UTF-16, never bytes of code page 932");
#else
    const QByteArray ten = "\x93\x5F.kq"; // 点.kq
    // Goes through the system calls because QFile would encode the name its own way. An existing
    // file makes it fail, and the descriptor is closed whether or not the write was complete.
    const auto make = [](const QByteArray& name, const QByteArray& bytes) {
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        const bool ok = fd >= 0 && ::write(fd, bytes.constData(), bytes.size()) == bytes.size();
        return fd >= 0 && ::close(fd) == 0 && ok;
    };
    QVERIFY(make(ten, "\"\x89\x77\",1,2\r\n")); // 駅
    // Neither UTF-8 nor code page 932 knows the pair 81 20, so this name cannot be shown and is
    // only counted.
    QVERIFY(make("\x81\x20.kq", "\"X\",9,9\r\n"));
    QVERIFY(WriteAll("a.kq", "\"A\",3,4\r\n"));
    PointTable table;
    QVERIFY(Open(table));
    FileListBox* list = m_form->File1();
    QCOMPARE(list->FileNames(), (QStringList{"a.kq", QStringLiteral("点.kq")}));
    QCOMPARE(list->accessibleDescription(), QStringLiteral("名前を読めないファイルが 1 個あり、一覧に載せていません。"));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Description), list->accessibleDescription());
    // The unreadable file is mentioned in the description alone; assistive technology must find
    // just the two real entries.
    QCOMPARE(iface->childCount(), 2);

    Expand();
    QTest::mouseClick(m_form->Command2(), Qt::LeftButton);
    BoxAnswerer answerer(QMessageBox::Ok);
    DoubleClickEntry(QStringLiteral("点.kq"));
    QTRY_VERIFY(list->isHidden());
    QCOMPARE(answerer.Boxes().first().text, QStringLiteral("ファイル点.kqを読み出します"));
    QCOMPARE(m_form->Text1()->text(), QStringLiteral("点"));
    QCOMPARE(table.Row(0)->name, QStringLiteral("駅"));
    QCOMPARE(m_form->Pname(0)->text(), QStringLiteral("駅"));

    // Makes the saved contents differ from the loaded ones, so the final compare cannot be met by
    // a file the save never wrote.
    FocusAndType(m_form->Xbar(0), QStringLiteral("5"));
    QTest::mouseClick(m_form->Command1(), Qt::LeftButton);
    QTRY_COMPARE(answerer.Boxes().size(), 2);
    QCOMPARE(answerer.Boxes().at(1).title, QStringLiteral("保存完了！"));
    QCOMPARE(ReadAll(QFile::decodeName(ten)), QByteArray("<unreadable>")); // QFile cannot name it
    const int fd = ::open(ten.constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    // The record read back is 10 bytes long, so a longer one would also be seen in full here.
    char bytes[64];
    const ssize_t n = ::read(fd, bytes, sizeof bytes);
    ::close(fd);
    QCOMPARE(QByteArray(bytes, int(n)), QByteArray("\"\x89\x77\",5,2\r\n"));
    // No second file under the UTF-8 name.
    QVERIFY(!QFile::exists(QStringLiteral("点.kq")));
    // The save has read the folder again, and the file is still one entry under its decoded name.
    QCOMPARE(list->FileNames(), (QStringList{"a.kq", QStringLiteral("点.kq")}));
#endif
}

// The longest name a text box holds loads into its cell and commits back whole.
void TestTable::longestNameRoundTrip()
{
    // One character per byte, so the number of bytes in the file and of characters in the cell are
    // the same.
    const QByteArray longest(PointTable::MaxNameLength, 'N');
    QVERIFY(WriteAll("long.kq", "\"" + longest + "\",1,2\r\n"));
    PointTable table;
    QVERIFY(Open(table));
    Expand();
    QTest::mouseClick(m_form->Command2(), Qt::LeftButton);
    BoxAnswerer answerer(QMessageBox::Ok);
    DoubleClickEntry(QStringLiteral("long.kq"));
    QTRY_VERIFY(m_form->File1()->isHidden());
    QCOMPARE(m_form->Pname(0)->text().size(), longest.size());
    // The cell commits as the focus leaves it, typed at or not.
    FocusAndType(m_form->Pname(0), QString());
    // Moves to the end without selecting anything. The M then meets a full cell and must be
    // refused.
    m_form->Pname(0)->end(false);
    QTest::keyClicks(m_form->Pname(0), QStringLiteral("M"));
    // Only moves the focus, which stores the name cell; the check after it shows the name without
    // the M.
    FocusAndType(m_form->Xbar(0), QString());
    QCOMPARE(table.Row(0)->name, QString::fromLatin1(longest));
    QTest::mouseClick(m_form->Command1(), Qt::LeftButton);
    QTRY_COMPARE(answerer.Boxes().size(), 2);
    QCOMPARE(answerer.Boxes().at(1).title, QStringLiteral("保存完了！"));
    // The x cell was left by the click on the save button and so was stored as well; its 1 must
    // come out as it went in.
    QCOMPARE(ReadAll("long.kq"), "\"" + longest + "\",1,2\r\n");
}

// Fills the window with sample points, opens the lower part and the list, and saves a picture of
// it. Little is compared, the picture being the result.
void TestTable::screenshot()
{
    // Empty files are enough, because the list shows names and nothing is loaded.
    QVERIFY(WriteAll("point.kq", ""));
    QVERIFY(WriteAll("駅.kq", ""));
    PointTable table;
    const QList<PointRow> rows = {{QStringLiteral("東京"), 139.767, 35.681f},
                                  {QStringLiteral("名古屋"), 136.882, 35.171f},
                                  {QStringLiteral("大阪"), 135.496, 34.702f},
                                  {QStringLiteral("博多"), 130.421, 33.59f}};
    for (int r = 0; r < rows.size(); ++r)
        QVERIFY(table.SetRow(r, rows[r]));
    QVERIFY(Open(table));
    Expand();
    QTest::mouseClick(m_form->Command2(), Qt::LeftButton);
    // Puts the focus in a fixed place, so that the same cell is drawn as focused each time.
    m_form->Pname(0)->setFocus();
    QTRY_VERIFY(m_form->Pname(0)->hasFocus());
    QCOMPARE(m_form->Pname(1)->text(), QStringLiteral("名古屋"));

    const QImage image = m_form->grab().toImage();
    // The grabbed image is in device pixels; divided by the pixel ratio it must match the window's
    // size on any screen scaling.
    QCOMPARE(image.size() / image.devicePixelRatio(), m_form->size());
    // The folder is a string macro that the build has to define.
    const QString dir = QStringLiteral(VANTILE_SCREENSHOT_DIR);
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(image.save(dir + QStringLiteral("/table.png")));
}

// Supplies main with a QApplication, which the widgets need, and runs the class as a program of
// its own.
QTEST_MAIN(TestTable)
#include "tst_table.moc"
