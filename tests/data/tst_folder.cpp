// The folder that saves, loads and the list share: held open, so that moving it or
// putting something under its old path redirects nothing; names in code page 932;
// messages when the folder is gone; and the temporary files that killed saves left.

#include "data/pointfile.h"
#include "testsupport.h"
#include "tests/support/folders.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <memory>

using namespace vantile;

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// A path for the system calls below; the array lives to the end of the call.
const char* Z(const QByteArray& path) { return path.constData(); }

// Names are given as bytes, so that names that are not UTF-8 can be made at all.
bool MakeFile(const QByteArray& folder, const QByteArray& name, const QByteArray& bytes = QByteArray())
{
    const int fd = ::open(Z(folder + '/' + name), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && ok;
}

// By the path's own bytes: QFile would change those that are not UTF-8.
QByteArray ReadBytes(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "<missing>";
    QByteArray bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, n);
    ::close(fd);
    return bytes;
}

// Every entry's name as bytes, sorted; what QDir would drop is listed too.
QList<QByteArray> RawNames(const QByteArray& folder)
{
    QList<QByteArray> names;
    const int fd = ::open(Z(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir)
        return {"<unreadable>"};
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

PointTable OneRow(const QString& name)
{
    PointTable table;
    [[maybe_unused]] const bool ok = table.SetRow(0, PointRow{name, 3.0, 4.0f});
    return table;
}

// 点.kq, 駅の表.kq and ｱｲ.kq in code page 932: none of them is UTF-8.
const QByteArray Ten = "\x93\x5F.kq";
const QByteArray EkiNoHyou = "\x89\x77\x82\xCC\x95\x5C.kq";
const QByteArray HalfWidthAi = "\xB1\xB2.kq";
// A lead byte without its trail: neither UTF-8 nor code page 932.
const QByteArray Unreadable = "\x81\x20.kq";

// Runs a program to its end without its output; its exit status, -1 if it did not end well.
int Quietly(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// What an entry under test is.
enum class Kind { File, HardLink, LinkOutside, LinkInside, Folder, Fifo };

// A name of the save's temporary files' shape, with these letters.
QByteArray Temporary(const QByteArray& letters)
{
    return ".vantile-save-" + letters + ".tmp";
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class FolderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        m_path = QFile::encodeName(m_root->path());
    }

    void cleanup()
    {
        test::RemoveTree(m_path);
        m_root.reset();
    }

    // Names unpacked from archives of Japanese Windows keep their code page 932 bytes:
    // listed under their decoded names, and a name neither reads is only counted.
    void listsNamesInEitherEncoding()
    {
        for (const QByteArray& name : {QByteArray("point.kq"), QByteArray("データ.kq"), Ten, EkiNoHyou,
                                       HalfWidthAi, Unreadable, QByteArray("\xFF\xFE\xFD.kq"),
                                       QByteArray("\x81\x20.txt"), QByteArray("\x93\x5F.KQ")})
            QVERIFY2(MakeFile(m_path, name), name.toHex().constData());
        QCOMPARE(::mkdir(Z(m_path + "/\x81\x21.kq"), 0755), 0); // not a file: not counted
        QCOMPARE(::symlink("point.kq", Z(m_path + "/\x81\x22.kq")), 0);

        const FolderListing listing = Folder::At(m_root->path()).List(QStringLiteral("*.kq"));
        QVERIFY(listing.status.ok());
        QStringList texts;
        for (const FolderName& file : listing.files)
            texts << file.text;
        QCOMPARE(texts, (QStringList{U("point.kq"), U("データ.kq"), U("点.kq"), U("駅の表.kq"), U("ｱｲ.kq")}));
        QCOMPARE(listing.files[2].native, Ten);
        QCOMPARE(listing.files[3].native, EkiNoHyou);
        QCOMPARE(listing.files[4].native, HalfWidthAi);
        QCOMPARE(listing.files[1].native, QByteArray("データ.kq"));
        QCOMPARE(listing.unreadable, 2);
    }

    // The name a save of a text goes under is the file the list shows under that text.
    void nameFor_data()
    {
        QTest::addColumn<QList<QByteArray>>("present");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("native");
        const QByteArray tenUtf8 = U("点.kq").toUtf8();
        QTest::newRow("nothing there yet") << QList<QByteArray>{} << U("点.kq") << tenUtf8;
        QTest::newRow("only the code page 932 name") << QList<QByteArray>{Ten} << U("点.kq") << Ten;
        QTest::newRow("both: the system's own first") << QList<QByteArray>{Ten, tenUtf8} << U("点.kq") << tenUtf8;
        QTest::newRow("only the UTF-8 name") << QList<QByteArray>{tenUtf8} << U("点.kq") << tenUtf8;
        QTest::newRow("ASCII") << QList<QByteArray>{QByteArray("point.kq")} << U("point.kq") << QByteArray("point.kq");
        // A folder that keeps cases apart has no file of this name yet: a new one.
        QTest::newRow("another case, where the folder keeps cases apart")
            << QList<QByteArray>{QByteArray("POINT.KQ")} << U("point.kq") << QByteArray("point.kq");
        // ﾃｩ.kq in code page 932 is C3 A9 ..., which the list shows as é.kq: not that file.
        QTest::newRow("code page 932 bytes that read as UTF-8")
            << QList<QByteArray>{QByteArray("\xC3\xA9.kq")} << U("ﾃｩ.kq") << U("ﾃｩ.kq").toUtf8();
    }

    void nameFor()
    {
        QFETCH(QList<QByteArray>, present);
        QFETCH(QString, text);
        QFETCH(QByteArray, native);
        for (const QByteArray& name : present)
            QVERIFY(MakeFile(m_path, name));
        const FolderName name = Folder::At(m_root->path()).NameFor(text);
        QCOMPARE(name.text, text);
        QCOMPARE(name.native, native);
    }

    // On a folder that ignores case (FAT, here through FUSE), the list shows "POINT.KQ" for
    // "*.kq", as the folder takes "point.kq" for it, and a save of "point" replaces that file
    // under its own name; the same names where the folder keeps cases apart are the rows of
    // nameFor and of the list box's test.
    void caseInsensitiveFolder()
    {
        const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.vfat"), {"/usr/sbin", "/sbin"});
        const QString fusefat = QStandardPaths::findExecutable(QStringLiteral("fusefat"));
        const QString fusermount = QStandardPaths::findExecutable(QStringLiteral("fusermount"));
        if (mkfs.isEmpty() || fusefat.isEmpty() || fusermount.isEmpty() || !QFile::exists("/dev/fuse"))
            QSKIP("a FAT folder needs mkfs.vfat (dosfstools), fusefat and FUSE");
        const QString image = m_root->filePath(QStringLiteral("fat.img"));
        const QString mount = m_root->filePath(QStringLiteral("fat"));
        QVERIFY(QFile(image).open(QIODevice::WriteOnly) && QFile::resize(image, 4 << 20));
        QCOMPARE(Quietly(mkfs, {image}), 0);
        QVERIFY(QDir().mkdir(mount));
        // In the foreground, so that the file system's process is this test's child; ended by
        // unmounting it, and by its id, also when the test fails.
        QProcess fuse;
        struct Unmount {
            QProcess& fuse;
            QString fusermount;
            QString mount;
            ~Unmount()
            {
                Quietly(fusermount, {QStringLiteral("-u"), mount});
                if (fuse.state() != QProcess::NotRunning && !fuse.waitForFinished(5000)) {
                    fuse.terminate();
                    if (!fuse.waitForFinished(5000))
                        fuse.kill();
                    fuse.waitForFinished(5000);
                }
            }
        } unmount{fuse, fusermount, mount};
        fuse.start(fusefat, {QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("rw+"), image, mount});
        QVERIFY(fuse.waitForStarted(10000));
        const auto mounted = [&] {
            struct statfs fs;
            return ::statfs(Z(QFile::encodeName(mount)), &fs) == 0 && fs.f_type == 0x65735546; // FUSE
        };
        for (int i = 0; i < 100 && !mounted() && fuse.state() == QProcess::Running; ++i)
            QTest::qWait(100);
        if (!mounted())
            QSKIP("this system does not let the test mount a FAT image through FUSE");

        const QByteArray path = QFile::encodeName(mount);
        QVERIFY(MakeFile(path, "POINT.KQ", "\"old\",1,2\r\n"));
        QVERIFY(MakeFile(path, "other.txt", "other"));
        const Folder folder = Folder::At(mount);
        const FolderListing listing = folder.List(QStringLiteral("*.kq"));
        QVERIFY(listing.status.ok());
        QCOMPARE(listing.files, (QList<FolderName>{{U("POINT.KQ"), "POINT.KQ"}}));
        QCOMPARE(folder.NameFor(U("point.kq")), (FolderName{U("POINT.KQ"), "POINT.KQ"}));

        const FileResult written = WritePointFile(OneRow(U("new")), U("point"), folder);
        QVERIFY2(written.ok(), qPrintable(written.error));
        QList<QByteArray> pointFiles;
        for (const QByteArray& name : RawNames(path)) {
            if (name.toLower().endsWith(".kq"))
                pointFiles << name;
        }
        QCOMPARE(pointFiles, QList<QByteArray>{"POINT.KQ"});
        QCOMPARE(ReadBytes(path + "/POINT.KQ"), QByteArray("\"new\",3,4\r\n"));
        PointTable table = test::FilledTable();
        const FileResult read = ReadPointFile(table, listing.files[0], folder);
        QVERIFY2(read.ok(), qPrintable(read.error));
        QCOMPARE(table.Row(0)->name, U("new"));
    }

    // A file with a code page 932 name loads by its own bytes, and a save of its data name
    // replaces it instead of writing a second file under the UTF-8 name beside it.
    void codePage932NameLoadsAndSavesBack()
    {
        QVERIFY(MakeFile(m_path, Ten, "\"old\",1,2\r\n"));
        const Folder folder = Folder::At(m_root->path());
        const FolderListing listing = folder.List(QStringLiteral("*.kq"));
        QCOMPARE(listing.files.size(), 1);
        QCOMPARE(listing.files[0].text, U("点.kq"));

        PointTable table = test::FilledTable();
        const FileResult read = ReadPointFile(table, listing.files[0], folder);
        QVERIFY2(read.ok(), qPrintable(read.error));
        QCOMPARE(table.Row(0)->name, U("old"));
        QCOMPARE(table.LastRowInUse(), 0);

        const FileResult written = WritePointFile(OneRow(U("新")), U("点"), folder);
        QVERIFY2(written.ok(), qPrintable(written.error));
        QCOMPARE(RawNames(m_path), QList<QByteArray>{Ten});
        QCOMPARE(ReadBytes(m_path + '/' + Ten), QByteArray("\"\x90\x56\",3,4\r\n"));
    }

    // Held open: whatever happens under the folder's old path, the save, the list and the
    // load stay in the folder itself.
    void heldFolder_data()
    {
        QTest::addColumn<QString>("change"); // what happens to the folder's path after it was opened
        QTest::newRow("renamed, a new folder under the old name") << "new folder";
        QTest::newRow("renamed, a link to another folder under the old name") << "link";
        QTest::newRow("renamed away") << "renamed";
    }

    void heldFolder()
    {
        QFETCH(QString, change);
        const QByteArray path = m_path + "/work";
        const QByteArray moved = m_path + "/moved";
        const QByteArray other = m_path + "/other";
        QCOMPARE(::mkdir(Z(path), 0755), 0);
        QCOMPARE(::mkdir(Z(other), 0755), 0);
        QVERIFY(MakeFile(path, "a.kq", "\"A\",1,2\r\n"));
        const Folder folder = Folder::At(QFile::decodeName(path));

        QCOMPARE(::rename(Z(path), Z(moved)), 0);
        if (change == u"new folder") {
            QCOMPARE(::mkdir(Z(path), 0755), 0);
            QVERIFY(MakeFile(path, "b.kq", "\"B\",1,2\r\n"));
        } else if (change == u"link") {
            QCOMPARE(::symlink(Z(other), Z(path)), 0);
        }

        const FileResult written = WritePointFile(OneRow(U("new")), U("point"), folder);
        QVERIFY2(written.ok(), qPrintable(written.error));
        QCOMPARE(RawNames(moved), (QList<QByteArray>{"a.kq", "point.kq"}));
        QCOMPARE(ReadBytes(moved + "/point.kq"), QByteArray("\"new\",3,4\r\n"));
        QCOMPARE(RawNames(other), QList<QByteArray>{});
        if (change == u"new folder")
            QCOMPARE(RawNames(path), QList<QByteArray>{"b.kq"});

        QStringList listed;
        for (const FolderName& file : folder.List(QStringLiteral("*.kq")).files)
            listed << file.text;
        QCOMPARE(listed, (QStringList{"a.kq", "point.kq"}));
        PointTable table;
        QVERIFY(ReadPointFile(table, U("a.kq"), folder).ok());
        QCOMPARE(table.Row(0)->name, U("A"));
    }

    // Failures say in words what happened and what was kept, never a bare error number.
    void folderFailures_data()
    {
        QTest::addColumn<QString>("where");    // "deleted" or a folder of the system
        QTest::addColumn<QString>("expected"); // the save's whole message
        QTest::newRow("deleted after it was opened")
            << "deleted" << U("「point.kq」を保存できませんでした。このフォルダーは削除されています。何も書き込んでいません。");
        // A folder that takes no new files at all, as /proc: in words, whatever the reason
        // that this system gives.
        QTest::newRow("/proc") << "/proc"
                               << U("「point.kq」を保存できませんでした。このフォルダーに書き込めません (%1)。"
                                    "ファイルは作られていません。")
                                      .arg(test::ProcRefusal());
    }

    void folderFailures()
    {
        QFETCH(QString, where);
        QFETCH(QString, expected);
        const QByteArray path = m_path + "/work";
        QCOMPARE(::mkdir(Z(path), 0755), 0);
        const Folder folder = Folder::At(where == u"deleted" ? QFile::decodeName(path) : where);
        if (where == u"deleted")
            QCOMPARE(::rmdir(Z(path)), 0);
        const FileResult written = WritePointFile(OneRow(U("new")), U("point"), folder);
        QCOMPARE(written.error, expected);
        if (where == u"deleted") {
            PointTable table = test::FilledTable();
            QCOMPARE(ReadPointFile(table, U("a.kq"), folder).error,
                     U("「a.kq」が見つかりません。このフォルダーは削除されています。表のデータはそのままです。"));
        }
    }

    // A save removes the temporary files that killed saves left, and nothing else: only
    // the exact name pattern, this user's regular files with no other name, untouched for a
    // minute. What is not removed survives a second save too.
    void staleTemporaries_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("age");       // seconds since the entry was last changed
        QTest::addColumn<bool>("otherUser"); // owned by another user (needs root)
        QTest::addColumn<QString>("dataName");
        QTest::addColumn<bool>("removed");
        const auto row = [](const char* tag, const QByteArray& name, Kind kind, int age, bool removed) {
            QTest::newRow(tag) << name << kind << age << false << U("point") << removed;
        };
        const QByteArray stale = Temporary("Ab3dE9fGh1Jk2LmN");
        row("stale", stale, Kind::File, 120, true);
        row("stale, digits only", Temporary("0123456789012345"), Kind::File, 3600 * 24, true);
        row("younger than a minute", stale, Kind::File, 30, false);
        row("changed in the future", stale, Kind::File, -3600, false);
        row("one letter short", Temporary("Ab3dE9fGh1Jk2Lm"), Kind::File, 120, false);
        row("one letter more", Temporary("Ab3dE9fGh1Jk2LmNo"), Kind::File, 120, false);
        row("a sign among the letters", Temporary("Ab3dE9fGh1Jk-LmN"), Kind::File, 120, false);
        row("a blank among the letters", Temporary("Ab3dE9fGh1Jk LmN"), Kind::File, 120, false);
        row("a letter beyond ASCII", Temporary("Ab3dE9fGh1Jk2L\xC3\xA9"), Kind::File, 120, false);
        row("without the dot", stale.mid(1), Kind::File, 120, false);
        row("upper case", stale.toUpper(), Kind::File, 120, false);
        row("another mark", QByteArray(stale).replace("-save-", "-save_"), Kind::File, 120, false);
        row("something before", "x" + stale, Kind::File, 120, false);
        row("a point file named like one", stale + ".kq", Kind::File, 120, false);
        row("without its end", stale.chopped(4), Kind::File, 120, false);
        // Names a person gives, which the program's first temporary names looked like.
        row("a user's .kq~ABC123", ".kq~ABC123", Kind::File, 3600, false);
        row("a user's .kq~mydata", ".kq~mydata", Kind::File, 3600, false);
        row("a hard link named like one", stale, Kind::HardLink, 3600, false);
        row("a link to a file elsewhere", stale, Kind::LinkOutside, 120, false);
        row("a link to a file beside it", stale, Kind::LinkInside, 120, false);
        row("a folder", stale, Kind::Folder, 120, false);
        row("a FIFO", stale, Kind::Fifo, 120, false);
        QTest::newRow("another user's") << stale << Kind::File << 120 << true << U("point") << false;
        QTest::newRow("the save is refused") << stale << Kind::File << 120 << false << U("a/b") << false;
    }

    void staleTemporaries()
    {
        QFETCH(QByteArray, name);
        QFETCH(Kind, kind);
        QFETCH(int, age);
        QFETCH(bool, otherUser);
        QFETCH(QString, dataName);
        QFETCH(bool, removed);
        if (otherUser && ::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        const QByteArray folder = m_path + "/work";
        const QByteArray outside = m_path + "/outside";
        QCOMPARE(::mkdir(Z(folder), 0755), 0);
        QCOMPARE(::mkdir(Z(outside), 0755), 0);
        QVERIFY(MakeFile(outside, "target", "outside"));
        QVERIFY(MakeFile(folder, "beside.kq", "beside"));
        const QByteArray path = folder + '/' + name;
        switch (kind) {
        case Kind::File:
            QVERIFY(MakeFile(folder, name, "\"half\",1"));
            break;
        case Kind::HardLink:
            // A user's own file that has a second name of the temporary's shape.
            QCOMPARE(::link(Z(folder + "/beside.kq"), Z(path)), 0);
            break;
        case Kind::LinkOutside:
            QCOMPARE(::symlink(Z(outside + "/target"), Z(path)), 0);
            break;
        case Kind::LinkInside:
            QCOMPARE(::symlink("beside.kq", Z(path)), 0);
            break;
        case Kind::Folder:
            QCOMPARE(::mkdir(Z(path), 0755), 0);
            break;
        case Kind::Fifo:
            QCOMPARE(::mkfifo(Z(path), 0644), 0);
            break;
        }
        if (otherUser)
            QCOMPARE(::lchown(Z(path), 65534, 65534), 0);
        // The entry itself, and for a link what it points to as well, last changed `age` ago.
        const timespec then{std::time(nullptr) - age, 0};
        const timespec times[2] = {then, then};
        QCOMPARE(::utimensat(AT_FDCWD, Z(path), times, AT_SYMLINK_NOFOLLOW), 0);
        for (const QByteArray& target : {QByteArray(outside + "/target"), QByteArray(folder + "/beside.kq")})
            QCOMPARE(::utimensat(AT_FDCWD, Z(target), times, 0), 0);

        QList<QByteArray> expected{"beside.kq"};
        if (dataName == u"point")
            expected << "point.kq";
        if (!removed)
            expected << name;
        std::sort(expected.begin(), expected.end());
        // Each save with a folder opened anew, so that each looks for stale files.
        for (int save = 1; save <= 2; ++save) {
            const FileResult written =
                WritePointFile(OneRow(U("new")), dataName, Folder::At(QFile::decodeName(folder)));
            QCOMPARE(written.ok(), dataName == u"point");
            QCOMPARE(RawNames(folder), expected);
            QCOMPARE(ReadBytes(folder + "/beside.kq"), QByteArray("beside"));
            QCOMPARE(ReadBytes(outside + "/target"), QByteArray("outside"));
            if (kind == Kind::File && !removed)
                QCOMPARE(ReadBytes(path), QByteArray("\"half\",1"));
            if (kind == Kind::HardLink)
                QCOMPARE(ReadBytes(path), QByteArray("beside"));
        }
    }

    // Looking for them reads the whole folder, so a folder held open looks once a minute:
    // a file left between two saves of the same minute waits for a later save, while a
    // folder opened anew looks at its first save.
    void staleTemporariesLookedForOnceAMinute()
    {
        const QByteArray folder = m_path + "/work";
        QCOMPARE(::mkdir(Z(folder), 0755), 0);
        const Folder held = Folder::At(QFile::decodeName(folder));
        QVERIFY(WritePointFile(OneRow(U("first")), U("point"), held).ok());
        const QByteArray left = Temporary("Ab3dE9fGh1Jk2LmN");
        QVERIFY(MakeFile(folder, left, "\"half\",1"));
        const timespec then{std::time(nullptr) - 120, 0};
        const timespec times[2] = {then, then};
        QCOMPARE(::utimensat(AT_FDCWD, Z(folder + "/" + left), times, AT_SYMLINK_NOFOLLOW), 0);

        QVERIFY(WritePointFile(OneRow(U("second")), U("point"), held).ok());
        QCOMPARE(RawNames(folder), (QList<QByteArray>{left, "point.kq"}));
        QVERIFY(WritePointFile(OneRow(U("third")), U("point"), Folder::At(QFile::decodeName(folder))).ok());
        QCOMPARE(RawNames(folder), QList<QByteArray>{"point.kq"});
        QCOMPARE(ReadBytes(folder + "/point.kq"), QByteArray("\"third\",3,4\r\n"));
    }

private:
    std::unique_ptr<QTemporaryDir> m_root;
    QByteArray m_path;
};

std::unique_ptr<QObject> MakeFolderTest() { return std::make_unique<FolderTest>(); }

#include "tst_folder.moc"
