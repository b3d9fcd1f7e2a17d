#pragma once

// The folder that the saves, the loads and the list share. The policy of each (what is
// checked, in which order, what a failure leaves behind) is written once, in folder.cpp;
// each system gives it small primitives (folder_primitives.h), so that its own calls and
// error codes stay in its own file.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>

namespace vantile {

/// What a name in a folder is, the name itself and not what a link points to.
enum class EntryKind { Missing, Regular, SymbolicLink, Folder, Fifo, Device, Socket, Other };

/// A failed call's own error code, as the system gave it, with the system it came from.
struct SystemError {
    enum class Domain : std::uint8_t { None, Errno, Win32 };
    Domain domain = Domain::None;
    std::uint32_t code = 0;
    bool failed() const { return domain != Domain::None; }
    friend bool operator==(const SystemError&, const SystemError&) = default;
};

/// What an error means, for the policy and for the words of a message. Each system tells
/// it for its own codes (ReasonOf); a code that it does not know is Other.
enum class ErrorReason {
    None,
    NotFound,
    Exists,
    Permission,
    NoSpace,
    TooLarge,
    InputOutput,
    ReadOnlyDisk,
    NameTooLong,
    NotFolder,
    TooManyLinks,
    TooManyOpen,
    NoMemory,
    Busy,          ///< another program uses it (on Windows: holds it open without sharing)
    Unsupported,   ///< the file system cannot do it
    Disconnected,  ///< a network folder's connection is gone
    TimedOut,
    Interrupted,   ///< for now: a later try may work
    NoDevice,
    FolderFull,    ///< the folder takes no more entries
    Other,
};

/// The meaning of this system's own error code; ErrorReason::None when there is no error.
ErrorReason ReasonOf(const SystemError& error);

/// Where a file operation stopped; None on success.
enum class FileFault {
    None,
    BadName,        ///< the name is no entry of the folder itself (empty, ".", "..", a path)
    NotRegular,     ///< the name is something other than a regular file (see kind)
    WriteProtected, ///< the file exists and this user may not write it
    ReadOnly,       ///< the file has the read-only attribute (Windows)
    InUse,          ///< another program holds the file open, so it cannot be replaced (Windows)
    Missing,        ///< a read found no such name
    FolderGone,     ///< the folder has been deleted
    FolderAccess,   ///< the folder cannot be opened
    Inspect,        ///< the name cannot be looked up in the folder (it may not be searched)
    Create,         ///< the new file cannot be created in the folder
    Write,          ///< writing or closing the new file failed
    Sync,           ///< flushing the new file to the disk failed; the old file is untouched
    TemporaryGone,  ///< the complete new file vanished before it took the name
    Replace,        ///< the new file could not take the name
    FolderSync,     ///< the new file has the name, but flushing the folder failed
    Storage,        ///< the storage that keeps the folder refused its changes (the browser's)
    Read,
};

struct FileStatus {
    FileFault fault = FileFault::None;
    SystemError error;                   ///< the system's error of the failed call, if any
    EntryKind kind = EntryKind::Missing; ///< what the name was before the operation
    bool ok() const { return fault == FileFault::None; }
};

/// Longest file name, in bytes of its own form in the folder, that a save accepts: what
/// the file system takes. The temporary file that the save renames has a short name.
inline constexpr int MaxSavedNameBytes = 255;

/// How a file name breaks the rules of the system's file names; Rule::None when it keeps them.
struct NameBreak {
    enum class Rule { None, Device, Character, TrailingDotOrBlank };
    Rule rule = Rule::None;
    QString device;         ///< Device: the reserved name as the name writes it ("con")
    char32_t character = 0; ///< Character: the first character that the system cannot hold
};

/// Windows reserves the device names CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9 in
/// any case, also before an extension ("nul.txt"), and holds no < > : " / \ | ? *, no
/// control character and no dot or blank at the end of a name.
NameBreak BreakOfWindowsName(QStringView name);

/// How a name breaks this system's rules for file names: Windows's there, none elsewhere.
NameBreak BreakOfFileName(QStringView name);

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
/// The temporary file of a save: ".vantile-save-", sixteen random letters or digits and
/// ".tmp". Hidden on POSIX systems, never matching *.kq, of a shape that no person gives a
/// file, and short whatever the name, so that every name the file system takes can be saved.
QByteArray NewTemporaryName();
bool IsTemporaryName(QByteArrayView name);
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

    /// The regular files (links are not followed) whose names match the wildcard pattern
    /// as the folder compares names: a name that matches only in another case ("POINT.KQ"
    /// for "*.kq") is listed where the folder takes the two for one (on Windows, on FAT,
    /// in a folder that ignores case), and not where it keeps them apart. A name is shown
    /// as the system's encoding (UTF-8) reads it, or else as code page 932 reads it; a
    /// name that neither reads is only counted.
    FolderListing List(const QString& pattern) const;

    /// The name that a file shown as `text` has here: the existing entry that List shows
    /// as `text`, in the system's encoding first, then in code page 932; where the folder
    /// ignores case, the entry that it takes for `text` under that entry's own name, so
    /// that a save keeps "A.KQ" as it is. When there is none, `text` in the system's
    /// encoding, for a new file.
    FolderName NameFor(const QString& text) const;

    /// Replaces the regular file `name` by `bytes`, or creates it. A file that this user
    /// may not write is refused, as a plain open for writing would refuse it; on Windows so
    /// is a file with the read-only attribute, one that another program holds open so that
    /// it cannot be replaced, and a name that breaks the Windows name rules. The new bytes
    /// go to a temporary file in the same folder, which takes the name only once it is on
    /// the disk, so the old file stays whole on any failure; it takes the old file's mode,
    /// and its owner and group where this user may give them (a hard link to the old file
    /// keeps the old bytes). A name that is a link, a folder or any other non-regular
    /// entry is refused and nothing is written. After a save, the temporary files that this
    /// user's earlier saves left behind a minute or more ago are removed: regular files of
    /// exactly their name's shape with one link; the folder is looked through for them at
    /// most once a minute.
    FileStatus Save(const FolderName& name, const QByteArray& bytes) const;

    /// Reads at most maxBytes + 1 bytes of the regular file `name`. A link is refused
    /// without being followed; opening never blocks, and anything else that the name
    /// turns out to be once opened (a FIFO, a folder, a device) is refused unread.
    FileStatus Read(const FolderName& name, qint64 maxBytes, QByteArray& bytes) const;

    /// Hands the folder's changes to the storage that keeps them after the program has
    /// ended, then calls done. On a disk a save has done that already: done runs at once,
    /// before this returns. In the browser the folder lives in memory over the browser's own
    /// storage: done runs once that storage holds the changes, or has refused them
    /// (FileFault::Storage), and then the folder is put back as the storage still holds it.
    void KeepChanges(std::function<void(const FileStatus&)> done) const;

private:
    Folder(std::intptr_t handle, SystemError error);
    void Close();
    /// Whether a save should look for stale temporary files now; notes the time when so.
    bool SweepDue() const;
    /// The name under which the folder keeps the entry that it finds as `native`, which
    /// exists: `native` itself, or where the folder ignores case, the entry's own name.
    QByteArray StoredName(const QString& text, const QByteArray& native) const;
    void RemoveStaleTemporaries() const;

    std::intptr_t m_handle; ///< the system's handle of the folder; -1 when not open
    SystemError m_error;    ///< why it could not be opened
    /// When a save here last looked for stale temporary files (seconds of a steady clock,
    /// -1 for never): it looks at most once a minute.
    mutable std::int64_t m_sweptAt = -1;
};

} // namespace vantile
