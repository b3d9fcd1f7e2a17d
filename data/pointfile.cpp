#include "pointfile.h"

#include "cp932.h"
#include "folderfile.h"
#include "numberscan.h"
#include "numbertext.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantile {

namespace {

// Shown names are cut so that a long bad field still gives a short message.
QString Shown(QStringView text)
{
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

// A character named in a message, with its code so that invisible ones show too.
QString CharacterName(char32_t c)
{
    const QString code = QStringLiteral("U+%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
    if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF))
        return code;
    return QStringLiteral("「") + QString::fromUcs4(&c, 1) + QStringLiteral("」(") + code + u')';
}

// A quote would end the name field early, and a line end would split the record.
std::optional<char32_t> RecordBreaker(QStringView name)
{
    for (const QChar c : name) {
        if (c == u'"' || c == u'\r' || c == u'\n')
            return c.unicode();
    }
    return std::nullopt;
}

// The first character of a name that has no form in code page 932.
char32_t WithoutCp932Form(QStringView name)
{
    for (qsizetype i = 0; i < name.size();) {
        char32_t c = name[i].unicode();
        qsizetype length = 1;
        if (name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(name[i], name[i + 1]);
            length = 2;
        }
        if (!EncodeCp932(name.mid(i, length)))
            return c;
        i += length;
    }
    return U'?';
}

// The splitter reads the decoded text (char16_t) and, for the usual file, its bytes (char):
// the second byte of a two-byte character of code page 932 lies in 40..7E or 80..FC, so a
// quote, comma, blank or line end among the bytes is that character of the text.
template <typename Char>
bool IsBlank(Char c)
{
    return c == ' ' || c == '\t';
}

template <typename Char>
bool IsLineEnd(Char c)
{
    return c == '\r' || c == '\n';
}

// The characters that end or delimit a field.
template <typename Char>
bool IsStop(Char c)
{
    return c == '"' || c == ',' || IsLineEnd(c);
}

// The first quote, comma, CR or LF at or after p, or end. Fields are a few characters long,
// so a loop over characters mispredicts at nearly every field's end; sixteen bytes at a
// time, the stop is found without a branch per character.
template <typename Char>
const Char* NextStop(const Char* p, const Char* const end)
{
#if defined(__SSE2__)
    constexpr qsizetype lanes = 16 / sizeof(Char);
    const auto equal = [](__m128i chars, char c) {
        if constexpr (sizeof(Char) == 1)
            return _mm_cmpeq_epi8(chars, _mm_set1_epi8(c));
        else
            return _mm_cmpeq_epi16(chars, _mm_set1_epi16(c));
    };
    for (; end - p >= lanes; p += lanes) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i stops = _mm_or_si128(_mm_or_si128(equal(chars, '"'), equal(chars, ',')),
                                           _mm_or_si128(equal(chars, '\r'), equal(chars, '\n')));
        if (const int bits = _mm_movemask_epi8(stops))
            return p + std::countr_zero(static_cast<unsigned>(bits)) / sizeof(Char);
    }
#endif
    while (p != end && !IsStop(*p))
        ++p;
    return p;
}

template <typename Char>
struct Field {
    const Char* begin = nullptr;
    const Char* end = nullptr;
    qsizetype size() const { return end - begin; }
};

QStringView View(Field<char16_t> field)
{
    return QStringView(field.begin, field.end);
}

// One line of a file split into fields; `error` is the reason when it cannot be.
template <typename Char>
struct SplitLine {
    /// A record has three fields: only those are kept, the rest only counted.
    static constexpr int Kept = 3;
    std::array<Field<Char>, Kept> fields;
    qsizetype count = 0;
    const Char* end = nullptr; ///< the line's end: its CR or LF, or the end of the text
    const char* error = nullptr; ///< UTF-8

    void Append(const Char* begin, const Char* end)
    {
        if (count < Kept)
            fields[static_cast<std::size_t>(count)] = {begin, end};
        ++count;
    }
};

