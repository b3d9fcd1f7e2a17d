// The load from the file list: asked first, by double click or Enter; a file refused whole
// leaves table and cells as they were; names that come back and save back unchanged.

#include "tablewindowtest.h"

#include "tests/support/boxanswerer.h"
#include "data/cp932.h"
#include "data/filemessages.h"
#include "data/folder.h"
#include "data/pointfile.h"
#include "data/pointtable.h"
#include "table/form2.h"
#include "ui/filelistbox.h"
#include "ui/textbox.h"

#include <QAccessible>
#include <QFile>
#include <QMap>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vantile;
using namespace vantile::test;

// Inherits init and cleanup, which QTest finds by name in the base class too, so each data row
// runs in its own empty folder with its own window. Most tests follow one pattern: write files,
// open the window, expand it, show the list with Command2, then act on an entry while a
// BoxAnswerer replies to the boxes.
class TestTableLoad : public TableWindowTest {
    Q_OBJECT

private Q_SLOTS:
    void loadWithOk_data();
    void loadWithOk();
    void loadCancelChangesNothing();
    void loadWithEnter_data();
    void loadWithEnter();
    void failedLoadChangesNothing_data();
    void failedLoadChangesNothing();
    void doubleClickOnBlankListSpace_data();
    void doubleClickOnBlankListSpace();
    void codePage932Names();
    void saveAfterLoadWritesTheLoadedTwin_data();
    void saveAfterLoadWritesTheLoadedTwin();
    void longestNameRoundTrip();
};

// Two views of one load of four records. The cells are those of the five visible rows, as name, x
// and y.
void TestTableLoad::loadWithOk_data()
{
    QTest::addColumn<int>("scroll");
    QTest::addColumn<int>("lastBefore");
    QTest::addColumn<QStringList>("cells");

    // Rows 0 to 3 show the records and row 4 is cleared, as it lies within the old last row 19.
    // The missing x of B shows as 0 in its cell, although the table keeps it empty.
    QTest::newRow("at the top")
        << 0 << 19
        << QStringList{"A", "2.5", "3", "B", "0", "0", "C", "-1.25", "12.5", "点", "1", "2",
                       "", "0", "0"};
    // The visible rows are 10 to 14. With an old last row of 11, rows 10 and 11 are cleared while
    // 12 to 14 keep their old values.
    QTest::newRow("scrolled to 10")
        << 10 << 11
        << QStringList{"", "0", "0", "", "0", "0", "N12", "12", "12", "N13", "13", "13", "N14",
                       "14", "14"};
}

void TestTableLoad::loadWithOk()
{
    QFETCH(int, scroll);
    QFETCH(int, lastBefore);
    QFETCH(QStringList, cells);

    // Covers a missing x in the second record and a name in code page 932 in the fourth. That name
    // is given in hex: the quotes are 22, and 93 5F between them is 点.
    QVERIFY(WriteAll("data.kq", QByteArray("\"A\",2.5,3\r\n\"B\",,0\r\n\"C\",-1.25,12.5\r\n")
                                    + QByteArray::fromHex("22935F22") + ",1,2\r\n"));
    PointTable table;
    // Filled well beyond both values of lastBefore, so that rows the load must not touch hold
    // something that can be checked.
    for (int r = 0; r <= 30; ++r)
        QVERIFY(table.SetRow(r, PointRow{QStringLiteral("N%1").arg(r), double(r), float(r)}));
    QVERIFY(Open(table));
    QVERIFY(table.SetLastRow(lastBefore));
    m_form->SetScrollValue(scroll);
    Expand();
    QTest::mouseClick(m_form->Command2(), Qt::LeftButton);
    QVERIFY(m_form->File1()->isVisible());
    const Snapshot before(table);

    // Must exist before the double click: the box is modal and holds up the click until it is
    // closed, which the answerer's timer does from within the box's own event loop.
    BoxAnswerer answerer(QMessageBox::Ok);
    DoubleClickEntry("data.kq");
    // The list hides once the load has succeeded, so this is the sign that it is done.
    QTRY_VERIFY(m_form->File1()->isHidden());
    QCOMPARE(answerer.Boxes().size(), 1);
    const auto& box = answerer.Boxes().first();
    QCOMPARE(box.text, QStringLiteral("ファイルdata.kqを読み出します"));
    QCOMPARE(box.title, QStringLiteral("ファイルの読み出し"));
    QCOMPARE(box.icon, QMessageBox::Question);
    QCOMPARE(box.buttons, QMessageBox::Ok | QMessageBox::Cancel);

    QCOMPARE(m_form->Text1()->text(), QStringLiteral("data"));
    // Four records end at row 3, so the last row falls to 3 from 19 or 11.
    QCOMPARE(table.LastRowInUse(), 3);
    // The load keeps the scroll position and refreshes the cells in place.
    QCOMPARE(m_form->ScrollValue(), scroll);
    QCOMPARE(CellTexts(*m_form), cells);
    const QList<PointRow> records = {{QStringLiteral("A"), 2.5, 3.0f},
                                     {QStringLiteral("B"), std::nullopt, 0.0f},
                                     {QStringLiteral("C"), -1.25, 12.5f},
                                     {QStringLiteral("点"), 1.0, 2.0f}};
    // Three zones: the records, then cleared rows up to the old last row, then rows left alone.
    // With lastBefore 11 these are rows 0 to 3, 4 to 11 and 12 to 30. A cleared row holds x as the
    // number 0, not as empty.
    for (int r = 0; r <= 30; ++r) {
        const PointRow expected = r < records.size() ? records[r]
                                  : r <= lastBefore  ? PointRow{QString(), 0.0, 0.0f}
                                                     : before.rows[r];
        QVERIFY2(*table.Row(r) == expected, qPrintable(QString::number(r)));
    }
}

