/*
 * Rows and the last-row index are stored separately: writing row 7 does not raise the index, so a
 * caller that adds rows must also call SetLastRow.
 */
#include "pointtable.h"

namespace vantile {

std::optional<PointRow> PointTable::Row(int row) const
{
    if (!IsValidRow(row))
        return std::nullopt;
    // The caller gets a copy; changing it leaves the table untouched.
    return m_rows[static_cast<std::size_t>(row)];
}

bool PointTable::SetRow(int row, const PointRow& value)
{
    if (!IsValidRow(row))
        return false;
    m_rows[static_cast<std::size_t>(row)] = value;
    return true;
}

bool PointTable::SetPointName(int row, const QString& name)
{
    if (!IsValidRow(row))
        return false;
    m_rows[static_cast<std::size_t>(row)].name = name;
    return true;
}

bool PointTable::SetPointX(int row, std::optional<double> x)
{
    if (!IsValidRow(row))
        return false;
    m_rows[static_cast<std::size_t>(row)].x = x;
    return true;
}

bool PointTable::SetPointY(int row, float y)
{
    if (!IsValidRow(row))
        return false;
    m_rows[static_cast<std::size_t>(row)].y = y;
    return true;
}

bool PointTable::SetLastRow(int lastRow)
{
    // -1 is allowed and means no rows: a loop from 0 to -1 never runs.
    if (lastRow < -1 || lastRow > MaxRow)
        return false;
    m_lastRow = static_cast<std::int16_t>(lastRow);
    return true;
}

// Rows above LastRow keep their old values: with LastRow 4, row 5 survives.
void PointTable::ClearRows()
{
    // The clear stores the number 0 in x, not empty.
    for (int row = FirstRow; row <= LastRowInUse(); ++row)
        m_rows[static_cast<std::size_t>(row)] = PointRow{QString(), 0.0, 0.0f};
    // Reset only after the loop, whose bound reads it.
    m_lastRow = 0;
}

} // namespace vantile
