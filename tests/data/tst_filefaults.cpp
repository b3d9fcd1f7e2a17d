// Saving when the system refuses the write: each case runs the save in a forked
// child, so that the limits it sets (a smaller user, a file-size limit) end with it.
// Names that are no regular file, and faults injected by a preloaded library into
// a save or load in a process of its own.

#include "data/pointfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>

using namespace vantile;

namespace {

enum class Fault { ReadOnlyFolder, FileSizeLimit };

// Exit codes of the child besides 0 (saved) and 1 (refused with a message).
constexpr int CannotDropPrivileges = 70;
constexpr int FolderStillWritable = 71;
constexpr int CannotSetLimit = 72;
constexpr int NoMountNamespace = 73;
constexpr int ProcStillThere = 74;

constexpr uid_t NobodyId = 65534;

struct ChildResult {
    int exitCode = -1;
    QString error;
};

// Runs `setUp` and then the save in a child process and returns its outcome.
ChildResult SaveInChild(const std::function<int()>& setUp, const PointTable& table, const QDir& dir)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        int code = setUp();
        if (code == 0) {
            const FileResult result = WritePointFile(table, QStringLiteral("point"), Folder::At(dir.path()));
            const QByteArray message = result.error.toUtf8();
            [[maybe_unused]] const ssize_t n = write(pipeEnds[1], message.constData(), message.size());
            code = result.ok() ? 0 : 1;
        }
        close(pipeEnds[1]);
        _exit(code);
    }
    close(pipeEnds[1]);
    QByteArray message;
    char buffer[512];
    ssize_t n;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        message.append(buffer, n);
    close(pipeEnds[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return {};
    return {WEXITSTATUS(status), QString::fromUtf8(message)};
}

// Root writes into any folder whatever its mode, so as root the child first
// becomes an ordinary user; then the folder's missing write bit really holds.
int BecomeUnprivilegedIn(const QString& folder)
{
    if (geteuid() == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(NobodyId) != 0 || setuid(NobodyId) != 0)
            return CannotDropPrivileges;
    }
    if (access(QFile::encodeName(folder).constData(), W_OK) == 0)
        return FolderStillWritable;
    return 0;
}

