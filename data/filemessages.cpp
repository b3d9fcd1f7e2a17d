/*
 * Turns the outcomes of name checks, saves, loads and format checks into Japanese messages for the
 * user. The public functions pick a sentence by the kind of fault, then join it with shared
 * fragments: the quoted name, the system's reason and a closing sentence on what became of the
 * file or the table. Names and fields taken from outside go through VisibleText, so that control
 * characters in them can be seen. The checks on names and format return an empty string when there
 * is nothing to report. Nothing here touches a file or keeps state; the results passed in must
 * already be complete.
 */
#include "filemessages.h"

#include "pointtable.h"

#include <QChar>

namespace vantile {

namespace {

// For saves that stopped before any writing. Like the other closing sentences it is appended to
// finished text, so it is a whole sentence with its own full stop.
QString NothingWritten()
{
    return QStringLiteral("何も書き込んでいません。");
}

// For a failed save where a regular file already stood under the name.
QString OldFileKept()
{
    return QStringLiteral("元のファイルはそのままです。");
}

// The counterpart of OldFileKept, for a failed save where no regular file stood under the name.
QString NoFileMade()
{
    return QStringLiteral("ファイルは作られていません。");
}

// Closes refused loads, and also a save refused by the browser's storage.
QString TableKept()
{
    return QStringLiteral("表のデータはそのままです。");
}

QString FolderGone()
{
    return QStringLiteral("このフォルダーは削除されています。");
}

// Shown fields are cut so that a long bad field still gives a short message.
QString Shown(QStringView text)
{
    // Counted in UTF-16 units of the raw text: 20 units are shown whole, 21 become the first 20
    // and an ellipsis. The cut comes before VisibleText, so an escape such as <U+0009> is never
    // cut in the middle, and the result may be longer than 20.
    constexpr qsizetype limit = 20;
    if (text.size() <= limit)
        return VisibleText(text);
    return VisibleText(text.left(limit)) + QStringLiteral("…");
}

// A name in a message, between corner brackets, with its control characters visible.
QString Quoted(QStringView name)
{
    return QStringLiteral("「") + VisibleText(name) + QStringLiteral("」");
}

// A character named in a message, with its code so that invisible ones show too; a control
// (C0, DEL or C1, as VisibleText escapes them) or a lone surrogate half by its code alone.
QString CharacterName(char32_t c)
{
    // Four digits are the least, not the most: 0xA gives U+000A, 0x1F600 gives U+1F600.
    const QString code = QStringLiteral("U+%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0xD800 && c <= 0xDFFF))
        return code;
    // For example 「〜」(U+301C). fromUcs4 makes a surrogate pair where the character lies beyond the
    // BMP.
    return QStringLiteral("「") + QString::fromUcs4(&c, 1) + QStringLiteral("」(") + code + u')';
}

// One pass of arg(), so that a "%1" inside a name stays as it is.
QString LineError(const QString& fileName, int line, const QString& reason)
{
    return QStringLiteral("%1の %2 行目: %3").arg(Quoted(fileName), QString::number(line), reason);
}

// What a non-regular entry is, for messages.
QString KindName(EntryKind kind)
{
    // There is no default, so a compiler can warn when a new kind is not handled. Missing and
    // Regular share the general words with Other, since neither has a name of its own here.
    switch (kind) {
    case EntryKind::SymbolicLink:
        return QStringLiteral("シンボリックリンク");
    case EntryKind::Folder:
        return QStringLiteral("フォルダー");
    case EntryKind::Fifo:
        return QStringLiteral("名前付きパイプ");
    case EntryKind::Device:
        return QStringLiteral("デバイス");
    case EntryKind::Socket:
        return QStringLiteral("ソケット");
    case EntryKind::Missing:
    case EntryKind::Regular:
    case EntryKind::Other:
        break;
    }
    return QStringLiteral("特殊な項目");
}

QString NotAFile(const QString& fileName, EntryKind kind)
{
    return QStringLiteral("%1はファイルではありません (%2)。").arg(Quoted(fileName), KindName(kind));
}

// What was being done, for the words of a refused permission.
enum class Access { Read, Write, Search };

// The system's reason for a failed call, in a few words; a refused permission is named
// for what was being done. The code is only added where no words say more.
QString ReasonText(const SystemError& error, Access access)
{
    // The access changes the words for two reasons only, Permission and NotFound; the others read
    // the same for a save and a load.
    switch (ReasonOf(error)) {
    case ErrorReason::NoSpace:
        return QStringLiteral("ディスクの空きが足りません");
    case ErrorReason::TooLarge:
        return QStringLiteral("ファイルの大きさの制限を超えます");
    case ErrorReason::InputOutput:
        return QStringLiteral("入出力エラー");
    case ErrorReason::ReadOnlyDisk:
        return QStringLiteral("読み出し専用のディスクです");
    case ErrorReason::Permission:
        switch (access) {
        case Access::Read:
            return QStringLiteral("読み出しの権限がありません");
        case Access::Write:
            return QStringLiteral("書き込みの権限がありません");
        // This leaves the inner switch only, and the return below it gives the words for searching
        // a folder.
        case Access::Search:
            break;
        }
        return QStringLiteral("フォルダーの中を見る権限がありません");
    case ErrorReason::NameTooLong:
        return QStringLiteral("名前が長すぎます");
    case ErrorReason::NotFound:
        // Where the folder is still there: it takes no new files (as /proc).
        return access == Access::Read ? QStringLiteral("見つかりません")
                                      : QStringLiteral("ファイルシステムが新しいファイルを受け付けません");
    case ErrorReason::Exists:
        return QStringLiteral("同じ名前の項目がすでにあります");
    case ErrorReason::NotFolder:
        return QStringLiteral("フォルダーではありません");
    case ErrorReason::TooManyLinks:
        return QStringLiteral("シンボリックリンクが多すぎます");
    case ErrorReason::TooManyOpen:
        return QStringLiteral("開いているファイルが多すぎます");
    case ErrorReason::NoMemory:
        return QStringLiteral("メモリーが足りません");
    case ErrorReason::Busy:
        return QStringLiteral("ほかのプログラムが使用中です");
    case ErrorReason::Unsupported:
        return QStringLiteral("このフォルダーのファイルシステムではできない操作です");
    case ErrorReason::Disconnected:
        return QStringLiteral("ネットワーク上のフォルダーとの接続が切れています");
    case ErrorReason::TimedOut:
        return QStringLiteral("時間内に応答がありません");
    case ErrorReason::Interrupted:
        return QStringLiteral("一時的に使えません");
    case ErrorReason::NoDevice:
        return QStringLiteral("装置がありません");
    case ErrorReason::FolderFull:
        return QStringLiteral("このフォルダーにはこれ以上ファイルを作れません");
    // None means that there is no code worth showing, while Other leaves the switch so that its
    // number is printed.
    case ErrorReason::None:
        return QStringLiteral("理由は分かりません");
    case ErrorReason::Other:
        break;
    }
    // The system's own code, named for the system it came from.
    return error.domain == SystemError::Domain::Win32
        ? QStringLiteral("予期しないシステムのエラーです (Windows のエラー番号 %1)").arg(error.code)
        : QStringLiteral("予期しないシステムのエラーです (エラー番号 %1)").arg(error.code);
}

// Why the browser's storage refused a save, in a few words.
QString StorageReasonText(const SystemError& error)
{
    // Only a lack of space and a refused permission are told apart; other reasons get the general
    // words, without a code.
    switch (ReasonOf(error)) {
    case ErrorReason::NoSpace:
        return QStringLiteral("空きが足りません");
    case ErrorReason::Permission:
        return QStringLiteral("このブラウザーの設定では、このページは保存領域を使えません。"
                              "プライベート ブラウズのウィンドウでは使えないことがあります");
    default:
        return QStringLiteral("ブラウザーが受け付けませんでした");
    }
}

// The reason of a format fault, without the file and the line.
QString FormatReason(const FormatFault& fault)
{
    using Kind = FormatFault::Kind;
    // Only FormatFaultText calls this, from its default case. The kinds it words itself are listed
    // at the end and give an empty string.
    switch (fault.kind) {
    case Kind::NotCodePage932:
        return QStringLiteral("Shift_JIS (コードページ 932) として読めないバイトがあります。");
    case Kind::TooManyRecords:
        return QStringLiteral("点が %1 個を超えています。").arg(PointTable::RowCount);
    case Kind::UnclosedQuote:
        return QStringLiteral("引用符 \" が閉じていません。");
    case Kind::TextAfterQuote:
        return QStringLiteral("引用符の後に余分な文字があります。");
    case Kind::QuoteInField:
        return QStringLiteral("項目の途中に引用符 \" があります。");
    case Kind::BlankLine:
        return QStringLiteral("空の行があります。");
    case Kind::FieldCount:
        return QStringLiteral("項目が 3 つではなく %1 つあります。").arg(fault.count);
    case Kind::NameTooLong:
        return QStringLiteral("点の名前が長すぎます (%1 文字。%2 文字まで)。").arg(fault.count).arg(PointTable::MaxNameLength);
    case Kind::NotNumber:
        // The number goes in first and the text last, because a later arg() would also replace a
        // "%2" brought in by the field. With field 2 and text "abc" it reads 2
        // 番目の項目「abc」は数ではありません。
        return QStringLiteral("%1 番目の項目「%2」は数ではありません。").arg(fault.field).arg(Shown(fault.text));
    case Kind::OutOfRange:
        return QStringLiteral("%1 番目の項目「%2」は大きすぎる数です。").arg(fault.field).arg(Shown(fault.text));
    case Kind::None:
    case Kind::TooLarge:
    case Kind::UnreadableRow:
    case Kind::UnsavableCharacter:
        break;
    }
    return QString();
}

} // namespace

// Copies the text, replacing each control character and lone surrogate half by its code: a line
// feed becomes <U+000A>. Ordinary characters and whole surrogate pairs stay as they are. The
// reserve is only a first guess, since an escaped unit grows to eight.
QString VisibleText(QStringView text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // The bound is tested before the next unit is read, so a high half at the very end falls
        // through to the escape. A whole pair is copied here and its low half skipped, or the next
        // round would escape it as a lone one.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            shown += c;
            shown += text[++i];
        } else if (c.category() == QChar::Other_Control || c.isSurrogate()) {
            // Controls, and halves of a pair alone, which no font draws.
            shown += QStringLiteral("<U+%1>").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        } else {
            shown += c;
        }
    }
    return shown;
}

