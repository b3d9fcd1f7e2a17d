// The save command: the file it writes, the list it refreshes, and the saves it refuses
// with a message, writing nothing.

#include "tablewindowtest.h"

#include "tests/support/boxanswerer.h"
#include "tests/support/folders.h"
#include "data/pointtable.h"
#include "table/form2.h"
#include "ui/filelistbox.h"
#include "ui/textbox.h"
#include "ui/windowevents.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

#include <sys/stat.h>

#if !defined(Q_OS_WIN) && !defined(Q_OS_WASM)
#include <dlfcn.h>
#endif

using namespace vantile;
using namespace vantile::test;

class TestTableSave : public TableWindowTest {
    Q_OBJECT

private Q_SLOTS:
    void saveWritesFile_data();
    void saveWritesFile();
    void saveReplacesFile();
    void listReadAtCreationAndAtSave();
    void listReadWhenToldTheFolderChanged();
    void windowsFolderTakesSavesListAndLoads();
    void refusedSaveChangesNothing_data();
    void refusedSaveChangesNothing();
    void saveWhereTheFolderTakesNoFile_data();
    void saveWhereTheFolderTakesNoFile();
    void saveWhoseFolderFlushFails();
};

void TestTableSave::saveWritesFile_data()
{
    QTest::addColumn<QString>("dataName");
    QTest::addColumn<QList<PointRow>>("rows");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("point")
        << "point"
        << QList<PointRow>{{QStringLiteral("A"), 2.5, 3.0f},
                           {QStringLiteral("B"), std::nullopt, 0.0f},
                           {QStringLiteral("C"), -1.25, 12.5f},
                           {QStringLiteral("P"), 3.14159265, 3.14159265f}}
        << "point.kq"
        << QByteArray("\"A\",2.5,3\r\n\"B\",,0\r\n\"C\",-1.25,12.5\r\n\"P\",3.14159265,3.141593\r\n");
    QTest::newRow("empty data name")
        << "" << QList<PointRow>{PointRow{}} << ".kq" << QByteArray("\"\",,0\r\n");
    QTest::newRow("Japanese names")
        << "点のデータ" << QList<PointRow>{{QStringLiteral("点A"), 2.5, 3.0f}} << "点のデータ.kq"
        << QByteArray::fromHex("22935F41222C322E352C330D0A");
}

void TestTableSave::saveWritesFile()
{
    QFETCH(QString, dataName);
    QFETCH(QList<PointRow>, rows);
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);

    PointTable table;
    for (int r = 0; r < rows.size(); ++r)
        QVERIFY(table.SetRow(r, rows[r]));
    QVERIFY(table.SetRow(rows.size(), PointRow{QStringLiteral("beyond"), 1.0, 1.0f}));
    QVERIFY(Open(table));
    QVERIFY(table.SetLastRow(rows.size() - 1));
    Expand();
    m_form->Text1()->setText(dataName);

    BoxAnswerer answerer;
    QTest::mouseClick(m_form->Command1(), Qt::LeftButton);
    QTRY_COMPARE(answerer.Boxes().size(), 1);
    const auto& box = answerer.Boxes().first();
    QCOMPARE(box.text, QStringLiteral("ファイル名「") + dataName + QStringLiteral("」で、保存しました"));
    QCOMPARE(box.title, QStringLiteral("保存完了！"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    QCOMPARE(ReadAll(fileName), bytes);
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden), QStringList{fileName});
    QVERIFY(m_form->File1()->FileNames().contains(fileName));
    QVERIFY(m_form->File1()->isHidden());
}

