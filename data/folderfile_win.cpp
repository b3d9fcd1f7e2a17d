// The folder, the list, the save and the load on Windows, behind the same interface as on
// POSIX systems. The folder is a handle opened once. Files are opened by name relative to
// that handle (NtCreateFile with a root directory), listed through it and renamed into it by
// handle, so the folder's path is never used again. Names are UTF-16 here; their own form
// (FolderName::native) is UTF-8, so that the same names fit on either system.

#include "folderfile.h"

#include <QRegularExpression>

#include <windows.h>
#include <aclapi.h>
#include <winternl.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>
#include <vector>

namespace vantile {

namespace {

// The errno value that the messages know for a Win32 error.
int ErrnoOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_DELETE_PENDING:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
        return EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return EBUSY;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
        return EINVAL;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    default:
        return EIO;
    }
}

FileStatus Fault(FileFault fault, EntryKind kind, DWORD error = GetLastError())
{
    return {fault, error == ERROR_SUCCESS ? 0 : ErrnoOf(error), kind};
}

// Closes a handle when it goes out of scope.
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : m_handle(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { Close(); }
    void Reset(HANDLE handle)
    {
        Close();
        m_handle = handle;
    }
    HANDLE Get() const { return m_handle; }
    bool Valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    void Close()
    {
        if (Valid())
            CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_handle;
};

HANDLE FolderHandle(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

// The folder's own guard, whatever its callers checked: one entry of this folder, never a
// path, never ".." and never a stream of another file ("a.kq:b"). A name that the rules
// refuse is kept out too: opened relative to a folder's handle, "CON.kq" would become a
// file that no other program can open by its name.
bool NamesAnEntry(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && BreakOfWindowsName(name).rule == WindowsNameBreak::Rule::None;
}

QString TextOf(const QByteArray& native)
{
    return QString::fromUtf8(native);
}

// Opens `name` in `folder`, relative to its handle; sets the Win32 error on failure.
HANDLE OpenIn(HANDLE folder, const QString& name, ACCESS_MASK access, ULONG share, ULONG disposition,
              ULONG options)
{
    UNICODE_STRING object;
    object.Buffer = const_cast<PWSTR>(reinterpret_cast<const wchar_t*>(name.utf16()));
    object.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    object.MaximumLength = object.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &object, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE file = INVALID_HANDLE_VALUE;
    const NTSTATUS status = NtCreateFile(&file, access | SYNCHRONIZE, &attributes, &io, nullptr,
                                         FILE_ATTRIBUTE_NORMAL, share, disposition,
                                         options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (status < 0) {
        SetLastError(RtlNtStatusToDosError(status));
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

constexpr ULONG ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// What an open handle is. Symbolic links and junctions name something else; other reparse
// points (files kept in the cloud, deduplicated files) are the files they look like.
EntryKind KindOf(HANDLE file)
{
    switch (GetFileType(file)) {
    case FILE_TYPE_DISK:
        break;
    case FILE_TYPE_CHAR:
        return EntryKind::Device;
    case FILE_TYPE_PIPE:
        return EntryKind::Fifo;
    default:
        return EntryKind::Other;
    }
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!GetFileInformationByHandleEx(file, FileAttributeTagInfo, &info, sizeof info)) {
        BY_HANDLE_FILE_INFORMATION basic{};
        if (!GetFileInformationByHandle(file, &basic))
            return EntryKind::Other;
        info.FileAttributes = basic.dwFileAttributes;
        info.ReparseTag = IO_REPARSE_TAG_SYMLINK; // unknown: the safe reading
    }
    if ((info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(info.ReparseTag))
        return EntryKind::SymbolicLink;
    if (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return EntryKind::Folder;
    return EntryKind::Regular;
}

DWORD AttributesOf(HANDLE file)
{
    FILE_BASIC_INFO info{};
    return GetFileInformationByHandleEx(file, FileBasicInfo, &info, sizeof info) ? info.FileAttributes : 0;
}

// The entry itself, never what a link points to, opened with `access`; `kind` tells what it
// is, Missing when there is none. False on any other failure, with the Win32 error set.
bool Inspect(HANDLE folder, const QString& name, ACCESS_MASK access, EntryKind& kind, Handle& entry)
{
    entry.Reset(OpenIn(folder, name, access, ShareAll, FILE_OPEN, FILE_OPEN_REPARSE_POINT));
    if (!entry.Valid()) {
        kind = EntryKind::Missing;
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    kind = KindOf(entry.Get());
    return true;
}

// A folder that has been deleted still answers through its handle, as delete-pending.
bool Deleted(HANDLE folder)
{
    FILE_STANDARD_INFO info{};
    return GetFileInformationByHandleEx(folder, FileStandardInfo, &info, sizeof info) && info.DeletePending;
}

bool WriteAll(HANDLE file, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<qsizetype>(left, 1 << 20));
        DWORD written = 0;
        if (!WriteFile(file, data, chunk, &written, nullptr))
            return false;
        data += written;
        left -= written;
    }
    return true;
}

// Gives the open file `name` in `folder`, replacing what had it. The native call, since
// not every SetFileInformationByHandle takes a folder handle for the new name (Wine's
// refuses it).
bool Rename(HANDLE file, HANDLE folder, const QString& name)
{
    const std::size_t size = sizeof(FILE_RENAME_INFORMATION) + name.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(size);
    auto* info = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = folder;
    info->FileNameLength = static_cast<ULONG>(name.size() * sizeof(wchar_t));
    std::copy_n(reinterpret_cast<const wchar_t*>(name.utf16()), name.size(), info->FileName);
    IO_STATUS_BLOCK io{};
    const NTSTATUS status = NtSetInformationFile(file, &io, info, static_cast<ULONG>(size), FileRenameInformation);
    if (status < 0)
        SetLastError(RtlNtStatusToDosError(status));
    return status >= 0;
}

bool Remove(HANDLE file)
{
    FILE_DISPOSITION_INFO info{};
    info.DeleteFile = TRUE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &info, sizeof info);
}

// Calls `visit` with every entry of the folder as it is now. The entries are read through a
// handle of its own, opened from the folder's handle (an empty name relative to it): a
// handle that has been read once may answer from what it read then (Wine's does).
template <typename Visit>
bool ForEachEntry(HANDLE held, Visit visit)
{
    Handle folder(OpenIn(held, QString(), FILE_LIST_DIRECTORY, ShareAll, FILE_OPEN, FILE_DIRECTORY_FILE));
    if (!folder.Valid())
        return false;
    alignas(8) unsigned char buffer[64 * 1024];
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(folder.Get(), kind, buffer, sizeof buffer)) {
        kind = FileIdBothDirectoryInfo;
        for (std::size_t at = 0;;) {
            const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer + at);
            const QString name = QString::fromWCharArray(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (name != QLatin1String(".") && name != QLatin1String(".."))
                visit(name, *entry);
            if (!entry->NextEntryOffset)
                break;
            at += entry->NextEntryOffset;
        }
    }
    return GetLastError() == ERROR_NO_MORE_FILES;
}

// Regular files only: the reparse tag of a reparse point stands in EaSize.
bool IsRegular(const FILE_ID_BOTH_DIR_INFO& entry)
{
    if (entry.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return false;
    return !(entry.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !IsReparseTagNameSurrogate(entry.EaSize);
}

// The owner of a file is this user.
bool OwnedByMe(HANDLE file)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                        nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    bool mine = false;
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        alignas(8) unsigned char user[256];
        DWORD size = 0;
        if (GetTokenInformation(token, TokenUser, user, sizeof user, &size))
            mine = EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user)->User.Sid);
        CloseHandle(token);
    }
    LocalFree(descriptor);
    return mine;
}

constexpr LONGLONG StaleTicks = detail::StaleSeconds * 10'000'000LL; // in 100 ns

// A save that was killed before its rename leaves its temporary file. Only this program's
// names, of this user's regular files, are touched, and only when untouched for a minute:
// a save still writing elsewhere keeps its own.
void RemoveStaleTemporaries(HANDLE folder)
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const LONGLONG current = (LONGLONG(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    std::vector<QString> stale;
    ForEachEntry(folder, [&](const QString& name, const FILE_ID_BOTH_DIR_INFO& entry) {
        if (detail::IsTemporaryName(QStringView(name)) && IsRegular(entry) && current - entry.LastWriteTime.QuadPart > StaleTicks)
            stale.push_back(name);
    });
    for (const QString& name : stale) {
        Handle file(OpenIn(folder, name, DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES, ShareAll, FILE_OPEN,
                           FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT));
        if (file.Valid() && KindOf(file.Get()) == EntryKind::Regular && OwnedByMe(file.Get()))
            Remove(file.Get());
    }
}

HANDLE OpenFolder(const QString& path)
{
    return CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()),
                       FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, ShareAll,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

} // namespace

WindowsNameBreak BreakOfWindowsName(QStringView name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c < 0x20 || QStringView(u"<>:\"/\\|?*").contains(QChar(c)))
            return {WindowsNameBreak::Rule::Character, QString(), c};
    }
    if (name.endsWith(u'.') || name.endsWith(u' '))
        return {WindowsNameBreak::Rule::TrailingDotOrBlank, QString(), 0};
    // The device is the part before the first dot, blanks at its end aside.
    QStringView base = name.left(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
    while (base.endsWith(u' '))
        base.chop(1);
    const auto is = [&](QLatin1StringView device) { return base.compare(device, Qt::CaseInsensitive) == 0; };
    bool device = is(QLatin1StringView("CON")) || is(QLatin1StringView("PRN")) || is(QLatin1StringView("AUX"))
        || is(QLatin1StringView("NUL"));
    if (base.size() == 4 && (base.left(3).compare(QLatin1StringView("COM"), Qt::CaseInsensitive) == 0
                             || base.left(3).compare(QLatin1StringView("LPT"), Qt::CaseInsensitive) == 0)) {
        // Windows counts the superscript digits as digits here too.
        const char16_t digit = base[3].unicode();
        device = (digit >= u'1' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' || digit == u'\u00B3';
    }
    if (device)
        return {WindowsNameBreak::Rule::Device, base.toString(), 0};
    return {};
}

Folder Folder::Current()
{
    return At(QStringLiteral("."));
}

Folder Folder::At(const QString& path)
{
    HANDLE handle = OpenFolder(path.isEmpty() ? QStringLiteral(".") : path);
    if (handle == INVALID_HANDLE_VALUE)
        return Folder(-1, ErrnoOf(GetLastError()));
    if (KindOf(handle) != EntryKind::Folder) {
        CloseHandle(handle);
        return Folder(-1, ENOTDIR);
    }
    return Folder(reinterpret_cast<std::intptr_t>(handle), 0);
}

void Folder::Close()
{
    if (m_handle != -1)
        CloseHandle(FolderHandle(m_handle));
    m_handle = -1;
}

FolderListing Folder::List(const QString& pattern) const
{
    FolderListing listing;
    if (m_handle == -1) {
        listing.status = {FileFault::FolderAccess, m_error, EntryKind::Missing};
        return listing;
    }
    // As the file system matches names: "A.KQ" is a file of "*.kq".
    const QRegularExpression matcher = QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive);
    const bool listed = ForEachEntry(FolderHandle(m_handle), [&](const QString& name, const FILE_ID_BOTH_DIR_INFO& entry) {
        if (IsRegular(entry) && matcher.match(name).hasMatch())
            listing.files.append({name, name.toUtf8()});
    });
    if (!listed) {
        listing = {};
        listing.status = Fault(FileFault::Read, EntryKind::Folder);
        return listing;
    }
    std::sort(listing.files.begin(), listing.files.end(),
              [](const FolderName& a, const FolderName& b) { return a.text < b.text; });
    return listing;
}

