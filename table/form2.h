#pragma once

#include <QMainWindow>

namespace vantile {

class PointTable;

/// The point table window: five rows of the table at a time, with clear, save and load.
class Form2 : public QMainWindow {
    Q_OBJECT
public:
    /// Creates the window and runs its load step. Closing it with the close box deletes it.
    explicit Form2(PointTable& table, QWidget* parent = nullptr);

private:
    PointTable& m_table;
};

} // namespace vantile
