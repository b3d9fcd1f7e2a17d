// A save or a load in a process of its own, for tests that give it an LD_PRELOAD
// fault library or that must survive it blocking:
//   vantile_filechild save FOLDER DATA-NAME   saves one row, "new",3,4
//   vantile_filechild load FOLDER FILE-NAME   loads into a table whose every row is filled
// Prints "done" or "refused" and the message (a refusal's, or the note beside a save), then
// whether the table changed.
// Exits 0 when done, 1 when refused, 2 on bad arguments.

#include "data/pointfile.h"
#include "testsupport.h"

#include <QCoreApplication>

#include <cstdio>

using namespace vantile;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4 || (args[1] != QStringLiteral("save") && args[1] != QStringLiteral("load"))) {
        std::fputs("usage: vantile_filechild save|load FOLDER NAME\n", stderr);
        return 2;
    }
    const Folder folder = Folder::At(args[2]);
    FileResult result;
    bool changed = false;
    if (args[1] == QStringLiteral("save")) {
        PointTable table;
        if (!table.SetRow(0, PointRow{QStringLiteral("new"), 3.0, 4.0f}))
            return 2;
        result = WritePointFile(table, args[3], folder);
    } else {
        PointTable table = test::FilledTable();
        const test::TableSnapshot before = test::Snapshot(table);
        result = ReadPointFile(table, args[3], folder);
        changed = !(test::Snapshot(table) == before);
    }
    const QString report = (result.ok() ? QStringLiteral("done") : QStringLiteral("refused")) + u'\n'
        + (result.ok() ? result.note : result.error) + u'\n' + (changed ? QStringLiteral("changed") : QStringLiteral("unchanged")) + u'\n';
    const QByteArray text = report.toUtf8();
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
    return result.ok() ? 0 : 1;
}
