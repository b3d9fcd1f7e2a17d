// The floor of the browser's first paint: a bare Qt for WebAssembly window, of the main
// window's client size with a white area where the paper is, linked as the program is. It
// shows what any Qt Widgets program in the browser costs before its first frame.

#include <QApplication>
#include <QPalette>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Vantile -グラフ用紙"));
    // The main window's client area at 96 DPI (8115 x 7140 twips), the paper 409 pixels square.
    window.setFixedSize(541, 476);
    auto* paper = new QWidget(&window);
    paper->setGeometry(8, 8, 409, 409);
    paper->setAutoFillBackground(true);
    QPalette white = paper->palette();
    white.setColor(QPalette::Window, Qt::white);
    paper->setPalette(white);
    window.show();
    return QApplication::exec();
}