// Splits the line that starts at p, finding its line end (CR or LF) on the way, so that
// each character is looked at once; the text ends at end.
template <typename Char>
SplitLine<Char> SplitFields(const Char* p, const Char* const end)
{
    SplitLine<Char> split;
    const auto atLineEnd = [end](const Char* q) { return q == end || IsLineEnd(*q); };
    while (true) {
        while (p != end && IsBlank(*p))
            ++p;
        if (p != end && *p == '"') {
            // Commas inside the quotes belong to the field.
            const Char* close = NextStop(p + 1, end);
            while (close != end && *close == ',')
                close = NextStop(close + 1, end);
            if (atLineEnd(close)) {
                split.error = "引用符 \" が閉じていません。";
                return split;
            }
            split.Append(p + 1, close);
            p = close + 1;
            while (p != end && IsBlank(*p))
                ++p;
            if (!atLineEnd(p) && *p != ',') {
                split.error = "引用符の後に余分な文字があります。";
                return split;
            }
        } else {
            const Char* const start = p;
            p = NextStop(p, end);
            if (p != end && *p == '"') {
                split.error = "項目の途中に引用符 \" があります。";
                return split;
            }
            const Char* last = p;
            while (last != start && IsBlank(last[-1]))
                --last;
            split.Append(start, last);
        }
        if (atLineEnd(p)) {
            split.end = p;
            return split;
        }
        ++p; // the comma
    }
}

// Where the next line starts after a line end at p: CR LF, LF or CR; the text ends at end.
template <typename Char>
const Char* NextLine(const Char* p, const Char* const end)
{
    if (p == end)
        return p;
    if (*p == '\r' && p + 1 != end && p[1] == '\n')
        return p + 2;
    return p + 1;
}

bool IsSpace(char16_t c)
{
    return QChar(c).isSpace();
}

// In ASCII, as QChar::isSpace has it.
bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Blank lines at the end are ignored: the records end with the line that holds the last
// character that is not white space. Returns where that line ends.
template <typename Char>
const Char* RecordsEnd(const Char* const begin, const Char* const end)
{
    const Char* last = end;
    while (last != begin && IsSpace(last[-1]))
        --last;
    if (last == begin)
        return begin;
    while (last != end && !IsLineEnd(*last))
        ++last;
    return last;
}

// One pass of arg(), so that a "%1" inside a name stays as it is.
QString LineError(const QString& fileName, int line, const QString& reason)
{
    return QStringLiteral("%1の %2 行目: %3").arg(Quoted(fileName), QString::number(line), reason);
}

// The number in a field; `error` is set when the field is not a usable number.
struct FieldValue {
    std::optional<double> value;
    QString error;
};

FieldValue ReadNumberField(QStringView field, int position)
{
    if (field.isEmpty())
        return {};
    const detail::FieldNumber number = detail::ParseNumberField(field);
    switch (number.status) {
    case detail::FieldNumberStatus::Ok:
        return {number.value, QString()};
    case detail::FieldNumberStatus::OutOfRange:
        return {std::nullopt, QStringLiteral("%1 番目の項目「%2」は大きすぎる数です。")
                                  .arg(position).arg(Shown(field))};
    case detail::FieldNumberStatus::NotNumber:
        break;
    }
    return {std::nullopt,
            QStringLiteral("%1 番目の項目「%2」は数ではありません。").arg(position).arg(Shown(field))};
}

bool IsWhiteSpace(QStringView line)
{
    return std::all_of(line.utf16(), line.utf16() + line.size(), [](char16_t c) { return IsSpace(c); });
}

// The first line (from 1) whose bytes are not valid code page 932.
int FirstBadLine(const QByteArray& bytes)
{
    // CR and LF never occur inside a two-byte character, so bytes split like text.
    int line = 1;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= bytes.size(); ++i) {
        const bool end = i == bytes.size();
        if (!end && bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        if (!DecodeCp932(QByteArrayView(bytes).sliced(start, i - start)))
            return line;
        if (end)
            break;
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
        ++line;
    }
    return line;
}

