// The folder code's primitives in the browser (see folder_primitives.h). The folder lives in
// Emscripten's file system in memory, reached through its POSIX calls; the page keeps a copy
// of its files' bytes in the browser's own storage (web/site/storage.js), which KeepChanges
// brings up to date. Nothing here is shared with another user or program: no owners, no
// links, no unnamed files, and a flush in memory has nothing to do.

#include "folder_primitives.h"

#include <QFile>

#include <emscripten.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <utility>

namespace vantile {

ErrorReason ReasonOf(const SystemError& error)
{
    if (!error.failed())
        return ErrorReason::None;
    if (error.domain != SystemError::Domain::Errno)
        return ErrorReason::Other;
    switch (static_cast<int>(error.code)) {
    case ENOENT:
        return ErrorReason::NotFound;
    case EEXIST:
        return ErrorReason::Exists;
    case EACCES:
    case EPERM:
        return ErrorReason::Permission;
    case ENOSPC:
        return ErrorReason::NoSpace;
    case EIO:
        return ErrorReason::InputOutput;
    case ENAMETOOLONG:
        return ErrorReason::NameTooLong;
    case ENOTDIR:
        return ErrorReason::NotFolder;
    case ELOOP:
        return ErrorReason::TooManyLinks;
    case EMFILE:
    case ENFILE:
        return ErrorReason::TooManyOpen;
    case ENOMEM:
        return ErrorReason::NoMemory;
    case EBUSY:
        return ErrorReason::Busy;
    case EINVAL:
    case EOPNOTSUPP:
        return ErrorReason::Unsupported;
    default:
        return ErrorReason::Other;
    }
}

NameBreak BreakOfFileName(QStringView)
{
    return {}; // the browser's file system takes every name of an entry
}

namespace sys {

namespace {

SystemError Errno(int error = errno)
{
    return {SystemError::Domain::Errno, static_cast<std::uint32_t>(error)};
}

int Fd(Handle handle)
{
    return static_cast<int>(handle);
}

EntryKind KindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return EntryKind::Regular;
    if (S_ISLNK(mode))
        return EntryKind::SymbolicLink;
    if (S_ISDIR(mode))
        return EntryKind::Folder;
    if (S_ISFIFO(mode))
        return EntryKind::Fifo;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return EntryKind::Device;
    if (S_ISSOCK(mode))
        return EntryKind::Socket;
    return EntryKind::Other;
}

EntryInfo InfoOf(const struct stat& st)
{
    EntryInfo info;
    info.kind = KindOf(st.st_mode);
    info.id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    info.links = static_cast<std::uint64_t>(st.st_nlink);
    // The page's files are all the user's own.
    info.mine = true;
    info.size = static_cast<std::int64_t>(st.st_size);
    info.mode = st.st_mode & 07777;
    info.modified = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::seconds(st.st_mtim.tv_sec)
                                                                         + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    return info;
}

// What KeepChanges waits for: its answers, by the number the storage gets with the question.
std::map<int, std::function<void(SystemError)>>& Waiting()
{
    static std::map<int, std::function<void(SystemError)>> waiting;
    return waiting;
}

} // namespace

SystemError OpenFolder(const QString& path, Handle& folder)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Errno();
    folder = fd;
    return {};
}

void Close(Handle handle)
{
    if (handle != NoHandle)
        ::close(Fd(handle));
}

// The page never removes the folder.
bool FolderDeleted(Handle)
{
    return false;
}

