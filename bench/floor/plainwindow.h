#pragma once

class QMainWindow;

namespace vantile::bench {

/// The main window's visible widgets in the same places, fonts and colours, built with plain
/// Qt: what any program that shows them pays. The window is placed; the caller shows it.
void BuildPlainMainWindow(QMainWindow& window);

} // namespace vantile::bench