void TestTableLoad::loadCancelChangesNothing()
{
    // Differs from the table's row in name, x and y, so even a partial load would show.
    QVERIFY(WriteAll("point.kq", "\"Z\",9,9\r\n"));
    PointTable table;
    QVERIFY(table.SetRow(0, PointRow{QStringLiteral("A"), 1.0, 2.0f}));
    QVERIFY(Open(table));
    Expand();
    QTest::mouseClick(m_form->Command2(), Qt::LeftButton);
    // Taken after the list is shown, so the comparison covers the double click and its answer
    // alone.
    const Snapshot before(table);
    const QStringList texts = CellTexts(*m_form);

    BoxAnswerer answerer(QMessageBox::Cancel);
    DoubleClickEntry("point.kq");
    QTRY_COMPARE(answerer.Boxes().size(), 1);
    QCOMPARE(answerer.Boxes().first().text, QStringLiteral("ファイルpoint.kqを読み出します"));
    QCOMPARE(Writes(before, table, true), QString());
    QCOMPARE(CellTexts(*m_form), texts);
    QCOMPARE(m_form->Text1()->text(), QStringLiteral("point"));
    // After Cancel the list stays open for another choice.
    QVERIFY(m_form->File1()->isVisible());
}

// The key and the answer travel as int and are cast back in the test.
void TestTableLoad::loadWithEnter_data()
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
    // With no entry selected Enter has nothing to load, so not even the question may appear.
    QTest::newRow("Return with nothing selected") << int(Qt::Key_Return) << false
                                                  << int(QMessageBox::Ok) << false;
}