void TestTableSave::saveReplacesFile()
{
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

void TestTableSave::listReadAtCreationAndAtSave()
{
    QVERIFY(WriteAll("a.kq", ""));
    QVERIFY(WriteAll(".kq", ""));
    QVERIFY(WriteAll("b.txt", ""));
    QVERIFY(QDir().mkdir("sub"));
    // Only regular files of this folder whose names end in .kq exactly.
    QVERIFY(WriteAll("A.KQ", ""));
#ifndef Q_OS_WIN // Windows has no FIFOs, and QFile::link makes a shell shortcut there
    QVERIFY(QFile::link("a.kq", "link.kq"));
#ifndef Q_OS_WASM // nor has the browser's file system FIFOs
    QVERIFY(::mkfifo("pipe.kq", 0600) == 0);
#endif
#endif
    QVERIFY(QDir().mkdir("sub.kq"));
    PointTable table;
    QVERIFY(Open(table));
    QCOMPARE(SetOf(m_form->File1()->FileNames()), (QSet<QString>{".kq", "a.kq"}));

    QVERIFY(WriteAll("c.kq", ""));
    Expand();
    QTest::mouseClick(m_form->Command2(), Qt::LeftButton);
    QVERIFY(m_form->File1()->isVisible());
    QCOMPARE(SetOf(m_form->File1()->FileNames()), (QSet<QString>{".kq", "a.kq"}));

    BoxAnswerer answerer;
    QTest::mouseClick(m_form->Command1(), Qt::LeftButton);
    QTRY_COMPARE(answerer.Boxes().size(), 1);
    QCOMPARE(SetOf(m_form->File1()->FileNames()),
             (QSet<QString>{".kq", "a.kq", "c.kq", "point.kq"}));
    QVERIFY(m_form->File1()->isVisible());
}

// The page beside the program in the browser tells its windows when it took a file in or
// deleted one; the list shows the folder as it is then, and stays as it was shown or hidden.
void TestTableSave::listReadWhenToldTheFolderChanged()
{
    QVERIFY(WriteAll("a.kq", ""));
    PointTable table;
    QVERIFY(Open(table));
    QCOMPARE(m_form->File1()->FileNames(), QStringList{"a.kq"});
    QVERIFY(WriteAll("b.kq", ""));
    QVERIFY(QFile::remove("a.kq"));
    QCOMPARE(m_form->File1()->FileNames(), QStringList{"a.kq"});
    TellFolderChanged();
    QCOMPARE(m_form->File1()->FileNames(), QStringList{"b.kq"});
    QVERIFY(!m_form->File1()->isVisible());
    Expand();
    QTest::mouseClick(m_form->Command2(), Qt::LeftButton);
    QVERIFY(WriteAll("c.kq", ""));
    TellFolderChanged();
    QCOMPARE(m_form->File1()->FileNames(), (QStringList{"b.kq", "c.kq"}));
    QVERIFY(m_form->File1()->isVisible());
    QCOMPARE(table.LastRow(), std::optional<std::int16_t>(0));
}

// The window holds the folder it was given, which need not be the current one: the list
// shows that folder's files, and the save and the load go there.
void TestTableSave::windowsFolderTakesSavesListAndLoads()
{
    const QString other = m_dir->filePath(QStringLiteral("other"));
    QVERIFY(QDir().mkdir(other));
    QVERIFY(WriteAll(other + QStringLiteral("/there.kq"), "\"T\",1,2\r\n"));
    QVERIFY(WriteAll("here.kq", "\"H\",5,6\r\n"));
    PointTable table;
    QVERIFY(table.SetRow(0, PointRow{QStringLiteral("new"), 3.0, 4.0f}));
    QVERIFY(Open(table, other));
    QCOMPARE(m_form->File1()->FileNames(), QStringList{"there.kq"});
    Expand();

    {
        BoxAnswerer answerer;
        QTest::mouseClick(m_form->Command1(), Qt::LeftButton);
        QTRY_COMPARE(answerer.Boxes().size(), 1);
        QCOMPARE(answerer.Boxes().first().title, QStringLiteral("保存完了！"));
    }
    QCOMPARE(ReadAll(other + QStringLiteral("/point.kq")), QByteArray("\"new\",3,4\r\n"));
    QVERIFY(!QFile::exists("point.kq"));
    QCOMPARE(m_form->File1()->FileNames(), (QStringList{"point.kq", "there.kq"}));

    QTest::mouseClick(m_form->Command2(), Qt::LeftButton);
    BoxAnswerer answerer(QMessageBox::Ok);
    DoubleClickEntry(QStringLiteral("there.kq"));
    QTRY_VERIFY(m_form->File1()->isHidden());
    QCOMPARE(table.Row(0)->name, QStringLiteral("T"));
    QCOMPARE(table.LastRowInUse(), 0);
}

void TestTableSave::refusedSaveChangesNothing_data()
{
    QTest::addColumn<QString>("dataName");
    QTest::addColumn<QString>("badName"); // stored in row 1; null for none
    QTest::addColumn<QString>("blocker"); // what stands under the name blocked.kq; empty for nothing
    QTest::addColumn<QString>("reason");  // the start of the message

    const QString notAFile = QStringLiteral("「blocked.kq」を保存できませんでした。「blocked.kq」はファイルではありません (");
    QTest::newRow("path in data name") << "../point" << QString() << QString()
                                       << QStringLiteral("名前「../point」には「/」や「\\」は使えません。");
    QTest::newRow("slash in data name") << "a/point" << QString() << QString()
                                        << QStringLiteral("名前「a/point」には「/」や「\\」は使えません。");
    QTest::newRow("data name .") << "." << QString() << QString() << QStringLiteral("名前「.」は使えません。");
    QTest::newRow("data name ..") << ".." << QString() << QString() << QStringLiteral("名前「..」は使えません。");
    QTest::newRow("data name too long") << QString(253, u'a') << QString() << QString()
                                        << QStringLiteral("データの名前が長すぎます。");
    QTest::newRow("double quote in a name") << "point" << "a\"b" << QString()
                                            << QStringLiteral("2 行目の点の名前に、ファイルに保存できない文字 「\"」(U+0022) があります。");
    QTest::newRow("name outside code page 932") << "point" << "x\U0001F600" << QString()
                                                << QStringLiteral("2 行目の点の名前に、ファイルに保存できない文字 「\U0001F600」(U+1F600) があります。");
    QTest::newRow("a folder has the name") << "blocked" << QString() << "folder" << notAFile;
    QTest::newRow("a link to a file elsewhere has the name") << "blocked" << QString() << "link" << notAFile;
    QTest::newRow("a dangling link has the name") << "blocked" << QString() << "dangling link" << notAFile;
    QTest::newRow("a FIFO has the name") << "blocked" << QString() << "FIFO" << notAFile;
}

void TestTableSave::refusedSaveChangesNothing()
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
#ifdef Q_OS_WASM
    if (blocker == u"FIFO")
        QSKIP("no FIFOs in the browser's file system");
#endif

    const QByteArray old("\"old\",1,1\r\n");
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
#if !defined(Q_OS_WIN) && !defined(Q_OS_WASM)
    else if (blocker == u"FIFO")
        QCOMPARE(mkfifo("blocked.kq", 0644), 0);
#endif
    PointTable table;
    QVERIFY(table.SetRow(0, PointRow{QStringLiteral("A"), 1.0, 2.0f}));
    if (!badName.isNull())
        QVERIFY(table.SetRow(1, PointRow{badName, 3.0, 4.0f}));
    QVERIFY(Open(table));
    QVERIFY(table.SetLastRow(1));
    QVERIFY(WriteAll("late.kq", "")); // would show up if the list were re-read
    const QStringList entries = QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const QStringList listed = m_form->File1()->FileNames();
    Expand();
    m_form->Text1()->setText(dataName);
    const Snapshot before(table);

    BoxAnswerer answerer;
    QTest::mouseClick(m_form->Command1(), Qt::LeftButton);
    // The click returns once its handler has, and a box is modal: a success box after the
    // refusal would have been shown and answered by now.
    SettleBoxes(answerer, 1);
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
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"target.kq"});
    QCOMPARE(ReadAll(target), old);
    QCOMPARE(m_form->File1()->FileNames(), listed);
    QCOMPARE(Writes(before, table, true), QString());
}

