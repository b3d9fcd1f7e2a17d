#pragma once

#include "folder.h"
#include "pointtable.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <vector>

namespace vantile {

/// The result of a point-file operation: empty error means success.
struct FileResult {
    QString error; ///< a Japanese message for the user, saying what was kept; empty on success
    bool ok() const { return error.isEmpty(); }
};

/// The bytes of a point file for rows 0..LastRow, or a refusal naming row and character.
struct SerializeResult {
    QByteArray bytes;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

/// All records of a point file, parsed completely before anything is applied.
struct ParseResult {
    std::vector<PointRow> records;
    QString error; ///< names the file, the line and the reason
    bool ok() const { return error.isEmpty(); }
};

/// Largest file the reader accepts.
inline constexpr qint64 MaxPointFileBytes = 16 * 1024 * 1024;

/// Serialises rows 0..LastRow (empty counts as 0, -1 gives no record) in code page 932.
SerializeResult SerializePointFile(const PointTable& table);

/// Parses the bytes of a point file; fileName is used in messages only. A name longer
/// than PointTable::MaxNameLength is refused.
ParseResult ParsePointFile(const QByteArray& bytes, const QString& fileName);

namespace detail {
/// The reader that ParsePointFile leaves every file to that is not as the program writes
/// it: character by character in the decoded text, naming the line and reason of a fault.
/// Reads any file as ParsePointFile does; the fuzzer holds the two to that.
ParseResult ReadPointFileText(const QByteArray& bytes, const QString& fileName);
} // namespace detail

/// Stores records into rows 0, 1, ... and sets LastRow to their count - 1.
/// Fails, writing nothing, when there are more records than rows.
[[nodiscard]] bool ApplyPointRecords(PointTable& table, const std::vector<PointRow>& records);

/// Refusal message when a data name, or a file name, would not name a file of the folder
/// itself: "/", "\\", U+0000, "." and ".."; empty when usable.
QString DataNameError(const QString& name);

/// Refusal message when the system cannot hold fileName as a file name: on Windows a
/// reserved device name (CON, NUL, COM1, ..., also with an extension), a character such
/// as "?" or a control character, or a dot or blank at the end; empty when it can. Other
/// systems have no such rule.
QString FileNameError(const QString& fileName);

/// The text with control characters shown as visible escapes (<U+0001>), for messages.
QString VisibleText(QStringView text);

/// Writes dataName + ".kq" in the folder atomically; an existing file is kept on any
/// failure. The file is the one the folder's list shows under that name (see
/// Folder::NameFor), so a save replaces a loaded file whatever its name's encoding.
/// A name that is not a regular file of the folder itself (a link, a FIFO, ...), or
/// that this user may not write, is refused before anything is written.
FileResult WritePointFile(const PointTable& table, const QString& dataName, const Folder& folder);

/// Reads and parses the file without touching any table; only a regular file is read.
ParseResult LoadPointFile(const FolderName& file, const Folder& folder);

/// The load: once the whole file has been read and checked, ClearRows, then the records
/// into rows 0, 1, ... and LastRow their count - 1. On any failure the table is untouched,
/// and the message says so.
FileResult ReadPointFile(PointTable& table, const FolderName& file, const Folder& folder);

/// ReadPointFile of the file that the folder's list shows as fileName.
FileResult ReadPointFile(PointTable& table, const QString& fileName, const Folder& folder);

} // namespace vantile
