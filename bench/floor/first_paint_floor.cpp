// The floor for the program's first paint: the same visible widgets built with plain Qt,
// started the way the program starts.

#include "plainwindow.h"
#include "app/startup.h"
#include "ui/controls.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vantile"));
    QApplication::setApplicationDisplayName(QString());
    vantile::InstallFonts();
    vantile::InstallQtJapanese();
    QMainWindow window;
    vantile::bench::BuildPlainMainWindow(window);
    window.show();
    return QApplication::exec();
}
