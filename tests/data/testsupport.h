#pragma once

#include "data/pointtable.h"

#include <QByteArray>
#include <QString>
#include <QtTest/QTest>

#include <vector>

namespace vantile {

// Lets QCOMPARE print rows when they differ.
inline char* toString(const PointRow& row)
{
    const QString text = QStringLiteral("{\"%1\", %2, %3}")
                             .arg(row.name,
                                  row.x ? QString::number(*row.x, 'g', 17) : QStringLiteral("empty"),
                                  QString::number(row.y, 'g', 9));
    return qstrdup(text.toUtf8().constData());
}

} // namespace vantile

namespace vantile::test {

/// Every row and LastRow, to show that a failed command changed nothing.
struct TableSnapshot {
    std::vector<PointRow> rows;
    std::optional<std::int16_t> lastRow;
    friend bool operator==(const TableSnapshot&, const TableSnapshot&) = default;
};

inline TableSnapshot Snapshot(const PointTable& table)
{
    TableSnapshot snapshot;
    for (int row = 0; row < PointTable::RowCount; ++row)
        snapshot.rows.push_back(*table.Row(row));
    snapshot.lastRow = table.LastRow();
    return snapshot;
}

/// A table whose every row holds something, so that any stray write shows.
inline PointTable FilledTable()
{
    PointTable table;
    for (int row = 0; row < PointTable::RowCount; ++row) {
        const bool ok = table.SetRow(row, PointRow{QStringLiteral("old%1").arg(row), row * 1.5,
                                                   static_cast<float>(-row)});
        Q_ASSERT(ok);
        Q_UNUSED(ok);
    }
    const bool ok = table.SetLastRow(42);
    Q_ASSERT(ok);
    Q_UNUSED(ok);
    return table;
}

} // namespace vantile::test
