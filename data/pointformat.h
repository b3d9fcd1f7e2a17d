#pragma once

// The point file's format: the bytes that rows 0..LastRow of a table make, and the records
// that some bytes hold. The words of a refusal are filemessages.cpp's.

#include "pointtable.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace vantile {

/// Why some bytes are no point file, or why a table cannot be written as one.
struct FormatFault {
    enum class Kind {
        None,
        TooLarge,           ///< more than MaxPointFileBytes
        NotCodePage932,     ///< bytes that code page 932 does not read, on `line`
        TooManyRecords,     ///< a record on `line` beyond the table's rows
        UnclosedQuote,
        TextAfterQuote,
        QuoteInField,
        BlankLine,          ///< a line of white space alone among the records
        FieldCount,         ///< `count` fields where a record has three
        NameTooLong,        ///< a name of `count` characters
        NotNumber,          ///< field number `field` (from 1), whose text begins with `text`
        OutOfRange,         ///< the same, a number beyond its range
        UnreadableRow,      ///< writing: row `line` - 1 could not be read
        UnsavableCharacter, ///< writing: the name of row `line` - 1 holds `character`
    };
    Kind kind = Kind::None;
    int line = 0; ///< from 1: the file's line, or for writing the table's row + 1
    int field = 0;
    /// The field's first characters, enough for a message to show that there are more.
    QString text;
    qsizetype count = 0;
    char32_t character = 0;
    bool ok() const { return kind == Kind::None; }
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

/// Rows 0..LastRow (empty counts as 0, -1 gives no record) in code page 932.
FormatFault WritePointRecords(const PointTable& table, QByteArray& bytes);

/// The records of a point file, read character by character in its decoded text: blanks
/// around fields, quoted names, line ends CR LF, LF or CR, white space at the end ignored.
/// A name longer than PointTable::MaxNameLength is refused. `records` is empty on a fault.
FormatFault ReadPointRecords(const QByteArray& bytes, std::vector<PointRow>& records);

/// WritePointRecords with the refusal in words.
SerializeResult SerializePointFile(const PointTable& table);

/// ReadPointRecords with the refusal in words; fileName is used in them only.
ParseResult ParsePointFile(const QByteArray& bytes, const QString& fileName);

/// Stores records into rows 0, 1, ... and sets LastRow to their count - 1.
/// Fails, writing nothing, when there are more records than rows.
[[nodiscard]] bool ApplyPointRecords(PointTable& table, const std::vector<PointRow>& records);

} // namespace vantile
