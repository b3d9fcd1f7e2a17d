// The folder code's primitives on Windows (see folder_primitives.h). The folder is a handle
// opened once. Files are opened by name relative to that handle (NtCreateFile with a root
// directory), listed through it and renamed into it by handle, so the folder's path is
// never used again. Names are UTF-16 here; their own form (FolderName::native) is UTF-8,
// so that the same names fit on either system.

#include "folder_primitives.h"

#include <QStringDecoder>

#include <windows.h>
#include <aclapi.h>
#include <winternl.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace vantile {

namespace {
// ERROR_DISK_QUOTA_EXCEEDED, which mingw-w64's headers lack.
constexpr DWORD DiskQuotaExceeded = 1295;
} // namespace

ErrorReason ReasonOf(const SystemError& error)
{
    if (!error.failed())
        return ErrorReason::None;
    if (error.domain != SystemError::Domain::Win32)
        return ErrorReason::Other;
    switch (error.code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_DELETE_PENDING:
    case ERROR_BAD_NETPATH:
        return ErrorReason::NotFound;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return ErrorReason::Exists;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
        return ErrorReason::Permission;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case DiskQuotaExceeded:
        return ErrorReason::NoSpace;
    case ERROR_FILE_TOO_LARGE:
        return ErrorReason::TooLarge;
    case ERROR_IO_DEVICE:
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
        return ErrorReason::InputOutput;
    case ERROR_WRITE_PROTECT:
        return ErrorReason::ReadOnlyDisk;
    case ERROR_FILENAME_EXCED_RANGE:
        return ErrorReason::NameTooLong;
    case ERROR_DIRECTORY:
        return ErrorReason::NotFolder;
    case ERROR_CANT_RESOLVE_FILENAME:
        return ErrorReason::TooManyLinks;
    case ERROR_TOO_MANY_OPEN_FILES:
        return ErrorReason::TooManyOpen;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ErrorReason::NoMemory;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return ErrorReason::Busy;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
        return ErrorReason::Unsupported;
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
        return ErrorReason::Disconnected;
    case ERROR_SEM_TIMEOUT:
        return ErrorReason::TimedOut;
    case ERROR_NOT_READY:
        return ErrorReason::NoDevice;
    default:
        return ErrorReason::Other;
    }
}

NameBreak BreakOfFileName(QStringView name)
{
    return BreakOfWindowsName(name);
}

namespace sys {

namespace {

SystemError Win32(DWORD error = GetLastError())
{
    return {SystemError::Domain::Win32, static_cast<std::uint32_t>(error)};
}

SystemError NtError(NTSTATUS status)
{
    return Win32(RtlNtStatusToDosError(status));
}

HANDLE H(Handle handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

Handle Of(HANDLE handle)
{
    return handle == INVALID_HANDLE_VALUE ? NoHandle : reinterpret_cast<Handle>(handle);
}

// A name's UTF-16 form; nothing for a name that is not UTF-8, which no entry here has.
std::optional<QString> Wide(const QByteArray& native)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString name = utf8.decode(native);
    if (utf8.hasError())
        return std::nullopt;
    return name;
}

constexpr ULONG ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens `name` in `folder`, relative to its handle.
SystemError OpenIn(Handle folder, const QString& name, ACCESS_MASK access, ULONG share, ULONG disposition,
                   ULONG options, Handle& file)
{
    UNICODE_STRING object;
    object.Buffer = const_cast<PWSTR>(reinterpret_cast<const wchar_t*>(name.utf16()));
    object.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    object.MaximumLength = object.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &object, OBJ_CASE_INSENSITIVE, H(folder), nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE opened = INVALID_HANDLE_VALUE;
    const NTSTATUS status = NtCreateFile(&opened, access | SYNCHRONIZE, &attributes, &io, nullptr,
                                         FILE_ATTRIBUTE_NORMAL, share, disposition,
                                         options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (status < 0)
        return NtError(status);
    file = Of(opened);
    return {};
}

SystemError OpenNamed(Handle folder, const QByteArray& native, ACCESS_MASK access, ULONG share,
                      ULONG disposition, ULONG options, Handle& file)
{
    const std::optional<QString> name = Wide(native);
    if (!name)
        return Win32(ERROR_FILE_NOT_FOUND);
    return OpenIn(folder, *name, access, share, disposition, options, file);
}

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

// The owner of a file is this user; false where the handle may not read the owner.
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

// 100 ns ticks from 1601 to the 1970 of the system clock.
std::chrono::system_clock::time_point TimeOf(FILETIME time)
{
    const std::int64_t ticks = (std::int64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime) - 116444736000000000LL;
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(ticks * 100)));
}

EntryInfo InfoOf(HANDLE file)
{
    EntryInfo info;
    info.kind = KindOf(file);
    BY_HANDLE_FILE_INFORMATION basic{};
    if (GetFileInformationByHandle(file, &basic)) {
        info.id = {basic.dwVolumeSerialNumber, (std::uint64_t(basic.nFileIndexHigh) << 32) | basic.nFileIndexLow};
        info.links = basic.nNumberOfLinks;
        info.size = (std::int64_t(basic.nFileSizeHigh) << 32) | basic.nFileSizeLow;
        info.modified = TimeOf(basic.ftLastWriteTime);
    }
    info.mine = OwnedByMe(file);
    return info;
}

bool Remove(HANDLE file)
{
    FILE_DISPOSITION_INFO info{};
    info.DeleteFile = TRUE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &info, sizeof info);
}

