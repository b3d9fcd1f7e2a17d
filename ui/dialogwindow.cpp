#include "dialogwindow.h"

#include "accessible.h"

namespace vantile {

DialogWindow::DialogWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    InstallAccessibleFactory();
}

} // namespace vantile