void TestTableSave::saveWhereTheFolderTakesNoFile_data()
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
    QTest::newRow("/proc") << "/proc"
                           << QStringLiteral("「point.kq」を保存できませんでした。このフォルダーに書き込めません (%1)。"
                                             "ファイルは作られていません。")
                                  .arg(test::ProcRefusal());
#endif
}

// The message says in words what happened and that nothing was written, and names no
// permission that was never refused.
void TestTableSave::saveWhereTheFolderTakesNoFile()
{
    QFETCH(QString, where);
    QFETCH(QString, message);
#ifdef Q_OS_WIN
    // Windows deletes no folder that a program has as its current folder, and has no /proc.
    QSKIP("no deleting a current folder, and no /proc, on Windows");
#endif
#ifdef Q_OS_WASM
    QSKIP("in the browser the folder is the page's own: nothing removes it, and no folder there "
          "refuses new files");
#endif
    const QString folder = m_dir->filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(QDir::setCurrent(where.startsWith(u"deleted") ? folder : where));
    if (where == u"deleted before")
        QVERIFY(QDir().rmdir(folder));
    PointTable table;
    QVERIFY(table.SetRow(0, PointRow{QStringLiteral("A"), 1.0, 2.0f}));
    QVERIFY(Open(table));
    if (where == u"deleted while open")
        QVERIFY(QDir().rmdir(folder));
    Expand();

    BoxAnswerer answerer;
    QTest::mouseClick(m_form->Command1(), Qt::LeftButton);
    // The click returns once its handler has, and a box is modal: a success box after the
    // refusal would have been shown and answered by now.
    SettleBoxes(answerer, 1);
    QCOMPARE(answerer.Boxes().size(), 1);
    QCOMPARE(answerer.Boxes().first().title, QStringLiteral("保存できませんでした"));
    QCOMPARE(answerer.Boxes().first().text, message);
}

