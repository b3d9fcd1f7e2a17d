#pragma once

// The save and the load of point files: the format (pointformat.h) over the folder
// (folder.h), with the words of every refusal from filemessages.h.

#include "folder.h"
#include "pointformat.h"
#include "pointtable.h"

#include <QString>

#include <functional>

namespace vantile {

/// The result of a point-file command: empty error means success.
struct FileResult {
    QString error; ///< a Japanese message for the user, saying what was kept; empty on success
    /// On success, a line to tell beside it: a save whose arrival on the disk the system
    /// could not confirm.
    QString note;
    bool ok() const { return error.isEmpty(); }
};

/// Writes dataName + ".kq" in the folder atomically; an existing file is kept on any
/// failure. Once the new file has the name the save is done, even where flushing the
/// folder then fails: the note says so. The file is the one the folder's list shows under that name (see
/// Folder::NameFor), so a save replaces a loaded file whatever its name's encoding.
/// A name that is not a regular file of the folder itself (a link, a FIFO, ...), or
/// that this user may not write, is refused before anything is written.
FileResult WritePointFile(const PointTable& table, const QString& dataName, const Folder& folder);

/// WritePointFile of that very file, as a list or a load named it: of two files that show
/// the same name (one in UTF-8, one in code page 932), the one that was loaded.
FileResult WritePointFile(const PointTable& table, const FolderName& file, const Folder& folder);

/// The last step of a save of fileName that WritePointFile reported as `written`: the folder
/// hands its changes to the storage that outlasts the program (Folder::KeepChanges), then
/// done gets `written`, or the storage's refusal, which leaves the stored files as they were.
/// At once, before this returns, where the save has put everything on the disk; in the
/// browser once its storage has answered.
void KeepSavedFile(const Folder& folder, const QString& fileName, const FileResult& written,
                   std::function<void(const FileResult&)> done);

/// Reads and parses the file without touching any table; only a regular file is read.
ParseResult LoadPointFile(const FolderName& file, const Folder& folder);

/// The load: once the whole file has been read and checked, ClearRows, then the records
/// into rows 0, 1, ... and LastRow their count - 1. On any failure the table is untouched,
/// and the message says so.
FileResult ReadPointFile(PointTable& table, const FolderName& file, const Folder& folder);

/// ReadPointFile of the file that the folder's list shows as fileName.
FileResult ReadPointFile(PointTable& table, const QString& fileName, const Folder& folder);

} // namespace vantile
