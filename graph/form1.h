#pragma once

#include <QMainWindow>

namespace vantile {

class PointTable;

/// The main window: the graph paper, its commands and the menu.
class Form1 : public QMainWindow {
    Q_OBJECT
public:
    explicit Form1(PointTable& table, QWidget* parent = nullptr);

private:
    PointTable& m_table;
};

} // namespace vantile
