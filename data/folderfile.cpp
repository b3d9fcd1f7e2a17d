#include "folderfile.h"

#include <QFile>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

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
int OpenFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    return ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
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

// ".kq~" and six random letters or digits: hidden, never matching *.kq, and short
// whatever the name, so that every name the file system takes can be saved.
QByteArray TemporaryName()
{
    static constexpr char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray temporary = ".kq~";
    for (int i = 0; i < 6; ++i)
        temporary += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return temporary;
}

// Whether an O_TMPFILE failure only means that this file system lacks it.
bool Unsupported(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

} // namespace

FileStatus SaveInFolder(const QString& folder, const QString& fileName, const QByteArray& bytes)
{
    const QByteArray name = QFile::encodeName(fileName);
    Descriptor dir(OpenFolder(folder));
    if (!dir.Valid())
        return Fault(FileFault::FolderAccess, EntryKind::Missing);

    EntryKind kind = EntryKind::Missing;
    mode_t oldMode = 0;
    if (!Inspect(dir.Get(), name, kind, oldMode))
        return Fault(FileFault::Create, kind);
    if (kind != EntryKind::Missing && kind != EntryKind::Regular)
        return Fault(FileFault::NotRegular, kind, 0);
    const bool existed = kind == EntryKind::Regular;

    // The new file starts private and takes the old file's permissions below.
    const mode_t createMode = existed ? 0600 : 0666;
    // Preferably a file without a name until it is complete, so that being killed
    // while writing leaves nothing behind; where the file system has no such files,
    // a new name that nobody else holds (O_EXCL) and that is no link (O_NOFOLLOW).
    Descriptor file(::openat(dir.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, createMode));
    QByteArray temporary;
    if (!file.Valid()) {
        if (!Unsupported(errno))
            return Fault(FileFault::Create, kind);
        for (int attempt = 0; attempt < 100 && !file.Valid(); ++attempt) {
            temporary = TemporaryName();
            file.Reset(::openat(dir.Get(), temporary.constData(),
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
            ::unlinkat(dir.Get(), temporary.constData(), 0);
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
            const QByteArray candidate = TemporaryName();
            if (::linkat(AT_FDCWD, self, dir.Get(), candidate.constData(), AT_SYMLINK_FOLLOW) == 0)
                temporary = candidate;
            else if (errno != EEXIST)
                return fail(FileFault::Replace);
        }
        if (temporary.isEmpty())
            return fail(FileFault::Replace);
    }
    // fsync of the folder needs it open for reading, which a folder without read
    // permission refuses. Then syncfs through the new file flushes its whole file
    // system, the folder's new entry with it: slower, but as durable.
    Descriptor folderToSync(::openat(dir.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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
    if (::renameat(dir.Get(), temporary.constData(), dir.Get(), name.constData()) != 0)
        return fail(FileFault::Replace);
    temporary.clear();
    if (syncError == 0) {
        const int synced = folderToSync.Valid() ? ::fsync(folderToSync.Get()) : ::syncfs(fileToSync.Get());
        syncError = synced == 0 ? 0 : errno;
    }
    if (syncError != 0)
        return Fault(FileFault::FolderSync, kind, syncError);
    return {FileFault::None, 0, kind};
}

FileStatus ReadFromFolder(const QString& folder, const QString& fileName, qint64 maxBytes,
                          QByteArray& bytes)
{
    bytes.clear();
    const QByteArray name = QFile::encodeName(fileName);
    Descriptor dir(OpenFolder(folder));
    if (!dir.Valid())
        return Fault(FileFault::FolderAccess, EntryKind::Missing);

    EntryKind kind = EntryKind::Missing;
    mode_t mode = 0;
    if (!Inspect(dir.Get(), name, kind, mode))
        return Fault(FileFault::Read, kind);
    if (kind == EntryKind::Missing)
        return Fault(FileFault::Missing, kind, ENOENT);
    if (kind != EntryKind::Regular)
        return Fault(FileFault::NotRegular, kind, 0);

    // The entry may change between the look above and the open: O_NOFOLLOW refuses a
    // link, O_NONBLOCK keeps a FIFO from blocking, and fstat tells what was opened.
    Descriptor file(::openat(dir.Get(), name.constData(),
                             O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.Valid()) {
        if (errno == ELOOP)
            return Fault(FileFault::NotRegular, EntryKind::SymbolicLink, 0);
        if (errno == ENOENT)
            return Fault(FileFault::Missing, EntryKind::Missing);
        return Fault(FileFault::Read, kind);
    }
    struct stat st;
    if (::fstat(file.Get(), &st) != 0)
        return Fault(FileFault::Read, kind);
    if (!S_ISREG(st.st_mode))
        return Fault(FileFault::NotRegular, KindOf(st.st_mode), 0);

    const qint64 limit = maxBytes + 1;
    bytes.reserve(static_cast<qsizetype>(std::min<qint64>(st.st_size, limit)));
    char buffer[65536];
    while (bytes.size() < limit) {
        const std::size_t want = static_cast<std::size_t>(std::min<qint64>(sizeof buffer, limit - bytes.size()));
        const ssize_t n = ::read(file.Get(), buffer, want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            bytes.clear();
            return Fault(FileFault::Read, kind);
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    return {FileFault::None, 0, kind};
}

} // namespace vantile
