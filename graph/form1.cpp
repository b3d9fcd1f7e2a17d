#include "form1.h"

#include "data/pointtable.h"

namespace vantile {

Form1::Form1(PointTable& table, QWidget* parent) : QMainWindow(parent), m_table(table)
{
    setWindowTitle(QStringLiteral("Vantile -グラフ用紙"));
}

} // namespace vantile
