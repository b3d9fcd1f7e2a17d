/*
 * Decides what Enter and the arrow keys do in the grid, and writes cell text into the point table.
 * The two plan functions touch no widget or table: they return a NavPlan, which Form2::RunPlan
 * carries out. Commits take a table row, so Form2::Commit adds the scroll value to the screen row
 * first.
 */
#include "cellrules.h"

#include "data/numberscan.h"
#include "data/numbertext.h"
#include "data/pointtable.h"

namespace vantile {

NavPlan EnterPlan(CellRef from, int scrollValue, int charCode)
{
    if (charCode != GridKey::Enter)
        return {};
    switch (from.column) {
    case CellColumn::Name:
        return {.moveTo = CellRef{CellColumn::X, from.row}};
    case CellColumn::X:
        return {.moveTo = CellRef{CellColumn::Y, from.row}};
    case CellColumn::Y:
        if (from.row < VisibleRows - 1)
            return {.moveTo = CellRef{CellColumn::Name, from.row + 1}};
        // At scroll value 95 the bottom screen row 4 shows table row 99, so Enter there yields an
        // empty plan and the focus stays.
        if (scrollValue >= MaxScrollValue)
            return {};
        // The bottom y is stored before the scroll, then the focus lands on the new bottom name.
        return {.commitFirst = from,
                .scrollTo = scrollValue + 1,
                .moveTo = CellRef{CellColumn::Name, from.row}};
    }
    return {};
}

NavPlan ArrowPlan(CellRef from, int scrollValue, int keyCode)
{
    if (from.column == CellColumn::Name)
        return {};
    if (keyCode == GridKey::Up) {
        if (from.row > 0)
            return {.moveTo = CellRef{from.column, from.row - 1}};
        // Scrolling up keeps the focus and does not commit: typed text gives way to the fill.
        if (scrollValue > 0)
            return {.scrollTo = scrollValue - 1};
        return {};
    }
    if (keyCode == GridKey::Down) {
        if (from.row < VisibleRows - 1)
            return {.moveTo = CellRef{from.column, from.row + 1}};
        // The commit must precede the scroll, because its table row is worked out from the current
        // scroll value: at 10 the bottom cell is stored into row 14, then the same cell shows row
        // 15.
        if (scrollValue < MaxScrollValue)
            return {.commitFirst = from, .scrollTo = scrollValue + 1};
        return {};
    }
    return {};
}

bool CommitName(PointTable& table, int row, const QString& text)
{
    if (text.isEmpty() || !table.SetPointName(row, text))
        return false;
    // LastRow only grows here: naming row 2 while row 7 is the last leaves it at 7.
    if (table.LastRowInUse() < row && !table.SetLastRow(row))
        return false;
    return true;
}

bool CommitX(PointTable& table, int row, QStringView text)
{
    const std::optional<double> number = ParseLeadingNumber(text);
    // The test is for presence, not value, so a typed 0 is stored.
    return number && table.SetPointX(row, *number);
}

bool CommitY(PointTable& table, int row, QStringView text)
{
    const std::optional<double> number = ParseLeadingNumber(text);
    if (!number)
        return false;
    // A second range check: 1e39 fits a double but exceeds the single maximum of about 3.4e38, so
    // it is refused.
    const std::optional<float> single = ToSingle(*number);
    return single && table.SetPointY(row, *single);
}

bool CommitCell(PointTable& table, CellColumn column, int row, const QString& text)
{
    switch (column) {
    case CellColumn::Name:
        return CommitName(table, row, text);
    case CellColumn::X:
        return CommitX(table, row, text);
    case CellColumn::Y:
        return CommitY(table, row, text);
    }
    return false;
}

} // namespace vantile
