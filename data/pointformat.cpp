// The point file's format: the writer of a table's rows and the one reader of a file.

#include "pointformat.h"

#include "cp932.h"
#include "filemessages.h"
#include "numberformat.h"
#include "numberscan.h"
#include "numbertext.h"

#include <QChar>
#include <QStringView>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace vantile {

namespace {

FormatFault At(FormatFault::Kind kind, int line = 0)
{
    FormatFault fault;
    fault.kind = kind;
    fault.line = line;
    return fault;
}

// A number field's fault: its position in the record and its first characters.
FormatFault InField(FormatFault::Kind kind, int line, int position, QStringView field)
{
    FormatFault fault = At(kind, line);
    fault.field = position;
    // A message shows at most 20 characters of a field, and an ellipsis when there are more.
    fault.text = field.left(21).toString();
    return fault;
}

// ---- writing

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

// ---- reading

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

bool IsLineEnd(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

// The characters that end or delimit a field.
bool IsStop(char16_t c)
{
    return c == u'"' || c == u',' || IsLineEnd(c);
}

// The first quote, comma, CR or LF at or after p, or end.
const char16_t* NextStop(const char16_t* p, const char16_t* const end)
{
    while (p != end && !IsStop(*p))
        ++p;
    return p;
}

struct Field {
    const char16_t* begin = nullptr;
    const char16_t* end = nullptr;
    QStringView View() const { return QStringView(begin, end); }
};

// One line of a file split into fields; `fault` is the reason when it cannot be.
struct SplitLine {
    /// A record has three fields: only those are kept, the rest only counted.
    static constexpr int Kept = 3;
    std::array<Field, Kept> fields;
    qsizetype count = 0;
    const char16_t* end = nullptr; ///< the line's end: its CR or LF, or the end of the text
    FormatFault::Kind fault = FormatFault::Kind::None;

    void Append(const char16_t* begin, const char16_t* end)
    {
        if (count < Kept)
            fields[static_cast<std::size_t>(count)] = {begin, end};
        ++count;
    }
};

// Splits the line that starts at p, finding its line end (CR or LF) on the way, so that
// each character is looked at once; the text ends at end.
SplitLine SplitFields(const char16_t* p, const char16_t* const end)
{
    SplitLine split;
    const auto atLineEnd = [end](const char16_t* q) { return q == end || IsLineEnd(*q); };
    while (true) {
        while (p != end && IsBlank(*p))
            ++p;
        if (p != end && *p == u'"') {
            // Commas inside the quotes belong to the field.
            const char16_t* close = NextStop(p + 1, end);
            while (close != end && *close == u',')
                close = NextStop(close + 1, end);
            if (atLineEnd(close)) {
                split.fault = FormatFault::Kind::UnclosedQuote;
                return split;
            }
            split.Append(p + 1, close);
            p = close + 1;
            while (p != end && IsBlank(*p))
                ++p;
            if (!atLineEnd(p) && *p != u',') {
                split.fault = FormatFault::Kind::TextAfterQuote;
                return split;
            }
        } else {
            const char16_t* const start = p;
            p = NextStop(p, end);
            if (p != end && *p == u'"') {
                split.fault = FormatFault::Kind::QuoteInField;
                return split;
            }
            const char16_t* last = p;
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
const char16_t* NextLine(const char16_t* p, const char16_t* const end)
{
    if (p == end)
        return p;
    if (*p == u'\r' && p + 1 != end && p[1] == u'\n')
        return p + 2;
    return p + 1;
}

bool IsSpace(char16_t c)
{
    return QChar(c).isSpace();
}

// Blank lines at the end are ignored: the records end with the line that holds the last
// character that is not white space. Returns where that line ends.
const char16_t* RecordsEnd(const char16_t* const begin, const char16_t* const end)
{
    const char16_t* last = end;
    while (last != begin && IsSpace(last[-1]))
        --last;
    if (last == begin)
        return begin;
    while (last != end && !IsLineEnd(*last))
        ++last;
    return last;
}

bool IsWhiteSpace(QStringView line)
{
    return std::all_of(line.utf16(), line.utf16() + line.size(), IsSpace);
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

// The number in a field: nothing for an empty field; `fault` set when it is no usable number.
std::optional<double> ReadNumberField(QStringView field, int position, int line, FormatFault& fault)
{
    if (field.isEmpty())
        return std::nullopt;
    const detail::FieldNumber number = detail::ParseNumberField(field);
    switch (number.status) {
    case detail::FieldNumberStatus::Ok:
        return number.value;
    case detail::FieldNumberStatus::OutOfRange:
        fault = InField(FormatFault::Kind::OutOfRange, line, position, field);
        return std::nullopt;
    case detail::FieldNumberStatus::NotNumber:
        break;
    }
    fault = InField(FormatFault::Kind::NotNumber, line, position, field);
    return std::nullopt;
}

} // namespace

FormatFault WritePointRecords(const PointTable& table, QByteArray& bytes)
{
    bytes.clear();
    const int lastRow = table.LastRowInUse();
    bytes.reserve((lastRow + 1) * 32);
    for (int row = PointTable::FirstRow; row <= lastRow; ++row) {
        // Rows are counted from 1 for the user, as the table shows them top down.
        const std::optional<PointRow> point = table.Row(row);
        if (!point) {
            bytes.clear();
            return At(FormatFault::Kind::UnreadableRow, row + 1);
        }
        std::optional<char32_t> bad = RecordBreaker(point->name);
        std::optional<QByteArray> name;
        if (!bad) {
            name = EncodeCp932(point->name);
            if (!name)
                bad = WithoutCp932Form(point->name);
        }
        if (bad) {
            bytes.clear();
            FormatFault fault = At(FormatFault::Kind::UnsavableCharacter, row + 1);
            fault.character = *bad;
            return fault;
        }
        AppendRecord(bytes, *name, *point);
    }
    return {};
}

FormatFault ReadPointRecords(const QByteArray& bytes, std::vector<PointRow>& records)
{
    records.clear();
    if (bytes.size() > MaxPointFileBytes)
        return At(FormatFault::Kind::TooLarge);
    const std::optional<QString> text = DecodeCp932(bytes);
    if (!text)
        return At(FormatFault::Kind::NotCodePage932, FirstBadLine(bytes));
    const char16_t* const begin = QStringView(*text).utf16();
    const char16_t* const textEnd = begin + text->size();
    const char16_t* const end = RecordsEnd(begin, textEnd);
    std::vector<PointRow> read;
    int lineNumber = 0;
    for (const char16_t* line = begin; line < end;) {
        ++lineNumber;
        if (read.size() >= static_cast<std::size_t>(PointTable::RowCount))
            return At(FormatFault::Kind::TooManyRecords, lineNumber);
        const SplitLine split = SplitFields(line, end);
        if (split.fault != FormatFault::Kind::None)
            return At(split.fault, lineNumber);
        if (split.count != 3) {
            // A line of white space alone splits into one field: only here is it told apart.
            if (IsWhiteSpace(QStringView(line, split.end)))
                return At(FormatFault::Kind::BlankLine, lineNumber);
            FormatFault fault = At(FormatFault::Kind::FieldCount, lineNumber);
            fault.count = split.count;
            return fault;
        }
        line = NextLine(split.end, textEnd);
        const QStringView name = split.fields[0].View();
        if (name.size() > PointTable::MaxNameLength) {
            FormatFault fault = At(FormatFault::Kind::NameTooLong, lineNumber);
            fault.count = name.size();
            return fault;
        }
        FormatFault fault;
        const std::optional<double> x = ReadNumberField(split.fields[1].View(), 2, lineNumber, fault);
        if (!fault.ok())
            return fault;
        const std::optional<double> y = ReadNumberField(split.fields[2].View(), 3, lineNumber, fault);
        if (!fault.ok())
            return fault;
        const std::optional<float> single = ToSingle(y.value_or(0.0));
        if (!single)
            return InField(FormatFault::Kind::OutOfRange, lineNumber, 3, split.fields[2].View());
        PointRow& record = read.emplace_back();
        record.name = name.toString();
        record.x = x;
        record.y = *single;
    }
    records = std::move(read);
    return {};
}

SerializeResult SerializePointFile(const PointTable& table)
{
    SerializeResult result;
    if (const FormatFault fault = WritePointRecords(table, result.bytes); !fault.ok())
        result.error = FormatFaultText(fault, QString());
    return result;
}

ParseResult ParsePointFile(const QByteArray& bytes, const QString& fileName)
{
    ParseResult result;
    if (const FormatFault fault = ReadPointRecords(bytes, result.records); !fault.ok())
        result.error = FormatFaultText(fault, fileName);
    return result;
}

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

} // namespace vantile