// What a non-regular entry is, for messages.
QString KindName(EntryKind kind)
{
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

enum class Access { Read, Write };

// The system's reason for a failed call, in a few words; a refused permission is named
// for what was being done. The number is only added where no words say more.
QString ErrorReason(int error, Access access)
{
    switch (error) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return QStringLiteral("ディスクの空きが足りません");
    case EFBIG:
        return QStringLiteral("ファイルの大きさの制限を超えます");
    case EIO:
        return QStringLiteral("入出力エラー");
    case EROFS:
        return QStringLiteral("読み出し専用のディスクです");
    case EACCES:
    case EPERM:
        return access == Access::Read ? QStringLiteral("読み出しの権限がありません")
                                      : QStringLiteral("書き込みの権限がありません");
    case ENAMETOOLONG:
        return QStringLiteral("名前が長すぎます");
    case ENOENT:
        // Where the folder is still there: it takes no new files (as /proc).
        return access == Access::Read ? QStringLiteral("見つかりません")
                                      : QStringLiteral("ファイルシステムが新しいファイルを受け付けません");
    case ENOTDIR:
        return QStringLiteral("フォルダーではありません");
    case ELOOP:
        return QStringLiteral("シンボリックリンクが多すぎます");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("開いているファイルが多すぎます");
    case ENOMEM:
        return QStringLiteral("メモリーが足りません");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("ほかのプログラムが使用中です");
    case EINVAL:
    case EOPNOTSUPP:
        return QStringLiteral("このフォルダーのファイルシステムではできない操作です");
#ifdef ESTALE
    case ESTALE:
        return QStringLiteral("ネットワーク上のフォルダーとの接続が切れています");
#endif
    case ETIMEDOUT:
        return QStringLiteral("時間内に応答がありません");
    case EAGAIN:
    case EINTR:
        return QStringLiteral("一時的に使えません");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("装置がありません");
    case EMLINK:
        return QStringLiteral("このフォルダーにはこれ以上ファイルを作れません");
    default:
        return QStringLiteral("予期しないシステムのエラーです (エラー番号 %1)").arg(error);
    }
}

constexpr auto NothingWritten = "何も書き込んでいません。";

// Why the browser's storage refused a save (see detail::PersistFolder).
QString StorageReason(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("保存領域の空きが足りません");
    case EACCES:
        return QStringLiteral("このブラウザーの設定では、このページは保存できません。プライベートブラウズでは保存できないことがあります");
    default:
        return QStringLiteral("ブラウザーが保存を受け付けませんでした");
    }
}
constexpr auto OldFileKept = "元のファイルはそのままです。";
constexpr auto NoFileMade = "ファイルは作られていません。";
constexpr auto TableKept = "表のデータはそのままです。";
constexpr auto FolderGone = "このフォルダーは削除されています。";

// The refusal of a record at `line` beyond the table's rows.
QString TooManyPoints(const QString& fileName, int line)
{
    return LineError(fileName, line, QStringLiteral("点が %1 個を超えています。").arg(PointTable::RowCount));
}

// A number field of the usual file: empty (present false), or a number of ASCII characters.
// Plain values, not an optional: the record takes them with no copy through memory.
bool ReadAsciiNumber(Field<char> field, bool& present, double& value)
{
    present = field.size() != 0;
    value = 0.0;
    if (!present)
        return true;
    const detail::FieldNumber number =
        detail::ParseNumberField(std::string_view(field.begin, static_cast<std::size_t>(field.size())));
    value = number.value;
    return number.status == detail::FieldNumberStatus::Ok;
}

// The usual file, as the program writes it: records of three fields whose numbers are
// ASCII, with no fault. Code page 932 reads every ASCII byte as itself, so the file is
// split in its bytes (see IsStop), and only the names go through the converter, each a
// whole sequence of characters there. Gives nothing for any other file; the full reader
// then reads it, or names its fault.
std::optional<std::vector<PointRow>> ReadUsualFile(QByteArrayView bytes)
{
    const char* const begin = bytes.data();
    const char* const bytesEnd = begin + bytes.size();
    const char* const end = RecordsEnd(begin, bytesEnd);
    std::vector<PointRow> records;
    for (const char* line = begin; line < end;) {
        if (records.size() >= static_cast<std::size_t>(PointTable::RowCount))
            return std::nullopt;
        const SplitLine<char> split = SplitFields(line, end);
        if (split.error || split.count != 3)
            return std::nullopt;
        line = NextLine(split.end, bytesEnd);
        bool hasX = false;
        bool hasY = false; // an empty y reads as 0, which y then holds
        double x = 0.0;
        double y = 0.0;
        if (!ReadAsciiNumber(split.fields[1], hasX, x) || !ReadAsciiNumber(split.fields[2], hasY, y))
            return std::nullopt;
        const std::optional<float> single = ToSingle(y);
        if (!single)
            return std::nullopt;
        std::optional<QString> name = DecodeCp932(QByteArrayView(split.fields[0].begin, split.fields[0].end));
        if (!name || name->size() > PointTable::MaxNameLength)
            return std::nullopt;
        PointRow& record = records.emplace_back();
        record.name = std::move(*name);
        if (hasX)
            record.x = x;
        record.y = *single;
    }
    return records;
}