int LimitFileSize(rlim_t bytes)
{
    // Without this the kernel ends the process instead of failing the write.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0 ? 0 : CannotSetLimit;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Something other than a regular file, made under the name a save or load uses.
enum class Entry { LinkToFileOutside, DanglingLink, LinkToFolder, Fifo, Folder, Socket, Device };

QByteArray Path(const QString& path) { return QFile::encodeName(path); }

// Creates the entry at path; `outside` is a folder beside the program's folder.
// Returns false when this system does not let the test make it (a device without root).
bool Make(Entry entry, const QString& path, const QString& outside)
{
    switch (entry) {
    case Entry::LinkToFileOutside:
        return symlink(Path(outside + "/target.kq").constData(), Path(path).constData()) == 0;
    case Entry::DanglingLink:
        return symlink(Path(outside + "/new.kq").constData(), Path(path).constData()) == 0;
    case Entry::LinkToFolder:
        return symlink(Path(outside).constData(), Path(path).constData()) == 0;
    case Entry::Fifo:
        return mkfifo(Path(path).constData(), 0644) == 0;
    case Entry::Folder:
        return mkdir(Path(path).constData(), 0755) == 0;
    case Entry::Socket: {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = Path(path);
        if (fd < 0 || bytes.size() >= qsizetype(sizeof address.sun_path))
            return false;
        std::memcpy(address.sun_path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        return bound;
    }
    case Entry::Device:
        return mknod(Path(path).constData(), S_IFCHR | 0644, makedev(1, 3)) == 0; // like /dev/null
    }
    return false;
}

// The entry itself, not what it points to: its type and, for a link, its target.
QString EntryState(const QString& path)
{
    struct stat st;
    if (lstat(Path(path).constData(), &st) != 0)
        return QStringLiteral("missing");
    QString state = QString::number(st.st_mode & S_IFMT, 8);
    if (S_ISLNK(st.st_mode))
        state += u' ' + QFile::symLinkTarget(path);
    return state;
}

// Names and bytes of every regular file in a folder, and its other entries by name.
QStringList FolderState(const QString& folder)
{
    QStringList state;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString path = dir.filePath(name);
        state << name + u' ' + EntryState(path);
        struct stat st;
        if (lstat(Path(path).constData(), &st) == 0 && S_ISREG(st.st_mode))
            state << QString::fromLatin1(ReadAll(path).toHex());
    }
    return state;
}

// Gives a folder a mode for the length of a test and back 0700 at its end, also on
// failure, so that the temporary folder can be removed.
class FolderMode {
public:
    FolderMode(const QString& folder, mode_t mode) : m_path(QFile::encodeName(folder))
    {
        m_ok = chmod(m_path.constData(), mode) == 0;
    }
    ~FolderMode() { chmod(m_path.constData(), 0700); }
    bool Ok() const { return m_ok; }

private:
    QByteArray m_path;
    bool m_ok = false;
};

struct ChildRun {
    bool finished = false;
    int exitCode = -1;
    QStringList lines; ///< "done" or "refused", the message, "changed" or "unchanged"
};

// The helper and the fault library, copied once into a folder of their own that every
// user may enter: an ordinary user cannot reach the build tree of a clone in /root (0700).
struct Programs {
    QString child = QStringLiteral(VANTILE_FILECHILD);
    QString faultLibrary = QStringLiteral(VANTILE_FAULTSHIM);
};

const Programs& ReachableCopies()
{
    static QTemporaryDir folder;
    static const Programs copies = [] {
        Programs programs;
        const QFile::Permissions all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
            | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        for (QString* program : {&programs.child, &programs.faultLibrary}) {
            const QString copy = folder.filePath(QFileInfo(*program).fileName());
            if (!folder.isValid() || !QFile::setPermissions(folder.path(), all) || !QFile::copy(*program, copy)
                || !QFile::setPermissions(copy, all))
                return Programs(); // the tests then fail as they would have
            *program = copy;
        }
        return programs;
    }();
    return copies;
}

// Runs the save or load helper, with the fault library preloaded when `fault` is not
// null, as an ordinary user when `unprivileged` (see BecomeUnprivilegedIn), in a mount
// namespace of its own where /proc is an empty folder when `hideProc`; a helper that has
// not finished after ten seconds is killed.
ChildRun RunChild(const QStringList& arguments, const QString& fault = QString(),
                  const QStringList& extra = {}, bool unprivileged = false, bool hideProc = false)
{
    QProcess child;
    const bool dropPrivileges = unprivileged && geteuid() == 0;
    const Programs programs = dropPrivileges ? ReachableCopies() : Programs();
    if (dropPrivileges || hideProc) {
        child.setChildProcessModifier([dropPrivileges, hideProc] {
            // As in a chroot or a sandbox without /proc.
            if (hideProc) {
                if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                    || mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
                    _exit(NoMountNamespace);
                if (access("/proc/self/fd", F_OK) == 0)
                    _exit(ProcStillThere);
            }
            if (dropPrivileges && (setgroups(0, nullptr) != 0 || setgid(NobodyId) != 0 || setuid(NobodyId) != 0))
                _exit(CannotDropPrivileges);
        });
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!fault.isNull()) {
        environment.insert(QStringLiteral("LD_PRELOAD"), programs.faultLibrary);
        environment.insert(QStringLiteral("VANTILE_FAULT"), fault);
        // A sanitizer build wants its runtime first; the preloaded library comes before it.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("verify_asan_link_order=0"));
    }
    for (const QString& pair : extra)
        environment.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    child.setProcessEnvironment(environment);
    child.start(programs.child, arguments);
    ChildRun run;
    if (!child.waitForStarted(10000))
        return run;
    run.finished = child.waitForFinished(10000);
    if (!run.finished) {
        child.kill();
        child.waitForFinished(5000);
        return run;
    }
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    run.lines = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n');
    return run;
}

// The note beside a save whose folder could not be flushed after the rename.
QString Unconfirmed()
{
    return QStringLiteral("ただし、保存した内容がディスクに届いたことを、システムが確認できませんでした (入出力エラー)。"
                          "電源が切れると元に戻ることがあります。");
}

// What the fault library noted; empty when nothing struck.
QString ReadLog(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A program folder and a folder beside it, whose file a link may point to.
struct Folders {
    QTemporaryDir root;
    QString in;
    QString out;
    QByteArray outside = "\"outside\",1,2\r\n";
    Folders()
    {
        in = root.path() + QStringLiteral("/in");
        out = root.path() + QStringLiteral("/out");
        QDir().mkdir(in);
        QDir().mkdir(out);
        QFile file(out + QStringLiteral("/target.kq"));
        if (file.open(QIODevice::WriteOnly))
            file.write(outside);
    }
};

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Entry)

class FileFaultsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void failedSaveKeepsTheOldFile_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("read-only folder") << Fault::ReadOnlyFolder
                                          << QStringLiteral("このフォルダーに書き込めません (書き込みの権限がありません)。");
        QTest::newRow("file-size limit") << Fault::FileSizeLimit << QStringLiteral("書き込みに失敗しました");
    }

    void failedSaveKeepsTheOldFile()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, reason);
        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        const QDir dir(temporary.path());

        PointTable oldTable;
        QVERIFY(oldTable.SetRow(0, PointRow{QStringLiteral("old"), 1.0, 2.0f}));
        QVERIFY(WritePointFile(oldTable, QStringLiteral("point"), Folder::At(dir.path())).ok());
        const QByteArray oldBytes = ReadAll(dir.filePath("point.kq"));
        QCOMPARE(oldBytes, QByteArray("\"old\",1,2\r\n"));

        PointTable newTable;
        for (int row = 0; row < PointTable::RowCount; ++row)
            QVERIFY(newTable.SetRow(row, PointRow{QStringLiteral("点%1").arg(row), row * 0.5, 1.0f}));
        QVERIFY(newTable.SetLastRow(PointTable::MaxRow));

        const QByteArray folder = QFile::encodeName(dir.path());
        std::function<int()> setUp;
        if (fault == Fault::ReadOnlyFolder) {
            // r-x for all: the child may enter the folder but not create the new file in it.
            // The file itself it may write, so that only the folder refuses.
            QCOMPARE(chmod(QFile::encodeName(dir.filePath("point.kq")).constData(), 0666), 0);
            QCOMPARE(chmod(folder.constData(), 0555), 0);
            setUp = [&] { return BecomeUnprivilegedIn(dir.path()); };
        } else {
            // Room for the old file's size but not for the new one.
            setUp = [&] { return LimitFileSize(static_cast<rlim_t>(oldBytes.size())); };
        }
        const ChildResult child = SaveInChild(setUp, newTable, dir);
        QCOMPARE(chmod(folder.constData(), 0700), 0);

        QCOMPARE(child.exitCode, 1);
        QVERIFY2(child.error.contains(QStringLiteral("「point.kq」を保存できませんでした")), qPrintable(child.error));
        QVERIFY2(child.error.contains(reason), qPrintable(child.error));
        QVERIFY2(child.error.contains(QStringLiteral("元のファイルはそのままです")), qPrintable(child.error));
        QCOMPARE(ReadAll(dir.filePath("point.kq")), oldBytes);
        // No half-written temporary file is left behind either.
        QCOMPARE(dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"point.kq"});
    }

    void nonRegularNames_data()
    {
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to a file outside") << Entry::LinkToFileOutside << QStringLiteral("シンボリックリンク");
        QTest::newRow("dangling link") << Entry::DanglingLink << QStringLiteral("シンボリックリンク");
        QTest::newRow("link to a folder") << Entry::LinkToFolder << QStringLiteral("シンボリックリンク");
        QTest::newRow("FIFO") << Entry::Fifo << QStringLiteral("名前付きパイプ");
        QTest::newRow("folder") << Entry::Folder << QStringLiteral("フォルダー");
        QTest::newRow("socket") << Entry::Socket << QStringLiteral("ソケット");
        QTest::newRow("device") << Entry::Device << QStringLiteral("デバイス");
    }

    // A save onto such a name is refused and writes nowhere, neither in the folder
    // nor where a link points.
    void saveRefusesNonRegularNames_data() { nonRegularNames_data(); }
    void saveRefusesNonRegularNames()
    {
        QFETCH(Entry, entry);
        QFETCH(QString, kind);
        Folders folders;
        QVERIFY(folders.root.isValid());
        const QString path = folders.in + QStringLiteral("/point.kq");
        if (!Make(entry, path, folders.out))
            QSKIP("this system does not let the test create the entry (a device needs root)");
        const QStringList in = FolderState(folders.in);
        const QStringList out = FolderState(folders.out);

        PointTable table;
        QVERIFY(table.SetRow(0, PointRow{QStringLiteral("new"), 3.0, 4.0f}));
        const FileResult result = WritePointFile(table, QStringLiteral("point"), Folder::At(folders.in));
        QVERIFY(!result.ok());
        QVERIFY2(result.error.startsWith(QStringLiteral("「point.kq」を保存できませんでした。")), qPrintable(result.error));
        QVERIFY2(result.error.contains(QStringLiteral("「point.kq」はファイルではありません (%1)").arg(kind)),
                 qPrintable(result.error));
        QCOMPARE(FolderState(folders.in), in);
        QCOMPARE(FolderState(folders.out), out);
    }

    // A load of such a name is refused at once, even a FIFO that nobody writes to,
    // and the table stays as it was.
    void loadRefusesNonRegularNames_data() { nonRegularNames_data(); }
    void loadRefusesNonRegularNames()
    {
        QFETCH(Entry, entry);
        QFETCH(QString, kind);
        Folders folders;
        QVERIFY(folders.root.isValid());
        const QString path = folders.in + QStringLiteral("/point.kq");
        if (!Make(entry, path, folders.out))
            QSKIP("this system does not let the test create the entry (a device needs root)");
        const QStringList in = FolderState(folders.in);

        const ChildRun child = RunChild({QStringLiteral("load"), folders.in, QStringLiteral("point.kq")});
        QVERIFY2(child.finished, "the load blocked");
        QCOMPARE(child.exitCode, 1);
        QCOMPARE(child.lines.value(0), QStringLiteral("refused"));
        QVERIFY2(child.lines.value(1).startsWith(QStringLiteral("「point.kq」はファイルではありません (%1)").arg(kind)),
                 qPrintable(child.lines.value(1)));
        QCOMPARE(child.lines.value(2), QStringLiteral("unchanged"));
        QCOMPARE(FolderState(folders.in), in);
    }

    // Another process swaps the name for a link while the new file is being written:
    // the rename replaces the link itself, and the file it points to stays as it was.
    void linkSwappedInDuringSave()
    {
        Folders folders;
        QVERIFY(folders.root.isValid());
        const QString path = folders.in + QStringLiteral("/point.kq");
        QVERIFY(WriteBytes(path, "\"old\",1,1\r\n"));
        const QString log = folders.root.path() + QStringLiteral("/log");
        const ChildRun child = RunChild({QStringLiteral("save"), folders.in, QStringLiteral("point")},
                                        QStringLiteral("link-before-rename"),
                                        {u"VANTILE_FAULT_PATH=" + path,
                                         u"VANTILE_FAULT_TARGET=" + folders.out + u"/target.kq",
                                         u"VANTILE_FAULT_LOG=" + log});
        QVERIFY(child.finished);
        QVERIFY2(ReadLog(log).contains(QStringLiteral("link-before-rename")), "the swap did not happen");
        QCOMPARE(child.exitCode, 0);
        QCOMPARE(ReadAll(folders.out + QStringLiteral("/target.kq")), folders.outside);
        QCOMPARE(EntryState(path), QString::number(S_IFREG, 8));
        QCOMPARE(ReadAll(path), QByteArray("\"new\",3,4\r\n"));
        QCOMPARE(QDir(folders.in).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{"point.kq"});
    }

    // The file is swapped for a FIFO after it was looked at: opening does not block,
    // and what was opened is refused.
    void fifoSwappedInBeforeLoad()
    {
        Folders folders;
        QVERIFY(folders.root.isValid());
        const QString path = folders.in + QStringLiteral("/point.kq");
        QVERIFY(WriteBytes(path, "\"A\",1,2\r\n"));
        const QString log = folders.root.path() + QStringLiteral("/log");
        const ChildRun child = RunChild({QStringLiteral("load"), folders.in, QStringLiteral("point.kq")},
                                        QStringLiteral("fifo-before-open"),
                                        {u"VANTILE_FAULT_PATH=" + path, u"VANTILE_FAULT_LOG=" + log});
        QVERIFY2(child.finished, "the load blocked");
        QVERIFY2(ReadLog(log).contains(QStringLiteral("fifo-before-open")), "the swap did not happen");
        QCOMPARE(child.exitCode, 1);
        QVERIFY2(child.lines.value(1).startsWith(QStringLiteral("「point.kq」はファイルではありません (名前付きパイプ)")),
                 qPrintable(child.lines.value(1)));
        QCOMPARE(child.lines.value(2), QStringLiteral("unchanged"));
    }

    // Flushing to the disk fails: the save says so, and the old file stays whole.
    void failedSync_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("oldFile");
        QTest::addColumn<QString>("message"); // empty: the save succeeds
        QTest::addColumn<QByteArray>("after"); // point.kq afterwards; null: none
        QTest::addColumn<QString>("struck");  // in the fault log; empty: nothing
        const QByteArray old = "\"old\",1,1\r\n";
        const QByteArray fresh = "\"new\",3,4\r\n";
        const QString lost = QStringLiteral("「point.kq」を保存できませんでした。ディスクへの書き込みに失敗しました (入出力エラー)。");
        const QString kept = QStringLiteral("元のファイルはそのままです。");
        QTest::newRow("file sync fails") << "file" << true << lost + kept << old << "fdatasync file";
        QTest::newRow("file sync fails, no unnamed files")
            << "file,no-tmpfile" << true << lost + kept << old << "fdatasync file";
        QTest::newRow("file sync fails, new file")
            << "file" << false << lost + QStringLiteral("ファイルは作られていません。") << QByteArray() << "fdatasync file";
        // The file has the new bytes and its name: a save, whose arrival on the disk is in doubt.
        QTest::newRow("folder sync fails after the rename")
            << "folder" << true << Unconfirmed() << fresh << "fsync folder";
        // Another program removes the complete temporary file before the rename: said as such.
        QTest::newRow("the temporary file vanishes before the rename")
            << "no-tmpfile,vanish-before-rename" << true
            << QStringLiteral("「point.kq」を保存できませんでした。新しい内容を書いた一時ファイルが、置き換える前になくなりました。")
                   + kept
            << old << "vanish-before-rename";
        // The same preloaded library without a sync fault: the save works, by either road.
        QTest::newRow("no fault") << "" << true << QString() << fresh << QString();
        QTest::newRow("no fault, no unnamed files") << "no-tmpfile" << true << QString() << fresh << "no-tmpfile";
    }

    void failedSync()
    {
        QFETCH(QString, fault);
        QFETCH(bool, oldFile);
        QFETCH(QString, message);
        QFETCH(QByteArray, after);
        QFETCH(QString, struck);
        Folders folders;
        QVERIFY(folders.root.isValid());
        const QString path = folders.in + QStringLiteral("/point.kq");
        if (oldFile)
            QVERIFY(WriteBytes(path, "\"old\",1,1\r\n"));
        const QString log = folders.root.path() + QStringLiteral("/log");
        const ChildRun child = RunChild({QStringLiteral("save"), folders.in, QStringLiteral("point")},
                                        fault, {u"VANTILE_FAULT_LOG=" + log});
        QVERIFY(child.finished);
        if (struck.isEmpty())
            QVERIFY2(ReadLog(log).isEmpty(), qPrintable(ReadLog(log)));
        else
            QVERIFY2(ReadLog(log).contains(struck), qPrintable(ReadLog(log)));
        // Done where the new bytes took the name, whatever is said beside it.
        QCOMPARE(child.exitCode, after == "\"new\",3,4\r\n" ? 0 : 1);
        QCOMPARE(child.lines.value(1), message);
        QCOMPARE(ReadAll(path), after.isNull() ? QByteArray("<missing>") : after);
        // No temporary file is left behind, named or not.
        const QStringList left = QDir(folders.in).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QCOMPARE(left, after.isNull() ? QStringList{} : QStringList{"point.kq"});
    }

    // Where /proc is not mounted (a chroot, some sandboxes), the save still works: the
    // unnamed file is linked into the folder by its descriptor, or where that is refused
    // too, the bytes go to a named temporary file.
    void saveWithoutProc_data()
    {
        QTest::addColumn<QString>("fault");     // for the fault library; null: not loaded
        QTest::addColumn<bool>("unprivileged");
        QTest::addColumn<QString>("struck");    // in the fault log; empty: nothing
        QTest::newRow("linked by its descriptor") << QString() << false << QString();
        QTest::newRow("linking by descriptor refused") << "no-flink" << false << "no-flink";
        QTest::newRow("no unnamed files") << "no-tmpfile" << false << "no-tmpfile";
        QTest::newRow("an ordinary user") << QString() << true << QString();
    }

    void saveWithoutProc()
    {
        QFETCH(QString, fault);
        QFETCH(bool, unprivileged);
        QFETCH(QString, struck);
        if (geteuid() != 0)
            QSKIP("hiding /proc in a mount namespace of its own takes root");
        Folders folders;
        QVERIFY(folders.root.isValid());
        QCOMPARE(chmod(Path(folders.root.path()).constData(), 0755), 0);
        QCOMPARE(chmod(Path(folders.in).constData(), 0777), 0);
        const QString path = folders.in + QStringLiteral("/point.kq");
        QVERIFY(WriteBytes(path, "\"old\",1,1\r\n"));
        QCOMPARE(chmod(Path(path).constData(), 0666), 0);
        const QString log = folders.root.path() + QStringLiteral("/log");
        const ChildRun child = RunChild({QStringLiteral("save"), folders.in, QStringLiteral("point")}, fault,
                                        {u"VANTILE_FAULT_LOG=" + log}, unprivileged, true);
        QVERIFY(child.finished);
        if (child.exitCode == NoMountNamespace)
            QSKIP("this system gives the test no mount namespace of its own");
        QVERIFY2(child.exitCode != ProcStillThere, "/proc was not hidden");
        QVERIFY2(child.exitCode == 0, qPrintable(child.lines.join(u'|')));
        QCOMPARE(child.lines.value(0), QStringLiteral("done"));
        QCOMPARE(ReadAll(path), QByteArray("\"new\",3,4\r\n"));
        QCOMPARE(QDir(folders.in).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{"point.kq"});
        if (struck.isEmpty())
            QVERIFY2(ReadLog(log).isEmpty(), qPrintable(ReadLog(log)));
        else
            QVERIFY2(ReadLog(log).contains(struck), qPrintable(ReadLog(log)));
    }

    // Saves and loads by an ordinary user in folders and of files that the permissions
    // close or half open: a refusal names the permission for what was being done.
    void permissions_data()
    {
        QTest::addColumn<QString>("operation"); // "save" or "load"
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("fileMode");      // of point.kq before
        QTest::addColumn<QString>("fault");     // for the fault library; null: not loaded
        QTest::addColumn<QString>("message");   // empty: done
        QTest::addColumn<QByteArray>("after");  // point.kq afterwards
        const QByteArray old = "\"A\",1,2\r\n";
        const QString unreadable =
            QStringLiteral("「point.kq」を読めません (読み出しの権限がありません)。表のデータはそのままです。");
        QTest::newRow("unreadable file") << "load" << 0755 << 0000 << QString() << unreadable << old;
        QTest::newRow("folder without search permission")
            << "load" << 0666 << 0644 << QString() << unreadable << old;
        // Write and search but no read permission: the folder cannot be listed, nor opened
        // to be flushed; a failing flush shows that the save still makes the new name durable.
        const QByteArray fresh = "\"new\",3,4\r\n";
        QTest::newRow("write-only folder, load") << "load" << 0333 << 0644 << QString() << QString() << old;
        QTest::newRow("write-only folder, save") << "save" << 0333 << 0666 << "" << QString() << fresh;
        QTest::newRow("write-only folder, save, no unnamed files")
            << "save" << 0333 << 0666 << "no-tmpfile" << QString() << fresh;
        QTest::newRow("write-only folder, save, flush fails")
            << "save" << 0333 << 0666 << "folder" << Unconfirmed() << fresh;
        // A folder that may not be searched hides whether point.kq is there: the save says
        // what failed, and that it wrote nothing.
        const QString unsearchable = QStringLiteral("「point.kq」を保存できませんでした。このフォルダーの中を調べられません"
                                                    " (フォルダーの中を見る権限がありません)。何も書き込んでいません。");
        QTest::newRow("folder without search permission, save")
            << "save" << 0666 << 0666 << QString() << unsearchable << old;
        QTest::newRow("folder of mode 000, save") << "save" << 0000 << 0666 << QString() << unsearchable << old;
        // The folder lets the user replace any name in it, but the file itself says no, as it
        // would to a plain open for writing: the save must not go round it by a rename.
        const QString protectedFile = QStringLiteral("「point.kq」を保存できませんでした。このファイルは書き込みが禁止されています。"
                                                     "元のファイルはそのままです。");
        QTest::newRow("read-only file, save") << "save" << 0777 << 0444 << QString() << protectedFile << old;
        QTest::newRow("read-only file, save, no unnamed files")
            << "save" << 0777 << 0444 << "no-tmpfile" << protectedFile << old;
        QTest::newRow("another user's file, save") << "save" << 0777 << 0644 << QString() << protectedFile << old;
        QTest::newRow("read-only file in a write-only folder, save")
            << "save" << 0333 << 0444 << QString() << protectedFile << old;
        QTest::newRow("read-only file, load") << "load" << 0777 << 0444 << QString() << QString() << old;
        QTest::newRow("writable file, save") << "save" << 0777 << 0666 << QString() << QString() << fresh;
    }

    void permissions()
    {
        QFETCH(QString, operation);
        QFETCH(int, folderMode);
        QFETCH(int, fileMode);
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QFETCH(QByteArray, after);
        if (QByteArray(QTest::currentDataTag()).startsWith("another user") && geteuid() != 0)
            QSKIP("the file belongs to the user who runs the tests; only root can run the save as another");
        Folders folders;
        QVERIFY(folders.root.isValid());
        // The ordinary user must reach the folder under test.
        QCOMPARE(chmod(Path(folders.root.path()).constData(), 0755), 0);
        const QString path = folders.in + QStringLiteral("/point.kq");
        QVERIFY(WriteBytes(path, "\"A\",1,2\r\n"));
        QCOMPARE(chmod(Path(path).constData(), static_cast<mode_t>(fileMode)), 0);
        ChildRun child;
        {
            const FolderMode mode(folders.in, static_cast<mode_t>(folderMode));
            QVERIFY(mode.Ok());
            const QString name = operation == QStringLiteral("save") ? QStringLiteral("point")
                                                                     : QStringLiteral("point.kq");
            child = RunChild({operation, folders.in, name}, fault, {}, true);
        }
        QVERIFY(child.finished);
        QVERIFY2(child.exitCode == 0 || child.exitCode == 1, qPrintable(QString::number(child.exitCode)));
        QCOMPARE(child.lines.value(1), message);
        const bool done = operation == QStringLiteral("save") ? after == "\"new\",3,4\r\n" : message.isEmpty();
        QCOMPARE(child.exitCode, done ? 0 : 1);
        if (operation == QStringLiteral("load"))
            QCOMPARE(child.lines.value(2), message.isEmpty() ? QStringLiteral("changed") : QStringLiteral("unchanged"));
        struct stat st;
        QCOMPARE(lstat(Path(path).constData(), &st), 0);
        // A refused save leaves the mode too; a save gives the new file the old one's.
        QCOMPARE(int(st.st_mode & 07777), fileMode);
        QCOMPARE(chmod(Path(path).constData(), 0644), 0); // readable again when not root
        QCOMPARE(ReadAll(path), after);
        QCOMPARE(QDir(folders.in).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{"point.kq"});
    }

    // A save gives the new file the old one's mode, and its owner and group where the saver
    // may: root may give any, an ordinary user none but its own.
    void ownerAndMode_data()
    {
        QTest::addColumn<int>("owner"); // of point.kq before; -1: the user who runs the tests
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("unprivileged");  // the save runs as the ordinary user
        QTest::addColumn<int>("expectedOwner");  // -1: the one who runs the tests
        QTest::addColumn<int>("expectedGroup");
        constexpr int users = 100; // Debian's group "users"
        QTest::newRow("root saves another user's file") << int(NobodyId) << users << 0664 << false
                                                      << int(NobodyId) << users;
        QTest::newRow("a mode of its own") << -1 << -1 << 0640 << false << -1 << -1;
        QTest::newRow("an ordinary user saves root's file") << 0 << 0 << 0666 << true << int(NobodyId)
                                                          << int(NobodyId);
    }

    void ownerAndMode()
    {
        QFETCH(int, owner);
        QFETCH(int, group);
        QFETCH(int, mode);
        QFETCH(bool, unprivileged);
        QFETCH(int, expectedOwner);
        QFETCH(int, expectedGroup);
        if ((owner >= 0 || unprivileged) && geteuid() != 0)
            QSKIP("only root can give a file to another user, or run the save as another");
        Folders folders;
        QVERIFY(folders.root.isValid());
        QCOMPARE(chmod(Path(folders.root.path()).constData(), 0755), 0);
        QCOMPARE(chmod(Path(folders.in).constData(), 0777), 0);
        const QString path = folders.in + QStringLiteral("/point.kq");
        QVERIFY(WriteBytes(path, "\"old\",1,1\r\n"));
        if (owner >= 0)
            QCOMPARE(chown(Path(path).constData(), uid_t(owner), gid_t(group)), 0);
        QCOMPARE(chmod(Path(path).constData(), mode_t(mode)), 0);
        const ChildRun child =
            RunChild({QStringLiteral("save"), folders.in, QStringLiteral("point")}, QString(), {}, unprivileged);
        QVERIFY(child.finished);
        QVERIFY2(child.exitCode == 0, qPrintable(child.lines.join(u'|')));
        QCOMPARE(ReadAll(path), QByteArray("\"new\",3,4\r\n"));
        struct stat st;
        QCOMPARE(lstat(Path(path).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), mode);
        QCOMPARE(int(st.st_uid), expectedOwner >= 0 ? expectedOwner : int(geteuid()));
        QCOMPARE(int(st.st_gid), expectedGroup >= 0 ? expectedGroup : int(getegid()));
    }

    // The same child set-up with room to write saves normally, so the failures
    // above come from the fault and not from the harness.
    void childWithoutFaultSaves()
    {
        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        const QDir dir(temporary.path());
        PointTable table;
        QVERIFY(table.SetRow(0, PointRow{QStringLiteral("new"), 3.0, 4.0f}));
        const ChildResult child = SaveInChild([] { return LimitFileSize(1024); }, table, dir);
        QCOMPARE(child.exitCode, 0);
        QVERIFY(child.error.isEmpty());
        QCOMPARE(ReadAll(dir.filePath("point.kq")), QByteArray("\"new\",3,4\r\n"));
    }
};

std::unique_ptr<QObject> MakeFileFaultsTest() { return std::make_unique<FileFaultsTest>(); }

#include "tst_filefaults.moc"
