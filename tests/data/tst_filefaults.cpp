// Saving when the system refuses the write: each case runs the save in a forked
// child, so that the limits it sets (a smaller user, a file-size limit) end with it.

#include "data/pointfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>

using namespace vantile;

namespace {

enum class Fault { ReadOnlyFolder, FileSizeLimit };

// Exit codes of the child besides 0 (saved) and 1 (refused with a message).
constexpr int CannotDropPrivileges = 70;
constexpr int FolderStillWritable = 71;
constexpr int CannotSetLimit = 72;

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
            const FileResult result = WritePointFile(table, QStringLiteral("point"), dir);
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

} // namespace

Q_DECLARE_METATYPE(Fault)

class FileFaultsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void failedSaveKeepsTheOldFile_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("read-only folder") << Fault::ReadOnlyFolder << QStringLiteral("このフォルダーに書き込めません");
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
        QVERIFY(WritePointFile(oldTable, QStringLiteral("point"), dir).ok());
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
