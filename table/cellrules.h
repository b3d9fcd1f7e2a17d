#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace vantile {

class PointTable;

/// The three columns of the five-row grid.
enum class CellColumn { Name, X, Y };

/// A cell of the grid: its column and its screen row 0..4.
struct CellRef {
    CellColumn column = CellColumn::Name;
    int row = 0;
    friend bool operator==(const CellRef&, const CellRef&) = default;
};

/// The codes of a cell's key events that move in the grid: the key press's character code
/// for Return and keypad Enter, and the key down's key codes for the arrows Up and Down.
namespace GridKey {
inline constexpr int Enter = 13;
inline constexpr int Up = 38;
inline constexpr int Down = 40;
} // namespace GridKey

inline constexpr int VisibleRows = 5;
inline constexpr int MaxScrollValue = 95;

/// What a key does in the grid, run in this order: commit a cell at the current
/// scroll value, set the scroll value (the scroll fill runs inside), move to a cell.
struct NavPlan {
    std::optional<CellRef> commitFirst = std::nullopt;
    std::optional<int> scrollTo = std::nullopt;
    std::optional<CellRef> moveTo = std::nullopt;
    friend bool operator==(const NavPlan&, const NavPlan&) = default;
};

/// Enter (GridKey::Enter) in a cell at scroll value v; other codes do nothing.
NavPlan EnterPlan(CellRef from, int scrollValue, int charCode);
/// Up or Down (GridKey::Up, GridKey::Down) in an x or y cell at scroll value v; name cells
/// and other keys do nothing.
NavPlan ArrowPlan(CellRef from, int scrollValue, int keyCode);

/// The name commit: stores a non-empty text as typed and raises LastRow to the row.
/// Returns false when nothing was stored.
bool CommitName(PointTable& table, int row, const QString& text);
/// The x commit: the leading number as a double. A number beyond the double range
/// is not stored (returns false).
bool CommitX(PointTable& table, int row, QStringView text);
/// The y commit: the leading number rounded to single. Nothing is stored when the
/// number lies beyond the double or the single range.
bool CommitY(PointTable& table, int row, QStringView text);
/// The commit of a cell of the given column into a table row.
bool CommitCell(PointTable& table, CellColumn column, int row, const QString& text);

} // namespace vantile
