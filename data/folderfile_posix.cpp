#include "folderfile.h"

#include "cp932.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace vantile {

namespace {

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

FileStatus Fault(FileFault fault, EntryKind kind, int error = errno)
{
    return {fault, error, kind};
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { Close(); }
    void Reset(int fd)
    {
        Close();
        m_fd = fd;
    }
    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    /// Closes now and returns close()'s result (0 when already closed).
    int Close()
    {
        const int result = m_fd >= 0 ? ::close(m_fd) : 0;
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

// O_PATH: the *at calls need only search and write permission on the folder, as plain
// paths do, so a folder that may be written but not listed (mode 0333) still works.
int OpenFolder(const QByteArray& path)
{
    return ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// The folder's own guard, whatever its callers checked: a name with no "/" that is not
// "." or ".." reaches an entry of this folder and nothing beyond it.
bool NamesAnEntry(const QByteArray& name)
{
    return !name.isEmpty() && !name.contains('/') && !name.contains('\0') && name != "." && name != "..";
}

// The entry's kind without following a link; Missing when there is none.
bool Inspect(int folder, const QByteArray& name, EntryKind& kind, mode_t& mode)
{
    struct stat st;
    if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        kind = EntryKind::Missing;
        return errno == ENOENT;
    }
    kind = KindOf(st.st_mode);
    mode = st.st_mode & 07777;
    return true;
}

// A folder that has been removed still answers through a descriptor, with no links left.
bool Deleted(int folder)
{
    struct stat st;
    return ::fstat(folder, &st) == 0 && st.st_nlink == 0;
}

bool WriteAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<std::size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

// Whether an O_TMPFILE failure only means that this file system lacks it.
bool Unsupported(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}


// A save that was killed before its rename, where the file system has no unnamed files,
// leaves its temporary file. Only this program's names, of this user's regular files, are
// touched, and only when untouched for a minute: a save still writing elsewhere keeps its own.
void RemoveStaleTemporaries(int folder)
{
    DIR* dir = nullptr;
    if (const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        dir = ::fdopendir(fd);
        if (!dir)
            ::close(fd);
    }
    if (!dir)
        return; // a folder that may not be listed (mode 0333) keeps them
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    QList<QByteArray> stale;
    while (const dirent* entry = ::readdir(dir)) {
        if (!detail::IsTemporaryName(QByteArrayView(entry->d_name)))
            continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const double age = double(now.tv_sec - st.st_mtim.tv_sec) + (now.tv_nsec - st.st_mtim.tv_nsec) / 1e9;
        if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && age > detail::StaleSeconds)
            stale.append(entry->d_name);
    }
    for (const QByteArray& name : std::as_const(stale))
        ::unlinkat(::dirfd(dir), name.constData(), 0);
    ::closedir(dir);
}

// The text that a name shows: UTF-8, the system's encoding, when it reads so; else code
// page 932, as names unpacked from archives made on Japanese Windows keep it.
std::optional<QString> ShownText(QByteArrayView name)
{
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8.decode(name);
    if (!utf8.hasError())
        return text;
    return DecodeCp932(name);
}

int Handle(std::intptr_t handle)
{
    return static_cast<int>(handle);
}

#ifdef __EMSCRIPTEN__
// Puts the folder back as the browser's storage still has it, after the storage refused a
// save: the old bytes under the name again, or no file where there was none.
void UndoSave(int dir, const QByteArray& name, bool existed, const QByteArray& previous)
{
    if (!existed) {
        ::unlinkat(dir, name.constData(), 0);
        return;
    }
    const QByteArray temporary = detail::NewTemporaryName();
    Descriptor file(::openat(dir, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (file.Valid() && WriteAll(file.Get(), previous) && file.Close() == 0
        && ::renameat(dir, temporary.constData(), dir, name.constData()) == 0)
        return;
    ::unlinkat(dir, temporary.constData(), 0);
}
#endif

} // namespace

Folder Folder::Current()
{
    // "." is the process's current folder itself, however it is named now.
    const int fd = OpenFolder(".");
    return Folder(fd, fd < 0 ? errno : 0);
}

Folder Folder::At(const QString& path)
{
    const int fd = OpenFolder(path.isEmpty() ? QByteArray(".") : QFile::encodeName(path));
    return Folder(fd, fd < 0 ? errno : 0);
}

void Folder::Close()
{
    if (m_handle >= 0)
        ::close(Handle(m_handle));
    m_handle = -1;
}

FolderListing Folder::List(const QString& pattern) const
{
    FolderListing listing;
    if (m_handle < 0) {
        listing.status = Fault(FileFault::FolderAccess, EntryKind::Missing, m_error);
        return listing;
    }
    // The held descriptor only finds names; reading the entries needs one opened for it.
    DIR* dir = nullptr;
    if (const int fd = ::openat(Handle(m_handle), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        dir = ::fdopendir(fd);
        if (!dir) {
            const int error = errno;
            ::close(fd);
            errno = error;
        }
    }
    if (!dir) {
        listing.status = Fault(FileFault::Read, EntryKind::Folder);
        return listing;
    }
    const QRegularExpression matcher = QRegularExpression::fromWildcard(pattern, Qt::CaseSensitive);
    while (true) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0) {
                listing = {};
                listing.status = Fault(FileFault::Read, EntryKind::Folder);
            }
            break;
        }
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st;
            regular = ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
        }
        if (!regular)
            continue;
        const std::optional<QString> text = ShownText(name);
        // An unreadable name still says whether it ends like the pattern.
        if (!matcher.match(text ? *text : QString::fromUtf8(name)).hasMatch())
            continue;
        if (text)
            listing.files.append({*text, name});
        else
            ++listing.unreadable;
    }
    ::closedir(dir);
    std::sort(listing.files.begin(), listing.files.end(), [](const FolderName& a, const FolderName& b) {
        return a.text != b.text ? a.text < b.text : a.native < b.native;
    });
    return listing;
}