// The text of a number is ASCII: its characters go in as bytes, with no array in between.
void AppendNumber(QByteArray& bytes, const QString& text)
{
    const qsizetype at = bytes.size();
    bytes.resize(at + text.size());
    std::transform(text.cbegin(), text.cend(), bytes.data() + at, [](QChar c) { return static_cast<char>(c.unicode()); });
}

void AppendRecord(QByteArray& bytes, QByteArrayView name, const PointRow& point)
{
    bytes.append('"');
    bytes.append(name);
    bytes.append("\",");
    if (point.x)
        AppendNumber(bytes, NumberText(*point.x));
    bytes.append(',');
    AppendNumber(bytes, NumberText(point.y));
    bytes.append("\r\n");
}

} // namespace

SerializeResult SerializePointFile(const PointTable& table)
{
    SerializeResult result;
    const int lastRow = table.LastRowInUse();
    result.bytes.reserve((lastRow + 1) * 32);
    for (int row = PointTable::FirstRow; row <= lastRow; ++row) {
        const std::optional<PointRow> point = table.Row(row);
        if (!point)
            return {QByteArray(), QStringLiteral("%1 行目を読めません。").arg(row + 1)};
        std::optional<char32_t> bad = RecordBreaker(point->name);
        std::optional<QByteArray> name;
        if (!bad) {
            name = EncodeCp932(point->name);
            if (!name)
                bad = WithoutCp932Form(point->name);
        }
        if (bad) {
            // Rows are counted from 1 for the user, as the table shows them top down.
            return {QByteArray(),
                    QStringLiteral("%1 行目の点の名前に、ファイルに保存できない文字 %2 があります。")
                        .arg(QString::number(row + 1), CharacterName(*bad))};
        }
        AppendRecord(result.bytes, *name, *point);
    }
    return result;
}

ParseResult ParsePointFile(const QByteArray& bytes, const QString& fileName)
{
    ParseResult result;
    if (bytes.size() > MaxPointFileBytes) {
        result.error = QStringLiteral("%1は大きすぎます (16 MiB まで)。").arg(Quoted(fileName));
        return result;
    }
    if (std::optional<std::vector<PointRow>> usual = ReadUsualFile(bytes)) {
        result.records = std::move(*usual);
        return result;
    }
    return detail::ReadPointFileText(bytes, fileName);
}

namespace detail {

ParseResult ReadPointFileText(const QByteArray& bytes, const QString& fileName)
{
    ParseResult result;
    const std::optional<QString> text = DecodeCp932(bytes);
    if (!text) {
        result.error = LineError(fileName, FirstBadLine(bytes),
                                 QStringLiteral("Shift_JIS (コードページ 932) として読めないバイトがあります。"));
        return result;
    }
    const char16_t* const begin = QStringView(*text).utf16();
    const char16_t* const textEnd = begin + text->size();
    const char16_t* const end = RecordsEnd(begin, textEnd);
    std::vector<PointRow> records;
    int lineNumber = 0;
    for (const char16_t* line = begin; line < end;) {
        ++lineNumber;
        if (records.size() >= static_cast<std::size_t>(PointTable::RowCount)) {
            result.error = TooManyPoints(fileName, lineNumber);
            return result;
        }
        const SplitLine<char16_t> split = SplitFields(line, end);
        if (split.error) {
            result.error = LineError(fileName, lineNumber, QString::fromUtf8(split.error));
            return result;
        }
        if (split.count != 3) {
            // A line of white space alone splits into one field: only here is it told apart.
            result.error = LineError(fileName, lineNumber,
                                     IsWhiteSpace(QStringView(line, split.end))
                                         ? QStringLiteral("空の行があります。")
                                         : QStringLiteral("項目が 3 つではなく %1 つあります。").arg(split.count));
            return result;
        }
        line = NextLine(split.end, textEnd);
        const QStringView name = View(split.fields[0]);
        if (name.size() > PointTable::MaxNameLength) {
            result.error = LineError(fileName, lineNumber,
                                     QStringLiteral("点の名前が長すぎます (%1 文字。%2 文字まで)。")
                                         .arg(name.size())
                                         .arg(PointTable::MaxNameLength));
            return result;
        }
        const FieldValue x = ReadNumberField(View(split.fields[1]), 2);
        if (!x.error.isEmpty()) {
            result.error = LineError(fileName, lineNumber, x.error);
            return result;
        }
        const FieldValue y = ReadNumberField(View(split.fields[2]), 3);
        if (!y.error.isEmpty()) {
            result.error = LineError(fileName, lineNumber, y.error);
            return result;
        }
        const std::optional<float> single = ToSingle(y.value.value_or(0.0));
        if (!single) {
            result.error = LineError(fileName, lineNumber,
                                     QStringLiteral("3 番目の項目「%1」は大きすぎる数です。")
                                         .arg(Shown(View(split.fields[2]))));
            return result;
        }
        PointRow& record = records.emplace_back();
        record.name = name.toString();
        record.x = x.value;
        record.y = *single;
    }
    result.records = std::move(records);
    return result;
}

} // namespace detail

