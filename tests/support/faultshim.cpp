// Test-only LD_PRELOAD library: file-system faults on demand, so that tests can see
// what the program does when the disk or another process works against it.
//
// VANTILE_FAULT holds words separated by commas:
//   file                fsync and fdatasync of anything but a folder fail with EIO
//   folder              fsync and fdatasync of a folder, and syncfs, fail with EIO
//   no-tmpfile          opening with O_TMPFILE fails with EOPNOTSUPP, as on file
//                       systems without unnamed files
//   no-flink            linkat with AT_EMPTY_PATH fails with ENOENT, as for a user
//                       without CAP_DAC_READ_SEARCH on kernels that ask for it
//   link-before-rename  at the first fsync or fdatasync of a file, the entry
//                       VANTILE_FAULT_PATH becomes a symbolic link to
//                       VANTILE_FAULT_TARGET: another process swapping it mid-save
//   vanish-before-rename  at the first fsync or fdatasync of a file that has a name,
//                       that file is removed: another program taking the save's
//                       temporary file
//   fifo-before-open    at the first read-only openat of an entry named like
//                       VANTILE_FAULT_PATH, that entry becomes a FIFO
// Each fault that strikes appends a line naming it to the file VANTILE_FAULT_LOG,
// when set, so that a test can tell the fault really happened.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

bool Wanted(const char* word)
{
    const char* list = std::getenv("VANTILE_FAULT");
    if (!list)
        return false;
    const std::size_t length = std::strlen(word);
    for (const char* p = list; *p;) {
        const char* end = std::strchr(p, ',');
        const std::size_t n = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
        if (n == length && std::strncmp(p, word, n) == 0)
            return true;
        if (!end)
            break;
        p = end + 1;
    }
    return false;
}

template <typename Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using OpenAtFunction = int (*)(int, const char*, int, ...);

void Note(const char* what, const char* detail = "")
{
    const char* path = std::getenv("VANTILE_FAULT_LOG");
    if (!path || !*path)
        return;
    static const auto realOpenAt = Next<OpenAtFunction>("openat");
    const int fd = realOpenAt(AT_FDCWD, path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    for (const char* piece : {what, detail, "\n"}) {
        [[maybe_unused]] const ssize_t n = write(fd, piece, std::strlen(piece));
    }
    close(fd);
}

const char* SwapPath()
{
    const char* path = std::getenv("VANTILE_FAULT_PATH");
    return path && *path ? path : nullptr;
}

// Before a sync of fd: the swap, if wanted, and whether the sync is to fail.
bool Refused(int fd, const char* call)
{
    struct stat st;
    const bool folder = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    static bool swapped = false;
    if (!folder && !swapped && Wanted("link-before-rename") && SwapPath()) {
        swapped = true;
        const char* target = std::getenv("VANTILE_FAULT_TARGET");
        unlink(SwapPath());
        if (target && symlink(target, SwapPath()) == 0)
            Note("link-before-rename ", SwapPath());
    }
    static bool vanished = false;
    if (!folder && !vanished && Wanted("vanish-before-rename")) {
        char self[32];
        char path[4096];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        const ssize_t n = readlink(self, path, sizeof path - 1);
        if (n > 0) {
            path[n] = '\0';
            if (!std::strstr(path, " (deleted)") && unlink(path) == 0) {
                vanished = true;
                Note("vanish-before-rename ", path);
            }
        }
    }
    if (!Wanted(folder ? "folder" : "file"))
        return false;
    Note(call, folder ? " folder" : " file");
    errno = EIO;
    return true;
}

const char* BaseName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

int OpenAt(const char* name, int dirfd, const char* path, int flags, mode_t mode)
{
    if ((flags & O_TMPFILE) == O_TMPFILE && Wanted("no-tmpfile")) {
        Note("no-tmpfile");
        errno = EOPNOTSUPP;
        return -1;
    }
    static bool swapped = false;
    if (!swapped && (flags & O_ACCMODE) == O_RDONLY && !(flags & O_DIRECTORY)
        && Wanted("fifo-before-open") && SwapPath()
        && std::strcmp(BaseName(path), BaseName(SwapPath())) == 0) {
        swapped = true;
        unlink(SwapPath());
        if (mkfifo(SwapPath(), 0644) == 0)
            Note("fifo-before-open ", SwapPath());
    }
    return Next<OpenAtFunction>(name)(dirfd, path, flags, mode);
}

mode_t ModeArgument(int flags, va_list args)
{
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE)
        return static_cast<mode_t>(va_arg(args, int));
    return 0;
}

} // namespace

extern "C" {

// Lets a test see that the library is loaded into its process.
int vantile_faultshim_loaded()
{
    return 1;
}

int fsync(int fd)
{
    if (Refused(fd, "fsync"))
        return -1;
    return Next<int (*)(int)>("fsync")(fd);
}

int fdatasync(int fd)
{
    if (Refused(fd, "fdatasync"))
        return -1;
    return Next<int (*)(int)>("fdatasync")(fd);
}

// A save flushes the whole file system where it cannot open the folder to flush it.
int syncfs(int fd)
{
    if (Wanted("folder")) {
        Note("syncfs folder");
        errno = EIO;
        return -1;
    }
    return Next<int (*)(int)>("syncfs")(fd);
}

int openat(int dirfd, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    return OpenAt("openat", dirfd, path, flags, mode);
}

int linkat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, int flags)
{
    if ((flags & AT_EMPTY_PATH) && Wanted("no-flink")) {
        Note("no-flink");
        errno = ENOENT;
        return -1;
    }
    return Next<int (*)(int, const char*, int, const char*, int)>("linkat")(olddirfd, oldpath, newdirfd, newpath, flags);
}

int openat64(int dirfd, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    return OpenAt("openat64", dirfd, path, flags, mode);
}

} // extern "C"
