// The point-file reader on arbitrary bytes. It takes exactly what the reference made from
// ICU's converter reads as code page 932. Whatever it accepts must fit the table, and
// saving what it read must give a file that reads back the same: the same names, x
// present exactly where it was and showing the same text, y within the rounding of its 7
// digits; and from the second save on the bytes do not change. The code page 932
// converters, kept between calls, read and write as fresh ones.

#include "fuzzcheck.h"

#include "data/cp932.h"
#include "data/filemessages.h"
#include "data/numberformat.h"
#include "data/pointformat.h"
#include "tools/cp932-table/icucp932.h"

#include <QByteArray>
#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

using namespace vantile;

namespace {

QByteArray SaveAgain(const std::vector<PointRow>& records)
{
    PointTable table;
    FUZZ_CHECK(ApplyPointRecords(table, records), "re-read records did not fit the table");
    const SerializeResult saved = SerializePointFile(table);
    FUZZ_CHECK(saved.ok(), "re-read records could not be saved");
    return saved.bytes;
}

// The program's code page 932 table must read and write every input as the reference made
// from ICU's converter does, also right after an input it refused.
void CheckKeptConverters(const QByteArray& bytes)
{
    if (!icu::Available())
        return;
    const std::optional<QString> expected = icu::Decode(bytes);
    const std::optional<QString> decoded = DecodeCp932(bytes);
    FUZZ_CHECK(decoded.has_value() == expected.has_value(), "a kept decoder refuses differently");
    FUZZ_CHECK(!decoded || *decoded == *expected, "a kept decoder reads differently");
    if (!decoded)
        return;
    FUZZ_CHECK(EncodeCp932(*decoded) == icu::Encode(*decoded), "a kept encoder writes differently");
}

// The reader takes exactly the bytes that the reference reads as code page 932, and its
// words say the same as its fault.
void CheckAgainstReference(const QByteArray& bytes, const ParseResult& parsed)
{
    std::vector<PointRow> records;
    const FormatFault fault = ReadPointRecords(bytes, records);
    FUZZ_CHECK(fault.ok() == parsed.ok(), "the reader and its words disagree");
    FUZZ_CHECK(FormatFaultText(fault, QStringLiteral("fuzz.kq")) == parsed.error, "the words are not the fault's");
    if (!icu::Available() || bytes.size() > MaxPointFileBytes)
        return;
    const bool readable = icu::Decode(bytes).has_value();
    FUZZ_CHECK(readable == (fault.kind != FormatFault::Kind::NotCodePage932),
               "the reader and the reference read other bytes as code page 932");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CheckKeptConverters(bytes);
    const ParseResult parsed = ParsePointFile(bytes, QStringLiteral("fuzz.kq"));
    CheckAgainstReference(bytes, parsed);
    if (!parsed.ok()) {
        FUZZ_CHECK(parsed.records.empty(), "a failed read handed back records");
        return 0;
    }
    FUZZ_CHECK(parsed.records.size() <= static_cast<std::size_t>(PointTable::RowCount),
               "more records than rows");
    for (const PointRow& record : parsed.records) {
        FUZZ_CHECK(!record.name.contains(u'"') && !record.name.contains(u'\r')
                       && !record.name.contains(u'\n'),
                   "a name holds a quote or a line end");
        FUZZ_CHECK(!record.x || std::isfinite(*record.x), "x is not finite");
        FUZZ_CHECK(std::isfinite(record.y), "y is not finite");
    }

    PointTable table;
    FUZZ_CHECK(ApplyPointRecords(table, parsed.records), "the records did not fit the table");
    FUZZ_CHECK(table.LastRowInUse() == static_cast<int>(parsed.records.size()) - 1,
               "LastRow is not the record count - 1");

    const SerializeResult saved = SerializePointFile(table);
    if (!saved.ok()) {
        // Only a name that code page 932 cannot hold faithfully may be refused.
        bool unwritable = false;
        for (const PointRow& record : parsed.records)
            unwritable = unwritable || !EncodeCp932(record.name);
        FUZZ_CHECK(unwritable, "a table that was read could not be saved");
        return 0;
    }

    // Every file that loads saves, and the saved file loads again to the same table.
    const ParseResult reread = ParsePointFile(saved.bytes, QStringLiteral("fuzz.kq"));
    FUZZ_CHECK(reread.ok(), "a saved file did not read back");
    PointTable again;
    FUZZ_CHECK(ApplyPointRecords(again, reread.records), "the saved records did not fit the table");
    FUZZ_CHECK(again.LastRow() == table.LastRow(), "LastRow changed");
    for (int row = 0; row <= table.LastRowInUse(); ++row) {
        const PointRow before = *table.Row(row);
        const PointRow after = *again.Row(row);
        FUZZ_CHECK(after.name == before.name, "a name changed");
        FUZZ_CHECK(after.x.has_value() == before.x.has_value(), "an x appeared or vanished");
        if (before.x)
            FUZZ_CHECK(NumberText(*after.x) == NumberText(*before.x), "an x shows another text");
        // Seven digits do not single out one single: y may come back as another
        // that shows the same text or, next to a power of ten, the text just
        // below it (a single shown as 1E+28 reads back as one shown as 9.999999E+27).
        FUZZ_CHECK(WithinSingleTextRounding(before.y, after.y), "a y moved by more than its text rounds");
    }

    // From the second save on, the bytes no longer change.
    const QByteArray savedAgain = SaveAgain(reread.records);
    const ParseResult rereadAgain = ParsePointFile(savedAgain, QStringLiteral("fuzz.kq"));
    FUZZ_CHECK(rereadAgain.ok(), "a file saved a second time did not read back");
    FUZZ_CHECK(SaveAgain(rereadAgain.records) == savedAgain, "a third save gave other bytes");
    return 0;
}
