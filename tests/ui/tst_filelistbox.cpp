// The file list: the regular files of its folder that match its pattern, and its double click.

#include "tests/support/widgettest.h"
#include "data/folder.h"
#include "ui/filelistbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <memory>

#ifndef Q_OS_WIN
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using namespace vantile;
using vantile::test::Activate;

// Checks which entries a folder listing hands to the list widget and how a double click on the
// widget is raised. Each test builds its own temporary folder on the real file system, lists it
// through Folder with the pattern *.kq and passes the result to the widget with SetListing. The
// regular-files test runs once per row of its data function, where the kind picks how the entry is
// made and the name is what the list must show or leave out. The double click test works with
// mouse events on an activated window, so it also depends on the widget's layout.
class TestFileListBox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fileList();
    void fileListRegularFilesOnly_data();
    void fileListRegularFilesOnly();
    void fileListDoubleClick();
};

void TestFileListBox::fileList()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto touch = [&](const QString& name) {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::WriteOnly);
    };
    // Each name probes the pattern: ".kq" matches because the star may stand for nothing, "kq"
    // fails for lack of the dot, and "x.kq.bak" fails because the pattern must reach the end of
    // the name.
    for (const char* name : {"point.kq", ".kq", "b.kq", "a.txt", "kq", "Apex.kq", "x.kq.bak"})
        QVERIFY(touch(QString::fromLatin1(name)));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.kq")));

    const Folder folder = Folder::At(dir.path());
    FileListBox list;
    list.SetListing(folder.List(QStringLiteral("*.kq")));
    // Sorted, although point.kq was created first. The order is the same with or without regard to
    // case, so this does not pin down which of the two is used.
    const QStringList expected{".kq", "Apex.kq", "b.kq", "point.kq"};
    QCOMPARE(list.FileNames(), expected);
    QCOMPARE(list.count(), 4);
    QCOMPARE(list.FileName(1), QStringLiteral("Apex.kq"));
    // An index past the end gives an empty string.
    QCOMPARE(list.FileName(9), QString());
    // Filling the list selects nothing, and -1 stands for no selection.
    QCOMPARE(list.SelectedIndex(), -1);
    list.setCurrentRow(2);
    QCOMPARE(list.SelectedIndex(), 2);

    // A new file appears once the folder is listed anew.
    QVERIFY(touch(QStringLiteral("データ.kq")));
    // The widget keeps the listing it was given and does not watch the folder.
    QCOMPARE(list.FileNames(), expected);
    list.SetListing(folder.List(QStringLiteral("*.kq")));
    QCOMPARE(list.FileNames(), (QStringList{".kq", "Apex.kq", "b.kq", "point.kq", "データ.kq"}));
}

void TestFileListBox::fileListRegularFilesOnly_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::newRow("upper-case extension") << "file" << "A.KQ";
    QTest::newRow("mixed-case extension") << "file" << "b.Kq";
    QTest::newRow("link to a regular file elsewhere") << "link to file" << "far.kq";
    QTest::newRow("link to a regular file beside it") << "link to point.kq" << "near.kq";
    QTest::newRow("dangling link") << "dangling link" << "gone.kq";
    QTest::newRow("link to a FIFO") << "link to fifo" << "pipe.kq";
    QTest::newRow("link to a folder") << "link to folder" << "dir.kq";
    QTest::newRow("FIFO") << "fifo" << "fifo.kq";
    QTest::newRow("socket") << "socket" << "sock.kq";
    QTest::newRow("character device") << "device" << "null.kq";
    QTest::newRow("folder") << "folder" << "folder.kq";
}

void TestFileListBox::fileListRegularFilesOnly()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
#ifdef Q_OS_WIN
    // Windows has no FIFOs, Unix sockets or device nodes in a folder, and QFile::link makes
    // a shell shortcut there, not a link.
    if (kind != "file" && kind != "folder")
        QSKIP("no FIFOs, sockets, device nodes or POSIX links on Windows");
#endif
#ifdef Q_OS_WASM
    // The browser's file system has links, but no FIFOs, sockets or device nodes.
    if (kind == "fifo" || kind == "socket" || kind == "device" || kind == "link to fifo")
        QSKIP("no FIFOs, sockets or device nodes in the browser's file system");
#endif
    // Link targets live in a second folder, so a target cannot turn up in the listing under its
    // own name.
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    QVERIFY(dir.isValid() && elsewhere.isValid());
    // The temporary QFile closes at the end of the expression, leaving an empty file behind.
    const auto touch = [](const QString& path) { return QFile(path).open(QIODevice::WriteOnly); };
    // Present in every row, so a listing that wrongly came back empty would fail too.
    QVERIFY(touch(dir.filePath(QStringLiteral("point.kq"))));
    QVERIFY(touch(elsewhere.filePath(QStringLiteral("target.kq"))));
    // This chain runs across the preprocessor blocks: on Windows the POSIX branch drops out and
    // the last else attaches to the folder case.
    if (kind == "file")
        QVERIFY(touch(dir.filePath(name)));
    else if (kind == "folder")
        QVERIFY(QDir(dir.path()).mkdir(name));
