/*
 * Builds a copy of the main window from plain Qt widgets at fixed places, so that its first paint
 * can serve as a floor. BuildPlainMainWindow fills a window that its caller owns: the menu, a
 * client area of fixed size, the paper with its labels, then the controls beside and below it.
 * Places are given in twips, 15 to a pixel at 96 DPI, and turned into pixels by TwipsRect and
 * TwipsToPixels. No signal is connected, so the commands have no effect.
 */
#include "plainwindow.h"

#include "app/startup.h"
#include "ui/controls.h"
#include "ui/twips.h"

#include <QButtonGroup>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

#include <utility>

namespace vantile::bench {

namespace {

// Takes a place already in pixels, for labels that must be shifted first. Auto-fill is needed for
// the back colour to show, since a QLabel otherwise lets its parent show through; the plain text
// format spares Qt from testing the text for markup.
QLabel* PlainLabel(QWidget* parent, const QString& text, QRect place, const QColor& back)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(place);
    label->setAutoFillBackground(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, back);
    label->setPalette(pal);
    return label;
}

QLabel* PlainLabel(QWidget* parent, const QString& text, double left, double top, double width,
                   double height, const QColor& back)
{
    return PlainLabel(parent, text, TwipsRect(left, top, width, height), back);
}

} // namespace

void BuildPlainMainWindow(QMainWindow& window)
{
    window.setWindowTitle(QStringLiteral("Vantile -グラフ用紙"));
    window.setWindowIcon(AppIcon());
    QMenu* menu = window.menuBar()->addMenu(QStringLiteral("メニュー"));
    menu->addAction(QStringLiteral("各種設定"));
    menu->addSeparator();
    menu->addAction(QStringLiteral("終了"));
    // Made without a parent: setCentralWidget hands it to the window, which then deletes it with
    // its children.
    auto* client = new QWidget;
    window.setCentralWidget(client);
    client->setFixedSize(TwipsToPixels(8115), TwipsToPixels(7140));

    // White paper in a sunken frame 2 px wide, the labels inside it.
    auto* paper = new QFrame(client);
    paper->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    paper->setGeometry(TwipsRect(120, 120, 6135, 6135));
    paper->setAutoFillBackground(true);
    QPalette white = paper->palette();
    white.setColor(QPalette::Window, Qt::white);
    paper->setPalette(white);
    // Child coordinates start at the frame's outer edge, so places on the white area are shifted
    // by the frame's width: at 96 DPI (2280, 600) twips is pixel (152, 40), which becomes (154,
    // 42).
    const QPoint inside(paper->frameWidth(), paper->frameWidth());
    QLabel* popup = PlainLabel(paper, QString(), TwipsRect(2280, 600, 705, 240).translated(inside),
                               QColor(192, 255, 192));
    popup->setFont(JapaneseFont(12, true));
    // Hidden explicitly, so that showing the window does not bring it up with the other widgets.
    popup->hide();
    PlainLabel(paper, QString(), TwipsRect(840, 840, 300, 180).translated(inside), Qt::white);

    const std::pair<const char16_t*, double> commands[] = {
        {u"軸を書く", 480}, {u"目盛りを書く", 1080}, {u"拡大する", 2040},
        {u"点の設定", 3720}, {u"点を打つ", 4440}};
    for (const auto& [caption, top] : commands) {
        auto* button = new QPushButton(QString::fromUtf16(caption), client);
        button->setGeometry(TwipsRect(6480, top, 1455, 495));
    }
    PlainLabel(client, QStringLiteral("点の名前"), 6480, 5160, 735, 255, QColor(224, 224, 224));
    auto* group = new QButtonGroup(client);
    auto* show = new QRadioButton(QStringLiteral("表示"), client);
    show->setGeometry(TwipsRect(6720, 5520, 735, 255));
    auto* hide = new QRadioButton(QStringLiteral("消去"), client);
    hide->setGeometry(TwipsRect(6720, 5880, 735, 255));
    group->addButton(show);
    group->addButton(hide);
    hide->setChecked(true);
    const QFont bold975 = JapaneseFont(9.75, true);
    PlainLabel(client, QStringLiteral("一目盛り"), 120, 6360, 735, 255, QColor(224, 224, 224));
    PlainLabel(client, QStringLiteral("たて"), 360, 6720, 375, 255, Qt::white);
    PlainLabel(client, QStringLiteral("ｃｍ"), 1920, 6720, 1575, 255, Qt::white)->setFont(bold975);
    PlainLabel(client, QStringLiteral("よこ"), 3720, 6720, 375, 255, Qt::white);
    PlainLabel(client, QStringLiteral("ｃｍ"), 5280, 6720, 1575, 255, Qt::white)->setFont(bold975);
    // Each box fills the gap between a name and its unit: the first runs from 840 to 1815 twips,
    // after a label that ends at 735 and before one that starts at 1920.
    for (const double left : {840.0, 4200.0}) {
        auto* box = new QLineEdit(QStringLiteral("1.0"), client);
        box->setGeometry(TwipsRect(left, 6600, 975, 390));
        box->setFont(JapaneseFont(12, true));
    }
    window.move(TwipsToPixels(100), TwipsToPixels(100));
}

} // namespace vantile::bench