void TestTableLoad::loadWithEnter()
{
    // The keyboard's way to the load: the list takes the focus, Enter asks and loads.
    QFETCH(int, key);
    QFETCH(bool, selected);
    QFETCH(int, answer);
    QFETCH(bool, loaded);

    // Two files with different contents: the names Z and Y tell which one was loaded, and the test
    // picks the second, which is not where the list starts.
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
    // Keys go to the window handle, not to the list, so they take the route of real input to
    // whichever widget has the focus.
    if (selected)
        QTest::keyClick(m_form->windowHandle(), Qt::Key_Down); // the keyboard picks the second entry
    else
        list->clearSelection();
    // The selection is checked before Enter is pressed, so a failure here points to the arrow key
    // and not to the load.
    QCOMPARE(list->SelectedIndex(), selected ? 1 : -1);

    BoxAnswerer answerer{QMessageBox::StandardButton(answer)};
    QTest::keyClick(m_form->windowHandle(), Qt::Key(key),
                    key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    // The key returns once its handlers have, and a box is modal: every box the key asks
    // for has been shown and answered by now.
    SettleBoxes(answerer, selected ? 1 : 0);
    QCOMPARE(answerer.Boxes().size(), selected ? 1 : 0); // once, not twice
    if (selected)
        QCOMPARE(answerer.Boxes().first().text, QStringLiteral("ファイルb.kqを読み出します"));
    // Y is the name in b.kq. Without a load the row and its cell stay blank.
    QCOMPARE(m_form->Pname(0)->text(), loaded ? QStringLiteral("Y") : QString());
    QCOMPARE(table.Row(0)->name, loaded ? QStringLiteral("Y") : QString());
    QCOMPARE(m_form->Text1()->text(), loaded ? QStringLiteral("b") : QStringLiteral("point"));
    QCOMPARE(list->isVisible(), !loaded);
}

void TestTableLoad::failedLoadChangesNothing_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes"); // null: the listed file is gone when loaded
    QTest::addColumn<QString>("swap");     // what takes the listed file's place: "FIFO", "link" or nothing

    // The table has 101 rows, 0 to 100, so 102 records are one too many.
    QByteArray tooMany;
    for (int i = 0; i < 102; ++i)
        tooMany += "\"p\",1,2\r\n";
    const QByteArray good("\"A\",1,2\r\n");
    // The first record is good and the second is not. A load that stored records as it read them
    // would already have changed row 0.
    QTest::newRow("unclosed quote") << "quote.kq" << QByteArray("\"A\",1,2\r\n\"B,1,2\r\n") << QString();
    QTest::newRow("not a number") << "number.kq" << QByteArray("\"A\",1,2\r\n\"B\",abc,2\r\n") << QString();
    // In code page 932 the byte 81 opens a two-byte character, and the quote after it cannot be
    // the second byte. It is not valid UTF-8 either.
    QTest::newRow("bad bytes") << "bytes.kq" << QByteArray("\"A\x81\",1,2\r\n") << QString();
    QTest::newRow("102 records") << "many.kq" << tooMany << QString();
    // Null bytes still create an empty file, so that the list can show it; the test removes it
    // before the load.
    QTest::newRow("missing file") << "gone.kq" << QByteArray() << QString();
    // Swapped after the list was read; a FIFO that nobody writes to must not block the load.
    QTest::newRow("FIFO in the file's place") << "fifo.kq" << good << "FIFO";
    QTest::newRow("link in the file's place") << "link.kq" << good << "link";
    // Control characters of a file's name show as escapes in both boxes.
    QTest::newRow("control characters in the name")
        << QStringLiteral("ctl\u0001\u001B.kq") << QByteArray("\"A\",1,x\r\n") << QString();
}

void TestTableLoad::failedLoadChangesNothing()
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
#ifdef Q_OS_WASM
    if (swap == u"FIFO")
        QSKIP("no FIFOs in the browser's file system");
#endif

    // The file has to be there while the list is read, even in the cases that remove or replace it
    // later.
    QVERIFY(WriteAll(fileName, bytes));
    // The link's target lives in another folder, so the list does not show it as an entry of its
    // own.
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString target = elsewhere.filePath("target.kq");
    QVERIFY(WriteAll(target, bytes));
    PointTable table;
    // With these values, even writing a cell's own text back into the table would count as a
    // change.
    FillSensitive(table);
    QVERIFY(Open(table));
    QVERIFY(table.SetLastRow(7));
    m_form->SetScrollValue(2);
    Expand();
    QTest::mouseClick(m_form->Command2(), Qt::LeftButton);
    // From here on the list shows an entry whose file is gone; the swaps then put something else
    // under the same name.
    if (bytes.isNull() || !swap.isEmpty())
        QVERIFY(QFile::remove(fileName));
#if !defined(Q_OS_WIN) && !defined(Q_OS_WASM)
    // The else before the #endif belongs to the link check below it. Where the FIFO branch is
    // compiled out, that check stands alone.
    if (swap == u"FIFO")
        QCOMPARE(mkfifo(QFile::encodeName(fileName).constData(), 0644), 0);
    else
