/*
 * Checks that tables of points survive the trip to and from comma-separated files in code page
 * 932, and that bad input is refused without side effects. Most tests build rows, turn them into a
 * table, serialize or write it, and compare bytes on disk; others start from raw bytes and compare
 * the parsed records or the loaded table. Refusal tests compare the message and then check that
 * the table or the folder is as it was. The tests share one temporary folder, which is emptied
 * after each data row, so none may rely on files from another.
 */
#include "data/cp932.h"
#include "data/filemessages.h"
#include "data/numberformat.h"
#include "data/pointfile.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <limits>
#include <memory>

using namespace vantile;
using vantile::test::FilledTable;
using vantile::test::Snapshot;

// QTest::addColumn and QFETCH carry the rows through Qt's metatype system, which has to know this
// type. The macro must stand at global scope, before the first use of the type in a column.
Q_DECLARE_METATYPE(std::vector<vantile::PointRow>)

namespace {

// Gives a marker for a file that cannot be opened, so that a missing file and an empty one compare
// differently.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

// Opens without text mode, so line ends reach the disk as given, and replaces what the file held.
// The local QFile closes on return, so the bytes are flushed before the caller reads the file by
// another path.
bool WriteRaw(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Puts rows[i] in table row i and marks the last one as the last row in use. The results of the
// setters are dropped, so callers pass no more than PointTable::RowCount rows.
PointTable TableOf(const std::vector<PointRow>& rows)
{
    PointTable table;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        [[maybe_unused]] const bool ok = table.SetRow(static_cast<int>(i), rows[i]);
    }
    // The size is cast to int before 1 is taken off, so an empty vector gives -1, the value for no
    // rows in use, and not a wrapped unsigned number.
    [[maybe_unused]] const bool ok = table.SetLastRow(static_cast<int>(rows.size()) - 1);
    return table;
}

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Builds count records with names p0, p1 and so on: RecordsOf(2) gives "p0",0,-0 and "p1",1,-1.
// The -0 of the first record still compares equal to 0.
QByteArray RecordsOf(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += "\"p" + QByteArray::number(i) + "\"," + QByteArray::number(i) + ",-" + QByteArray::number(i) + "\r\n";
    return bytes;
}

} // namespace