// Regular files only: the reparse tag of a reparse point stands in EaSize.
EntryKind KindOf(const FILE_ID_BOTH_DIR_INFO& entry)
{
    if ((entry.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(entry.EaSize))
        return EntryKind::SymbolicLink;
    if (entry.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return EntryKind::Folder;
    return EntryKind::Regular;
}

} // namespace

SystemError OpenFolder(const QString& path, Handle& folder)
{
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()),
                                      FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                      ShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return Win32();
    if (KindOf(handle) != EntryKind::Folder) {
        CloseHandle(handle);
        return Win32(ERROR_DIRECTORY);
    }
    folder = Of(handle);
    return {};
}

void Close(Handle handle)
{
    if (handle != NoHandle)
        CloseHandle(H(handle));
}

// A folder that has been deleted still answers through its handle, as delete-pending.
bool FolderDeleted(Handle folder)
{
    FILE_STANDARD_INFO info{};
    return GetFileInformationByHandleEx(H(folder), FileStandardInfo, &info, sizeof info) && info.DeletePending;
}

SystemError Lookup(Handle folder, const QByteArray& name, EntryInfo& info)
{
    info = {};
    Handle entry = NoHandle;
    const SystemError error = OpenNamed(folder, name, FILE_READ_ATTRIBUTES, ShareAll, FILE_OPEN,
                                        FILE_OPEN_REPARSE_POINT, entry);
    if (error.failed())
        return ReasonOf(error) == ErrorReason::NotFound ? SystemError() : error;
    info = InfoOf(H(entry));
    Close(entry);
    return {};
}

// The entries are read through a handle of their own, opened from the folder's handle (an
// empty name relative to it): a handle that has been read once may answer from what it
// read then (Wine's does).
SystemError ListNames(Handle held, const std::function<void(const QByteArray&, EntryKind)>& visit)
{
    Handle folder = NoHandle;
    if (const SystemError error = OpenIn(held, QString(), FILE_LIST_DIRECTORY, ShareAll, FILE_OPEN,
                                         FILE_DIRECTORY_FILE, folder);
        error.failed())
        return error;
    std::vector<unsigned char> buffer(64 * 1024);
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(H(folder), kind, buffer.data(), DWORD(buffer.size()))) {
        kind = FileIdBothDirectoryInfo;
        for (std::size_t at = 0;;) {
            const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + at);
            const QString name = QString::fromWCharArray(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (name != QLatin1String(".") && name != QLatin1String(".."))
                visit(name.toUtf8(), KindOf(*entry));
            if (!entry->NextEntryOffset)
                break;
            at += entry->NextEntryOffset;
        }
    }
    const DWORD error = GetLastError();
    Close(folder);
    return error == ERROR_NO_MORE_FILES ? SystemError() : Win32(error);
}

FileStatus ProbeReplace(Handle folder, const QByteArray& name)
{
    // The read-only attribute first, then the file's access list: writing and deleting are
    // what replacing the file takes. A program that holds it open without sharing them (a
    // spreadsheet, say) makes this open fail as sharing violation: then nothing is written
    // at all. Each handle is closed again, so that it does not stand in the way of the rename.
    Handle entry = NoHandle;
    if (!OpenNamed(folder, name, FILE_READ_ATTRIBUTES, ShareAll, FILE_OPEN, FILE_OPEN_REPARSE_POINT, entry).failed()) {
        const bool readOnly = AttributesOf(H(entry)) & FILE_ATTRIBUTE_READONLY;
        Close(entry);
        if (readOnly)
            return {FileFault::ReadOnly, Win32(ERROR_ACCESS_DENIED), EntryKind::Regular};
    }
    Handle probe = NoHandle;
    const SystemError error = OpenNamed(folder, name, FILE_WRITE_DATA | DELETE, ShareAll, FILE_OPEN,
                                        FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, probe);
    Close(probe);
    if (error.code == ERROR_ACCESS_DENIED)
        return {FileFault::WriteProtected, error, EntryKind::Regular};
    if (error.code == ERROR_SHARING_VIOLATION || error.code == ERROR_LOCK_VIOLATION)
        return {FileFault::InUse, error, EntryKind::Regular};
    // Any other failure here is left to the save's own steps, which name it.
    return {};
}

void RemoveIf(Handle folder, const QByteArray& name, const std::function<bool(const EntryInfo&)>& allowed)
{
    // Checked and removed through one handle, so that what was checked is what goes.
    Handle file = NoHandle;
    if (OpenNamed(folder, name, DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES, ShareAll, FILE_OPEN,
                  FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, file)
            .failed())
        return;
    if (allowed(InfoOf(H(file))))
        Remove(H(file));
    Close(file);
}

