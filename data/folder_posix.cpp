// The folder code's primitives on POSIX systems (see folder_primitives.h). The folder is
// held by an O_PATH descriptor and every entry is reached by the *at calls relative to it.

#include "folder_primitives.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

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
    case EDQUOT:
        return ErrorReason::NoSpace;
    case EFBIG:
        return ErrorReason::TooLarge;
    case EIO:
        return ErrorReason::InputOutput;
    case EROFS:
        return ErrorReason::ReadOnlyDisk;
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
    case ETXTBSY:
        return ErrorReason::Busy;
    case EINVAL:
    case EOPNOTSUPP:
        return ErrorReason::Unsupported;
    case ESTALE:
        return ErrorReason::Disconnected;
    case ETIMEDOUT:
        return ErrorReason::TimedOut;
    case EAGAIN:
    case EINTR:
        return ErrorReason::Interrupted;
    case ENXIO:
    case ENODEV:
        return ErrorReason::NoDevice;
    case EMLINK:
        return ErrorReason::FolderFull;
    default:
        return ErrorReason::Other;
    }
}

NameBreak BreakOfFileName(QStringView)
{
    return {}; // every name of an entry is a file name here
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
    info.mine = st.st_uid == ::geteuid();
    info.size = static_cast<std::int64_t>(st.st_size);
    info.modified = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::seconds(st.st_mtim.tv_sec)
                                                                         + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    info.mode = st.st_mode & 07777;
    info.owner = st.st_uid;
    info.group = st.st_gid;
    return info;
}

// The held descriptor only finds names; reading the entries needs one opened for it.
DIR* OpenEntries(Handle folder)
{
    const int fd = ::openat(Fd(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return dir;
}

} // namespace

// O_PATH: the *at calls need only search and write permission on the folder, as plain
// paths do, so a folder that may be written but not listed (mode 0333) still works.
SystemError OpenFolder(const QString& path, Handle& folder)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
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

// A folder that has been removed still answers through a descriptor, with no links left.
bool FolderDeleted(Handle folder)
{
    struct stat st;
    return ::fstat(Fd(folder), &st) == 0 && st.st_nlink == 0;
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
    DIR* dir = OpenEntries(folder);
    if (!dir)
        return Errno();
    SystemError error;
    while (true) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0)
                error = Errno();
            break;
        }
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        EntryKind kind = EntryKind::Other;
        switch (entry->d_type) {
        case DT_REG:
            kind = EntryKind::Regular;
            break;
        case DT_LNK:
            kind = EntryKind::SymbolicLink;
            break;
        case DT_DIR:
            kind = EntryKind::Folder;
            break;
        case DT_FIFO:
            kind = EntryKind::Fifo;
            break;
        case DT_CHR:
        case DT_BLK:
            kind = EntryKind::Device;
            break;
        case DT_SOCK:
            kind = EntryKind::Socket;
            break;
        case DT_UNKNOWN: {
            struct stat st;
            if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                kind = KindOf(st.st_mode);
            break;
        }
        default:
            break;
        }
        visit(name, kind);
    }
    ::closedir(dir);
    return error;
}

FileStatus ProbeReplace(Handle folder, const QByteArray& name)
{
    // O_NONBLOCK: a FIFO swapped in meanwhile must not block, and is refused by what fstat
    // says.
    const int fd = ::openat(Fd(folder), name.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM)
            return {FileFault::WriteProtected, Errno(error), EntryKind::Regular};
        if (error == ELOOP)
            return {FileFault::NotRegular, {}, EntryKind::SymbolicLink};
        if (error == ENXIO)
            return {FileFault::NotRegular, {}, EntryKind::Fifo};
        return {FileFault::Create, Errno(error), EntryKind::Regular};
    }
    struct stat st;
    FileStatus status{FileFault::None, {}, EntryKind::Regular};
    if (::fstat(fd, &st) != 0)
        status = {FileFault::Create, Errno(), EntryKind::Regular};
    else if (!S_ISREG(st.st_mode))
        status = {FileFault::NotRegular, {}, KindOf(st.st_mode)};
    ::close(fd);
    return status;
}