// Reports the first rule that is broken, in the order below, or returns an empty string. An empty
// name breaks none of them; NoFileNameText has the words for that case.
QString DataNameError(const QString& name)
{
    if (name.contains(u'/') || name.contains(u'\\'))
        return QStringLiteral("名前%1には「/」や「\\」は使えません。").arg(Quoted(name));
    if (name.contains(QChar(u'\0')))
        return QStringLiteral("名前%1に使えない文字 (U+0000) があります。").arg(Quoted(name));
    // Only the whole name counts: "..a" passes, while "../a" was already refused for its slash.
    if (name == QStringLiteral(".") || name == QStringLiteral(".."))
        return QStringLiteral("名前%1は使えません。").arg(Quoted(name));
    return QString();
}

// BreakOfFileName decides which rule is broken; this only words its answer. The device and
// character fields are read just for the rule that they belong to.
QString FileNameError(const QString& fileName)
{
    const NameBreak broken = BreakOfFileName(fileName);
    switch (broken.rule) {
    case NameBreak::Rule::None:
        break;
    case NameBreak::Rule::Device:
        return QStringLiteral("ファイル名%1は使えません。%2は装置の名前として予約されています。")
            .arg(Quoted(fileName), Quoted(broken.device));
    case NameBreak::Rule::Character:
        return QStringLiteral("ファイル名%1には、ファイル名に使えない文字 %2 があります。")
            .arg(Quoted(fileName), CharacterName(broken.character));
    case NameBreak::Rule::TrailingDotOrBlank:
        return QStringLiteral("ファイル名%1は、最後が「.」や空白のため使えません。").arg(Quoted(fileName));
    }
    return QString();
}

