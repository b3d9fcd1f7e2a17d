#pragma once

// The small calls that the folder code (folder.cpp) asks of the system, and nothing more:
// each system's file (folder_posix.cpp, folder_win.cpp) defines every function below, and
// the policy of the save, the read and the list stays in folder.cpp. Each primitive makes
// one system call, or the few that one step takes on that system, and gives a failure as
// the system's own error code (SystemError). Names are the folder's own form of them
// (FolderName::native); the shared code has checked them to name one entry of the folder.

#include "folder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>

namespace vantile::sys {

/// A folder or a file open on this system; NoHandle when none.
using Handle = std::intptr_t;
inline constexpr Handle NoHandle = -1;

/// Tells one file from another whatever its name: equal for two names of one file.
struct FileId {
    std::uint64_t volume = 0;
    std::uint64_t number = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};

/// What an entry is, as the system tells it without following a link.
struct EntryInfo {
    EntryKind kind = EntryKind::Missing;
    FileId id;
    std::uint64_t links = 0;       ///< names the file has
    bool mine = false;             ///< this user owns it
    std::int64_t size = -1;        ///< in bytes, as the system states it; -1 when unknown
    std::chrono::system_clock::time_point modified;
    /// What a new file takes over from the one it replaces, where the system has it (on
    /// POSIX systems: the permission bits, the owner and the group); -1 for none.
    std::int64_t mode = -1;
    std::int64_t owner = -1;
    std::int64_t group = -1;
};

/// A save's new file while it is made. `file` is open for writing; `name` is its name in
/// the folder, empty while it has none (an unnamed file, where the system has them).
/// `keep` and `keepError` are the system's own: what it keeps for the flush of the folder
/// once the file is sealed.
struct Temporary {
    Handle file = NoHandle;
    QByteArray name;
    Handle keep = NoHandle;
    SystemError keepError;
};

// ---- the folder

/// Opens the folder at path ("." is the process's current folder), to reach entries in it.
SystemError OpenFolder(const QString& path, Handle& folder);
/// Closes a folder or a file; NoHandle is left alone.
void Close(Handle handle);
/// Whether the folder has been deleted since it was opened.
bool FolderDeleted(Handle folder);

// ---- entries

/// What `name` is, without following a link: kind Missing, and no error, when there is
/// no such entry.
SystemError Lookup(Handle folder, const QByteArray& name, EntryInfo& info);
/// Every entry of the folder as it is now, but "." and "..", with what it is.
SystemError ListNames(Handle folder, const std::function<void(const QByteArray& name, EntryKind kind)>& visit);
/// Whether the existing regular file `name` may be replaced by this user, as a plain open
/// for writing would find: None, WriteProtected, ReadOnly (the read-only attribute),
/// InUse (another program holds it so that it cannot be replaced), NotRegular (with the
/// kind: a link or a FIFO swapped in meanwhile) or Create (with the error).
FileStatus ProbeReplace(Handle folder, const QByteArray& name);
/// Removes the file `name` if `allowed` says so of what it is; the check and the removal
/// are as close together as the system lets them be.
void RemoveIf(Handle folder, const QByteArray& name, const std::function<bool(const EntryInfo&)>& allowed);

// ---- the new file of a save

/// A new file without a name. Where this file system has no such files, `file` stays
/// NoHandle and there is no error: the save then makes a named one. `owned`: readable by
/// this user alone, as a file that takes another's mode starts.
SystemError CreateUnnamed(Handle folder, bool owned, Handle& file);
/// A new file of this name, which must not exist yet (ErrorReason::Exists when it does)
/// and is never reached through a link; nobody else may open it while it is written.
SystemError CreateNamed(Handle folder, const QByteArray& name, bool owned, Handle& file);
/// Gives the new file what the old one had (see EntryInfo::mode). A failure costs only that.
SystemError TakeOver(Handle file, const EntryInfo& old);
SystemError WriteAll(Handle file, QByteArrayView bytes);
/// Flushes the file's data to the disk.
SystemError FlushFile(Handle file);
/// Gives the unnamed file `name` in the folder (ErrorReason::Exists when taken).
SystemError GiveName(Handle folder, Temporary& temporary, const QByteArray& name);
/// The file is complete: let go of what the rename does not need, and report a failure
/// that shows only now (a close that fails), before the file replaces anything.
SystemError Seal(Handle folder, Temporary& temporary);
/// Gives the sealed file the name `name`, replacing the entry itself (never what a link
/// points to). Fails as Replace, or as InUse where another program's hold on the old file
/// stands in the way; `replacing` says whether a file had the name.
FileStatus Rename(Handle folder, Temporary& temporary, const QByteArray& name, bool replacing);
/// Makes the renamed file's new name durable.
SystemError FlushFolder(Handle folder, Temporary& temporary);
/// Closes whatever is still open, and removes the file if it still has its temporary
/// name (after a failure; the rename empties `name`).
void Dispose(Handle folder, Temporary& temporary);
/// Hands the folder's changes to the storage that outlives the program and calls done
/// with its answer: at once where the flushes above have done it; in the browser once
/// its storage has answered, with the folder put back as that storage holds it on a refusal.
void KeepChanges(Handle folder, std::function<void(SystemError)> done);

// ---- reading

/// Opens `name` for reading without following a link and without blocking (a FIFO), and
/// tells what was opened: the caller refuses anything but a regular file.
SystemError OpenRead(Handle folder, const QByteArray& name, Handle& file, EntryInfo& opened);
/// Reads up to `want` bytes; `got` 0 at the end of the file.
SystemError ReadSome(Handle file, char* into, qint64 want, qint64& got);

} // namespace vantile::sys