#endif
    if (swap == u"link")
        QVERIFY(QFile::link(target, fileName));
    // The reader is the one place that refuses a file, too many records included.
    const QString refusal = LoadPointFile(Folder::Current().NameFor(fileName), Folder::Current()).error;
    // The expected text is taken from the reader itself. An empty refusal would mean that it
    // accepted the file, and the case would prove nothing.
    QVERIFY(!refusal.isEmpty());
    // The window adds its own sentence to the reader's, saying that the table's data is as it was.
    const QString expected = refusal + QStringLiteral("表のデータはそのままです。");
    const Snapshot before(table);
    const QStringList texts = CellTexts(*m_form);
    const QStringList listed = m_form->File1()->FileNames();

    BoxAnswerer answerer(QMessageBox::Ok);
    DoubleClickEntry(fileName);
    // The first box is the question, answered with OK; the second reports the failure.
    QTRY_COMPARE(answerer.Boxes().size(), 2);
    const auto& box = answerer.Boxes().at(1);
    QCOMPARE(box.text, expected);
    if (fileName.startsWith(u"ctl")) {
        // The name holds U+0001 and U+001B, which appear as <U+0001> and <U+001B> in the question
        // and in the warning alike.
        QCOMPARE(answerer.Boxes().at(0).text, QStringLiteral("ファイルctl<U+0001><U+001B>.kqを読み出します"));
        QCOMPARE(box.text, QStringLiteral("「ctl<U+0001><U+001B>.kq」の 1 行目: 3 番目の項目「x」は数ではありません。"
                                          "表のデータはそのままです。"));
    }
    QVERIFY(box.text.contains(VisibleText(fileName)));
    // The report names record 102, the first that no longer fits.
    if (fileName == u"many.kq")
        QVERIFY2(box.text.contains(QStringLiteral("の 102 行目: 点が 101 個を超えています。")), qPrintable(box.text));
    // The message also says what stands in the file's place: a named pipe or a symbolic link.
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
    // A failed load leaves the entries as they were, so even a file that has gone is still listed.
    QCOMPARE(m_form->File1()->FileNames(), listed);
}

void TestTableLoad::doubleClickOnBlankListSpace_data()
{
    QTest::addColumn<int>("selected"); // entry selected before, or -1
    QTest::newRow("nothing selected") << -1;
    QTest::newRow("an entry selected earlier") << 0;
}

// A double click below the last entry must not ask for a load, not even when an entry is still
// selected from before and could be taken for the one meant.
void TestTableLoad::doubleClickOnBlankListSpace()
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
    // One short entry leaves the lower part of the list blank; the check after this makes sure
    // that no item is under the point, three pixels above the bottom edge.
    const QPoint below(list->viewport()->width() / 2, list->viewport()->height() - 3);
    QVERIFY(!list->itemAt(below));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, below);
    QVERIFY(answerer.Boxes().isEmpty()); // a box would have been answered before the click returned
    QCOMPARE(Writes(before, table, true), QString());
    QCOMPARE(m_form->Text1()->text(), QStringLiteral("point"));
    QVERIFY(list->isVisible());
}