SystemError Lookup(Handle folder, const QByteArray& name, EntryInfo& info)
{
    struct stat st;
    if (::fstatat(Fd(folder), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        info = {};
        return errno == ENOENT ? SystemError() : Errno();
    }
    info = InfoOf(st);
    return {};
}

SystemError ListNames(Handle folder, const std::function<void(const QByteArray&, EntryKind)>& visit)
{
    const int fd = ::openat(Fd(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        const SystemError error = Errno();
        if (fd >= 0)
            ::close(fd);
        return error;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        // The browser's file system always gives the kind, and only these.
        EntryKind kind = EntryKind::Other;
        if (entry->d_type == DT_REG)
            kind = EntryKind::Regular;
        else if (entry->d_type == DT_DIR)
            kind = EntryKind::Folder;
        else if (entry->d_type == DT_LNK)
            kind = EntryKind::SymbolicLink;
        else if (entry->d_type == DT_CHR)
            kind = EntryKind::Device;
        visit(name, kind);
    }
    ::closedir(dir);
    return {};
}

FileStatus ProbeReplace(Handle folder, const QByteArray& name)
{
    struct stat st;
    if (::fstatat(Fd(folder), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {FileFault::Create, Errno(), EntryKind::Regular};
    if (!S_ISREG(st.st_mode))
        return {FileFault::NotRegular, {}, KindOf(st.st_mode)};
    // The page makes every file writable; one that is not was made so on purpose.
    if (!(st.st_mode & S_IWUSR))
        return {FileFault::WriteProtected, Errno(EACCES), EntryKind::Regular};
    return {};
}

void RemoveIf(Handle folder, const QByteArray& name, const std::function<bool(const EntryInfo&)>& allowed)
{
    struct stat st;
    if (::fstatat(Fd(folder), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && allowed(InfoOf(st)))
        ::unlinkat(Fd(folder), name.constData(), 0);
}

// No unnamed files here: the save makes a named temporary file.
SystemError CreateUnnamed(Handle, bool, Handle&)
{
    return {};
}

SystemError CreateNamed(Handle folder, const QByteArray& name, bool owned, Handle& file)
{
    const int fd = ::openat(Fd(folder), name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            owned ? 0600 : 0666);
    if (fd < 0)
        return Errno();
    file = fd;
    return {};
}

// The mode alone: nobody else owns a file here.
SystemError TakeOver(Handle file, const EntryInfo& old)
{
    if (old.mode >= 0 && ::fchmod(Fd(file), static_cast<mode_t>(old.mode)) != 0)
        return Errno();
    return {};
}

SystemError WriteAll(Handle file, QByteArrayView bytes)
{
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(Fd(file), data, static_cast<std::size_t>(left));
        if (n < 0)
            return Errno();
        data += n;
        left -= n;
    }
    return {};
}

// In memory the data is where it goes already; KeepChanges stores it.
SystemError FlushFile(Handle)
{
    return {};
}

SystemError GiveName(Handle, Temporary&, const QByteArray&)
{
    return Errno(EOPNOTSUPP); // never reached: no file is made without a name
}

SystemError Seal(Handle, Temporary& temporary)
{
    const int closed = ::close(Fd(temporary.file));
    temporary.file = NoHandle;
    return closed == 0 ? SystemError() : Errno();
}

FileStatus Rename(Handle folder, Temporary& temporary, const QByteArray& name, bool replacing)
{
    // Emscripten's rename over an existing file (3.1.6) leaves the replaced file findable by
    // its name once the new one is removed: the old file goes first. Nothing runs between the
    // two calls, and the storage takes the change whole or not at all (KeepChanges).
    if (replacing && ::unlinkat(Fd(folder), name.constData(), 0) != 0 && errno != ENOENT)
        return {FileFault::Replace, Errno(), EntryKind::Missing};
    if (::renameat(Fd(folder), temporary.name.constData(), Fd(folder), name.constData()) != 0)
        return {FileFault::Replace, Errno(), EntryKind::Missing};
    temporary.name.clear();
    return {};
}

SystemError FlushFolder(Handle, Temporary&)
{
    return {};
}

void Dispose(Handle folder, Temporary& temporary)
{
    Close(temporary.file);
    if (!temporary.name.isEmpty())
        ::unlinkat(Fd(folder), temporary.name.constData(), 0);
    temporary = {};
}

SystemError OpenRead(Handle folder, const QByteArray& name, Handle& file, EntryInfo& opened)
{
    const int fd = ::openat(Fd(folder), name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return Errno();
    file = fd;
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return Errno();
    opened = InfoOf(st);
    return {};
}

SystemError ReadSome(Handle file, char* into, qint64 want, qint64& got)
{
    const ssize_t n = ::read(Fd(file), into, static_cast<std::size_t>(want));
    if (n < 0)
        return Errno();
    got = n;
    return {};
}

} // namespace sys

} // namespace vantile

// The storage's answer to question `token`: 0 when it holds the folder, else the error code.
extern "C" EMSCRIPTEN_KEEPALIVE void vantile_folder_kept(int token, int error)
{
    auto& waiting = vantile::sys::Waiting();
    const auto it = waiting.find(token);
    if (it == waiting.end())
        return;
    std::function<void(vantile::SystemError)> done = std::move(it->second);
    waiting.erase(it);
    done(error == 0 ? vantile::SystemError() : vantile::sys::Errno(error));
}

// The page's keeper of the folder (Module.vantileStorage) stores it and answers with the
// name of the storage's error, or null. The codes: ENOSPC for a full storage, EACCES for one
// that this page may not use (blocked, or a private window's), EIO for anything else; with no
// keeper at all nothing would outlast the page, which is EIO too. An answer that comes at once
// is returned (a keeper with nothing to store, or one in memory alone); a later one comes
// through vantile_folder_kept, and then -1 is returned.
EM_JS(int, vantile_keep_folder, (int token, int enospc, int eacces, int eio), {
    const codeOf = (error) => {
        if (!error) return 0;
        if (/Quota/i.test(error)) return enospc;
        if (/Security|NotAllowed|InvalidState|Blocked/i.test(error)) return eacces;
        return eio;
    };
    const keeper = Module['vantileStorage'];
    if (!keeper) return eio;
    let now = -1;
    let waiting = false;
    keeper.store((error) => {
        if (waiting) Module['_vantile_folder_kept'](token, codeOf(error));
        else now = codeOf(error);
    });
    waiting = true;
    return now;
});

namespace vantile::sys {

void KeepChanges(Handle, std::function<void(SystemError)> done)
{
    static int lastToken = 0;
    const int token = ++lastToken;
    // The answer that comes at once is told from here, not from within the keeper's call:
    // whatever runs next (a message box) runs on the program's own stack.
    if (const int now = vantile_keep_folder(token, ENOSPC, EACCES, EIO); now >= 0) {
        done(now == 0 ? SystemError() : Errno(now));
        return;
    }
    Waiting().emplace(token, std::move(done));
}

} // namespace vantile::sys
