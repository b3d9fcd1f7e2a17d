#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>

namespace vantile {

/// What a name in a folder is, the name itself and not what a link points to.
enum class EntryKind { Missing, Regular, SymbolicLink, Folder, Fifo, Device, Socket, Other };

/// Where a file operation stopped; None on success.
enum class FileFault {
    None,
    NotRegular,     ///< the name is something other than a regular file (see kind)
    WriteProtected, ///< the file exists and this user may not write it
    ReadOnly,       ///< the file has the read-only attribute (Windows)
    InUse,          ///< another program holds the file open, so it cannot be replaced (Windows)
    Missing,        ///< a read found no such name
    FolderGone,     ///< the folder has been deleted
    FolderAccess,   ///< the folder cannot be opened
    Create,         ///< the new file cannot be created in the folder
    Write,          ///< writing or closing the new file failed
    Sync,           ///< flushing the new file to the disk failed; the old file is untouched
    Replace,        ///< the new file could not take the name
    FolderSync,     ///< the new file has the name, but flushing the folder failed
    Storage,        ///< the browser's storage did not take the folder; the old file is kept
    Read,
};

struct FileStatus {
    FileFault fault = FileFault::None;
    int error = 0;                      ///< the system's error number of the failed call
    EntryKind kind = EntryKind::Missing; ///< what the name was before the operation
    bool ok() const { return fault == FileFault::None; }
};

/// Longest file name, in bytes of its own form in the folder, that a save accepts: what
/// the file system takes. The temporary file that the save renames has a short name.
inline constexpr int MaxSavedNameBytes = 255;

#ifdef Q_OS_WIN
/// How a file name breaks the rules of Windows file names; Rule::None when it keeps them.
struct WindowsNameBreak {
    enum class Rule { None, Device, Character, TrailingDotOrBlank };
    Rule rule = Rule::None;
    QString device;         ///< Device: the reserved name as the name writes it ("con")
    char32_t character = 0; ///< Character: the first character that Windows cannot hold
};

/// Windows reserves the device names CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9 in
/// any case, also before an extension ("nul.txt"), and holds no < > : " / \ | ? *, no
/// control character and no dot or blank at the end of a name.
WindowsNameBreak BreakOfWindowsName(QStringView name);
#endif

/// A name in a folder: the text shown for it, and the folder's own form of it. A file is
/// asked for by its own form, so it is reached whatever encoding its name was given in.
struct FolderName {
    QString text;
    QByteArray native; ///< opaque outside the folder code; see Folder::NameFor
    friend bool operator==(const FolderName&, const FolderName&) = default;
};

/// The regular files of a folder whose shown names match a pattern.
struct FolderListing {
    QList<FolderName> files; ///< in the order of their texts
    /// Matching files left out because their names read neither in the system's
    /// encoding nor in code page 932.
    int unreadable = 0;
    FileStatus status; ///< why the folder could not be listed; files is empty then
};

namespace detail {
/// The temporary file of a save: ".kq~" and six random letters or digits. Hidden on POSIX
/// systems, never matching *.kq, and short whatever the name, so that every name the file
/// system takes can be saved.
QByteArray NewTemporaryName();
bool IsTemporaryName(QByteArrayView name);
bool IsTemporaryName(QStringView name);
#ifdef __EMSCRIPTEN__
/// The browser keeps the folder in memory: hands its changes to the browser's own storage
/// and waits until the storage has them. 0 when it has, else why not (ENOSPC: the storage
/// is full; EACCES: the page may not store anything; EIO: any other refusal).
int PersistFolder();
#endif
/// A temporary file untouched for this long was left by a save that did not finish.
inline constexpr int StaleSeconds = 60;
} // namespace detail

/// A folder held open. Once opened it is reached through this handle only, never by its
/// path again: renaming it, or putting another folder or a link under its old path, moves
/// no save or load elsewhere. Move-only; a moved-from folder is closed.
class Folder {
public:
    /// The process's current folder, wherever it has been moved to since.
    static Folder Current();
    /// The folder at path, looked up once, now.
    static Folder At(const QString& path);

    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder();

    /// The regular files (links are not followed) whose names match the wildcard pattern,
    /// as the file system compares names: case-sensitively, and on Windows without regard
    /// to case. A name is shown as the system's encoding (UTF-8) reads it, or else as code
    /// page 932 reads it; a name that neither reads is only counted.
    FolderListing List(const QString& pattern) const;

    /// The name that a file shown as `text` has here: the existing entry that List shows
    /// as `text`, in the system's encoding first, then in code page 932 (on Windows, the
    /// entry whose name differs from `text` at most in case, so that "a.kq" is "A.KQ");
    /// when there is none, `text` in the system's encoding, for a new file.
    FolderName NameFor(const QString& text) const;

    /// Replaces the regular file `name` by `bytes`, or creates it. A file that this user
    /// may not write is refused, as a plain open for writing would refuse it; on Windows so
    /// is a file with the read-only attribute, one that another program holds open so that
    /// it cannot be replaced, and a name that breaks the Windows name rules. The new bytes
    /// go to a temporary file in the same folder, which takes the name only once it is on
    /// the disk, so the old file stays whole on any failure. A name that is a link, a
    /// folder or any other non-regular entry is refused and nothing is written. After a
    /// save, this user's temporary files that earlier saves left behind a minute or more
    /// ago are removed; the folder is looked through for them at most once a minute.
    FileStatus Save(const FolderName& name, const QByteArray& bytes) const;

    /// Reads at most maxBytes + 1 bytes of the regular file `name`. A link is refused
    /// without being followed; opening never blocks, and anything else that the name
    /// turns out to be once opened (a FIFO, a folder, a device) is refused unread.
    FileStatus Read(const FolderName& name, qint64 maxBytes, QByteArray& bytes) const;

private:
    Folder(std::intptr_t handle, int error);
    void Close();
    /// Whether a save should look for stale temporary files now; notes the time when so.
    bool SweepDue() const;

    std::intptr_t m_handle; ///< the system's handle of the folder; -1 when not open
    int m_error;            ///< why it could not be opened
    /// When a save here last looked for stale temporary files (seconds of a steady clock,
    /// -1 for never): it looks at most once a minute.
    mutable std::int64_t m_sweptAt = -1;
};

} // namespace vantile