// QtTest finds the private slots through the meta-object and feeds each test from the slot of the
// same name with _data at its end, where there is one. init and cleanup run around every data row,
// not once per function. The class lives in a source file, so its moc output has to be included at
// the end.
class PointFileTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A failed check in init makes QtTest skip the test function for that row, so no test runs
    // against a folder that could not be made.
    void init() { QVERIFY(m_dir.isValid()); }

    // Everything a row made goes, also after a failed row, so the next row starts clean.
    void cleanup()
    {
        QDir dir(m_dir.path());
        // Hidden is needed because an empty data name makes the file .kq, which Unix treats as
        // hidden. NoDotAndDotDot is vital: without it the loop would reach the parent folder and
        // remove it recursively.
        for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            // QDir::remove deletes files but not folders, so a refusal here is taken to mean a
            // folder such as sub or inner, left when a test stopped before its own rmdir.
            if (!dir.remove(name))
                QDir(dir.filePath(name)).removeRecursively();
        }
    }

    void serialize_data()
    {
        QTest::addColumn<std::vector<PointRow>>("rows");
        QTest::addColumn<QByteArray>("expected");
        // A missing x becomes an empty field while y is written as 0. The same constant shows both
        // precisions: x keeps 3.14159265 within its 15 significant digits, y is cut to 7 and
        // becomes 3.141593.
        QTest::newRow("example file")
            << std::vector<PointRow>{{"A", 2.5, 3.0f}, {"B", std::nullopt, 0.0f},
                                     {"C", -1.25, 12.5f}, {"P", 3.14159265, 3.14159265f}}
            << QByteArray("\"A\",2.5,3\r\n\"B\",,0\r\n\"C\",-1.25,12.5\r\n\"P\",3.14159265,3.141593\r\n");
        // The name is the bytes 93 5F 41 between quotes (22). The second byte of 点 is 5F, which
        // alone would be an underscore.
        QTest::newRow("Japanese name")
            << std::vector<PointRow>{{U("点A"), 2.5, 3.0f}}
            << QByteArray::fromHex("22935F41222C322E352C330D0A");
        // The inner braces make one default row, not an empty vector: no name, no x, y 0.
        QTest::newRow("blank row never set") << std::vector<PointRow>{{}} << QByteArray("\"\",,0\r\n");
        QTest::newRow("comma and outer blanks kept")
            << std::vector<PointRow>{{"a,b", 1.0, 1.0f}, {"  x  ", 0.0, -0.5f}}
            << QByteArray("\"a,b\",1,1\r\n\"  x  \",0,-0.5\r\n");
        // Exponent form starts where the digits run out: 12345678 has 8 digits against 7 for a
        // single, 1e15 has 16 against 15 for a double. Small numbers switch early, as 1e-4 is
        // 1E-04 here where printf's %G would give 0.0001. The exponent has at least two digits.
        QTest::newRow("exponent forms")
            << std::vector<PointRow>{{"e", 1e-4, 12345678.0f}, {"f", 1e15, 2.5e-5f}}
            << QByteArray("\"e\",1E-04,1.234568E+07\r\n\"f\",1E+15,2.5E-05\r\n");
        // Half-width katakana take one byte each (B1 B2 B3), the full-width tilde two (81 60).
        QTest::newRow("half-width katakana and tilde")
            << std::vector<PointRow>{{U("ｱｲｳ～"), std::nullopt, 0.0f}}
            << QByteArray("\"\xB1\xB2\xB3\x81\x60\",,0\r\n");
        QTest::newRow("controls are their own bytes")
            << std::vector<PointRow>{{QStringLiteral("\x1A\x1C\x7F"), std::nullopt, 0.0f}}
            << QByteArray("\"\x1A\x1C\x7F\",,0\r\n");
    }

    void serialize()
    {
        QFETCH(std::vector<PointRow>, rows);
        QFETCH(QByteArray, expected);
        const SerializeResult result = SerializePointFile(TableOf(rows));
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(result.bytes, expected);
    }

    void serializeRowsInUse()
    {
        PointTable table;
        // Row 1 is filled but no last row is set, so just row 0 is written and "beyond" must not
        // appear.
        QVERIFY(table.SetRow(1, PointRow{"beyond", 1.0, 1.0f}));
        QCOMPARE(SerializePointFile(table).bytes, QByteArray("\"\",,0\r\n")); // empty LastRow is 0
        // A cleared row differs from one never set: its x is the number 0, not missing, so the
        // record reads "",0,0 and not "",,0.
        table.ClearRows();
        QCOMPARE(SerializePointFile(table).bytes, QByteArray("\"\",0,0\r\n"));
        // With -1 no rows are in use. That is a valid table and gives zero bytes without an error.
        QVERIFY(table.SetLastRow(-1));
        const SerializeResult none = SerializePointFile(table);
        QVERIFY(none.ok());
        QVERIFY(none.bytes.isEmpty());
    }

    void writeThenRead_data()
    {
        QTest::addColumn<std::vector<PointRow>>("rows");
        QTest::newRow("example")
            << std::vector<PointRow>{{"A", 2.5, 3.0f}, {"B", std::nullopt, 0.0f}, {"C", -1.25, 12.5f}};
        // 表, ソ and 能 have 5C, the ASCII backslash, as second byte. The numbers have at most 15
        // significant digits for x and 7 for y, so the text holds them fully and the loaded values
        // compare equal to the originals.
        QTest::newRow("Japanese and symbols")
            << std::vector<PointRow>{{U("点A"), 1.0, 2.0f},  {U("ｶﾞｷﾞｸﾞ"), -0.001, 0.1f},
                                     {U("～"), 1e-4, -2.5e-5f}, {U("①②"), 123456789012345.0, 9999999.0f},
                                     {U("㎝"), 0.1, 0.3333333f}, {U("髙橋"), std::nullopt, 0.0f},
                                     {U("表示"), 2.0, 3.0f}, {U("ソ能"), 4.0, 5.0f}};
        // The last row has no name and no x, yet its record "",,0 is not a blank line, so it must
        // come back as a row and not be dropped as trailing space.
        QTest::newRow("commas and outer blanks")
            << std::vector<PointRow>{{"a,b", 1.0, 1.0f}, {" lead", 2.0, 2.0f}, {"trail ", 3.0, 3.0f},
                                     {"  ", 0.0, 0.0f}, {"", std::nullopt, 0.0f}};
        // Fills the table to its last row. Quarters and halves are exact in binary, so x and y
        // come back unchanged.
        std::vector<PointRow> full;
        for (int i = 0; i < PointTable::RowCount; ++i)
            full.push_back(PointRow{QStringLiteral("点%1").arg(i), i * 0.25, float(i) * 0.5f});
        QTest::newRow("101 records") << full;
        QTest::newRow("no records") << std::vector<PointRow>{};
    }

    void writeThenRead()
    {
        QFETCH(std::vector<PointRow>, rows);
        // Writing takes the data name and adds .kq itself; reading below takes the full file name.
        const FileResult written = WritePointFile(TableOf(rows), QStringLiteral("point"), folder());
        QVERIFY2(written.ok(), qPrintable(written.error));
        // The load goes into a table that already holds rows, so anything it fails to overwrite or
        // clear shows up in the comparisons.
        PointTable table = FilledTable();
        const FileResult read = ReadPointFile(table, QStringLiteral("point.kq"), folder());
        QVERIFY2(read.ok(), qPrintable(read.error));
        QCOMPARE(table.LastRowInUse(), int(rows.size()) - 1);
        for (std::size_t i = 0; i < rows.size(); ++i)
            QCOMPARE(*table.Row(int(i)), rows[i]);
        // The load clears the rows in use before, then writes as many rows as it has
        // records; rows beyond both keep what they held.
        const int oldLastRow = FilledTable().LastRowInUse();
        // Starts at the first row past the records. Were the old last row 4 and three records
        // loaded, rows 3 and 4 would have to be blank with x 0, and row 5 onward unchanged.
        for (int i = int(rows.size()); i < PointTable::RowCount; ++i) {
            const PointRow expected = i <= oldLastRow ? PointRow{QString(), 0.0, 0.0f} : *FilledTable().Row(i);
            QCOMPARE(*table.Row(i), expected);
        }
    }

    void readBackRoundsY()
    {
        QVERIFY(WritePointFile(TableOf({{"P", 3.14159265, 3.14159265f}}), "point", folder()).ok());
        PointTable table;
        QVERIFY(ReadPointFile(table, "point.kq", folder()).ok());
        QCOMPARE(table.Row(0)->x, std::optional<double>(3.14159265));
        // Plain == is used because QCOMPARE on floats is approximate, within about one part in
        // 100000. 3.141593 and 3.14159265 differ by about one part in ten million, so QCOMPARE
        // would accept either value.
        QVERIFY(table.Row(0)->y == 3.141593f);
        QVERIFY(table.Row(0)->y != 3.14159265f);
        QCOMPARE(NumberText(table.Row(0)->y), QStringLiteral("3.141593"));
    }

    // The largest numbers are saved in digits that a load takes again.
    void topOfRangeSavesAndLoads()
    {
        const double maxDouble = std::numeric_limits<double>::max();
        const float maxSingle = std::numeric_limits<float>::max();
        const PointTable saved = TableOf({{"a", maxDouble, maxSingle}, {"b", -maxDouble, -maxSingle}});
        QVERIFY(WritePointFile(saved, "point", folder()).ok());
        // The largest double is about 1.7976931348623157E+308. Rounded to 15 digits it would end
        // in 232, which is above the range and would be refused on loading, so the text has to end
        // in 231. The largest single, about 3.4028235E+38, rounds down to 3.402823 by itself.
        QCOMPARE(ReadAll(dir().filePath("point.kq")),
                 QByteArray("\"a\",1.79769313486231E+308,3.402823E+38\r\n"
                            "\"b\",-1.79769313486231E+308,-3.402823E+38\r\n"));
        PointTable table;
        const FileResult read = ReadPointFile(table, "point.kq", folder());
        QVERIFY2(read.ok(), qPrintable(read.error));
        QCOMPARE(table.LastRowInUse(), 1);
        for (int row = 0; row < 2; ++row) {
            // Texts are compared, not values: the loaded x is slightly below the largest double
            // because its last digits were dropped. Equal text means that a second save writes the
            // same file.
            QCOMPARE(NumberText(*table.Row(row)->x), NumberText(*saved.Row(row)->x));
            QCOMPARE(NumberText(table.Row(row)->y), NumberText(saved.Row(row)->y));
        }
    }

    void saveTwiceKeepsTheSecond()
    {
        QVERIFY(WritePointFile(TableOf({{"a", 1.0, 1.0f}, {"b", 2.0, 2.0f}}), "point", folder()).ok());
        // The second table is shorter than the first, so a leftover of the old, longer content
        // would show in the bytes.
        QVERIFY(WritePointFile(TableOf({{"c", 3.0, 3.0f}}), "point", folder()).ok());
        QCOMPARE(ReadAll(dir().filePath("point.kq")), QByteArray("\"c\",3,3\r\n"));
        // Hidden files are listed too, so a temporary or backup file left beside the saved one
        // would fail here.
        QCOMPARE(dir().entryList(QDir::Files | QDir::Hidden), QStringList{"point.kq"});
    }

    // A replaced file leaves nothing under its name: once the new one is removed the name is
    // free, and a file made under it again is the one listed and read.
    void replacedFileLeavesNoTrace()
    {
        QVERIFY(WritePointFile(TableOf({{"a", 1.0, 1.0f}}), "point", folder()).ok());
        QVERIFY(WritePointFile(TableOf({{"b", 2.0, 2.0f}}), "point", folder()).ok());
        QVERIFY(QFile::remove(dir().filePath("point.kq")));
        QVERIFY(!QFile::exists(dir().filePath("point.kq")));
        QVERIFY(dir().entryList(QDir::Files | QDir::Hidden).isEmpty());
        QVERIFY(WriteRaw(dir().filePath("point.kq"), "\"c\",3,3\r\n"));
        QCOMPARE(dir().entryList(QDir::Files | QDir::Hidden), QStringList{"point.kq"});
        PointTable table;
        QVERIFY(ReadPointFile(table, "point.kq", folder()).ok());
        QCOMPARE(table.Row(0)->name, QStringLiteral("c"));
    }

    // The new file takes the old one's place with the old one's permissions.
    void saveKeepsPermissions()
    {
#ifdef Q_OS_WIN
        // QSKIP returns from the function, so on Windows the rest is compiled but not run.
        QSKIP("Windows files have no POSIX permissions to keep");
#endif
        const QString path = dir().filePath("point.kq");
        QVERIFY(WriteRaw(path, "\"old\",1,1\r\n"));
        // This is mode 0640. It differs from 0644, which a new file gets under the common umask
        // 022, and from the 0600 of a private temporary file, so the mode can match only if it was
        // carried over.
        const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        QVERIFY(QFile::setPermissions(path, owner));
        QVERIFY(WritePointFile(TableOf({{"new", 3.0, 4.0f}}), "point", folder()).ok());
        QCOMPARE(ReadAll(path), QByteArray("\"new\",3,4\r\n"));
        // Qt also reports what the current user may do, as ReadUser and WriteUser. Those bits were
        // not part of the mode set above and are masked out.
        QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser), owner);
    }

    void emptyDataNameWritesDotKq()
    {
        QVERIFY(WritePointFile(TableOf({{"a", 1.0, 1.0f}}), QString(), folder()).ok());
        QCOMPARE(ReadAll(dir().filePath(".kq")), QByteArray("\"a\",1,1\r\n"));
    }

    void readAcceptedForms_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<std::vector<PointRow>>("expected");
        const std::vector<PointRow> two{{"A", 2.5, 3.0f}, {"B", std::nullopt, 0.0f}};
        QTest::newRow("CR LF") << QByteArray("\"A\",2.5,3\r\n\"B\",,0\r\n") << two;
        QTest::newRow("lone LF") << QByteArray("\"A\",2.5,3\n\"B\",,0\n") << two;
        // A CR ends a line with or without an LF after it, and CR LF counts as one end, not two;
        // otherwise the first form would show a blank line between the records.
        QTest::newRow("lone CR") << QByteArray("\"A\",2.5,3\r\"B\",,0\r") << two;
        QTest::newRow("mixed line ends") << QByteArray("\"A\",2.5,3\r\"B\",,0\r\n") << two;
        QTest::newRow("last record without line end") << QByteArray("\"A\",2.5,3\r\n\"B\",,0") << two;
        // Blank lines after the last record are skipped, whether empty or holding spaces. Between
        // records a blank line is refused, as badFiles_data shows.
        QTest::newRow("blank lines at the end") << QByteArray("\"A\",2.5,3\r\n\"B\",,0\r\n\r\n  \n\r") << two;
        // The two number fields treat emptiness differently: an empty x stays missing, an empty y
        // becomes 0.
        QTest::newRow("empty y reads as 0") << QByteArray("\"A\",2.5,3\r\n\"B\",,\r\n") << two;
        QTest::newRow("blanks around fields")
            << QByteArray("  \"A\" , 2.5 ,3  \r\n\"B\",  ,\t0\r\n") << two;
        // Without quotes the blanks on both sides of the name go, so " A  " reads as A. Quotes are
        // what keeps them.
        QTest::newRow("unquoted name loses trailing blanks")
            << QByteArray(" A  ,2.5,3\r\nB,,0\r\n") << two;
        // Digits may be missing on one side of the point, a plus sign is allowed, and d works as
        // an exponent letter: 1d2 is 100.
        QTest::newRow("number forms")
            << QByteArray("\"a\",.5,+1\r\n\"b\",1.5E+20,2E-05\r\n\"c\",-7.,1d2\r\n")
            << std::vector<PointRow>{{"a", 0.5, 1.0f}, {"b", 1.5e20, 2e-05f}, {"c", -7.0, 100.0f}};
        QTest::newRow("controls read as themselves")
            << QByteArray("\"\x1A\x1C\x7F\",1,2\r\n") << std::vector<PointRow>{{QStringLiteral("\x1A\x1C\x7F"), 1.0, 2.0f}};
        QTest::newRow("quoted name with comma and blanks")
            << QByteArray("\" a,b \",1,2\r\n") << std::vector<PointRow>{{" a,b ", 1.0, 2.0f}};
        QTest::newRow("y rounded to single")
            << QByteArray("\"y\",0.1,0.1\r\n") << std::vector<PointRow>{{"y", 0.1, 0.1f}};
        // Numbers too small for their type become 0, while too large ones are refused. 1E-50 would
        // fit a double; it is 0 here because y is a single.
        QTest::newRow("tiny y underflows to 0")
            << QByteArray("\"y\",1E-400,1E-50\r\n") << std::vector<PointRow>{{"y", 0.0, 0.0f}};
        // The usual file is split in its bytes: second bytes that look like ASCII stay
        // inside their characters (ウ 83 45, 表 95 5C, ソ 83 5C), and what it leaves to
        // the character reader reads the same.
        QTest::newRow("second bytes like E and backslash")
            << QByteArray("\"\x83\x45\x95\x5C\",1,2\r\n\x83\x5C\x83\x45,,3\r\n")
            << std::vector<PointRow>{{QStringLiteral("ウ表"), 1.0, 2.0f}, {QStringLiteral("ソウ"), std::nullopt, 3.0f}};
        // 81 40 is the ideographic space, and a line holding just that counts as blank like one of
        // ASCII spaces.
        QTest::newRow("ideographic space line at the end")
            << QByteArray("\"A\",2.5,3\r\n\"B\",,0\r\n\x81\x40\r\n") << two;
        // The length 11 is given because the QByteArray constructor would otherwise stop at the
        // NUL inside the name. It must be recounted if the literal changes.
        QTest::newRow("control characters and NUL in a name")
            << QByteArray("\"\x01\0\x1B\",1,2\r\n", 11) << std::vector<PointRow>{{QString::fromUtf16(u"\x01\0\x1B", 3), 1.0, 2.0f}};
        QTest::newRow("number of 71 digits")
            << "\"A\",1" + QByteArray(70, '0') + ",2\r\n" << std::vector<PointRow>{{"A", 1e70, 2.0f}};
        QTest::newRow("empty file") << QByteArray() << std::vector<PointRow>{};
        QTest::newRow("only blank lines") << QByteArray("\r\n\r\n") << std::vector<PointRow>{};
        // The most that a text box holds, so that the cell commits it back whole.
        QTest::newRow("longest name")
            << "\"" + QByteArray(PointTable::MaxNameLength, 'N') + "\",1,2\r\n"
            << std::vector<PointRow>{{QString(PointTable::MaxNameLength, u'N'), 1.0, 2.0f}};
        // B1 is one byte and one character, so byte count and name length agree and the name sits
        // exactly on the limit, this time through the unquoted path.
        QTest::newRow("longest name in Japanese, unquoted")
            << QByteArray(PointTable::MaxNameLength, '\xB1') + ",1,2\r\n"
            << std::vector<PointRow>{{QString(PointTable::MaxNameLength, u'ｱ'), 1.0, 2.0f}};
        // The lambda is called on the spot to build the expected rows. 101 records are the most a
        // file may have; 102 are refused in badFiles_data.
        QTest::newRow("101 records") << RecordsOf(101) << [] {
            std::vector<PointRow> rows;
            for (int i = 0; i < 101; ++i)
                rows.push_back(PointRow{QStringLiteral("p%1").arg(i), double(i), float(-i)});
            return rows;
        }();
    }

    void readAcceptedForms()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(std::vector<PointRow>, expected);
        const ParseResult parsed = ParsePointFile(bytes, QStringLiteral("point.kq"));
        QVERIFY2(parsed.ok(), qPrintable(parsed.error));
        // A failed QCOMPARE leaves the function, so the loop below never indexes past the shorter
        // of the two lists.
        QCOMPARE(parsed.records.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            QCOMPARE(parsed.records[i], expected[i]);

        // The same bytes go through the disk and into a table, so the file path has to accept what
        // the parser accepted.
        QVERIFY(WriteRaw(dir().filePath("in.kq"), bytes));
        PointTable table = FilledTable();
        QVERIFY(ReadPointFile(table, QStringLiteral("in.kq"), folder()).ok());
        QCOMPARE(table.LastRowInUse(), int(expected.size()) - 1);
        // The guard is needed because back() on an empty vector is undefined and there is no last
        // row to compare.
        if (!expected.empty())
            QCOMPARE(*table.Row(int(expected.size()) - 1), expected.back());
    }

    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("reason");
        // A valid first line moves the bad one down, so the rows also check that the message
        // counts lines from 1 and names the right one.
        const QByteArray good = "\"A\",1,2\r\n";
        QTest::newRow("bytes not code page 932")
            << good + "\"\x81\",1,2\r\n" << U("「bad.kq」の 2 行目") << U("読めないバイト");
        QTest::newRow("lead byte cut off by the line end")
            << good + good + "\"A\x82\r\n" << U("「bad.kq」の 3 行目") << U("読めないバイト");
        QTest::newRow("byte 0x80")
            << QByteArray("\"\x80\",1,2") << U("「bad.kq」の 1 行目") << U("読めないバイト");
        QTest::newRow("102 records") << RecordsOf(102) << U("「bad.kq」の 102 行目") << U("101 個を超えて");
        QTest::newRow("two fields") << good + "\"B\",1\r\n" + good << U("「bad.kq」の 2 行目") << U("3 つではなく 2 つ");
        QTest::newRow("four fields") << QByteArray("\"B\",1,2,3\r\n") << U("「bad.kq」の 1 行目") << U("3 つではなく 4 つ");
        QTest::newRow("one field") << good + "B" << U("「bad.kq」の 2 行目") << U("3 つではなく 1 つ");
        QTest::newRow("blank line inside") << good + "\r\n" + good << U("「bad.kq」の 2 行目") << U("空の行");
        QTest::newRow("unterminated quote") << good + "\"B,1,2\r\n" << U("「bad.kq」の 2 行目") << U("閉じていません");
        QTest::newRow("quote across the line end") << QByteArray("\"B\r\n\",1,2\r\n") << U("「bad.kq」の 1 行目") << U("閉じていません");
        QTest::newRow("text after closing quote") << QByteArray("\"B\"C,1,2") << U("「bad.kq」の 1 行目") << U("余分な文字");
        QTest::newRow("quote inside a plain field") << QByteArray("B\"C,1,2") << U("「bad.kq」の 1 行目") << U("途中に引用符");
        // A number must fill its whole field: 2.5cm is not read as 2.5. The message gives the
        // field's position and its text.
        QTest::newRow("2.5cm as x") << good + "\"B\",2.5cm,1\r\n" << U("「bad.kq」の 2 行目") << U("2 番目の項目「2.5cm」は数ではありません");
        QTest::newRow("letters as y") << QByteArray("\"B\",1,abc") << U("「bad.kq」の 1 行目") << U("3 番目の項目「abc」は数ではありません");
        QTest::newRow("full-width digits as y") << QByteArray("\"B\",1,\x82\x50") << U("「bad.kq」の 1 行目") << U("3 番目の項目「１」は数ではありません");
        // A file is written in ASCII digits; the forms an input method types are not taken there.
        QTest::newRow("full-width minus (81 7C) as x") << QByteArray("\"B\",\x81\x7C" "1,1") << U("「bad.kq」の 1 行目") << U("2 番目の項目「－1」は数ではありません");
        // The literal is split after \x42 because a hex escape takes as many hex digits as follow,
        // and the 5 would become part of it.
        QTest::newRow("ideographic full stop (81 42) as y") << QByteArray("\"B\",1,1\x81\x42" "5") << U("「bad.kq」の 1 行目") << U("3 番目の項目「1。5」は数ではありません");
        QTest::newRow("lone point") << QByteArray("\"B\",.,1") << U("「bad.kq」の 1 行目") << U("2 番目の項目「.」は数ではありません");
        QTest::newRow("exponent without digits") << QByteArray("\"B\",1E+,1") << U("「bad.kq」の 1 行目") << U("2 番目の項目「1E+」は数ではありません");
        QTest::newRow("blank inside a number") << QByteArray("\"B\",1 5,1") << U("「bad.kq」の 1 行目") << U("2 番目の項目「1 5」は数ではありません");
        QTest::newRow("x beyond the double range") << QByteArray("\"B\",1E+309,1") << U("「bad.kq」の 1 行目") << U("2 番目の項目「1E+309」は大きすぎる数");
        // 3.5E+38 fits a double but is above the largest single, about 3.4028E+38, so y has to be
        // checked against its own type's range.
        QTest::newRow("y beyond the single range") << QByteArray("\"B\",1,3.5E+38") << U("「bad.kq」の 1 行目") << U("3 番目の項目「3.5E+38」は大きすぎる数");
        // The total is 9 bytes over the limit. What follows the record is blank lines, which are
        // accepted at the end of a smaller file, so size alone causes the refusal, and the message
        // names no line.
        QTest::newRow("larger than 16 MiB")
            << good + QByteArray(MaxPointFileBytes, '\n') << U("「bad.kq」") << U("大きすぎます");
        // Every caret blink lays out a cell's whole text: a longer name would keep a core busy.
        QTest::newRow("name one longer than a text box holds")
            << good + "\"" + QByteArray(PointTable::MaxNameLength + 1, 'N') + "\",1,2\r\n"
            << U("「bad.kq」の 2 行目") << U("点の名前が長すぎます (32768 文字。32767 文字まで)。");
        // Ten million bytes stay under the 16 MiB file limit, so it is the name limit that has to
        // stop this one.
        QTest::newRow("name of 10 MB") << "\"" + QByteArray(10'000'000, 'N') + "\",1,2\r\n"
                                       << U("「bad.kq」の 1 行目") << U("点の名前が長すぎます (10000000 文字。");
        QTest::newRow("long unquoted name in Japanese")
            << QByteArray(PointTable::MaxNameLength + 1, '\xB1') + ",1,2" << U("「bad.kq」の 1 行目") << U("点の名前が長すぎます");
        // Control characters of the file show as escapes, not raw.
        QTest::newRow("control character in a number")
            << QByteArray("\"B\",1\x01,2") << U("「bad.kq」の 1 行目") << U("2 番目の項目「1<U+0001>」は数ではありません");
        // The explicit length 11 keeps the NUL in the array, as a plain literal would end there.
        QTest::newRow("NUL and escape as y")
            << QByteArray("\"B\",1,\0\x1B[2J", 11) << U("「bad.kq」の 1 行目") << U("3 番目の項目「<U+0000><U+001B>[2J」は数ではありません");
    }

    void badFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, where);
        QFETCH(QString, reason);
        QVERIFY(WriteRaw(dir().filePath("bad.kq"), bytes));
        PointTable table = FilledTable();
        // Taken before the load, to show below that a refused file changes nothing in the table,
        // even when its first lines were good.
        const auto before = Snapshot(table);
        const FileResult result = ReadPointFile(table, QStringLiteral("bad.kq"), folder());
        QVERIFY(!result.ok());
        QVERIFY2(result.error.startsWith(where), qPrintable(result.error));
        QVERIFY2(result.error.contains(reason), qPrintable(result.error));
        QVERIFY2(result.error.endsWith(U("表のデータはそのままです。")), qPrintable(result.error));
        QVERIFY(Snapshot(table) == before);
        const ParseResult parsed = ParsePointFile(bytes, QStringLiteral("bad.kq"));
        // Records read before the bad line are not handed out: a failed parse gives no records at
        // all.
        QVERIFY(parsed.records.empty());
        // The load says what the reader says, and only adds what it kept.
        QCOMPARE(result.error, parsed.error + U("表のデータはそのままです。"));
    }

    void unreadableFiles_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << U("none.kq") << U("「none.kq」が見つかりません");
        QTest::newRow("a folder") << U("folder.kq") << U("「folder.kq」はファイルではありません");
        QTest::newRow("path outside the folder") << U("../point.kq") << U("名前「../point.kq」には「/」や「\\」は使えません");
        QTest::newRow("parent folder") << U("..") << U("名前「..」は使えません");
        QTest::newRow("empty name") << QString() << U("ファイル名がありません");
    }

    void unreadableFiles()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, reason);
        QVERIFY(dir().mkdir("folder.kq"));
        // A readable file one level up that an escaping name would reach.
        QVERIFY(dir().mkdir("inner"));
        QDir inner(dir().filePath("inner"));
        QVERIFY(WriteRaw(dir().filePath("point.kq"), "\"A\",1,2\r\n"));
        PointTable table = FilledTable();
        const auto before = Snapshot(table);
        // For names starting with two dots the folder is inner, one level down, where ../point.kq
        // would reach the readable file made above. The refusal then has to come from the name
        // check and not from a missing file.
        const FileResult result = ReadPointFile(table, fileName, Folder::At(fileName.startsWith("..") ? inner.path() : m_dir.path()));
        QVERIFY(!result.ok());
        QVERIFY2(result.error.contains(reason), qPrintable(result.error));
        QVERIFY2(result.error.endsWith(U("表のデータはそのままです。")), qPrintable(result.error));
        QVERIFY(Snapshot(table) == before);
        // rmdir removes empty folders only, so this also shows that the load left nothing inside.
        QVERIFY(dir().rmdir("folder.kq"));
        QVERIFY(dir().rmdir("inner"));
    }

    void refusedPointNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("double quote") << U("a\"b") << U("「\"」(U+0022)");
        // The emoji is two UTF-16 units but one character, so the message must show the joined
        // code U+1F600 and not half of the pair.
        QTest::newRow("emoji") << U("x😀") << U("「😀」(U+1F600)");
        QTest::newRow("hangul") << U("한") << U("「한」(U+D55C)");
        QTest::newRow("overline U+203E has no code") << U("1‾2") << U("「‾」(U+203E)");
        // The wave dash can be saved as 81 60, so the message must name the emoji behind it and
        // not simply the first character outside the code page.
        QTest::newRow("emoji beside a JIS form") << U("〜😀") << U("「😀」(U+1F600)");
        QTest::newRow("yen sign U+00A5") << U("¥") << U("「¥」(U+00A5)");
        QTest::newRow("line feed") << U("a\nb") << U("U+000A");
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << U("U+D800");
        // C1 controls are named by their code alone, as the C0 ones are, never shown raw.
        QTest::newRow("next line U+0085") << U("a\u0085b") << U("文字 U+0085 があります");
        QTest::newRow("control sequence introducer U+009B") << U("\u009B2J") << U("文字 U+009B があります");
    }

    void refusedPointNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        const QByteArray old = "\"old\",1,1\r\n";
        QVERIFY(WriteRaw(dir().filePath("point.kq"), old));
        // The bad name stands third between good rows, and the message counts rows from 1, so it
        // must say row 3.
        const PointTable table = TableOf({{"a", 1.0, 1.0f}, {"b", 2.0, 2.0f}, {name, 3.0, 3.0f}, {"d", 4.0, 4.0f}});
        const SerializeResult serialized = SerializePointFile(table);
        QVERIFY(!serialized.ok());
        QVERIFY(serialized.bytes.isEmpty());
        QVERIFY2(serialized.error.startsWith(QStringLiteral("3 行目の点の名前")), qPrintable(serialized.error));
        QVERIFY2(serialized.error.contains(reason), qPrintable(serialized.error));
        const FileResult written = WritePointFile(table, QStringLiteral("point"), folder());
        QCOMPARE(written.error, serialized.error + U("何も書き込んでいません。"));
        // The first write must leave the existing file alone; this one, under a free name, must
        // not create a file. The two checks below cover both.
        QVERIFY(!WritePointFile(table, QStringLiteral("new"), folder()).ok());
        QCOMPARE(ReadAll(dir().filePath("point.kq")), old);
        QCOMPARE(dir().entryList(QDir::Files | QDir::Hidden), QStringList{"point.kq"});
    }

    // A call that refused a text or bytes must not carry anything of them into the next
    // call, in either direction.
    void cp932AfterARefusal_data()
    {
        QTest::addColumn<QString>("refusedText");
        QTest::addColumn<QByteArray>("refusedBytes");
        // The emoji has no code, and the bytes end after the lead byte 93 with its second byte
        // missing.
        QTest::newRow("emoji, then a cut lead byte") << U("😀") << QByteArray("A\x93");
        QTest::newRow("a character without a code, then a bad trail byte")
            << U("点\u00E9") << QByteArray("\x81\x20");
        QTest::newRow("a lone surrogate, then a lone lead byte") << QString(QChar(0xD800)) << QByteArray("\x93");
    }

    void cp932AfterARefusal()
    {
        QFETCH(QString, refusedText);
        QFETCH(QByteArray, refusedBytes);
        // The second round repeats the refusals after successful calls, so state kept from either
        // kind of call would show.
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(EncodeCp932(refusedText), std::nullopt);
            // The literal is split because A is a hex digit and would be taken into the escape
            // \x5F.
            QCOMPARE(EncodeCp932(U("点A")), std::optional<QByteArray>("\x93\x5F" "A"));
            QCOMPARE(DecodeCp932(refusedBytes), std::nullopt);
            QCOMPARE(DecodeCp932("\x93\x5F" "A"), std::optional<QString>(U("点A")));
            // A lead byte 93 held over from refused bytes would join this 5F into 点 and give 点A.
            // Read on its own, 5F is an underscore.
            QCOMPARE(DecodeCp932("\x5F" "A"), std::optional<QString>(U("_A")));
        }
    }

    // Input methods on Linux give the JIS forms; they are saved as the code page 932 bytes
    // of the same character, and read back in code page 932's form.
    void jisFormsSaved_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("readBack");
        // Both tildes share the one code 81 60, so what was typed cannot be told apart after
        // saving; the name comes back as U+FF5E.
        QTest::newRow("wave dash U+301C") << U("〜") << QByteArray("\x81\x60") << U("～");
        QTest::newRow("double vertical line U+2016") << U("‖") << QByteArray("\x81\x61") << U("∥");
        QTest::newRow("minus sign U+2212") << U("−") << QByteArray("\x81\x7C") << U("－");
        QTest::newRow("cent sign U+00A2") << U("¢") << QByteArray("\x81\x91") << U("￠");
        QTest::newRow("pound sign U+00A3") << U("£") << QByteArray("\x81\x92") << U("￡");
        QTest::newRow("not sign U+00AC") << U("¬") << QByteArray("\x81\xCA") << U("￢");
        QTest::newRow("em dash U+2014") << U("—") << QByteArray("\x81\x5C") << U("―");
        QTest::newRow("code page 932 forms unchanged") << U("～∥－￠￡￢―")
            << QByteArray("\x81\x60\x81\x61\x81\x7C\x81\x91\x81\x92\x81\xCA\x81\x5C") << U("～∥－￠￡￢―");
        QTest::newRow("inside a name") << U("1〜2点−") << QByteArray("1\x81\x60" "2\x93\x5F\x81\x7C") << U("1～2点－");
    }

    void jisFormsSaved()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, readBack);
        QCOMPARE(EncodeCp932(typed), std::optional<QByteArray>(bytes));
        QCOMPARE(DecodeCp932(bytes), std::optional<QString>(readBack));
        // Through the file: written, read back in code page 932's form, and saved again to the same bytes.
        const QByteArray record = "\"" + bytes + "\",1,2\r\n";
        QVERIFY(WritePointFile(TableOf({{typed, 1.0, 2.0f}}), QStringLiteral("point"), folder()).ok());
        QCOMPARE(ReadAll(dir().filePath("point.kq")), record);
        PointTable table;
        const FileResult read = ReadPointFile(table, QStringLiteral("point.kq"), folder());
        QVERIFY2(read.ok(), qPrintable(read.error));
        QCOMPARE(table.Row(0)->name, readBack);
        // The change of form happens once: the name read back encodes to the same bytes, so
        // loading and saving again does not alter the file.
        QCOMPARE(SerializePointFile(table).bytes, record);
    }

    void refusedDataNames_data()
    {
        QTest::addColumn<QString>("dataName");
        QTest::addColumn<QString>("reason");
        QTest::newRow("slash") << U("sub/point") << U("名前「sub/point」には「/」や「\\」は使えません。");
        QTest::newRow("leading slash") << U("/tmp/point") << U("名前「/tmp/point」には「/」や「\\」は使えません。");
        QTest::newRow("backslash") << U("..\\point") << U("名前「..\\point」には「/」や「\\」は使えません。");
        QTest::newRow("parent") << U("..") << U("名前「..」は使えません。");
        QTest::newRow("dot") << U(".") << U("名前「.」は使えません。");
        // The name is joined from parts so that the NUL stays inside the QString. The message
        // shows it as an escape.
        QTest::newRow("NUL") << QString(QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"))
                             << U("名前「a<U+0000>b」に使えない文字 (U+0000) があります。");
        // The file system takes 255 bytes.
        const QString tooLong = U("データの名前が長すぎます。ファイル名は「.kq」を含めて 255 バイトまでですが、");
        // 253 letters and the 3 bytes of .kq make 256, one over the limit.
        QTest::newRow("file name of 256 bytes") << QString(253, u'a') << tooLong + U("256 バイトあります");
        // The limit counts UTF-8 bytes, not characters: 85 times 3 plus 3 is 258.
        QTest::newRow("85 Japanese characters") << QString(85, u'点') << tooLong + U("258 バイトあります");
    }

    void refusedDataNames()
    {
        QFETCH(QString, dataName);
        QFETCH(QString, reason);
        QVERIFY(dir().mkdir("sub"));
        QDir inner(dir().filePath("sub"));
        // The write goes to a folder one level down. The checks below look at both levels: the
        // inner folder must stay empty and the outer one must hold nothing but sub.
        const FileResult written = WritePointFile(TableOf({{"a", 1.0, 1.0f}}), dataName, Folder::At(inner.path()));
        QVERIFY2(written.error.startsWith(reason), qPrintable(written.error));
        QVERIFY2(written.error.endsWith(U("何も書き込んでいません。")), qPrintable(written.error));
        QVERIFY(inner.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
        QCOMPARE(dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"sub"});
        QVERIFY(dir().rmdir("sub"));
    }

    void usableDataNames_data()
    {
        QTest::addColumn<QString>("dataName");
        QTest::newRow("point") << U("point");
        QTest::newRow("Japanese") << U("点の表");
        QTest::newRow("dots inside") << U("a..b");
        // Only one or two dots alone are refused as names; three are an ordinary name.
        QTest::newRow("three dots") << U("...");
        QTest::newRow("empty") << QString();
        QTest::newRow("file name of 247 bytes") << QString(244, u'a');
        QTest::newRow("81 Japanese characters") << QString(81, u'点');
        // The longest names the file system takes: a file of that name, loaded from the
        // list, must save back under it.
        QTest::newRow("file name of 255 bytes") << QString(252, u'a');
        // 84 times 3 plus 3 is 255, exactly the limit. One character more gives the 258 bytes
        // refused above.
        QTest::newRow("84 Japanese characters") << QString(84, u'点');
    }

    // A name that is accepted saves every time, not only while no file has it yet.
    void usableDataNames()
    {
        QFETCH(QString, dataName);
        QVERIFY(DataNameError(dataName).isEmpty());
        // The first pass creates the file and the second replaces it, with another y so that the
        // content shows which save is on disk. Names at the limit leave no room for a longer
        // temporary name built from them.
        for (const float y : {1.0f, 2.0f}) {
            const FileResult written = WritePointFile(TableOf({{"a", 1.0, y}}), dataName, folder());
            QVERIFY2(written.ok(), qPrintable(written.error));
            QCOMPARE(ReadAll(dir().filePath(dataName + ".kq")), "\"a\",1," + QByteArray::number(y) + "\r\n");
        }
        QCOMPARE(dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{dataName + ".kq"});
    }

    void applyPointRecords()
    {
        PointTable table = FilledTable();
        // One record more than the table has rows. The call must refuse the list as a whole, not
        // fill the rows that fit.
        std::vector<PointRow> tooMany(102, PointRow{"x", 1.0, 1.0f});
        const auto before = Snapshot(table);
        QVERIFY(!ApplyPointRecords(table, tooMany));
        QVERIFY(Snapshot(table) == before);
        // No records is a valid list: the last row becomes -1 and row 0 keeps its content.
        // writeThenRead, by contrast, expects a load to blank the rows that were in use.
        QVERIFY(ApplyPointRecords(table, {}));
        QCOMPARE(table.LastRow(), std::optional<std::int16_t>(-1));
        QCOMPARE(*table.Row(0), *FilledTable().Row(0));
    }

private:
    // Makes a new QDir for each call, because a QDir may cache its listing and an older object
    // could miss files written since.
    QDir dir() const { return QDir(m_dir.path()); }
    Folder folder() const { return Folder::At(m_dir.path()); }

    // Lives as long as the test object and deletes the folder when destroyed. All tests use this
    // same folder, which is why cleanup has to empty it.
    QTemporaryDir m_dir;
};

// Hands out the test as a plain QObject, which is all QtTest needs to run it, so the class itself
// can stay private to this source file. The caller owns the object.
std::unique_ptr<QObject> MakePointFileTest() { return std::make_unique<PointFileTest>(); }

#include "tst_pointfile.moc"
