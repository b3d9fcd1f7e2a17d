#pragma once

// Folders as the system has them, for the tests of saves and lists.

#include <QByteArray>
#include <QString>

#ifdef Q_OS_WIN
#include <QDir>
#include <QFile>

namespace vantile::test {

// Windows names are UTF-16, which QDir names whole.
inline void RemoveTree(const QByteArray& path)
{
    QDir(QFile::decodeName(path)).removeRecursively();
}

} // namespace vantile::test

#else
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantile::test {

// Removes a folder and everything in it by the names' own bytes: QDir cannot name
// entries whose names are not UTF-8, and would leave them, and their folder, behind.
inline void RemoveTree(int parent, const QByteArray& name)
{
    struct stat st;
    if (::fstatat(parent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        ::fchmodat(parent, name.constData(), 0700, 0); // a test may have closed it
        const int fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr) {
            while (const dirent* entry = ::readdir(dir)) {
                const QByteArray child(entry->d_name);
                if (child != "." && child != "..")
                    RemoveTree(::dirfd(dir), child);
            }
            ::closedir(dir);
        } else if (fd >= 0) {
            ::close(fd);
        }
        ::unlinkat(parent, name.constData(), AT_REMOVEDIR);
    } else {
        ::unlinkat(parent, name.constData(), 0);
    }
}

inline void RemoveTree(const QByteArray& path)
{
    RemoveTree(AT_FDCWD, path);
}

/// Why /proc takes no new file here, in the save's words, asked as the save asks: first for
/// a file without a name, then for a new name. Root passes the permissions and meets a file
/// system that creates nothing; others are refused; a read-only mount says so.
inline QString ProcRefusal()
{
    int fd = ::open("/proc", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0600);
    int error = fd < 0 ? errno : 0;
    if (error == EOPNOTSUPP || error == EISDIR || error == EINVAL) {
        fd = ::open("/proc/vantile-probe", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        error = fd < 0 ? errno : 0;
    }
    if (fd >= 0)
        ::close(fd);
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("書き込みの権限がありません");
    case EROFS:
        return QStringLiteral("読み出し専用のディスクです");
    default:
        return QStringLiteral("ファイルシステムが新しいファイルを受け付けません");
    }
}

} // namespace vantile::test
#endif
