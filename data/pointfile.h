#pragma once

#include "pointtable.h"

#include <QByteArray>
#include <QDir>
#include <QString>

#include <vector>

namespace vantile {

/// The result of a point-file operation: empty error means success.
struct FileResult {
    QString error; ///< a Japanese message for the user; empty on success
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

/// Parses the bytes of a point file; fileName is used in messages only.
ParseResult ParsePointFile(const QByteArray& bytes, const QString& fileName);

/// Stores records into rows 0, 1, ... and sets LastRow to their count - 1.
/// Fails, writing nothing, when there are more records than rows.
[[nodiscard]] bool ApplyPointRecords(PointTable& table, const std::vector<PointRow>& records);

/// Refusal message when the data name would not name a file in the folder, or a file
/// name too long to save every time; empty when usable.
QString DataNameError(const QString& dataName);

/// Writes dataName + ".kq" in dir atomically; an existing file is kept on any failure.
/// A name that is not a regular file of dir itself (a link, a FIFO, ...) is refused.
FileResult WritePointFile(const PointTable& table, const QString& dataName,
                          const QDir& dir = QDir::current());

/// Reads and parses fileName in dir without touching any table; only a regular file is read.
ParseResult LoadPointFile(const QString& fileName, const QDir& dir = QDir::current());

/// LoadPointFile, then ApplyPointRecords on success; the table is untouched on failure.
FileResult ReadPointFile(PointTable& table, const QString& fileName,
                         const QDir& dir = QDir::current());

} // namespace vantile