bool ApplyPointRecords(PointTable& table, const std::vector<PointRow>& records)
{
    if (records.size() > static_cast<std::size_t>(PointTable::RowCount))
        return false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!table.SetRow(static_cast<int>(i), records[i]))
            return false;
    }
    return table.SetLastRow(static_cast<int>(records.size()) - 1);
}

QString DataNameError(const QString& name)
{
    if (name.contains(u'/') || name.contains(u'\\'))
        return QStringLiteral("名前%1には「/」や「\\」は使えません。").arg(Quoted(name));
    if (name.contains(QChar(u'\0')))
        return QStringLiteral("名前%1に使えない文字 (U+0000) があります。").arg(Quoted(name));
    if (name == QStringLiteral(".") || name == QStringLiteral(".."))
        return QStringLiteral("名前%1は使えません。").arg(Quoted(name));
    return QString();
}

QString FileNameError(const QString& fileName)
{
#ifdef Q_OS_WIN
    const WindowsNameBreak broken = BreakOfWindowsName(fileName);
    switch (broken.rule) {
    case WindowsNameBreak::Rule::None:
        break;
    case WindowsNameBreak::Rule::Device:
        return QStringLiteral("ファイル名%1は使えません。%2は装置の名前として予約されています。")
            .arg(Quoted(fileName), Quoted(broken.device));
    case WindowsNameBreak::Rule::Character:
        return QStringLiteral("ファイル名%1には、ファイル名に使えない文字 %2 があります。")
            .arg(Quoted(fileName), CharacterName(broken.character));
    case WindowsNameBreak::Rule::TrailingDotOrBlank:
        return QStringLiteral("ファイル名%1は、最後が「.」や空白のため使えません。").arg(Quoted(fileName));
    }
#else
    Q_UNUSED(fileName); // every such name is a file name here
#endif
    return QString();
}

