#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace vantile {

/// One named point as stored in the table.
struct PointRow {
    QString name;              ///< PointName
    std::optional<double> x;   ///< PointX: empty until a number is stored
    float y = 0.0f;            ///< PointY
    friend bool operator==(const PointRow&, const PointRow&) = default;
};

/// The shared store of 101 point rows and the index of the last row in use.
/// Every access checks its row against 0..100; a failed access writes nothing.
class PointTable {
public:
    static constexpr int RowCount = 101;
    static constexpr int FirstRow = 0;
    static constexpr int MaxRow = RowCount - 1;
    /// Longest name, in UTF-16 units: what a text box holds. Every caret blink lays out
    /// a box's whole text, so a longer one would keep the program busy; the file reader
    /// refuses longer names, so a name read back commits from its cell whole.
    static constexpr int MaxNameLength = 32767;

    static constexpr bool IsValidRow(int row) { return row >= FirstRow && row <= MaxRow; }

    /// The row, or nothing when the index lies outside 0..100.
    std::optional<PointRow> Row(int row) const;

    [[nodiscard]] bool SetRow(int row, const PointRow& value);
    [[nodiscard]] bool SetPointName(int row, const QString& name);
    [[nodiscard]] bool SetPointX(int row, std::optional<double> x);
    [[nodiscard]] bool SetPointY(int row, float y);

    /// Empty until first set; once set it lies in -1..100.
    std::optional<std::int16_t> LastRow() const { return m_lastRow; }
    /// LastRow as a loop bound and in comparisons: empty reads as 0.
    int LastRowInUse() const { return m_lastRow.value_or(0); }
    /// Fails, writing nothing, outside -1..100.
    [[nodiscard]] bool SetLastRow(int lastRow);

    /// Blanks rows 0..LastRow (name "", x the number 0, y 0) and sets LastRow to 0.
    void ClearRows();

private:
    std::array<PointRow, RowCount> m_rows{};
    std::optional<std::int16_t> m_lastRow;
};

} // namespace vantile