FolderName Folder::NameFor(const QString& text) const
{
    // The file system takes "a.kq" for "A.KQ"; the save replaces that file under its own
    // name, and the list shows it as before. An entry of exactly this name comes first.
    QString found;
    if (m_handle != -1 && NamesAnEntry(text)) {
        ForEachEntry(FolderHandle(m_handle), [&](const QString& name, const FILE_ID_BOTH_DIR_INFO&) {
            if (found == text)
                return;
            const bool same = CompareStringOrdinal(reinterpret_cast<const wchar_t*>(name.utf16()), int(name.size()),
                                                   reinterpret_cast<const wchar_t*>(text.utf16()), int(text.size()),
                                                   TRUE) == CSTR_EQUAL;
            if (same && (found.isEmpty() || name == text))
                found = name;
        });
    }
    const QString& name = found.isEmpty() ? text : found;
    return {name, name.toUtf8()};
}

FileStatus Folder::Save(const FolderName& fileName, const QByteArray& bytes) const
{
    if (m_handle == -1)
        return {FileFault::FolderAccess, m_error, EntryKind::Missing};
    const HANDLE dir = FolderHandle(m_handle);
    const QString name = TextOf(fileName.native);
    if (!NamesAnEntry(name))
        return {FileFault::Create, EINVAL, EntryKind::Missing};
    if (Deleted(dir))
        return {FileFault::FolderGone, ENOENT, EntryKind::Missing};

    EntryKind kind = EntryKind::Missing;
    {
        Handle entry;
        if (!Inspect(dir, name, FILE_READ_ATTRIBUTES, kind, entry))
            return Fault(FileFault::Create, kind);
        if (kind != EntryKind::Missing && kind != EntryKind::Regular)
            return {FileFault::NotRegular, 0, kind};
        // The rename needs only the folder's permission; ask the file's own, as a plain
        // open for writing would: the read-only attribute, then the file's access list.
        if (kind == EntryKind::Regular && (AttributesOf(entry.Get()) & FILE_ATTRIBUTE_READONLY))
            return {FileFault::ReadOnly, EACCES, kind};
    } // closed again, so that it does not stand in the way of the rename
    if (kind == EntryKind::Regular) {
        // Writing and deleting are what replacing the file takes. A program that holds it
        // open without sharing them (a spreadsheet, say) makes this open fail as sharing
        // violation: then nothing is written at all.
        Handle probe(OpenIn(dir, name, FILE_WRITE_DATA | DELETE, ShareAll, FILE_OPEN,
                            FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT));
        if (!probe.Valid()) {
            const DWORD error = GetLastError();
            if (error == ERROR_ACCESS_DENIED)
                return Fault(FileFault::WriteProtected, kind, error);
            if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
                return Fault(FileFault::InUse, kind, error);
        }
    }

    // A new name that nobody else holds; nobody may open it while it is being written.
    Handle file;
    for (int attempt = 0; attempt < 100 && !file.Valid(); ++attempt) {
        file.Reset(OpenIn(dir, QString::fromLatin1(detail::NewTemporaryName()), DELETE | FILE_WRITE_DATA | FILE_READ_ATTRIBUTES, 0, FILE_CREATE,
                          FILE_NON_DIRECTORY_FILE));
        if (!file.Valid() && GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return Fault(FileFault::Create, kind);
    }
    if (!file.Valid())
        return Fault(FileFault::Create, kind);
    // Removes the temporary file after a failure, keeping the failure's error.
    const auto fail = [&](FileFault fault) {
        const DWORD error = GetLastError();
        Remove(file.Get());
        file.Close();
        return Fault(fault, kind, error);
    };

    if (!WriteAll(file.Get(), bytes))
        return fail(FileFault::Write);
    // The data must be on the disk before it replaces the old file.
    if (!FlushFileBuffers(file.Get()))
        return fail(FileFault::Sync);
    // The rename replaces the entry itself: were the name swapped for a link since the
    // check above, the link would be replaced, never the file it points to. A folder or a
    // read-only file under the name makes it fail, and the old entry stays.
    if (!Rename(file.Get(), dir, name)) {
        // Replacing a file that is open refuses access even where sharing allowed it, and
        // the open above has just shown that this user may write and delete it.
        const DWORD error = GetLastError();
        const bool inUse = error == ERROR_SHARING_VIOLATION
            || (error == ERROR_ACCESS_DENIED && kind == EntryKind::Regular);
        return fail(inUse ? FileFault::InUse : FileFault::Replace);
    }
    // Flushing the renamed file writes out the file system's log, the new name with it.
    const bool flushed = FlushFileBuffers(file.Get());
    const DWORD flushError = GetLastError();
    file.Close();
    if (SweepDue())
        RemoveStaleTemporaries(dir);
    if (!flushed)
        return Fault(FileFault::FolderSync, kind, flushError);
    return {FileFault::None, 0, kind};
}

FileStatus Folder::Read(const FolderName& fileName, qint64 maxBytes, QByteArray& bytes) const
{
    bytes.clear();
    if (m_handle == -1)
        return {FileFault::FolderAccess, m_error, EntryKind::Missing};
    const HANDLE dir = FolderHandle(m_handle);
    const QString name = TextOf(fileName.native);
    if (!NamesAnEntry(name))
        return {FileFault::Missing, ENOENT, EntryKind::Missing};

    // Opened as itself and read through that handle, so that what was checked is read.
    EntryKind kind = EntryKind::Missing;
    Handle file;
    if (!Inspect(dir, name, FILE_READ_DATA | FILE_READ_ATTRIBUTES, kind, file))
        return Fault(FileFault::Read, kind);
    if (kind == EntryKind::Missing)
        return {Deleted(dir) ? FileFault::FolderGone : FileFault::Missing, ENOENT, kind};
    if (kind != EntryKind::Regular)
        return {FileFault::NotRegular, 0, kind};
    if (AttributesOf(file.Get()) & FILE_ATTRIBUTE_REPARSE_POINT) {
        // A file kept elsewhere (in the cloud, say) is fetched only when opened normally.
        file.Reset(OpenIn(dir, name, FILE_READ_DATA | FILE_READ_ATTRIBUTES, ShareAll, FILE_OPEN,
                          FILE_NON_DIRECTORY_FILE));
        if (!file.Valid())
            return Fault(FileFault::Read, kind);
        if (const EntryKind opened = KindOf(file.Get()); opened != EntryKind::Regular)
            return {FileFault::NotRegular, 0, opened};
    }

    const qint64 limit = maxBytes + 1;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file.Get(), &size))
        bytes.reserve(static_cast<qsizetype>(std::min<qint64>(size.QuadPart, limit)));
    char buffer[65536];
    while (bytes.size() < limit) {
        const DWORD want = static_cast<DWORD>(std::min<qint64>(sizeof buffer, limit - bytes.size()));
        DWORD got = 0;
        if (!ReadFile(file.Get(), buffer, want, &got, nullptr)) {
            const DWORD error = GetLastError();
            bytes.clear();
            return Fault(FileFault::Read, kind, error);
        }
        if (got == 0)
            break;
        bytes.append(buffer, got);
    }
    return {FileFault::None, 0, kind};
}

} // namespace vantile
