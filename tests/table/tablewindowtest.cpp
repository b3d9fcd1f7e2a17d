/*
 * Holds the steps and comparisons that the table window's tests share. Around each test, init
 * moves into a fresh temporary folder and cleanup deletes the window, then leaves and removes the
 * folder. Open creates the window and keeps it in m_form; the helpers that click, type and expand
 * work through that pointer, so Open has to come first. The free functions read a table, the cells
 * or a file into plain values, so that a test can take them before an action and compare
 * afterwards.
 */
#include "tablewindowtest.h"

#include "tests/support/folders.h"

#include "data/folder.h"
#include "data/numberformat.h"
#include "data/pointtable.h"
#include "table/form2.h"
#include "ui/filelistbox.h"
#include "ui/textbox.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace vantile::test {

std::vector<PointRow> Rows(const PointTable& table)
{
    std::vector<PointRow> rows;
    for (int r = 0; r < PointTable::RowCount; ++r)
        rows.push_back(*table.Row(r));
    return rows;
}

namespace {

QString XText(const std::optional<double>& x)
{
    // An x without a value reads "empty", so a change from no value to the number 0 shows as
    // "x4=0" and the reverse as "x4=empty".
    return x ? NumberText(*x) : QStringLiteral("empty");
}

} // namespace

QString Writes(const Snapshot& before, const PointTable& after, bool withValues)
{
    // Tokens come in row order, and name, x, y within a row, with the last row at the end. With no
    // change the result is an empty string, which tests compare with QString().
    QStringList tokens;
    for (int r = 0; r < PointTable::RowCount; ++r) {
        const PointRow now = *after.Row(r);
        const PointRow& was = before.rows[r];
        const auto token = [&](QChar field, const QString& value) {
            // The value is filled in last, so a percent sign inside a name cannot be taken for a
            // place marker by a later arg.
            tokens << (withValues ? QStringLiteral("%1%2=%3").arg(field).arg(r).arg(value)
                                  : QStringLiteral("%1%2").arg(field).arg(r));
        };
        if (now.name != was.name)
            token(u'n', now.name);
        if (now.x != was.x)
            token(u'x', XText(now.x));
        if (now.y != was.y)
            token(u'y', NumberText(now.y));
    }
    // The comparison uses the optional itself, so set against unset counts as a change too; the
    // number printed comes from LastRowInUse.
    if (after.LastRow() != before.lastRow)
        tokens << QStringLiteral("last=%1").arg(after.LastRowInUse());
    return tokens.join(u' ');
}

QStringList CellTexts(const Form2& form)
{
    QStringList texts;
    for (int r = 0; r < VisibleRows; ++r)
        texts << form.Pname(r)->text() << form.Xbar(r)->text() << form.Ybar(r)->text();
    return texts;
}

QSet<QString> SetOf(const QStringList& list)
{
    return QSet<QString>(list.begin(), list.end());
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened apart from one that is empty.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as failure. Null or empty bytes succeed and leave an empty file.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

void FillSensitive(PointTable& table)
{
    for (int r = 0; r < 100; ++r) {
        // At r = 0, y is 12345671, which a float holds exactly; seven digits make it 12345670, so
        // writing the text back changes the value.
        const PointRow row{QStringLiteral("N%1").arg(r), r + 1.0 / 3.0,
                           static_cast<float>(12345671 + 100 * r)};
        QVERIFY(table.SetRow(r, row));
        // The trial commits go to a copy, so the table keeps the exact values while both text
        // forms are shown to alter them.
        PointTable probe = table;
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

void TableWindowTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_oldCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void TableWindowTest::cleanup()
{
    // The window goes first, while its folder still exists. The pointer is null if the test opened
    // none, and deleting null does nothing.
    delete m_form;
    // The folder must not be the current one when it is removed; some systems refuse that.
    QDir::setCurrent(m_oldCurrent);
    test::RemoveTree(QFile::encodeName(m_dir->path()));
    m_dir.reset();
}

Form2* TableWindowTest::Open(PointTable& table, const QString& folderPath)
{
    // A null path means the current folder, while an empty but non-null one goes to Folder::At.
    // Open once per test: m_form holds one window, and cleanup deletes that one.
    m_form = new Form2(table, nullptr, folderPath.isNull() ? Folder::Current() : Folder::At(folderPath));
    m_form->show();
    if (!QTest::qWaitForWindowExposed(m_form))
        return nullptr;
    m_form->activateWindow();
    if (!QTest::qWaitForWindowActive(m_form))
        return nullptr;
    return m_form;
}

TextBox* TableWindowTest::CellNamed(const QString& name) const
{
    return m_form->findChild<TextBox*>(name);
}

void TableWindowTest::FocusAndType(TextBox* cell, const QString& typed)
{
    cell->setFocus();
    QTRY_VERIFY(cell->hasFocus());
    // Null leaves the text alone, whereas an empty string clears it. Clearing needs Backspace,
    // since keyClicks sends no key for an empty string.
    if (typed.isNull())
        return;
    cell->selectAll();
    if (typed.isEmpty())
        QTest::keyClick(cell, Qt::Key_Backspace);
    else
        QTest::keyClicks(cell, typed);
    QCOMPARE(cell->text(), typed);
}

void TableWindowTest::Expand()
{
    // Triggering a checked item would uncheck it and hide the area again, so an expanded window is
    // left as it is.
    if (!m_form->Menu2()->isChecked())
        m_form->Menu2()->trigger();
    QVERIFY(m_form->Menu2()->isChecked());
}

void TableWindowTest::DoubleClickEntry(const QString& fileName)
{
    FileListBox* list = m_form->File1();
    // Takes the first entry of that name. Where two entries show the same name, the caller has to
    // find the item by its index.
    const int index = list->FileNames().indexOf(fileName);
    QVERIFY2(index >= 0, qPrintable(fileName));
    const QPoint at = list->visualItemRect(list->item(index)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

void TableWindowTest::OpenMenuAndClick(QAction* action)
{
    QMenuBar* bar = m_form->menuBar();
    QMenu* menu = m_form->Menu();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    // The click on the item needs the menu on screen, so wait for it before using its geometry.
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    QTRY_VERIFY(!menu->isVisible());
}

} // namespace vantile::test