void RemoveIf(Handle folder, const QByteArray& name, const std::function<bool(const EntryInfo&)>& allowed)
{
    struct stat st;
    if (::fstatat(Fd(folder), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && allowed(InfoOf(st)))
        ::unlinkat(Fd(folder), name.constData(), 0);
}

SystemError CreateUnnamed(Handle folder, bool owned, Handle& file)
{
    const int fd = ::openat(Fd(folder), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, owned ? 0600 : 0666);
    if (fd < 0) {
        // These only say that this file system, or this kernel, has no unnamed files.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            return {};
        return Errno();
    }
    file = fd;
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

SystemError TakeOver(Handle file, const EntryInfo& old)
{
    // The owner and the group where this user may give them (root may; others may give a
    // group of their own), else the group alone; the mode after them, since a change of
    // owner clears the set-user-ID bit.
    SystemError error;
    if (old.owner >= 0 && ::fchown(Fd(file), static_cast<uid_t>(old.owner), static_cast<gid_t>(old.group)) != 0) {
        error = Errno();
        if (::fchown(Fd(file), static_cast<uid_t>(-1), static_cast<gid_t>(old.group)) == 0)
            error = {};
    }
    if (old.mode >= 0 && ::fchmod(Fd(file), static_cast<mode_t>(old.mode)) != 0)
        error = Errno();
    return error;
}

SystemError WriteAll(Handle file, QByteArrayView bytes)
{
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(Fd(file), data, static_cast<std::size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Errno();
        }
        data += n;
        left -= n;
    }
    return {};
}

SystemError FlushFile(Handle file)
{
    return ::fdatasync(Fd(file)) == 0 ? SystemError() : Errno();
}

SystemError GiveName(Handle folder, Temporary& temporary, const QByteArray& name)
{
    // By the descriptor itself where this user may (it takes CAP_DAC_READ_SEARCH), else by
    // its entry in /proc, which a chroot or a sandbox may not have.
    if (::linkat(Fd(temporary.file), "", Fd(folder), name.constData(), AT_EMPTY_PATH) != 0) {
        if (errno == EEXIST)
            return Errno();
        char self[32];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", Fd(temporary.file));
        if (::linkat(AT_FDCWD, self, Fd(folder), name.constData(), AT_SYMLINK_FOLLOW) != 0)
            return Errno();
    }
    temporary.name = name;
    return {};
}

SystemError Seal(Handle folder, Temporary& temporary)
{
    // fsync of the folder needs it open for reading, which a folder without read
    // permission refuses. Then syncfs through the new file flushes its whole file
    // system, the folder's new entry with it: slower, but as durable.
    int keep = ::openat(Fd(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (keep < 0 && errno == EACCES)
        keep = ::fcntl(Fd(temporary.file), F_DUPFD_CLOEXEC, 0);
    if (keep < 0)
        temporary.keepError = Errno();
    temporary.keep = keep < 0 ? NoHandle : keep;
    // A file system may report a failed write only when the file is closed: before the
    // rename, so that the old file stays.
    const int closed = ::close(Fd(temporary.file));
    temporary.file = NoHandle;
    return closed == 0 ? SystemError() : Errno();
}

FileStatus Rename(Handle folder, Temporary& temporary, const QByteArray& name, bool)
{
    if (::renameat(Fd(folder), temporary.name.constData(), Fd(folder), name.constData()) != 0)
        return {FileFault::Replace, Errno(), EntryKind::Missing};
    temporary.name.clear();
    return {};
}

SystemError FlushFolder(Handle, Temporary& temporary)
{
    if (temporary.keepError.failed())
        return temporary.keepError;
    struct stat st;
    if (::fstat(Fd(temporary.keep), &st) != 0)
        return Errno();
    const int synced = S_ISDIR(st.st_mode) ? ::fsync(Fd(temporary.keep)) : ::syncfs(Fd(temporary.keep));
    return synced == 0 ? SystemError() : Errno();
}

void Dispose(Handle folder, Temporary& temporary)
{
    Close(temporary.file);
    Close(temporary.keep);
    if (!temporary.name.isEmpty())
        ::unlinkat(Fd(folder), temporary.name.constData(), 0);
    temporary = {};
}

// The flushes of the save have put everything on the disk already.
void KeepChanges(Handle, std::function<void(SystemError)> done)
{
    done({});
}

SystemError OpenRead(Handle folder, const QByteArray& name, Handle& file, EntryInfo& opened)
{
    // O_NOFOLLOW refuses a link, O_NONBLOCK keeps a FIFO from blocking, and fstat tells
    // what was opened.
    const int fd = ::openat(Fd(folder), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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
    while (true) {
        const ssize_t n = ::read(Fd(file), into, static_cast<std::size_t>(want));
        if (n >= 0) {
            got = n;
            return {};
        }
        if (errno != EINTR)
            return Errno();
    }
}

} // namespace sys

} // namespace vantile
