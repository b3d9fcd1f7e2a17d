#include "pointfile.h"

#include "filemessages.h"

#include <utility>

namespace vantile {

namespace {

FileResult Failed(const QString& error)
{
    FileResult result;
    result.error = error;
    return result;
}

} // namespace

namespace {

// The save of a checked name.
FileResult Save(const QByteArray& bytes, const FolderName& file, const Folder& folder)
{
    // Checked before anything is written, so that a name saves every time or never.
    if (file.native.size() > MaxSavedNameBytes)
        return Failed(SaveRefusedText(NameTooLongText(file.native.size())));
    const FileStatus saved = folder.Save(file, bytes);
    if (saved.ok())
        return {};
    // The file holds the new bytes; only whether its new name outlasts a power cut is in doubt.
    if (saved.fault == FileFault::FolderSync) {
        FileResult result;
        result.note = SaveUnconfirmedNote(saved);
        return result;
    }
    return Failed(SaveFailureText(saved, file.text));
}

} // namespace

FileResult WritePointFile(const PointTable& table, const QString& dataName, const Folder& folder)
{
    const QString fileName = dataName + QStringLiteral(".kq");
    if (const QString refusal = DataNameError(dataName); !refusal.isEmpty())
        return Failed(SaveRefusedText(refusal));
    if (const QString refusal = FileNameError(fileName); !refusal.isEmpty())
        return Failed(SaveRefusedText(refusal));
    const SerializeResult serialized = SerializePointFile(table);
    if (!serialized.ok())
        return Failed(SaveRefusedText(serialized.error));
    return Save(serialized.bytes, folder.NameFor(fileName), folder);
}

FileResult WritePointFile(const PointTable& table, const FolderName& file, const Folder& folder)
{
    if (const QString refusal = DataNameError(file.text); !refusal.isEmpty())
        return Failed(SaveRefusedText(refusal));
    if (const QString refusal = FileNameError(file.text); !refusal.isEmpty())
        return Failed(SaveRefusedText(refusal));
    const SerializeResult serialized = SerializePointFile(table);
    if (!serialized.ok())
        return Failed(SaveRefusedText(serialized.error));
    return Save(serialized.bytes, file, folder);
}

void KeepSavedFile(const Folder& folder, const QString& fileName, const FileResult& written,
                   std::function<void(const FileResult&)> done)
{
    folder.KeepChanges([fileName, written, done = std::move(done)](const FileStatus& kept) {
        done(kept.ok() ? written : Failed(SaveFailureText(kept, fileName)));
    });
}

ParseResult LoadPointFile(const FolderName& file, const Folder& folder)
{
    ParseResult result;
    const QString& fileName = file.text;
    if (fileName.isEmpty()) {
        result.error = NoFileNameText();
        return result;
    }
    QString refusal = DataNameError(fileName);
    if (refusal.isEmpty())
        refusal = FileNameError(fileName);
    if (!refusal.isEmpty()) {
        result.error = refusal;
        return result;
    }
    // Read one byte past the limit, so a file that grows meanwhile is still caught.
    QByteArray bytes;
    const FileStatus read = folder.Read(file, MaxPointFileBytes, bytes);
    if (!read.ok()) {
        result.error = ReadFailureText(read, fileName);
        return result;
    }
    return ParsePointFile(bytes, fileName);
}

FileResult ReadPointFile(PointTable& table, const FolderName& file, const Folder& folder)
{
    const ParseResult parsed = LoadPointFile(file, folder);
    if (!parsed.ok())
        return Failed(LoadRefusedText(parsed.error));
    // The clear and the records go to a copy first, so that the table changes whole or not at all.
    PointTable loaded = table;
    loaded.ClearRows();
    if (!ApplyPointRecords(loaded, parsed.records)) {
        FormatFault tooMany;
        tooMany.kind = FormatFault::Kind::TooManyRecords;
        tooMany.line = PointTable::RowCount + 1;
        return Failed(LoadRefusedText(FormatFaultText(tooMany, file.text)));
    }
    table = std::move(loaded);
    return {};
}

FileResult ReadPointFile(PointTable& table, const QString& fileName, const Folder& folder)
{
    return ReadPointFile(table, folder.NameFor(fileName), folder);
}

} // namespace vantile