FolderName Folder::NameFor(const QString& text) const
{
    const QByteArray system = QFile::encodeName(text);
    const auto exists = [this](const QByteArray& name) {
        struct stat st;
        return m_handle >= 0 && NamesAnEntry(name)
            && ::fstatat(Handle(m_handle), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    };
    if (!exists(system)) {
        // Only a name that List shows as this text: bytes that read as UTF-8 show otherwise.
        const std::optional<QByteArray> cp932 = EncodeCp932(text);
        if (cp932 && *cp932 != system && ShownText(*cp932) == text && exists(*cp932))
            return {text, *cp932};
    }
    return {text, system};
}

FileStatus Folder::Save(const FolderName& fileName, const QByteArray& bytes) const
{
    if (m_handle < 0)
        return Fault(FileFault::FolderAccess, EntryKind::Missing, m_error);
    const int dir = Handle(m_handle);
    const QByteArray& name = fileName.native;
    if (!NamesAnEntry(name))
        return Fault(FileFault::Create, EntryKind::Missing, EINVAL);
    if (Deleted(dir))
        return Fault(FileFault::FolderGone, EntryKind::Missing, ENOENT);

    EntryKind kind = EntryKind::Missing;
    mode_t oldMode = 0;
    if (!Inspect(dir, name, kind, oldMode))
        return Fault(FileFault::Create, kind);
    if (kind != EntryKind::Missing && kind != EntryKind::Regular)
        return Fault(FileFault::NotRegular, kind, 0);
    const bool existed = kind == EntryKind::Regular;
    if (existed) {
        // The rename below needs only the folder's permission; ask the file's own, as a plain
        // open for writing would, without cutting it. O_NONBLOCK: a FIFO swapped in meanwhile
        // must not block, and is refused by what fstat says.
        Descriptor probe(::openat(dir, name.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!probe.Valid()) {
            if (errno == EACCES || errno == EPERM)
                return Fault(FileFault::WriteProtected, kind);
            if (errno == ELOOP || errno == ENXIO)
                return Fault(FileFault::NotRegular, errno == ELOOP ? EntryKind::SymbolicLink : EntryKind::Fifo, 0);
            return Fault(FileFault::Create, kind);
        }
        struct stat st;
        if (::fstat(probe.Get(), &st) != 0)
            return Fault(FileFault::Create, kind);
        if (!S_ISREG(st.st_mode))
            return Fault(FileFault::NotRegular, KindOf(st.st_mode), 0);
    }

    // The new file starts private and takes the old file's permissions below.
    const mode_t createMode = existed ? 0600 : 0666;
    // Preferably a file without a name until it is complete, so that being killed
    // while writing leaves nothing behind; where the file system has no such files,
    // a new name that nobody else holds (O_EXCL) and that is no link (O_NOFOLLOW).
    Descriptor file(::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, createMode));
    QByteArray temporary;
    if (!file.Valid()) {
        if (!Unsupported(errno))
            return Fault(FileFault::Create, kind);
        for (int attempt = 0; attempt < 100 && !file.Valid(); ++attempt) {
            temporary = detail::NewTemporaryName();
            file.Reset(::openat(dir, temporary.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode));
            if (!file.Valid() && errno != EEXIST)
                return Fault(FileFault::Create, kind);
        }
        if (!file.Valid())
            return Fault(FileFault::Create, kind);
    }
    const bool named = !temporary.isEmpty();
    // Removes the named temporary file after a failure, keeping the failure's errno.
    const auto fail = [&](FileFault fault) {
        const int error = errno;
        file.Close();
        if (!temporary.isEmpty())
            ::unlinkat(dir, temporary.constData(), 0);
        return Fault(fault, kind, error);
    };

    if (existed)
        ::fchmod(file.Get(), oldMode); // as before the save; a failure only costs the mode
    if (!WriteAll(file.Get(), bytes))
        return fail(FileFault::Write);
    // The data must be on the disk before it replaces the old file.
    if (::fdatasync(file.Get()) != 0)
        return fail(FileFault::Sync);

    if (!named) {
        char self[32];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", file.Get());
        for (int attempt = 0; attempt < 100 && temporary.isEmpty(); ++attempt) {
            const QByteArray candidate = detail::NewTemporaryName();
            if (::linkat(AT_FDCWD, self, dir, candidate.constData(), AT_SYMLINK_FOLLOW) == 0)
                temporary = candidate;
            else if (errno != EEXIST)
                return fail(FileFault::Replace);
        }
        if (temporary.isEmpty())
            return fail(FileFault::Replace);
    }
#ifdef __EMSCRIPTEN__
    // What the storage holds under the name, should it refuse the new bytes.
    QByteArray previous;
    if (existed && !Read(fileName, std::numeric_limits<int>::max() - 1, previous).ok())
        return fail(FileFault::Create);
#endif
    // fsync of the folder needs it open for reading, which a folder without read
    // permission refuses. Then syncfs through the new file flushes its whole file
    // system, the folder's new entry with it: slower, but as durable.
    Descriptor folderToSync(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    Descriptor fileToSync;
    int syncError = folderToSync.Valid() ? 0 : errno;
    if (syncError == EACCES) {
        fileToSync.Reset(::fcntl(file.Get(), F_DUPFD_CLOEXEC, 0));
        syncError = fileToSync.Valid() ? 0 : errno;
    }
    if (file.Close() != 0)
        return fail(FileFault::Write);
    // rename() replaces the entry itself: were the name swapped for a link since the
    // check above, the link would be replaced, never the file it points to.
    if (::renameat(dir, temporary.constData(), dir, name.constData()) != 0)
        return fail(FileFault::Replace);
    temporary.clear();
#ifdef __EMSCRIPTEN__
    // The browser's folder lives in memory: the save is done once its storage has it.
    if (const int error = detail::PersistFolder(); error != 0) {
        UndoSave(dir, name, existed, previous);
        return Fault(FileFault::Storage, kind, error);
    }
#endif
    if (syncError == 0) {
#ifdef __EMSCRIPTEN__
        // The browser's C library has no syncfs; its folder is written out below.
        const int synced = ::fsync(folderToSync.Valid() ? folderToSync.Get() : fileToSync.Get());
#else
        const int synced = folderToSync.Valid() ? ::fsync(folderToSync.Get()) : ::syncfs(fileToSync.Get());
#endif
        syncError = synced == 0 ? 0 : errno;
    }
    if (SweepDue())
        RemoveStaleTemporaries(dir);
    if (syncError != 0)
        return Fault(FileFault::FolderSync, kind, syncError);
    return {FileFault::None, 0, kind};
}

FileStatus Folder::Read(const FolderName& fileName, qint64 maxBytes, QByteArray& bytes) const
{
    bytes.clear();
    if (m_handle < 0)
        return Fault(FileFault::FolderAccess, EntryKind::Missing, m_error);
    const int dir = Handle(m_handle);
    const QByteArray& name = fileName.native;
    if (!NamesAnEntry(name))
        return Fault(FileFault::Missing, EntryKind::Missing, ENOENT);

    // O_NOFOLLOW refuses a link, O_NONBLOCK keeps a FIFO from blocking, and fstat tells
    // what was opened, so that only a regular file is read. No look before the open: it
    // would cost as much again as the open, and what it saw could change before the open.
    Descriptor file(::openat(dir, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.Valid()) {
        const int error = errno;
        if (error == ELOOP)
            return Fault(FileFault::NotRegular, EntryKind::SymbolicLink, 0);
        if (error == ENOENT)
            return Fault(Deleted(dir) ? FileFault::FolderGone : FileFault::Missing, EntryKind::Missing, ENOENT);
        // What the name is, for the message: a socket, for one, cannot be opened (ENXIO).
        EntryKind kind = EntryKind::Missing;
        mode_t mode = 0;
        if (Inspect(dir, name, kind, mode) && kind != EntryKind::Regular && kind != EntryKind::Missing)
            return Fault(FileFault::NotRegular, kind, 0);
        return Fault(FileFault::Read, kind, error);
    }
    const EntryKind kind = EntryKind::Regular;
    struct stat st;
    if (::fstat(file.Get(), &st) != 0)
        return Fault(FileFault::Read, kind);
    if (!S_ISREG(st.st_mode))
        return Fault(FileFault::NotRegular, KindOf(st.st_mode), 0);

    // Straight into the result: first one byte more than fstat says, then 64 KiB at a time.
    const qint64 limit = maxBytes + 1;
    qint64 size = 0;
    while (size < limit) {
        const qint64 want = std::min<qint64>(size == 0 ? std::max<qint64>(st.st_size, 0) + 1 : 65536, limit - size);
        bytes.resize(static_cast<qsizetype>(size + want));
        const ssize_t n = ::read(file.Get(), bytes.data() + size, static_cast<std::size_t>(want));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            bytes.clear();
            return Fault(FileFault::Read, kind);
        }
        size += n;
        // A read that stops short exactly at the size fstat gave has met the end: the file
        // had no more to give when it was read. Anything else reads on until a read gives 0,
        // as files of /proc, whose stated size says nothing, need.
        if (n == 0 || (n < want && size == st.st_size))
            break;
    }
    bytes.resize(static_cast<qsizetype>(size));
    return {FileFault::None, 0, kind};
}

} // namespace vantile
