// The bare floor for the first paint of any window with text: a main window with a menu
// bar and one Japanese label in the program's font, started the way the program starts.

#include "app/startup.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vantile"));
    vantile::InstallFonts();
    vantile::InstallQtJapanese();
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Vantile -グラフ用紙"));
    window.menuBar()->addMenu(QStringLiteral("メニュー"));
    window.setCentralWidget(new QLabel(QStringLiteral("点の名前")));
    window.show();
    return QApplication::exec();
}
