#pragma once

#include <QByteArray>
#include <QString>

namespace vantile {

/// What a name in a folder is, the name itself and not what a link points to.
enum class EntryKind { Missing, Regular, SymbolicLink, Folder, Fifo, Device, Socket, Other };

/// Where a file operation stopped; None on success.
enum class FileFault {
    None,
    NotRegular,   ///< the name is something other than a regular file (see kind)
    Missing,      ///< a read found no such name
    FolderAccess, ///< the folder cannot be opened
    Create,       ///< the new file cannot be created in the folder
    Write,        ///< writing or closing the new file failed
    Sync,         ///< flushing the new file to the disk failed; the old file is untouched
    Replace,      ///< the new file could not take the name
    FolderSync,   ///< the new file has the name, but flushing the folder failed
    Read,
};

struct FileStatus {
    FileFault fault = FileFault::None;
    int error = 0;                      ///< errno of the failed call
    EntryKind kind = EntryKind::Missing; ///< what the name was before the operation
    bool ok() const { return fault == FileFault::None; }
};

/// Longest file name, in bytes, that a save accepts: what the file system takes. The
/// temporary file that the save renames has a short name of its own.
inline constexpr int MaxSavedNameBytes = 255;

/// Replaces the regular file `name` in `folder` by `bytes`, or creates it. The new
/// bytes go to a temporary file in the same folder, which takes the name only once it
/// is on the disk, so the old file stays whole on any failure. A name that is a link,
/// a folder or any other non-regular entry is refused and nothing is written.
FileStatus SaveInFolder(const QString& folder, const QString& name, const QByteArray& bytes);

/// Reads at most maxBytes + 1 bytes of the regular file `name` in `folder`. Links and
/// other non-regular entries are refused without being followed, and opening never
/// blocks (a FIFO swapped in under the name is refused too).
FileStatus ReadFromFolder(const QString& folder, const QString& name, qint64 maxBytes,
                          QByteArray& bytes);

} // namespace vantile
