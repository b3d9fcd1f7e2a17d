#pragma once

// Every text that the program shows when a file command fails or is refused, in one place:
// the format's refusals, the folder's faults worded from the system's error, and the names
// that cannot be files. Each says what was kept.

#include "folder.h"
#include "pointformat.h"

#include <QString>
#include <QStringView>

namespace vantile {

/// The text with control characters (C0, DEL and C1) and lone surrogate halves shown as
/// visible escapes (<U+0001>), for messages.
QString VisibleText(QStringView text);

/// Refusal message when a data name, or a file name, would not name a file of the folder
/// itself: "/", "\\", U+0000, "." and ".."; empty when usable.
QString DataNameError(const QString& name);

/// Refusal message when the system cannot hold fileName as a file name: on Windows a
/// reserved device name (CON, NUL, COM1, ..., also with an extension), a character such
/// as "?" or a control character, or a dot or blank at the end; empty when it can. Other
/// systems have no such rule.
QString FileNameError(const QString& fileName);

/// Why the bytes of fileName are no point file (with the line), or why a table cannot be
/// written (with the row and the character).
QString FormatFaultText(const FormatFault& fault, const QString& fileName);

/// A file name longer than the file system takes, in bytes of its own form.
QString NameTooLongText(qsizetype bytes);

/// A refusal of a save before anything was written, and of a load before the table changed.
QString SaveRefusedText(const QString& refusal);
QString LoadRefusedText(const QString& refusal);

/// A failed save of fileName, with the reason and what was kept.
QString SaveFailureText(const FileStatus& saved, const QString& fileName);

/// The line beside the message of a save that the system could not confirm on the disk:
/// the file has the new bytes, but flushing the folder failed (FileFault::FolderSync).
QString SaveUnconfirmedNote(const FileStatus& saved);

/// A failed read of fileName (before the table changed).
QString ReadFailureText(const FileStatus& read, const QString& fileName);

/// A load asked for without a file name.
QString NoFileNameText();

/// The titles of the boxes that tell a failed save or load.
QString SaveFailedTitle();
QString LoadFailedTitle();

/// What the file list says beside its entries: the folder could not be read, or some names
/// that match could not be read and are left out.
QString ListUnreadableNote();
QString UnreadableNamesNote(int count);

} // namespace vantile