#ifndef Q_OS_WIN
    else if (kind.contains("link") || kind == "fifo" || kind == "socket" || kind == "device") {
#ifndef Q_OS_WASM
        QVERIFY(::mkfifo(QFile::encodeName(elsewhere.filePath(QStringLiteral("fifo"))), 0600) == 0);
#endif
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        // The target is stored as written, so the relative "point.kq" is resolved from the folder
        // that holds the link.
        const auto link = [&](const QString& target) {
            return ::symlink(QFile::encodeName(target).constData(), path.constData()) == 0;
        };
        if (kind == "link to file")
            QVERIFY(link(elsewhere.filePath(QStringLiteral("target.kq"))));
        else if (kind == "link to point.kq")
            QVERIFY(link(QStringLiteral("point.kq")));
        else if (kind == "dangling link")
            QVERIFY(link(elsewhere.filePath(QStringLiteral("missing.kq"))));
        else if (kind == "link to fifo")
            QVERIFY(link(elsewhere.filePath(QStringLiteral("fifo"))));
        else if (kind == "link to folder")
            QVERIFY(link(elsewhere.path()));
        else if (kind == "fifo")
            QVERIFY(::mkfifo(path.constData(), 0600) == 0);
        else if (kind == "socket") {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            QVERIFY(fd >= 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // Strictly less, to keep a zero byte after the path in the zeroed address: if sun_path
            // holds 108 bytes, a path of 107 passes and one of 108 fails.
            QVERIFY(std::size_t(path.size()) < sizeof(address.sun_path));
            std::memcpy(address.sun_path, path.constData(), path.size());
            // bind creates the entry in the folder, and it outlasts the descriptor. The result is
            // kept until after the close because a failing QVERIFY returns at once and would leak
            // the descriptor.
            const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
            ::close(fd);
            QVERIFY(bound);
        } else if (kind == "device") {
            if (::mknod(path.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
                QSKIP("making a device node needs privileges this run does not have");
        } else {
            QFAIL("unknown link kind");
        }
    }
#endif
    else {
        QFAIL("unknown kind");
    }
    // exists() follows links and is false for a dangling one, hence the exemption. For the other
    // kinds this proves the entry was made, so its absence from the list means something.
    QVERIFY(QFileInfo(dir.filePath(name)).exists() || kind == "dangling link");

    QStringList expected{"point.kq"};
#ifdef Q_OS_WIN
    // The file system there matches names without regard to case, and the list with it.
    if (kind == "file")
        expected.prepend(name);
#endif
    const Folder folder = Folder::At(dir.path());
    FileListBox list;
    list.SetListing(folder.List(QStringLiteral("*.kq")));
    QCOMPARE(list.FileNames(), expected);
    // Setting a listing a second time must replace the entries, not append to them.
    list.SetListing(folder.List(QStringLiteral("*.kq")));
    QCOMPARE(list.FileNames(), expected);
}

void TestFileListBox::fileListDoubleClick()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char* name : {"a.kq", "point.kq"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    FileListBox list;
    list.SetListing(Folder::At(dir.path()).List(QStringLiteral("*.kq")));
    // Tall enough to leave blank space under two entries, which the click below the last one
    // needs.
    list.resize(120, 80);
    QVERIFY(Activate(&list));
    QSignalSpy dbl(&list, &FileListBox::DblClick);
    // Item rectangles are in viewport coordinates, so the clicks go to the viewport and not to the
    // list itself.
    const QPoint second = list.visualItemRect(list.item(1)).center();
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(dbl.count(), 1);
    QCOMPARE(list.SelectedIndex(), 1);
    // Below the last entry, with an entry still selected from before: not a double click
    // on an entry, so nothing is raised.
    const QPoint blank(10, list.viewport()->height() - 3);
    // Guards the premise: with taller rows the point could land on an entry and the next checks
    // would test something else.
    QVERIFY(!list.itemAt(blank));
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, blank);
    QCOMPARE(dbl.count(), 1);
    QCOMPARE(list.SelectedIndex(), 1);
    // Another entry is selected by the double click itself.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {},
                       list.visualItemRect(list.item(0)).center());
    QCOMPARE(dbl.count(), 2);
    QCOMPARE(list.SelectedIndex(), 0);
}

// The caller owns the returned test and sees it only as a QObject, so the class can stay local to
// this source.
std::unique_ptr<QObject> MakeFileListBoxTest()
{
    return std::make_unique<TestFileListBox>();
}

#include "tst_filelistbox.moc"
