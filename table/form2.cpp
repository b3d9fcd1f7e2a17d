#include "form2.h"

#include "data/pointtable.h"

namespace vantile {

Form2::Form2(PointTable& table, QWidget* parent) : QMainWindow(parent), m_table(table)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("点の座標データ"));
}

} // namespace vantile