// The new file took the name but the folder could not be flushed: that is a save, told as
// one with a line on what is in doubt, and the list shows the file.
void TestTableSave::saveWhoseFolderFlushFails()
{
#if defined(Q_OS_WIN)
    QSKIP("the fault library hooks the C library of Linux; tst_winfiles injects the fault on Windows");
#elif defined(Q_OS_WASM)
    QSKIP("the fault library hooks the C library of Linux; the browser scenario has the storage refuse "
          "a save instead");
#else
    if (!dlsym(RTLD_DEFAULT, "vantile_faultshim_loaded"))
        QSKIP("needs the fault library preloaded: the test test_table_folder_flush runs it so");
    QTemporaryDir logFolder;
    QVERIFY(logFolder.isValid());
    const QString log = logFolder.filePath(QStringLiteral("log"));
    // The fault strikes only while this test holds it, also when it fails.
    struct Fault {
        Fault(const QString& log)
        {
            qputenv("VANTILE_FAULT", "folder");
            qputenv("VANTILE_FAULT_LOG", QFile::encodeName(log));
        }
        ~Fault()
        {
            qunsetenv("VANTILE_FAULT");
            qunsetenv("VANTILE_FAULT_LOG");
        }
    };
    PointTable table;
    QVERIFY(table.SetRow(0, PointRow{QStringLiteral("new"), 3.0, 4.0f}));
    QVERIFY(Open(table));
    Expand();
    QVERIFY(m_form->File1()->FileNames().isEmpty());

    BoxAnswerer answerer;
    {
        const Fault fault(log);
        QTest::mouseClick(m_form->Command1(), Qt::LeftButton);
        QTRY_COMPARE(answerer.Boxes().size(), 1);
    }
    QVERIFY2(ReadAll(log).contains("fsync folder"), ReadAll(log).constData());
    const auto& box = answerer.Boxes().first();
    QCOMPARE(box.title, QStringLiteral("保存完了！"));
    QCOMPARE(box.text, QStringLiteral("ファイル名「point」で、保存しました\n"
                                      "ただし、保存した内容がディスクに届いたことを、システムが確認できませんでした"
                                      " (入出力エラー)。電源が切れると元に戻ることがあります。"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(ReadAll("point.kq"), QByteArray("\"new\",3,4\r\n"));
    QCOMPARE(m_form->File1()->FileNames(), QStringList{"point.kq"});
#endif
}

std::unique_ptr<QObject> MakeTableSaveTest()
{
    return std::make_unique<TestTableSave>();
}

#include "tst_save.moc"