// Names unpacked from archives of Japanese Windows keep their code page 932 bytes: listed
// decoded, loaded by their own bytes, and saved back into the same file. A name that no
// encoding reads is left out, and the list says so without an entry of its own.
void TestTableLoad::codePage932Names()
{
#if defined(Q_OS_WIN)
    QSKIP("Windows names are UTF-16, never bytes of code page 932");
#elif defined(Q_OS_WASM)
    QSKIP("the browser's file system keeps names as text, never as bytes of code page 932");
#else
    const QByteArray ten = "\x93\x5F.kq"; // 点.kq
    // Creates a file by the bytes of its name, which QFile cannot do for names outside the
    // system's encoding. O_EXCL makes it fail if the name exists. The descriptor is closed before
    // the write's result is looked at, so a short write does not leave it open.
    const auto make = [](const QByteArray& name, const QByteArray& bytes) {
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        const bool ok = fd >= 0 && ::write(fd, bytes.constData(), bytes.size()) == bytes.size();
        return fd >= 0 && ::close(fd) == 0 && ok;
    };
    QVERIFY(make(ten, "\"\x89\x77\",1,2\r\n")); // 駅
    // 20 cannot follow 81 in code page 932, and 81 cannot start a UTF-8 character, so neither
    // encoding reads this name.
    QVERIFY(make("\x81\x20.kq", "\"X\",9,9\r\n"));
    QVERIFY(WriteAll("a.kq", "\"A\",3,4\r\n"));
    PointTable table;
    QVERIFY(Open(table));
    FileListBox* list = m_form->File1();
    QCOMPARE(list->FileNames(), (QStringList{"a.kq", QStringLiteral("点.kq")}));
    // The one file left out is counted in the list's description.
    QCOMPARE(list->accessibleDescription(), QStringLiteral("名前を読めないファイルが 1 個あり、一覧に載せていません。"));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list);
    QVERIFY(iface);
    // Assistive technology must get the same description, and two children for the two entries,
    // with none for the file left out.
    QCOMPARE(iface->text(QAccessible::Description), list->accessibleDescription());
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

    // An edit between load and save makes the saved bytes differ from the loaded ones, so the
    // final comparison proves that the file was written.
    FocusAndType(m_form->Xbar(0), QStringLiteral("5"));
    QTest::mouseClick(m_form->Command1(), Qt::LeftButton);
    QTRY_COMPARE(answerer.Boxes().size(), 2);
    QCOMPARE(answerer.Boxes().at(1).title, QStringLiteral("保存完了！"));
    QCOMPARE(ReadAll(QFile::decodeName(ten)), QByteArray("<unreadable>")); // QFile cannot name it
    // Reads back through the original name bytes. The content must be in code page 932 again, with
    // 89 77 for 駅 and the new x of 5.
    const int fd = ::open(ten.constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    char bytes[64];
    const ssize_t n = ::read(fd, bytes, sizeof bytes);
    ::close(fd);
    QCOMPARE(QByteArray(bytes, int(n)), QByteArray("\"\x89\x77\",5,2\r\n"));
    // No second file under the UTF-8 name.
    QVERIFY(!QFile::exists(QStringLiteral("点.kq")));
    // The save has added no entry: still one 点.kq in the list.
    QCOMPARE(list->FileNames(), (QStringList{"a.kq", QStringLiteral("点.kq")}));
#endif
}

// The longest name a text box holds loads into its cell and commits back whole.
void TestTableLoad::saveAfterLoadWritesTheLoadedTwin_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("loaded");    // "utf-8" or "cp932": the twin loaded; empty: none
    QTest::addColumn<QString>("first");     // the twin the list shows first
    QTest::addColumn<QString>("written");   // the twin the save writes
    // 点 is 93 5F in code page 932 and E7 82 B9 in UTF-8; 乕 is E5 68 and E4 B9 95, so the
    // list, in the order of the names' bytes, shows the two in both orders.
    QTest::newRow("点, the code page 932 twin loaded, first in the list") << "点" << "cp932" << "cp932" << "cp932";
    // 93 sorts before E7, so the UTF-8 twin of 点 is second, and choosing it shows that the save
    // does not simply take the first match.
    QTest::newRow("点, the UTF-8 twin loaded, second in the list") << "点" << "utf-8" << "cp932" << "utf-8";
    QTest::newRow("乕, the UTF-8 twin loaded, first in the list") << "乕" << "utf-8" << "utf-8" << "utf-8";
    QTest::newRow("乕, the code page 932 twin loaded, second in the list") << "乕" << "cp932" << "utf-8" << "cp932";
    // A name typed without a load goes, as always, to the file in the system's encoding.
    QTest::newRow("点 typed, nothing loaded") << "点" << "" << "cp932" << "utf-8";
    QTest::newRow("乕 typed, nothing loaded") << "乕" << "" << "utf-8" << "utf-8";
}

