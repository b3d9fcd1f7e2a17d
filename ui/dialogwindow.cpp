/*
 * Constructs a plain widget as a top-level window.
 */
#include "dialogwindow.h"

namespace vantile {

// Without Qt::Window, a non-null parent would embed it as a child.
DialogWindow::DialogWindow(QWidget* parent) : QWidget(parent, Qt::Window) {}

} // namespace vantile