// Faults in the content of a file get its name and line in front, such as 「a.kq」の 3 行目: 空の行があります。
// The kinds listed first are worded whole: TooLarge has no line to name, and the two about a row
// leave out the file name. Line numbers are printed as given, so they must count from 1.
QString FormatFaultText(const FormatFault& fault, const QString& fileName)
{
    using Kind = FormatFault::Kind;
    switch (fault.kind) {
    case Kind::None:
        return QString();
    case Kind::TooLarge:
        return QStringLiteral("%1は大きすぎます (16 MiB まで)。").arg(Quoted(fileName));
    case Kind::UnreadableRow:
        return QStringLiteral("%1 行目を読めません。").arg(fault.line);
    case Kind::UnsavableCharacter:
        return QStringLiteral("%1 行目の点の名前に、ファイルに保存できない文字 %2 があります。")
            .arg(QString::number(fault.line), CharacterName(fault.character));
    default:
        return LineError(fileName, fault.line, FormatReason(fault));
    }
}

// The length passed in must include ".kq", as the message says: 100 kana and the extension make
// 303 bytes.
QString NameTooLongText(qsizetype bytes)
{
    return QStringLiteral("データの名前が長すぎます。ファイル名は「.kq」を含めて %1 バイトまでですが、"
                          "%2 バイトあります (日本語の文字は 1 文字で 3 バイト)。")
        .arg(MaxSavedNameBytes)
        .arg(bytes);
}

// The refusal must be a finished sentence, since nothing is put between it and the closing one. It
// suits refusals made before the save began, such as those from the name checks.
QString SaveRefusedText(const QString& refusal)
{
    return refusal + NothingWritten();
}

QString LoadRefusedText(const QString& refusal)
{
    return refusal + TableKept();
}

