// Writes a point file as the program's save does, from rows given on standard input, one a
// line: name, x and y separated by tabs, in UTF-8 (an empty x stays empty). The browser
// tests compare the browser's files with the bytes this Linux build writes.
//   point_writer FOLDER DATANAME < rows

#include "data/folder.h"
#include "data/pointfile.h"
#include "data/pointtable.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fputs("usage: point_writer FOLDER DATANAME < rows\n", stderr);
        return 2;
    }
    vantile::PointTable table;
    int row = 0;
    for (std::string line; std::getline(std::cin, line); ++row) {
        const QStringList fields = QString::fromStdString(line).split(QLatin1Char('\t'));
        if (fields.size() != 3) {
            std::fprintf(stderr, "point_writer: line %d has not three fields\n", row + 1);
            return 2;
        }
        const std::optional<double> x = fields[1].isEmpty() ? std::nullopt : std::optional(fields[1].toDouble());
        if (!table.SetRow(row, {fields[0], x, fields[2].toFloat()})) {
            std::fputs("point_writer: too many rows\n", stderr);
            return 2;
        }
    }
    if (!table.SetLastRow(row - 1)) {
        std::fputs("point_writer: no row\n", stderr);
        return 2;
    }
    const vantile::FileResult written =
        vantile::WritePointFile(table, QString::fromLocal8Bit(argv[2]), vantile::Folder::At(QString::fromLocal8Bit(argv[1])));
    if (!written.ok()) {
        std::fprintf(stderr, "point_writer: %s\n", qUtf8Printable(written.error));
        return 1;
    }
    return 0;
}