// Two files show the same name, one in UTF-8 and one in code page 932: a save after a load,
// with the data name the load gave, writes the file that was loaded, never its twin.
void TestTableLoad::saveAfterLoadWritesTheLoadedTwin()
{
#if defined(Q_OS_WIN)
    QSKIP("Windows names are UTF-16, never bytes of code page 932");
#elif defined(Q_OS_WASM)
    QSKIP("the browser's file system keeps names as text, never as bytes of code page 932");
#else
    QFETCH(QString, name);
    QFETCH(QString, loaded);
    QFETCH(QString, first);
    QFETCH(QString, written);
    const QString fileName = name + QStringLiteral(".kq");
    // Has no value if a character is missing from code page 932; the case needs a name that both
    // encodings can write.
    const std::optional<QByteArray> cp932 = EncodeCp932(fileName);
    QVERIFY(cp932);
    const QMap<QString, QByteArray> natives{{"utf-8", fileName.toUtf8()}, {"cp932", *cp932}};
    // Each file's record carries the label of its encoding as the name, so row 0 of the table
    // tells which twin was loaded.
    const QMap<QString, QByteArray> before{{"utf-8", "\"utf-8\",1,1\r\n"}, {"cp932", "\"cp932\",2,2\r\n"}};
    // Reads a file by its name bytes. The buffer of 64 bytes exceeds the contents used here, and
    // the result is cut to what was read. A file that cannot be opened gives "<missing>", which
    // matches none of the expected contents.
    const auto bytesOf = [](const QByteArray& native) {
        const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        QByteArray bytes(64, '\0');
        const ssize_t n = fd >= 0 ? ::read(fd, bytes.data(), bytes.size()) : -1;
        if (fd >= 0)
            ::close(fd);
        return n >= 0 ? bytes.left(n) : QByteArray("<missing>");
    };
    for (const QString& twin : natives.keys()) {
        // O_EXCL also proves that the two names are two files: if the file system took them for
        // one, the second open would fail.
        const int fd = ::open(natives[twin].constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, before[twin].constData(), before[twin].size()), before[twin].size());
        QCOMPARE(::close(fd), 0);
    }
    PointTable table;
    QVERIFY(Open(table));
    FileListBox* list = m_form->File1();
    QCOMPARE(list->FileNames(), (QStringList{fileName, fileName}));
    // The entries look alike, so the order is checked by their name bytes.
    QCOMPARE(list->Entry(0).native, natives[first]);
    Expand();
    BoxAnswerer answerer(QMessageBox::Ok);
    if (loaded.isEmpty()) {
        // The name is set with no load before it, so the save has no loaded file to go back to.
        m_form->Text1()->setText(name);
    } else {
        QTest::mouseClick(m_form->Command2(), Qt::LeftButton);
        // The entry is found by its bytes; DoubleClickEntry searches by the shown name and would
        // take the first twin each time.
        const int index = list->Entry(0).native == natives[loaded] ? 0 : 1;
        const QPoint at = list->visualItemRect(list->item(index)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(list->isHidden());
        QCOMPARE(m_form->Text1()->text(), name);
        QCOMPARE(table.Row(0)->name, loaded);
    }
    // Changes the table directly, so the saved bytes differ from both original files and show
    // which one was written.
    QVERIFY(table.SetRow(0, PointRow{QStringLiteral("changed"), 9.0, 9.0f}));
    QTest::mouseClick(m_form->Command1(), Qt::LeftButton);
    // A load adds its question to the box that reports the save; a save alone shows one box,
    // although the file already exists.
    QTRY_COMPARE(answerer.Boxes().size(), loaded.isEmpty() ? 1 : 2);
    QCOMPARE(answerer.Boxes().last().title, QStringLiteral("保存完了！"));
    // Looks at both files: the one expected has the new record, and its twin still has its
    // original bytes.
    for (const QString& twin : natives.keys())
        QCOMPARE(bytesOf(natives[twin]), twin == written ? QByteArray("\"changed\",9,9\r\n") : before[twin]);
    QCOMPARE(list->FileNames(), (QStringList{fileName, fileName}));
#endif
}

void TestTableLoad::longestNameRoundTrip()
{
    // A name of exactly the longest length allowed, in ASCII, so that characters and bytes count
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
    // The box is full, so the M typed at the end must be refused. If it were taken, the name
    // committed to the table would be one character longer than the one loaded.
    m_form->Pname(0)->end(false);
    QTest::keyClicks(m_form->Pname(0), QStringLiteral("M"));
    // Moving the focus to x is what commits the name cell.
    FocusAndType(m_form->Xbar(0), QString());
    QCOMPARE(table.Row(0)->name, QString::fromLatin1(longest));
    QTest::mouseClick(m_form->Command1(), Qt::LeftButton);
    QTRY_COMPARE(answerer.Boxes().size(), 2);
    QCOMPARE(answerer.Boxes().at(1).title, QStringLiteral("保存完了！"));
    // The saved file equals the loaded one byte for byte, so nothing was cut on the way in or out.
    QCOMPARE(ReadAll("long.kq"), "\"" + longest + "\",1,2\r\n");
}

// Called through the list of makers in the test program's main, which declares it by hand with
// this signature.
std::unique_ptr<QObject> MakeTableLoadTest()
{
    return std::make_unique<TestTableLoad>();
}

#include "tst_load.moc"