QString VisibleText(QStringView text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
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

FileResult WritePointFile(const PointTable& table, const QString& dataName, const Folder& folder)
{
    const QString nothing = QString::fromUtf8(NothingWritten);
    if (const QString refusal = DataNameError(dataName); !refusal.isEmpty())
        return {refusal + nothing};
    if (const QString refusal = FileNameError(dataName + QStringLiteral(".kq")); !refusal.isEmpty())
        return {refusal + nothing};
    const SerializeResult serialized = SerializePointFile(table);
    if (!serialized.ok())
        return {serialized.error + nothing};

    const FolderName file = folder.NameFor(dataName + QStringLiteral(".kq"));
    const QString& fileName = file.text;
    // Checked before anything is written, so that a name saves every time or never.
    if (file.native.size() > MaxSavedNameBytes) {
        return {QStringLiteral("データの名前が長すぎます。ファイル名は「.kq」を含めて %1 バイトまでですが、"
                               "%2 バイトあります (日本語の文字は 1 文字で 3 バイト)。")
                    .arg(MaxSavedNameBytes)
                    .arg(file.native.size())
                + nothing};
    }
    const FileStatus saved = folder.Save(file, serialized.bytes);
    if (saved.ok())
        return {};
    const QString failed = QStringLiteral("%1を保存できませんでした。").arg(Quoted(fileName));
    const QString reason = ErrorReason(saved.error, Access::Write);
    const QString kept = QString::fromUtf8(saved.kind == EntryKind::Regular ? OldFileKept : NoFileMade);
    switch (saved.fault) {
    case FileFault::NotRegular:
        return {failed + NotAFile(fileName, saved.kind) + nothing};
    case FileFault::WriteProtected:
        return {failed + QStringLiteral("このファイルは書き込みが禁止されています。") + kept};
    case FileFault::ReadOnly:
        return {failed
                + QStringLiteral("このファイルは読み取り専用になっているため、置き換えません"
                                 " (ファイルのプロパティで「読み取り専用」を外すと保存できます)。")
                + kept};
    case FileFault::InUse:
        return {failed
                + QStringLiteral("ほかのプログラムがこのファイルを開いているため、置き換えられません。"
                                 "そのプログラムでファイルを閉じてから、もう一度保存してください。")
                + kept};
    case FileFault::FolderGone:
        return {failed + QString::fromUtf8(FolderGone) + nothing};
    case FileFault::FolderAccess:
    case FileFault::Create:
        return {failed + QStringLiteral("このフォルダーに書き込めません (%1)。").arg(reason) + kept};
    case FileFault::Write:
        return {failed + QStringLiteral("書き込みに失敗しました (%1)。").arg(reason) + kept};
    case FileFault::Sync:
        return {failed + QStringLiteral("ディスクへの書き込みに失敗しました (%1)。").arg(reason) + kept};
    case FileFault::Replace:
        return {failed + QStringLiteral("新しいファイルに置き換えられませんでした (%1)。").arg(reason) + kept};
    case FileFault::Storage:
        return {failed + QStringLiteral("ブラウザーの保存領域に書き込めませんでした (%1)。").arg(StorageReason(saved.error)) + kept};
    case FileFault::FolderSync:
        return {QStringLiteral("%1は新しくなりましたが、フォルダーの変更をディスクに書き込めませんでした"
                               " (%2)。電源が切れると元に戻ることがあります。")
                    .arg(Quoted(fileName), reason)};
    case FileFault::None:
    case FileFault::Missing:
    case FileFault::Read:
        break;
    }
    return {failed + QStringLiteral("理由は分かりません。") + kept};
}

ParseResult LoadPointFile(const FolderName& file, const Folder& folder)
{
    ParseResult result;
    const QString& fileName = file.text;
    if (fileName.isEmpty()) {
        result.error = QStringLiteral("ファイル名がありません。");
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
    switch (read.fault) {
    case FileFault::None:
        return ParsePointFile(bytes, fileName);
    case FileFault::Missing:
        result.error = QStringLiteral("%1が見つかりません。").arg(Quoted(fileName));
        return result;
    case FileFault::FolderGone:
        result.error = QStringLiteral("%1が見つかりません。").arg(Quoted(fileName)) + QString::fromUtf8(FolderGone);
        return result;
    case FileFault::NotRegular:
        result.error = NotAFile(fileName, read.kind)
            + QStringLiteral("読み出せるのは、このフォルダーにある普通のファイルだけです。");
        return result;
    default:
        result.error = QStringLiteral("%1を読めません (%2)。").arg(Quoted(fileName), ErrorReason(read.error, Access::Read));
        return result;
    }
}

FileResult ReadPointFile(PointTable& table, const FolderName& file, const Folder& folder)
{
    const QString kept = QString::fromUtf8(TableKept);
    const ParseResult parsed = LoadPointFile(file, folder);
    if (!parsed.ok())
        return {parsed.error + kept};
    // The clear and the records go to a copy first, so that the table changes whole or not at all.
    PointTable loaded = table;
    loaded.ClearRows();
    if (!ApplyPointRecords(loaded, parsed.records))
        return {TooManyPoints(file.text, PointTable::RowCount + 1) + kept};
    table = std::move(loaded);
    return {};
}

FileResult ReadPointFile(PointTable& table, const QString& fileName, const Folder& folder)
{
    return ReadPointFile(table, folder.NameFor(fileName), folder);
}

} // namespace vantile
