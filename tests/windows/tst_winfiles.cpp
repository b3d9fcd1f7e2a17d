// The save and the load against what only Windows has: the read-only attribute, another
// program holding the file open, reserved device names and characters, names that differ
// only in case, and faults injected into the system calls the save makes. Each refusal must
// leave the folder as it was, byte for byte, with nothing added.

#include "data/filemessages.h"
#include "data/folder.h"
#include "data/pointfile.h"
#include "data/pointtable.h"
#include "importpatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <windows.h>
#include <winternl.h>

#include <optional>

using namespace vantile;
using vantile::test::ImportPatch;

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

const wchar_t* W(const QString& text) { return reinterpret_cast<const wchar_t*>(text.utf16()); }

const QByteArray OldBytes = "\"old\",1,2\r\n";
const QByteArray NewBytes = "\"new\",3,4\r\n";

PointTable NewTable()
{
    PointTable table;
    [[maybe_unused]] const bool set = table.SetRow(0, PointRow{QStringLiteral("new"), 3.0, 4.0f});
    [[maybe_unused]] const bool last = table.SetLastRow(0);
    return table;
}

bool WriteRaw(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

/// Every entry of a folder, hidden and system ones too: a file's bytes, or a mark for a
/// folder. Equal states mean that nothing changed and nothing appeared.
using FolderState = QMap<QString, QByteArray>;

FolderState StateOf(const QString& path)
{
    FolderState state;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(W(QDir::toNativeSeparators(path + QStringLiteral("/*"))), &found);
    if (search == INVALID_HANDLE_VALUE)
        return state;
    do {
        const QString name = QString::fromWCharArray(found.cFileName);
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            state.insert(name, "<folder>");
            continue;
        }
        QFile file(path + u'/' + name);
        state.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return state;
}

QStringList Listed(const Folder& folder)
{
    QStringList names;
    for (const FolderName& file : folder.List(QStringLiteral("*.kq")).files)
        names.append(file.text);
    return names;
}

/// The tests' helper program holding a file open with the given sharing; ended, by its
/// process handle, when this goes.
class HeldFile {
public:
    HeldFile(const QString& path, const QString& sharing)
    {
        static int count = 0;
        const QString event = QStringLiteral("Local\\vantile-holdopen-%1-%2").arg(GetCurrentProcessId()).arg(++count);
        m_ready = CreateEventW(nullptr, TRUE, FALSE, W(event));
        const QString helper = QDir::toNativeSeparators(QCoreApplication::applicationDirPath()
                                                        + QStringLiteral("/vantile_holdopen.exe"));
        QString command = QStringLiteral("\"%1\" \"%2\" %3 %4")
                              .arg(helper, QDir::toNativeSeparators(path), sharing, event);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (!m_ready || !CreateProcessW(W(helper), reinterpret_cast<wchar_t*>(command.data()), nullptr, nullptr,
                                        FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup, &m_process))
            return;
        CloseHandle(m_process.hThread);
        const HANDLE either[] = {m_ready, m_process.hProcess};
        m_holding = WaitForMultipleObjects(2, either, FALSE, 30'000) == WAIT_OBJECT_0;
    }
    ~HeldFile()
    {
        End();
        if (m_ready)
            CloseHandle(m_ready);
    }
    bool Holding() const { return m_holding; }
    void End()
    {
        if (!m_process.hProcess)
            return;
        TerminateProcess(m_process.hProcess, 0);
        WaitForSingleObject(m_process.hProcess, 30'000);
        CloseHandle(m_process.hProcess);
        m_process.hProcess = nullptr;
        m_holding = false;
    }

private:
    HANDLE m_ready = nullptr;
    PROCESS_INFORMATION m_process{};
    bool m_holding = false;
};

// ---- faults injected into the save's system calls

enum class Step { CreateTemporary, Write, Flush, Rename, FlushAfterRename };

struct Injection {
    Step step = Step::Flush;
    int calls = 0;   ///< calls of the patched function so far
    int failing = 1; ///< the call that fails, from 1
    void* original = nullptr;
    bool Fails() { return ++calls == failing; }
};

// The replacements below are plain functions, so they reach their plan through this.
Injection g_injection;

BOOL WINAPI FailingFlush(HANDLE file)
{
    if (g_injection.Fails()) {
        SetLastError(ERROR_IO_DEVICE);
        return FALSE;
    }
    return reinterpret_cast<decltype(&FlushFileBuffers)>(g_injection.original)(file);
}

BOOL WINAPI FailingWrite(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped)
{
    if (g_injection.Fails()) {
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    return reinterpret_cast<decltype(&WriteFile)>(g_injection.original)(file, data, size, written, overlapped);
}

using NtSetInformationFileCall = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FILE_INFORMATION_CLASS);
using NtCreateFileCall = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER,
                                          ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
constexpr NTSTATUS StatusDiskFull = static_cast<NTSTATUS>(0xC000007F);
constexpr NTSTATUS StatusIoDeviceError = static_cast<NTSTATUS>(0xC0000185);

NTSTATUS NTAPI FailingSetInformation(HANDLE file, PIO_STATUS_BLOCK io, PVOID info, ULONG size,
                                     FILE_INFORMATION_CLASS kind)
{
    if (kind == static_cast<FILE_INFORMATION_CLASS>(10) /* FileRenameInformation */ && g_injection.Fails())
        return StatusIoDeviceError;
    return reinterpret_cast<NtSetInformationFileCall>(g_injection.original)(file, io, info, size, kind);
}

// Only the creation of a new file fails, as on a full disk; opening what exists goes on.
NTSTATUS NTAPI FailingCreate(PHANDLE file, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes, PIO_STATUS_BLOCK io,
                             PLARGE_INTEGER size, ULONG fileAttributes, ULONG share, ULONG disposition,
                             ULONG options, PVOID ea, ULONG eaSize)
{
    if (disposition == FILE_CREATE && g_injection.Fails())
        return StatusDiskFull;
    return reinterpret_cast<NtCreateFileCall>(g_injection.original)(file, access, attributes, io, size,
                                                                   fileAttributes, share, disposition, options,
                                                                   ea, eaSize);
}

/// Makes `step` fail for as long as `patch` holds what this puts into it.
void Inject(Step step, std::optional<ImportPatch>& patch)
{
    g_injection = Injection{step};
    switch (step) {
    case Step::CreateTemporary:
        patch.emplace("ntdll.dll", "NtCreateFile", reinterpret_cast<void*>(&FailingCreate));
        break;
    case Step::Write:
        patch.emplace("KERNEL32.dll", "WriteFile", reinterpret_cast<void*>(&FailingWrite));
        break;
    case Step::Flush:
    case Step::FlushAfterRename:
        g_injection.failing = step == Step::Flush ? 1 : 2;
        patch.emplace("KERNEL32.dll", "FlushFileBuffers", reinterpret_cast<void*>(&FailingFlush));
        break;
    case Step::Rename:
        patch.emplace("ntdll.dll", "NtSetInformationFile", reinterpret_cast<void*>(&FailingSetInformation));
        break;
    }
    g_injection.original = patch->Original();
}

} // namespace

Q_DECLARE_METATYPE(Step)

class WindowsFilesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every row starts from a folder holding only point.kq with the old bytes.
    void init()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(WriteRaw(path(QStringLiteral("point.kq")), OldBytes));
    }

    // By "\\?\" paths, which Windows takes as they are: a file that a faulty save named
    // "CON.kq" goes too, so that one failed row does not fail the next ones.
    void cleanup()
    {
        const FolderState left = StateOf(m_dir.path());
        for (auto entry = left.begin(); entry != left.end(); ++entry) {
            const QString name = path(entry.key());
            const QString raw = QStringLiteral("\\\\?\\") + QDir::toNativeSeparators(name);
            SetFileAttributesW(W(raw), FILE_ATTRIBUTE_NORMAL);
            if (!DeleteFileW(W(raw)))
                QDir(name).removeRecursively();
        }
    }

    void readOnlyAttribute()
    {
        const QString file = QDir::toNativeSeparators(path(QStringLiteral("point.kq")));
        QVERIFY(SetFileAttributesW(W(file), FILE_ATTRIBUTE_READONLY));
        const FolderState before = StateOf(m_dir.path());
        const FileResult written = save(QStringLiteral("point"));
        QCOMPARE(written.error, U("「point.kq」を保存できませんでした。このファイルは読み取り専用になっているため、"
                                  "置き換えません (ファイルのプロパティで「読み取り専用」を外すと保存できます)。"
                                  "元のファイルはそのままです。"));
        QCOMPARE(StateOf(m_dir.path()), before);
        QVERIFY(GetFileAttributesW(W(file)) & FILE_ATTRIBUTE_READONLY);
        // The attribute is the reason: without it the same save goes through.
        QVERIFY(SetFileAttributesW(W(file), FILE_ATTRIBUTE_NORMAL));
        QVERIFY(save(QStringLiteral("point")).ok());
        QCOMPARE(StateOf(m_dir.path()), (FolderState{{QStringLiteral("point.kq"), NewBytes}}));
    }

    void heldOpen_data()
    {
        QTest::addColumn<QString>("sharing");
        // Replacing the file takes writing and deleting it; sharing only reading, or
        // reading and writing, is not enough.
        QTest::newRow("sharing nothing") << QStringLiteral("none");
        QTest::newRow("sharing reading") << QStringLiteral("read");
        QTest::newRow("sharing reading and writing") << QStringLiteral("read-write");
    }

    void heldOpen()
    {
        QFETCH(QString, sharing);
        const FolderState before = StateOf(m_dir.path());
        HeldFile held(path(QStringLiteral("point.kq")), sharing);
        QVERIFY(held.Holding());
        const FileResult written = save(QStringLiteral("point"));
        QCOMPARE(written.error, U("「point.kq」を保存できませんでした。ほかのプログラムがこのファイルを開いているため、"
                                  "置き換えられません。そのプログラムでファイルを閉じてから、もう一度保存してください。"
                                  "元のファイルはそのままです。"));
        held.End();
        QCOMPARE(StateOf(m_dir.path()), before);
        // Once the other program has let go, the save goes through.
        QVERIFY(save(QStringLiteral("point")).ok());
        QCOMPARE(StateOf(m_dir.path()), (FolderState{{QStringLiteral("point.kq"), NewBytes}}));
    }

    void heldOpenWithoutSharingReads()
    {
        HeldFile held(path(QStringLiteral("point.kq")), QStringLiteral("none"));
        QVERIFY(held.Holding());
        PointTable table = NewTable();
        const FileResult read = ReadPointFile(table, QStringLiteral("point.kq"), folder());
        QCOMPARE(read.error, U("「point.kq」を読めません (ほかのプログラムが使用中です)。表のデータはそのままです。"));
        QCOMPARE(table.Row(0)->name, QStringLiteral("new"));
    }

    void folderNamedPointKq()
    {
        QVERIFY(QFile::remove(path(QStringLiteral("point.kq"))));
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("point.kq")));
        const FolderState before = StateOf(m_dir.path());
        const FileResult written = save(QStringLiteral("point"));
        QCOMPARE(written.error, U("「point.kq」を保存できませんでした。「point.kq」はファイルではありません (フォルダー)。"
                                  "何も書き込んでいません。"));
        QCOMPARE(StateOf(m_dir.path()), before);
        QVERIFY(Listed(folder()).isEmpty());
        PointTable table = NewTable();
        const FileResult read = ReadPointFile(table, FolderName{QStringLiteral("point.kq"), "point.kq"}, folder());
        QCOMPARE(read.error, U("「point.kq」はファイルではありません (フォルダー)。読み出せるのは、このフォルダーにある"
                               "普通のファイルだけです。表のデータはそのままです。"));
        QCOMPARE(table.Row(0)->name, QStringLiteral("new"));
    }

    void refusedNames_data()
    {
        QTest::addColumn<QString>("dataName");
        QTest::addColumn<QString>("error");
        const QString nothing = U("何も書き込んでいません。");
        const auto device = [&](const char* name, const char* device) {
            QTest::newRow(name) << U(name)
                                << U("ファイル名「%1.kq」は使えません。「%2」は装置の名前として予約されています。")
                                           .arg(U(name), U(device))
                                       + nothing;
        };
        device("CON", "CON");
        device("con", "con");
        device("Prn", "Prn");
        device("AUX", "AUX");
        device("nul", "nul");
        device("COM1", "COM1");
        device("com9", "com9");
        device("LPT1", "LPT1");
        device("lPt9", "lPt9");
        device("COM\u00B2", "COM\u00B2");
        device("CON.txt", "CON");
        device("nul.tar", "nul");
        device("AUX .data", "AUX");
        const auto character = [&](const QString& name, const QString& shown, const QString& named) {
            QTest::newRow(qPrintable(U("character ") + named))
                << name
                << U("ファイル名「%1.kq」には、ファイル名に使えない文字 %2 があります。").arg(shown, named) + nothing;
        };
        character(U("a<b"), U("a<b"), U("「<」(U+003C)"));
        character(U("a>b"), U("a>b"), U("「>」(U+003E)"));
        character(U("a:b"), U("a:b"), U("「:」(U+003A)"));
        character(U("a\"b"), U("a\"b"), U("「\"」(U+0022)"));
        character(U("a|b"), U("a|b"), U("「|」(U+007C)"));
        character(U("a?b"), U("a?b"), U("「?」(U+003F)"));
        character(U("a*b"), U("a*b"), U("「*」(U+002A)"));
        character(U("a\x01" "b"), U("a<U+0001>b"), U("U+0001"));
        character(U("a\tb"), U("a<U+0009>b"), U("U+0009"));
        character(U("a\x1F" "b"), U("a<U+001F>b"), U("U+001F"));
        // What every system refuses keeps its own message.
        QTest::newRow("slash") << U("a/b") << U("名前「a/b」には「/」や「\\」は使えません。") + nothing;
        QTest::newRow("backslash") << U("a\\b") << U("名前「a\\b」には「/」や「\\」は使えません。") + nothing;
    }

    void refusedNames()
    {
        QFETCH(QString, dataName);
        QFETCH(QString, error);
        const FolderState before = StateOf(m_dir.path());
        QCOMPARE(save(dataName).error, error);
        QCOMPARE(StateOf(m_dir.path()), before);
    }

    void usableNames_data()
    {
        QTest::addColumn<QString>("dataName");
        // Near the reserved ones, and dots and blanks that do not end the file name.
        QTest::newRow("CONSOLE") << U("CONSOLE");
        QTest::newRow("COM10") << U("COM10");
        QTest::newRow("COM0") << U("COM0");
        QTest::newRow("LPT") << U("LPT");
        QTest::newRow("xNUL") << U("xNUL");
        QTest::newRow("NUL_") << U("NUL_");
        QTest::newRow("dot at the end of the data name") << U("point.");
        QTest::newRow("blank at the end of the data name") << U("point ");
        QTest::newRow("Japanese") << U("点の表");
    }

    void usableNames()
    {
        QFETCH(QString, dataName);
        FolderState expected = StateOf(m_dir.path());
        const FileResult written = save(dataName);
        QVERIFY2(written.ok(), written.error.toUtf8().constData());
        expected.insert(dataName + QStringLiteral(".kq"), NewBytes);
        QCOMPARE(StateOf(m_dir.path()), expected);
        QVERIFY(Listed(folder()).contains(dataName + QStringLiteral(".kq")));
    }

    void refusedFileNames_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("error");
        QTest::newRow("dot at the end") << U("point.kq.") << U("ファイル名「point.kq.」は、最後が「.」や空白のため使えません。");
        QTest::newRow("blank at the end") << U("point.kq ") << U("ファイル名「point.kq 」は、最後が「.」や空白のため使えません。");
        QTest::newRow("device") << U("NUL.kq") << U("ファイル名「NUL.kq」は使えません。「NUL」は装置の名前として予約されています。");
        QTest::newRow("character") << U("p?.kq") << U("ファイル名「p?.kq」には、ファイル名に使えない文字 「?」(U+003F) があります。");
    }

    // A name that no list shows, given to the load directly: refused before any file is
    // opened, so that it never reaches a device or another file.
    void refusedFileNames()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, error);
        QCOMPARE(FileNameError(fileName), error);
        PointTable table = NewTable();
        const FileResult read = ReadPointFile(table, FolderName{fileName, fileName.toUtf8()}, folder());
        QCOMPARE(read.error, error + U("表のデータはそのままです。"));
        QCOMPARE(table.Row(0)->name, QStringLiteral("new"));
    }

    void listIgnoresCase()
    {
        for (const char* name : {"A.KQ", "b.Kq", "c.kq", "d.kqx", "e.kq.txt"})
            QVERIFY(WriteRaw(path(QString::fromLatin1(name)), OldBytes));
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("f.KQ")));
        QCOMPARE(Listed(folder()), (QStringList{"A.KQ", "b.Kq", "c.kq", "point.kq"}));
    }

    void saveOntoAnotherCase_data()
    {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("dataName");
        QTest::newRow("A.KQ saved as A") << U("A.KQ") << U("A");
        QTest::newRow("A.KQ saved as a") << U("A.KQ") << U("a");
        QTest::newRow("Point.Kq saved as POINT") << U("Point.Kq") << U("POINT");
        QTest::newRow("ＡＢ.kq saved as ａｂ") << U("ＡＢ.kq") << U("ａｂ");
    }

    // The file system takes the names for one: the save replaces that file under its own
    // name, and writes no second one beside it.
    void saveOntoAnotherCase()
    {
        QFETCH(QString, existing);
        QFETCH(QString, dataName);
        QVERIFY(QFile::remove(path(QStringLiteral("point.kq"))));
        QVERIFY(WriteRaw(path(existing), OldBytes));
        const FileResult written = save(dataName);
        QVERIFY2(written.ok(), written.error.toUtf8().constData());
        QCOMPARE(StateOf(m_dir.path()), (FolderState{{existing, NewBytes}}));
        QCOMPARE(Listed(folder()), QStringList{existing});
        // The load by the name as typed reads that file too.
        PointTable table;
        const FileResult read = ReadPointFile(table, dataName + QStringLiteral(".kq"), folder());
        QVERIFY2(read.ok(), read.error.toUtf8().constData());
        QCOMPARE(table.Row(0)->name, QStringLiteral("new"));
    }

    // The program's current folder is held, not found again by its path: when the process's
    // current folder changes later (as a file dialog changes it), the save, the list and
    // the load stay in the folder the program started in.
    void currentFolderItself()
    {
        const QString work = path(QStringLiteral("work"));
        const QString other = path(QStringLiteral("other"));
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("work")));
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("other")));
        wchar_t previous[MAX_PATH];
        QVERIFY(GetCurrentDirectoryW(MAX_PATH, previous) > 0);
        QVERIFY(SetCurrentDirectoryW(W(QDir::toNativeSeparators(work))));
        const Folder current = Folder::Current();
        QVERIFY(SetCurrentDirectoryW(W(QDir::toNativeSeparators(other))));
        const FileResult written = WritePointFile(NewTable(), QStringLiteral("point"), current);
        const QStringList listed = Listed(current);
        QVERIFY(WriteRaw(other + QStringLiteral("/other.kq"), OldBytes));
        PointTable table;
        const FileResult read = ReadPointFile(table, QStringLiteral("point.kq"), current);
        QVERIFY(SetCurrentDirectoryW(previous));

        QVERIFY2(written.ok(), written.error.toUtf8().constData());
        QCOMPARE(StateOf(work), (FolderState{{QStringLiteral("point.kq"), NewBytes}}));
        QCOMPARE(listed, QStringList{"point.kq"});
        QVERIFY2(read.ok(), read.error.toUtf8().constData());
        QCOMPARE(table.Row(0)->name, QStringLiteral("new"));
    }

    // Renamed away and replaced by another folder, the held folder still takes the save.
    // On Windows no one can rename the folder that a process has as its current folder;
    // this one is held only by the program's handle, which lets it be renamed.
    void heldFolderRenamed()
    {
        if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
            QSKIP("Wine renames and deletes relative to a folder's handle by the path the folder had "
                  "when it was opened: the save is refused, and its temporary file stays behind");
        const QString work = path(QStringLiteral("work"));
        const QString moved = path(QStringLiteral("moved"));
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("work")));
        const Folder held = Folder::At(work);
        QVERIFY(MoveFileW(W(QDir::toNativeSeparators(work)), W(QDir::toNativeSeparators(moved))));
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("work")));
        const FileResult written = WritePointFile(NewTable(), QStringLiteral("point"), held);
        QVERIFY2(written.ok(), written.error.toUtf8().constData());
        QCOMPARE(StateOf(moved), (FolderState{{QStringLiteral("point.kq"), NewBytes}}));
        QVERIFY(StateOf(work).isEmpty());
        QCOMPARE(Listed(held), QStringList{"point.kq"});
    }

    void injectedFaults_data()
    {
        QTest::addColumn<Step>("step");
        QTest::addColumn<bool>("oldFile");
        QTest::addColumn<QString>("error");
        const QString failed = U("「point.kq」を保存できませんでした。");
        const QString kept = U("元のファイルはそのままです。");
        QTest::newRow("temporary file not made") << Step::CreateTemporary << true
                                                 << failed + U("このフォルダーに書き込めません (ディスクの空きが足りません)。") + kept;
        QTest::newRow("write") << Step::Write << true
                               << failed + U("書き込みに失敗しました (ディスクの空きが足りません)。") + kept;
        QTest::newRow("flush") << Step::Flush << true
                               << failed + U("ディスクへの書き込みに失敗しました (入出力エラー)。") + kept;
        QTest::newRow("flush of a new file") << Step::Flush << false
                                             << failed + U("ディスクへの書き込みに失敗しました (入出力エラー)。ファイルは作られていません。");
        QTest::newRow("rename") << Step::Rename << true
                                << failed + U("新しいファイルに置き換えられませんでした (入出力エラー)。") + kept;
    }

    // A failure at any step before the new file takes the name leaves the folder as it
    // was: the old file byte for byte, and no temporary file beside it.
    void injectedFaults()
    {
        QFETCH(Step, step);
        QFETCH(bool, oldFile);
        QFETCH(QString, error);
        if (!oldFile)
            QVERIFY(QFile::remove(path(QStringLiteral("point.kq"))));
        const FolderState before = StateOf(m_dir.path());
        const Folder held = folder();
        FileResult written;
        {
            std::optional<ImportPatch> patch;
            Inject(step, patch);
            QVERIFY(patch->Applied());
            written = WritePointFile(NewTable(), QStringLiteral("point"), held);
        }
        QCOMPARE(written.error, error);
        QCOMPARE(StateOf(m_dir.path()), before);
        // The patch is gone with its scope: the same save goes through.
        QVERIFY(WritePointFile(NewTable(), QStringLiteral("point"), held).ok());
        QCOMPARE(StateOf(m_dir.path()), (FolderState{{QStringLiteral("point.kq"), NewBytes}}));
    }

    // Once the new file has the name, a failed flush can only be told: the save is done,
    // and the note beside it says that it may not outlast a power cut.
    void flushAfterRenameFails()
    {
        FileResult written;
        {
            std::optional<ImportPatch> patch;
            Inject(Step::FlushAfterRename, patch);
            QVERIFY(patch->Applied());
            written = save(QStringLiteral("point"));
            QCOMPARE(g_injection.calls, 2);
        }
        QVERIFY2(written.ok(), written.error.toUtf8().constData());
        QCOMPARE(written.note, U("ただし、保存した内容がディスクに届いたことを、システムが確認できませんでした"
                                 " (入出力エラー)。電源が切れると元に戻ることがあります。"));
        QCOMPARE(StateOf(m_dir.path()), (FolderState{{QStringLiteral("point.kq"), NewBytes}}));
    }

private:
    QString path(const QString& name) const { return m_dir.path() + u'/' + name; }
    Folder folder() const { return Folder::At(m_dir.path()); }
    FileResult save(const QString& dataName) const { return WritePointFile(NewTable(), dataName, folder()); }

    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(WindowsFilesTest)

#include "tst_winfiles.moc"