SystemError CreateUnnamed(Handle, bool, Handle&)
{
    return {}; // Windows has no unnamed files: the save makes a named one
}

SystemError CreateNamed(Handle folder, const QByteArray& name, bool, Handle& file)
{
    // Nobody may open it while it is being written.
    return OpenNamed(folder, name, DELETE | FILE_WRITE_DATA | FILE_READ_ATTRIBUTES, 0, FILE_CREATE,
                     FILE_NON_DIRECTORY_FILE, file);
}

SystemError TakeOver(Handle, const EntryInfo&)
{
    return {}; // the new file takes the folder's access list, as every new file does
}

SystemError WriteAll(Handle file, QByteArrayView bytes)
{
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<qsizetype>(left, 1 << 20));
        DWORD written = 0;
        if (!WriteFile(H(file), data, chunk, &written, nullptr))
            return Win32();
        data += written;
        left -= written;
    }
    return {};
}

SystemError FlushFile(Handle file)
{
    return FlushFileBuffers(H(file)) ? SystemError() : Win32();
}

SystemError GiveName(Handle, Temporary&, const QByteArray&)
{
    return Win32(ERROR_NOT_SUPPORTED); // never asked: there are no unnamed files
}

SystemError Seal(Handle, Temporary&)
{
    return {}; // the rename and the flush after it go through the file's handle
}

// The native call, since not every SetFileInformationByHandle takes a folder handle for
// the new name (Wine's refuses it).
FileStatus Rename(Handle folder, Temporary& temporary, const QByteArray& native, bool replacing)
{
    const QString name = QString::fromUtf8(native);
    const std::size_t size = sizeof(FILE_RENAME_INFORMATION) + name.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(size);
    auto* info = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = H(folder);
    info->FileNameLength = static_cast<ULONG>(name.size() * sizeof(wchar_t));
    std::copy_n(reinterpret_cast<const wchar_t*>(name.utf16()), name.size(), info->FileName);
    IO_STATUS_BLOCK io{};
    const NTSTATUS status =
        NtSetInformationFile(H(temporary.file), &io, info, static_cast<ULONG>(size), FileRenameInformation);
    if (status < 0) {
        // Replacing a file that is open refuses access even where sharing allowed it, and
        // the probe has just shown that this user may write and delete it. A folder or a
        // read-only file under the name makes it fail, and the old entry stays.
        const SystemError error = NtError(status);
        const bool inUse = error.code == ERROR_SHARING_VIOLATION || (error.code == ERROR_ACCESS_DENIED && replacing);
        return {inUse ? FileFault::InUse : FileFault::Replace, error, EntryKind::Missing};
    }
    temporary.name.clear();
    return {};
}

// Flushing the renamed file writes out the file system's log, the new name with it.
SystemError FlushFolder(Handle, Temporary& temporary)
{
    return FlushFileBuffers(H(temporary.file)) ? SystemError() : Win32();
}

void Dispose(Handle, Temporary& temporary)
{
    if (temporary.file != NoHandle && !temporary.name.isEmpty())
        Remove(H(temporary.file));
    Close(temporary.file);
    temporary = {};
}

// The flushes of the save have put everything on the disk already.
void KeepChanges(Handle, std::function<void(SystemError)> done)
{
    done({});
}

SystemError OpenRead(Handle folder, const QByteArray& name, Handle& file, EntryInfo& opened)
{
    // Opened as itself and read through that handle, so that what was checked is read.
    if (const SystemError error = OpenNamed(folder, name, FILE_READ_DATA | FILE_READ_ATTRIBUTES, ShareAll, FILE_OPEN,
                                            FILE_OPEN_REPARSE_POINT, file);
        error.failed())
        return error;
    opened.kind = KindOf(H(file));
    if (opened.kind == EntryKind::Regular && (AttributesOf(H(file)) & FILE_ATTRIBUTE_REPARSE_POINT)) {
        // A file kept elsewhere (in the cloud, say) is fetched only when opened normally.
        Close(file);
        file = NoHandle;
        if (const SystemError error = OpenNamed(folder, name, FILE_READ_DATA | FILE_READ_ATTRIBUTES, ShareAll,
                                                FILE_OPEN, FILE_NON_DIRECTORY_FILE, file);
            error.failed())
            return error;
        opened.kind = KindOf(H(file));
    }
    LARGE_INTEGER size{};
    opened.size = GetFileSizeEx(H(file), &size) ? size.QuadPart : -1;
    return {};
}

SystemError ReadSome(Handle file, char* into, qint64 want, qint64& got)
{
    DWORD read = 0;
    if (!ReadFile(H(file), into, static_cast<DWORD>(std::min<qint64>(want, 1 << 30)), &read, nullptr))
        return Win32();
    got = read;
    return {};
}

} // namespace sys

} // namespace vantile