// Builds the message from three parts: that the save failed, why, and what is left on the disk.
// The reason is worded for writing, and some cases replace it or leave it out.
QString SaveFailureText(const FileStatus& saved, const QString& fileName)
{
    const QString failed = QStringLiteral("%1を保存できませんでした。").arg(Quoted(fileName));
    const QString reason = ReasonText(saved.error, Access::Write);
    // The kind must tell what stands under the name: Regular promises that the old file is
    // untouched, and other kinds say that no file was made.
    const QString kept = saved.kind == EntryKind::Regular ? OldFileKept() : NoFileMade();
    switch (saved.fault) {
    case FileFault::BadName:
        return failed + QStringLiteral("名前%1は、このフォルダーの中のファイルを指しません。").arg(Quoted(fileName))
            + NothingWritten();
    case FileFault::NotRegular:
        return failed + NotAFile(fileName, saved.kind) + NothingWritten();
    case FileFault::WriteProtected:
        return failed + QStringLiteral("このファイルは書き込みが禁止されています。") + kept;
    case FileFault::ReadOnly:
        return failed
            + QStringLiteral("このファイルは読み取り専用になっているため、置き換えません"
                             " (ファイルのプロパティで「読み取り専用」を外すと保存できます)。")
            + kept;
    case FileFault::InUse:
        return failed
            + QStringLiteral("ほかのプログラムがこのファイルを開いているため、置き換えられません。"
                             "そのプログラムでファイルを閉じてから、もう一度保存してください。")
            + kept;
    case FileFault::FolderGone:
        return failed + FolderGone() + NothingWritten();
    case FileFault::FolderAccess:
    case FileFault::Create:
        return failed + QStringLiteral("このフォルダーに書き込めません (%1)。").arg(reason) + kept;
    case FileFault::Write:
        return failed + QStringLiteral("書き込みに失敗しました (%1)。").arg(reason) + kept;
    case FileFault::Sync:
        return failed + QStringLiteral("ディスクへの書き込みに失敗しました (%1)。").arg(reason) + kept;
    // Looking into the folder failed here, so a refused permission is worded for searching it and
    // not for writing, which the shared reason would say.
    case FileFault::Inspect:
        return failed
            + QStringLiteral("このフォルダーの中を調べられません (%1)。").arg(ReasonText(saved.error, Access::Search))
            + NothingWritten();
    case FileFault::TemporaryGone:
        return failed + QStringLiteral("新しい内容を書いた一時ファイルが、置き換える前になくなりました。") + kept;
    case FileFault::Replace:
        return failed + QStringLiteral("新しいファイルに置き換えられませんでした (%1)。").arg(reason) + kept;
    case FileFault::Storage:
        // The folder was put back as the storage holds it: the old file, or no file.
        return failed + QStringLiteral("ブラウザーの保存領域に書き込めませんでした (%1)。").arg(StorageReasonText(saved.error))
            + QStringLiteral("ブラウザーに保存してあるファイルは元のままです。") + TableKept();
    // These are not failures that a save is expected to report; should one arrive, the message
    // says that the reason is unknown.
    case FileFault::None:
    case FileFault::FolderSync: // a save; see SaveUnconfirmedNote
    case FileFault::Missing:
    case FileFault::Read:
        break;
    }
    return failed + QStringLiteral("理由は分かりません。") + kept;
}

// Begins with ただし ("however"), so it has to follow a message that the save succeeded.
QString SaveUnconfirmedNote(const FileStatus& saved)
{
    return QStringLiteral("ただし、保存した内容がディスクに届いたことを、システムが確認できませんでした (%1)。"
                          "電源が切れると元に戻ることがあります。")
        .arg(ReasonText(saved.error, Access::Write));
}

// Missing and FolderGone need no system reason. Faults without words of their own reach the
// default, where the reason is worded for reading, so NotFound becomes 見つかりません and not the words
// about new files.
QString ReadFailureText(const FileStatus& read, const QString& fileName)
{
    switch (read.fault) {
    case FileFault::Missing:
        return QStringLiteral("%1が見つかりません。").arg(Quoted(fileName));
    case FileFault::FolderGone:
        return QStringLiteral("%1が見つかりません。").arg(Quoted(fileName)) + FolderGone();
    case FileFault::NotRegular:
        return NotAFile(fileName, read.kind) + QStringLiteral("読み出せるのは、このフォルダーにある普通のファイルだけです。");
    default:
        return QStringLiteral("%1を読めません (%2)。").arg(Quoted(fileName), ReasonText(read.error, Access::Read));
    }
}

QString NoFileNameText()
{
    return QStringLiteral("ファイル名がありません。");
}

QString SaveFailedTitle()
{
    return QStringLiteral("保存できませんでした");
}

QString LoadFailedTitle()
{
    return QStringLiteral("読み出しできませんでした");
}

QString ListUnreadableNote()
{
    return QStringLiteral("このフォルダーの中を読めないため、一覧は空です。");
}

// The count is not tested, so 0 would still give a sentence; ask for the note only when names were
// left out.
QString UnreadableNamesNote(int count)
{
    return QStringLiteral("名前を読めないファイルが %1 個あり、一覧に載せていません。").arg(count);
}

} // namespace vantile
