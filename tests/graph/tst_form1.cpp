// The main window through its controls: layout, drawing, plotting, labels, the popup,
// the per-tick boxes, the other windows and quitting.

#include "tests/support/widgettest.h"
#include "data/pointtable.h"
#include "graph/form1.h"
#include "table/form2.h"
#include "ui/controls.h"
#include "ui/focustracker.h"
#include "ui/label.h"
#include "ui/optionbutton.h"
#include "ui/paper.h"
#include "ui/textbox.h"
#include "ui/twips.h"
#include "units/form3.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

using namespace vantile;
using vantile::test::Activate;
using vantile::test::SendPointer;

namespace {

// A place in paper twips as a position in the paper widget's pixels, inside its frame.
QPoint PaperPixels(double left, double top)
{
    return QPoint(TwipsToPixels(left) + Paper::FramePixels, TwipsToPixels(top) + Paper::FramePixels);
}

// The paper twips a paper pixel stands for, as the paper reports a pointer there.
QPointF TwipsAt(QPoint paperPixel)
{
    return PixelsToTwips(QPointF(paperPixel - QPoint(Paper::FramePixels, Paper::FramePixels)));
}

QColor Black() { return QColor(Qt::black); }
QColor White() { return QColor(Qt::white); }

QRect TwipsBox(double left, double top, double width, double height)
{
    return TwipsRect(left, top, width, height);
}

} // namespace

class TestForm1 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void windowFrame();
    void layout_data();
    void layout();
    void fontsAndColours();
    void unitCaptionsWrap_data();
    void unitCaptionsWrap();
    void tabOrderAndMenu();
    void startState();

    void axesAndGridPixels();
    void gridAloneAndAxesWipeGrid();
    void pressMovesOrigin();
    void pressOnLabelKeepsOrigin();
    void frameGivesNoPointerEvents();
    void labelBeyondEdgeLeavesFrame();
    void zoomButtonCycles();

    void plot_data();
    void plot();
    void plotRow100AndFarPoints();
    void plotKeepsEarlierDots();
    void showHide_data();
    void showHide();
    void showHideAfterClear();
    void popup();
    void popupBeforeAnyPaperMove();
    void pointLabelsMadeLateMatchLoad();
    void pointLabelsMadeAfterFirstPaint();

    void perTickLostFocus_data();
    void perTickLostFocus();
    void perTickUntilFocusLeaves();

    void pointTableWindow();
    void unitNamesDialog();

    void screenshot();

    void quit_data();
    void quit();

private:
    Form1& Form() { return *m_form; }
    Paper* Paper1() { return m_form->Picture1(); }
    /// Where a widget on the paper stands, in the paper widget's pixels.
    QPoint OnPaper(const QWidget* w, QPoint at = QPoint(0, 0)) { return w->mapTo(Paper1(), at); }
    QPoint CentreOnPaper(const QWidget* w) { return OnPaper(w, w->rect().center()); }
    QPoint LabelPos(int k) { return OnPaper(m_form->PointLabel(k)); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_oldCurrent;
    std::unique_ptr<PointTable> m_table;
    std::unique_ptr<Form1> m_form;
};

void TestForm1::init()
{
    // Nothing may be written anywhere: every test runs in an empty folder of its own.
    m_oldCurrent = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir::setCurrent(m_dir->path()));
    m_table = std::make_unique<PointTable>();
    m_form = std::make_unique<Form1>(*m_table);
    QVERIFY(Activate(m_form.get()));
}

void TestForm1::cleanup()
{
    m_form.reset();
    // Windows closed with their close box are deleted later: now, before their table goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_table.reset();
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    QDir::setCurrent(m_oldCurrent);
    m_dir.reset();
}

void TestForm1::windowFrame()
{
    QCOMPARE(Form().windowTitle(), QStringLiteral("Vantile -グラフ用紙"));
    QCOMPARE(Form().centralWidget()->size(), QSize(TwipsToPixels(8115), TwipsToPixels(7140)));
    QVERIFY(!(Form().windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(Form().windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(Form().windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(Form().minimumSize(), Form().maximumSize());
    QVERIFY(!Form().windowIcon().isNull());
    QCOMPARE(Form().pos(), QPoint(TwipsToPixels(100), TwipsToPixels(100)));
}

void TestForm1::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("place");
    const auto row = [](const char* name, const QString& caption, double l, double t, double w,
                        double h) {
        QTest::newRow(name) << QString::fromLatin1(name) << caption << TwipsBox(l, t, w, h);
    };
    row("Picture1", QString(), 120, 120, 6135, 6135);
    row("Command1", QStringLiteral("軸を書く"), 6480, 480, 1455, 495);
    row("Command2", QStringLiteral("目盛りを書く"), 6480, 1080, 1455, 495);
    row("Command3", QStringLiteral("拡大する"), 6480, 2040, 1455, 495);
    row("Command4", QStringLiteral("点の設定"), 6480, 3720, 1455, 495);
    row("Command5", QStringLiteral("点を打つ"), 6480, 4440, 1455, 495);
    row("Label1", QStringLiteral("点の名前"), 6480, 5160, 735, 255);
    row("Option1", QStringLiteral("表示"), 6720, 5520, 735, 255);
    row("Option2", QStringLiteral("消去"), 6720, 5880, 735, 255);
    row("Label3", QStringLiteral("一目盛り"), 120, 6360, 735, 255);
    row("Label5", QStringLiteral("たて"), 360, 6720, 375, 255);
    row("Text2", QStringLiteral("1.0"), 840, 6600, 975, 390);
    row("Label2", QStringLiteral("ｃｍ"), 1920, 6720, 1575, 255);
    row("Label6", QStringLiteral("よこ"), 3720, 6720, 375, 255);
    row("Text1", QStringLiteral("1.0"), 4200, 6600, 975, 390);
    row("Label4", QStringLiteral("ｃｍ"), 5280, 6720, 1575, 255);
}

void TestForm1::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, place);
    QWidget* control = Form().centralWidget()->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget(), Form().centralWidget());
    QCOMPARE(control->geometry(), place);
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        QCOMPARE(button->text(), caption);
    else if (auto* label = qobject_cast<Label*>(control))
        QCOMPARE(label->Caption(), caption);
    else if (auto* box = qobject_cast<TextBox*>(control))
        QCOMPARE(box->text(), caption);
}

void TestForm1::fontsAndColours()
{
    const QString family = QString::fromUtf16(JapaneseFamily);
    for (QWidget* w : {static_cast<QWidget*>(Form().Text1()), static_cast<QWidget*>(Form().Text2()),
                       static_cast<QWidget*>(Form().Popuplabel())}) {
        QCOMPARE(w->font().family(), family);
        QCOMPARE(w->font().pointSizeF(), 12.0);
        QVERIFY(w->font().bold());
    }
    for (Label* unit : {Form().Label2(), Form().Label4()}) {
        QCOMPARE(unit->font().family(), family);
        QCOMPARE(unit->font().pointSizeF(), 9.75);
        QVERIFY(unit->font().bold());
        QCOMPARE(unit->BackColor(), QColor(255, 255, 255));
    }
    // The substitute really renders the Japanese captions.
    QVERIFY(QFontInfo(Form().Text1()->font()).family().contains(QStringLiteral("IPA")));
    QCOMPARE(Form().Label1()->BackColor(), QColor(224, 224, 224));
    QCOMPARE(Form().Label3()->BackColor(), QColor(224, 224, 224));
    QCOMPARE(Form().Label5()->BackColor(), QColor(255, 255, 255));
    QCOMPARE(Form().Label6()->BackColor(), QColor(255, 255, 255));
    QCOMPARE(Form().Popuplabel()->BackColor(), QColor(192, 255, 192));
    QVERIFY(Form().Popuplabel()->AutoSize());
    QCOMPARE(Form().PointLabel(0)->BackColor(), QColor(255, 255, 255));
    QVERIFY(Form().PointLabel(0)->AutoSize());
    QCOMPARE(Form().PointLabel(0)->font(), Form().font());
    QCOMPARE(Paper1()->Image().pixelColor(0, 0), White());
}

void TestForm1::unitCaptionsWrap_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("wraps"); // longer than the caption's width
    QTest::newRow("the start caption") << QStringLiteral("ｃｍ") << false;
    QTest::newRow("long Japanese name") << QStringLiteral("キロメートル毎時（時速）の単位") << true;
    QTest::newRow("long name with blanks") << QStringLiteral("kilometres per hour, rounded")
                                           << true;
}

void TestForm1::unitCaptionsWrap()
{
    QFETCH(QString, unit);
    QFETCH(bool, wraps);
    // Through the dialog, as the user names a unit.
    Form().Menu1()->trigger();
    auto* dialog = qobject_cast<Form3*>(Form().UnitNamesDialog());
    QVERIFY(dialog);
    dialog->Text1()->setText(unit);
    dialog->Text2()->setText(unit);
    dialog->Command1()->click();

    for (Label* label : {Form().Label2(), Form().Label4()}) {
        QCOMPARE(label->Caption(), unit);
        // It keeps its box: a label that does not size itself.
        QCOMPARE(label->size(), TwipsBox(0, 0, 1575, 255).size());
        const QFontMetrics metrics(label->font());
        const QRect box = label->contentsRect();
        QCOMPARE(metrics.boundingRect(box, Qt::TextWordWrap, unit).height() > metrics.height(),
                 wraps);
        // What shows is the caption wrapped within the width from the top, not one line
        // cut off at the right edge.
        QPixmap expected(label->size() * label->devicePixelRatioF());
        expected.setDevicePixelRatio(label->devicePixelRatioF());
        expected.fill(label->BackColor());
        {
            QPainter painter(&expected);
            painter.setFont(label->font());
            painter.setPen(label->palette().color(QPalette::WindowText));
            painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, unit);
        }
        const QImage shown = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY2(shown == expected.toImage().convertToFormat(QImage::Format_RGB32),
                 qPrintable(label->objectName()));
    }
}

void TestForm1::tabOrderAndMenu()
{
    const QList<QWidget*> expected = {
        Form().Picture1(), Form().Command1(), Form().Command2(), Form().Command3(),
        Form().Command4(), Form().Command5(), Form().Text1(),    Form().Option1(),
        Form().Option2(),  Form().Text2()};
    QList<QWidget*> chain;
    QWidget* w = Form().Picture1();
    do {
        if (expected.contains(w))
            chain << w;
        w = w->nextInFocusChain();
    } while (w != Form().Picture1());
    QCOMPARE(chain, expected);
    // The first control in the order has the focus at start; labels take none.
    QCOMPARE(QApplication::focusWidget(), Form().Picture1());
    QCOMPARE(Form().PointLabel(0)->focusPolicy(), Qt::NoFocus);

    const QList<QAction*> top = Form().menuBar()->actions();
    QCOMPARE(top.size(), 1);
    QCOMPARE(top[0]->text(), QStringLiteral("メニュー"));
    const QList<QAction*> items = Form().Nemu()->actions();
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0], Form().Menu1());
    QCOMPARE(items[0]->text(), QStringLiteral("各種設定"));
    QVERIFY(items[1]->isSeparator());
    QCOMPARE(items[2], Form().MenuEnd());
    QCOMPARE(items[2]->text(), QStringLiteral("終了"));
    for (QAction* action : items)
        QVERIFY(action->shortcut().isEmpty());
}

void TestForm1::startState()
{
    const GraphView& v = Form().View();
    QCOMPARE(v.OriginX, 3200.0f);
    QCOMPARE(v.OriginY, 3000.0f);
    QCOMPARE(v.TwipsPerUnitX, 100.0);
    QCOMPARE(v.TwipsPerUnitY, 100.0f);
    QVERIFY(!v.MouseX);
    QVERIFY(Form().Option2()->isChecked());
    QVERIFY(!Form().Option1()->isChecked());
    QVERIFY(Form().Popuplabel()->isHidden());
    QVERIFY(Form().PointLabel(0)->isVisible());
    QCOMPARE(LabelPos(0), PaperPixels(840, 840));
    QCOMPARE(Form().PointLabels()->Count(), 101);
    for (int k = 1; k <= 100; ++k) {
        Label* label = Form().PointLabel(k);
        QVERIFY(label);
        QCOMPARE(label->parentWidget(), Paper1()->DrawingArea());
        QVERIFY(label->isHidden());
        QCOMPARE(label->Caption(), QString());
        QCOMPARE(OnPaper(label), PaperPixels(840, 840));
    }
    QVERIFY(!Form().PointLabel(101));
    // Nothing is drawn at load.
    const QImage& image = Paper1()->Image();
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            QCOMPARE(image.pixelColor(x, y), White());
    QVERIFY(!m_table->LastRow());
}

void TestForm1::axesAndGridPixels()
{
    QCOMPARE(Paper1()->OuterWidth(), 6135.0);
    QCOMPARE(Paper1()->OuterHeight(), 6135.0);
    QTest::mouseClick(Form().Command1(), Qt::LeftButton);
    QTest::mouseClick(Form().Command2(), Qt::LeftButton);
    Paper* p = Paper1();
    // Axes through the origin across the band, grid lines at every 100 twips.
    QCOMPARE(p->PixelAt({1000, 3000}), Black());
    QCOMPARE(p->PixelAt({3200, 1050}), Black());
    QCOMPARE(p->PixelAt({3300, 1050}), Black());
    QCOMPARE(p->PixelAt({100, 1050}), Black());
    QCOMPARE(p->PixelAt({6000, 1050}), Black());
    QCOMPARE(p->PixelAt({1050, 6000}), Black());
    QCOMPARE(p->PixelAt({6035, 3000}), Black());
    // Between the lines, in the margins and beyond the last lines it stays white.
    QCOMPARE(p->PixelAt({3250, 1050}), White());
    QCOMPARE(p->PixelAt({50, 1050}), White());
    QCOMPARE(p->PixelAt({6060, 1050}), White());
    QCOMPARE(p->PixelAt({3200, 50}), White());
    QCOMPARE(p->PixelAt({1050, 6060}), White());
    // The axes are 2 pixels wide, the grid lines 1: exactly as the surface snaps them.
    const qreal dpr = p->Image().devicePixelRatio();
    const QRect axis = Paper::DeviceRect({100, 3000}, {6035, 3000}, 2, dpr);
    const QRect grid = Paper::DeviceRect({100, 3100}, {6035, 3100}, 1, dpr);
    QCOMPARE(axis.height(), qMax(1, qRound(2 * dpr)));
    const int x = Paper::DeviceRect({1050, 0}, {1050, 0}, 1, dpr).left(); // between grid lines
    for (int y = axis.top() - 1; y <= grid.bottom() + 1; ++y) {
        const bool black = axis.contains(x, y) || grid.contains(x, y);
        QCOMPARE(p->Image().pixelColor(x, y), black ? Black() : White());
    }
    QCOMPARE(p->PenWidth(), 1);
    QCOMPARE(LabelPos(0), PaperPixels(3070, 3050));
    QCOMPARE(Form().PointLabel(0)->Caption(), QStringLiteral("0"));
}

void TestForm1::gridAloneAndAxesWipeGrid()
{
    QTest::mouseClick(Form().Command2(), Qt::LeftButton);
    QCOMPARE(Paper1()->PixelAt({3300, 1050}), Black());
    QCOMPARE(Paper1()->PixelAt({3200, 1050}), White()); // no axes, no line at k = 0
    QCOMPARE(Form().PointLabel(0)->Caption(), QString());
    QCOMPARE(LabelPos(0), PaperPixels(840, 840));
    const QImage once = Paper1()->Image();
    QTest::mouseClick(Form().Command2(), Qt::LeftButton);
    QCOMPARE(Paper1()->Image(), once);

    QTest::mouseClick(Form().Command1(), Qt::LeftButton);
    QCOMPARE(Paper1()->PixelAt({3300, 1050}), White());
    QCOMPARE(Paper1()->PixelAt({3200, 1050}), Black());
    QCOMPARE(Paper1()->PenWidth(), 2);
}

void TestForm1::pressMovesOrigin()
{
    QVERIFY(m_table->SetLastRow(0));
    QTest::mouseClick(Form().Command5(), Qt::LeftButton);
    QCOMPARE(Paper1()->PixelAt({3200, 3000}), Black());

    const QPoint at = PaperPixels(1000, 2000);
    const QPointF t = TwipsAt(at);
    SendPointer(Paper1(), QEvent::MouseButtonPress, at, Qt::RightButton);
    SendPointer(Paper1(), QEvent::MouseButtonRelease, at, Qt::RightButton);
    QCOMPARE(QApplication::focusWidget(), Paper1());
    QCOMPARE(Form().View().OriginX, float(t.x()));
    QCOMPARE(Form().View().OriginY, float(t.y()));
    // Redrawn around the new origin, the old dot is gone, the row label stays.
    QCOMPARE(Paper1()->PixelAt({t.x(), 3000}), Black());
    QCOMPARE(Paper1()->PixelAt({t.x() + 100, 3000}), Black());
    QCOMPARE(Paper1()->PixelAt({3200, 3050}), White());
    QCOMPARE(Paper1()->PixelAt({3250, t.y()}), Black());
    QCOMPARE(LabelPos(0), PaperPixels(t.x() - 130, t.y() + 50));
    QCOMPARE(LabelPos(1), PaperPixels(3070, 3050));
    QCOMPARE(Form().View().TwipsPerUnitX, 100.0);

    QTest::mouseClick(Form().Command5(), Qt::LeftButton);
    QCOMPARE(Paper1()->PixelAt(t), Black());
    QCOMPARE(LabelPos(1), PaperPixels(t.x() - 130, t.y() + 50));
}

void TestForm1::pressOnLabelKeepsOrigin()
{
    QTest::mouseClick(Form().Command1(), Qt::LeftButton);
    Form().Text1()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), Form().Text1());
    Form().Text1()->setText(QStringLiteral("2"));
    // A real press from the platform, on the origin label: neither the origin nor the focus moves.
    Label* origin = Form().PointLabel(0);
    QTest::mouseClick(origin, Qt::LeftButton, {}, origin->rect().center());
    QCOMPARE(Form().View().OriginX, 3200.0f);
    QCOMPARE(Form().View().OriginY, 3000.0f);
    QCOMPARE(QApplication::focusWidget(), Form().Text1());
    QCOMPARE(Form().View().TwipsPerUnitX, 100.0);
}

void TestForm1::frameGivesNoPointerEvents()
{
    QTest::mouseClick(Form().Command1(), Qt::LeftButton);
    const QImage drawn = Paper1()->Image();
    const QPoint inside = PaperPixels(600, 600);
    SendPointer(Paper1(), QEvent::MouseMove, inside);
    QCOMPARE(Form().View().MouseX, std::optional<float>(float(TwipsAt(inside).x())));
    const int right = Paper1()->width() - 1;
    const int bottom = Paper1()->height() - 1;
    for (const QPoint frame : {QPoint(0, 0), QPoint(1, 200), QPoint(200, 1), QPoint(right, 200),
                               QPoint(200, bottom), QPoint(right, bottom)}) {
        SendPointer(Paper1(), QEvent::MouseMove, frame);
        SendPointer(Paper1(), QEvent::MouseButtonPress, frame, Qt::LeftButton);
        SendPointer(Paper1(), QEvent::MouseButtonRelease, frame, Qt::LeftButton);
        QCOMPARE(Form().View().OriginX, 3200.0f);
        QCOMPARE(Form().View().OriginY, 3000.0f);
        QCOMPARE(Form().View().MouseX, std::optional<float>(float(TwipsAt(inside).x())));
        QCOMPARE(Form().View().MouseY, std::int16_t(TwipsAt(inside).y()));
    }
    QVERIFY(Paper1()->Image() == drawn);
    // The drawing area's own corner is the paper's (0, 0).
    SendPointer(Paper1(), QEvent::MouseButtonPress, PaperPixels(0, 0), Qt::LeftButton);
    SendPointer(Paper1(), QEvent::MouseButtonRelease, PaperPixels(0, 0), Qt::LeftButton);
    QCOMPARE(Form().View().OriginX, 0.0f);
    QCOMPARE(Form().View().OriginY, 0.0f);
}

// A label is clipped to the drawing area: one that stands beyond its left edge leaves the
// frame beside it as the frame is drawn everywhere along that edge.
void TestForm1::labelBeyondEdgeLeavesFrame()
{
    // A press 2 px into the drawing area: the origin label's left is 130 twips further left.
    const QPoint at = PaperPixels(30, 3000);
    SendPointer(Paper1(), QEvent::MouseButtonPress, at, Qt::LeftButton);
    SendPointer(Paper1(), QEvent::MouseButtonRelease, at, Qt::LeftButton);
    QCOMPARE(Form().View().OriginX, 30.0f);
    Label* origin = Form().PointLabel(0);
    QVERIFY(origin->isVisible());
    QVERIFY(LabelPos(0).x() < Paper::FramePixels);

    const QImage shot = Paper1()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal dpr = Paper1()->devicePixelRatioF();
    const int frame = qRound(Paper::FramePixels * dpr);
    const QRect label(LabelPos(0) * dpr, origin->size() * dpr);
    // The left edge of the frame is the same in every row away from its corners.
    const int reference = label.top() - qRound(40 * dpr);
    QVERIFY(reference > 4 * frame);
    for (int y = label.top(); y <= label.bottom(); ++y) {
        for (int x = 0; x < frame; ++x) {
            QVERIFY2(shot.pixel(x, y) == shot.pixel(x, reference),
                     qPrintable(QStringLiteral("frame pixel (%1, %2) is %3, not %4")
                                    .arg(x).arg(y).arg(shot.pixel(x, y), 0, 16)
                                    .arg(shot.pixel(x, reference), 0, 16)));
        }
    }
}

void TestForm1::zoomButtonCycles()
{
    const int spacings[] = {200, 400, 800, 1600, 100};
    for (const int spacing : spacings) {
        const double s = spacing;
        QTest::mouseClick(Form().Command3(), Qt::LeftButton);
        QCOMPARE(int(Form().View().TickX), spacing);
        QCOMPARE(Form().View().TwipsPerUnitX, double(spacing));
        QCOMPARE(Form().View().TwipsPerUnitY, float(spacing));
        // Axes and the first grid line on each side at the new spacing.
        QCOMPARE(Paper1()->PixelAt({1050, 3000}), Black());
        QCOMPARE(Paper1()->PixelAt({3200 + s, 1050}), Black());
        QCOMPARE(Paper1()->PixelAt({3200 - s, 1050}), Black());
        QCOMPARE(Paper1()->PixelAt({1050, 3000 + s}), Black());
        if (spacing > 100)
            QCOMPARE(Paper1()->PixelAt({3300, 1050}), White());
    }
    QCOMPARE(int(Form().View().ZoomCount), 0);
    QCOMPARE(Paper1()->PixelAt({4800, 1050}), Black());
}

void TestForm1::plot_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("hasX");
    QTest::addColumn<double>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<bool>("setLast");
    QTest::addColumn<QPointF>("dot");
    QTest::newRow("never opened: blank row 0") << QString() << false << 0.0 << 0.f << false
                                               << QPointF(3200, 3000);
    QTest::newRow("A 1.5 -2") << QStringLiteral("A") << true << 1.5 << -2.f << true
                              << QPointF(3350, 3200);
    QTest::newRow("empty x lands on 0") << QStringLiteral("点") << false << 0.0 << 1.f << true
                                        << QPointF(3200, 2900);
}

void TestForm1::plot()
{
    QFETCH(QString, name);
    QFETCH(bool, hasX);
    QFETCH(double, x);
    QFETCH(float, y);
    QFETCH(bool, setLast);
    QFETCH(QPointF, dot);
    QVERIFY(m_table->SetRow(0, {name, hasX ? std::optional<double>(x) : std::nullopt, y}));
    if (setLast)
        QVERIFY(m_table->SetLastRow(0));
    QTest::mouseClick(Form().Command5(), Qt::LeftButton);
    QCOMPARE(Paper1()->PenWidth(), 3);
    QCOMPARE(Paper1()->PixelAt(dot), Black());
    QCOMPARE(Paper1()->PixelAt(dot + QPointF(30, 0)), White());
    QCOMPARE(LabelPos(1), PaperPixels(dot.x() - 130, dot.y() + 50));
    QCOMPARE(Form().PointLabel(1)->Caption(), name);
    QVERIFY(Form().PointLabel(1)->isHidden()); // plotting changes no visibility
    QCOMPARE(LabelPos(2), PaperPixels(840, 840));
}

void TestForm1::plotRow100AndFarPoints()
{
    // An empty file's LastRow: only the pen width changes.
    QVERIFY(m_table->SetRow(0, {QStringLiteral("A"), 1.0, 1.f}));
    QVERIFY(m_table->SetLastRow(-1));
    const QImage blank = Paper1()->Image();
    QTest::mouseClick(Form().Command5(), Qt::LeftButton);
    QCOMPARE(Paper1()->PenWidth(), 3);
    QCOMPARE(Paper1()->Image(), blank);
    QCOMPARE(Form().PointLabel(1)->Caption(), QString());

    // All 101 rows; row 100 gets its dot but no label, and far points are left out.
    for (int r = 0; r <= 100; ++r)
        QVERIFY(m_table->SetRow(r, {QStringLiteral("P%1").arg(r), 0.5 * (r % 10), -0.5f * (r / 10)}));
    QVERIFY(m_table->SetRow(5, {QStringLiteral("far"), 1e300, 0.f}));
    QVERIFY(m_table->SetRow(6, {QStringLiteral("far y"), 0.0, -3e38f}));
    QVERIFY(m_table->SetRow(7, {QStringLiteral("beyond the surface"), 1e6, 0.f}));
    QVERIFY(m_table->SetRow(8, {QStringLiteral("off paper"), 5e4, 0.f}));
    QVERIFY(m_table->SetRow(100, {QStringLiteral("last"), -25.0, 25.f}));
    QVERIFY(m_table->SetLastRow(100));
    QTest::mouseClick(Form().Command5(), Qt::LeftButton);

    QCOMPARE(Paper1()->PixelAt({700, 500}), Black()); // row 100 at (-25, 25)
    QCOMPARE(LabelPos(100), PaperPixels(3200 + 50 * 9 - 130, 3000 + 50 * 9 + 50));
    QCOMPARE(Form().PointLabel(100)->Caption(), QStringLiteral("P99"));
    QVERIFY(!Form().PointLabel(101));
    for (int k : {6, 7, 8}) {
        QCOMPARE(LabelPos(k), PaperPixels(840, 840));
        QCOMPARE(Form().PointLabel(k)->Caption(), QString());
    }
    // 5E+4 data units still maps inside what the surface accepts: placed, off the paper.
    QCOMPARE(LabelPos(9), PaperPixels(3200 + 5e6 - 130, 3050));
    QCOMPARE(Form().PointLabel(9)->Caption(), QStringLiteral("off paper"));
    QCOMPARE(Paper1()->PixelAt({3200, 3000}), Black()); // row 0 and the rows around are drawn
    QCOMPARE(Paper1()->PixelAt({3250, 3050}), Black());
}

void TestForm1::plotKeepsEarlierDots()
{
    QVERIFY(m_table->SetRow(0, {QStringLiteral("A"), 1.0, 1.f}));
    QVERIFY(m_table->SetLastRow(0));
    QTest::mouseClick(Form().Command5(), Qt::LeftButton);
    QVERIFY(m_table->SetRow(0, {QStringLiteral("B"), -1.0, -1.f}));
    QTest::mouseClick(Form().Command5(), Qt::LeftButton);
    QCOMPARE(Paper1()->PixelAt({3300, 2900}), Black());
    QCOMPARE(Paper1()->PixelAt({3100, 3100}), Black());
    QCOMPARE(Form().PointLabel(1)->Caption(), QStringLiteral("B"));
    // A scale changed by a box takes effect at the next plotting only.
    Form().Text1()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), Form().Text1());
    Form().Text1()->setText(QStringLiteral("2"));
    QTest::mouseClick(Form().Command5(), Qt::LeftButton);
    QCOMPARE(Form().View().TwipsPerUnitX, 50.0);
    QCOMPARE(Paper1()->PixelAt({3150, 3100}), Black());
    QCOMPARE(Paper1()->PixelAt({3100, 3100}), Black());
    // Any redraw wipes the dots and leaves the labels.
    QTest::mouseClick(Form().Command1(), Qt::LeftButton);
    QCOMPARE(Paper1()->PixelAt({3150, 3100}), White());
    QCOMPARE(LabelPos(1), PaperPixels(3150 - 130, 3100 + 50));
}

void TestForm1::showHide_data()
{
    QTest::addColumn<int>("lastRow"); // -2 for never set
    QTest::addColumn<int>("shown");   // labels 1..shown become visible
    QTest::newRow("empty LastRow: row 0") << -2 << 1;
    QTest::newRow("-1: none") << -1 << 0;
    QTest::newRow("0") << 0 << 1;
    QTest::newRow("7") << 7 << 8;
    QTest::newRow("99: every label") << 99 << 100;
    QTest::newRow("100: row 100 has none") << 100 << 100;
}

void TestForm1::showHide()
{
    QFETCH(int, lastRow);
    QFETCH(int, shown);
    if (lastRow != -2)
        QVERIFY(m_table->SetLastRow(lastRow));
    QTest::mouseClick(Form().Option1(), Qt::LeftButton);
    QVERIFY(Form().Option1()->isChecked());
    for (int k = 1; k <= 100; ++k)
        QCOMPARE(Form().PointLabel(k)->isVisible(), k <= shown);
    QVERIFY(Form().PointLabel(0)->isVisible());
    QTest::mouseClick(Form().Option2(), Qt::LeftButton);
    for (int k = 1; k <= 100; ++k)
        QVERIFY(Form().PointLabel(k)->isHidden());
    QVERIFY(Form().PointLabel(0)->isVisible());
}

void TestForm1::showHideAfterClear()
{
    QVERIFY(m_table->SetLastRow(3));
    QTest::mouseClick(Form().Option1(), Qt::LeftButton);
    // Rows that come into use later stay hidden until "表示" runs again.
    QVERIFY(m_table->SetLastRow(5));
    QTest::mouseClick(Form().Command5(), Qt::LeftButton);
    QVERIFY(Form().PointLabel(4)->isVisible());
    QVERIFY(Form().PointLabel(5)->isHidden());
    m_table->ClearRows();
    QTest::mouseClick(Form().Option2(), Qt::LeftButton);
    QVERIFY(Form().PointLabel(1)->isHidden());
    for (int k = 2; k <= 4; ++k)
        QVERIFY(Form().PointLabel(k)->isVisible());
}

void TestForm1::popup()
{
    QVERIFY(m_table->SetRow(0, {QStringLiteral("A"), 1.5, -2.f}));
    QVERIFY(m_table->SetRow(1, {QStringLiteral("B"), std::nullopt, 2.f}));
    QVERIFY(m_table->SetLastRow(1));
    QTest::mouseClick(Form().Command1(), Qt::LeftButton);
    QTest::mouseClick(Form().Command5(), Qt::LeftButton);
    QTest::mouseClick(Form().Option1(), Qt::LeftButton);

    const QPoint bare = PaperPixels(4000, 1000);
    const QPoint farAway = PaperPixels(5800, 5800);
    const QPointF t = TwipsAt(bare);
    SendPointer(Paper1(), QEvent::MouseMove, bare);
    QCOMPARE(Form().View().MouseX, std::optional<float>(float(t.x())));
    QCOMPARE(int(Form().View().MouseY), qRound(t.y()));
    QVERIFY(Form().Popuplabel()->isHidden());

    struct Case {
        int label;
        QString caption;
    };
    const Case cases[] = {{1, QStringLiteral("（ 1.5 , -2 ）")},
                          {2, QStringLiteral("（  , 2 ）")},
                          {0, QStringLiteral("原点")}};
    Label* popup = Form().Popuplabel();
    for (const Case& c : cases) {
        SendPointer(Paper1(), QEvent::MouseMove, bare);
        Label* label = Form().PointLabel(c.label);
        SendPointer(Paper1(), QEvent::MouseMove, CentreOnPaper(label));
        QCOMPARE(popup->Caption(), c.caption);
        QVERIFY(popup->isVisible());
        // At the last position over the bare paper, not where the pointer is in the label.
        QCOMPARE(OnPaper(popup), PaperPixels(Form().View().MouseX.value(),
                                             Form().View().MouseY));
        QCOMPARE(popup->size(), popup->sizeHint());
        QCOMPARE(Paper1()->childAt(CentreOnPaper(popup)), popup);
        // Moving over the popup changes nothing.
        SendPointer(Paper1(), QEvent::MouseMove, CentreOnPaper(popup));
        QVERIFY(popup->isVisible());
        SendPointer(Paper1(), QEvent::MouseMove, farAway);
        QVERIFY(popup->isHidden());
    }
}

void TestForm1::popupBeforeAnyPaperMove()
{
    SendPointer(Paper1(), QEvent::MouseMove, CentreOnPaper(Form().PointLabel(0)));
    QVERIFY(Form().Popuplabel()->isVisible());
    QCOMPARE(OnPaper(Form().Popuplabel()), PaperPixels(0, 0));
    QCOMPARE(Form().Popuplabel()->Caption(), QStringLiteral("原点"));
}

// Point labels are made when first used; one made after the origin label moved, got its
// caption and the popup was raised must still be the copy the load step would have made.
void TestForm1::pointLabelsMadeLateMatchLoad()
{
    PointTable otherTable;
    Form1 fresh(otherTable);
    const QRect atLoad = fresh.PointLabel(0)->geometry();

    QTest::mouseClick(Form().Command1(), Qt::LeftButton); // recaptions and moves the origin
    SendPointer(Paper1(), QEvent::MouseMove, CentreOnPaper(Form().PointLabel(0)));
    QVERIFY(Form().Popuplabel()->isVisible()); // raised above every label so far
    SendPointer(Paper1(), QEvent::MouseMove, PaperPixels(5800, 5800));

    QVERIFY(m_table->SetRow(0, {QStringLiteral("A"), 1.5, -2.f}));
    QVERIFY(m_table->SetRow(1, {QStringLiteral("点B"), -1.0, 1.f}));
    QVERIFY(m_table->SetLastRow(1));
    Label* untouched = Form().PointLabel(50); // made here, before the plotted ones
    QTest::mouseClick(Form().Command5(), Qt::LeftButton);
    QTest::mouseClick(Form().Option1(), Qt::LeftButton);

    QVERIFY(untouched->isHidden());
    QCOMPARE(untouched->geometry(), atLoad);
    QCOMPARE(untouched->Caption(), QString());
    QCOMPARE(untouched->font(), fresh.PointLabel(0)->font());
    QCOMPARE(untouched->BackColor(), QColor(255, 255, 255));
    for (int k = 1; k <= 2; ++k) {
        Label* label = Form().PointLabel(k);
        QVERIFY(label->isVisible());
        QCOMPARE(label->Index(), k);
        QCOMPARE(label->accessibleName(), label->Caption());
        QCOMPARE(label->size(), label->sizeHint());
    }
    QCOMPARE(Form().PointLabel(2)->Caption(), QStringLiteral("点B"));
    QCOMPARE(LabelPos(1), PaperPixels(3350 - 130, 3200 + 50));

    // Stacking as if all were made at load: origin, members in index order, popup on top.
    // (Labels the idle moment after the first paint made meanwhile stand among them.)
    const QList<QWidget*> expected = {Form().PointLabel(0), Form().PointLabel(1),
                                      Form().PointLabel(2), Form().PointLabel(50),
                                      Form().Popuplabel()};
    QList<QWidget*> order;
    for (QObject* child : Paper1()->DrawingArea()->children()) {
        if (auto* widget = qobject_cast<QWidget*>(child); widget && expected.contains(widget))
            order.append(widget);
    }
    QCOMPARE(order, expected);

    // Hover works on a label made late, and the popup shows above it.
    Label* label = Form().PointLabel(1);
    const QPoint bare = OnPaper(label, QPoint(4, -3)); // just above label 1
    QCOMPARE(Paper1()->childAt(bare), Paper1()->DrawingArea());
    SendPointer(Paper1(), QEvent::MouseMove, bare);
    SendPointer(Paper1(), QEvent::MouseMove, CentreOnPaper(label));
    QCOMPARE(Form().Popuplabel()->Caption(), QStringLiteral("（ 1.5 , -2 ）"));
    QVERIFY(Form().Popuplabel()->geometry().intersects(label->geometry()));
    QCOMPARE(Paper1()->childAt(CentreOnPaper(Form().Popuplabel())), Form().Popuplabel());
}

// The hundred point labels are made in the idle moment after the window's first paint, all
// hidden, empty, in the origin label's place, and stacked in index order above it.
void TestForm1::pointLabelsMadeAfterFirstPaint()
{
    PointTable table;
    Form1 fresh(table);
    QWidget* area = fresh.Picture1()->DrawingArea();
    const auto made = [area] { return area->findChildren<Label*>(Qt::FindDirectChildrenOnly).size(); };
    QCOMPARE(made(), 2); // the origin label and the popup, before the window is shown
    const QRect atLoad = fresh.PointLabel(0)->geometry();
    fresh.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fresh));
    QTRY_COMPARE(made(), 2 + Form1::PointLabelCount);
    QList<QWidget*> order;
    for (QObject* child : area->children()) {
        if (auto* widget = qobject_cast<QWidget*>(child); widget && widget != fresh.Popuplabel())
            order.append(widget);
    }
    QCOMPARE(order.size(), 1 + Form1::PointLabelCount);
    QCOMPARE(order.front(), fresh.PointLabel(0));
    for (int k = 1; k <= Form1::PointLabelCount; ++k) {
        Label* label = fresh.PointLabel(k);
        QCOMPARE(order.at(k), label);
        QVERIFY(label->isHidden());
        QCOMPARE(label->Caption(), QString());
        QCOMPARE(label->geometry(), atLoad);
    }
}

void TestForm1::perTickLostFocus_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("scaleX");
    QTest::addColumn<float>("scaleY");
    QTest::newRow("2") << "2" << 50.0 << 50.0f;
    QTest::newRow("0.5cm") << "0.5cm" << 200.0 << 200.0f;
    QTest::newRow("-1") << "-1" << -100.0 << -100.0f;
    QTest::newRow("3: single for y") << "3" << 100.0 / 3 << float(100.0 / 3);
    // No usable scale: the previous one stays.
    QTest::newRow("0") << "0" << 100.0 << 100.0f;
    QTest::newRow("empty") << "" << 100.0 << 100.0f;
    QTest::newRow("text") << "abc" << 100.0 << 100.0f;
    QTest::newRow("1E-300") << "1E-300" << 100.0 << 100.0f;
    QTest::newRow("1E+300") << "1E+300" << 100.0 << 100.0f;
}

void TestForm1::perTickLostFocus()
{
    QFETCH(QString, text);
    QFETCH(double, scaleX);
    QFETCH(float, scaleY);
    TextBox* text1 = Form().Text1();
    TextBox* text2 = Form().Text2();
    text1->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), text1);
    text1->clear();
    QTest::keyClicks(text1, text);
    QCOMPARE(Form().View().TwipsPerUnitX, 100.0); // still in the box
    // Tab moves the focus to the next control in the order: Text1 is left.
    QTest::keyClick(text1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Form().Option2()); // the selected one of the group
    QCOMPARE(Form().View().TwipsPerUnitX, scaleX);
    QCOMPARE(Form().View().TwipsPerUnitY, 100.0f);
    QCOMPARE(text1->text(), text);

    text2->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), text2);
    text2->setText(text);
    // A press on a command button takes the focus before its click.
    QTest::mouseClick(Form().Command2(), Qt::LeftButton);
    QCOMPARE(Form().View().TwipsPerUnitY, scaleY);
    QCOMPARE(Form().View().TwipsPerUnitX, scaleX);
    QCOMPARE(text2->text(), text);
    QVERIFY(std::isfinite(Form().View().TwipsPerUnitX) && Form().View().TwipsPerUnitX != 0);
}

void TestForm1::perTickUntilFocusLeaves()
{
    TextBox* text1 = Form().Text1();
    text1->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), text1);
    text1->setText(QStringLiteral("4"));
    // Opening the menu or another window is not leaving the box.
    Form().Nemu()->popup(Form().mapToGlobal(QPoint(0, 0)));
    QTRY_VERIFY(Form().Nemu()->isVisible());
    Form().Nemu()->close();
    QCOMPARE(Form().View().TwipsPerUnitX, 100.0);
    QCOMPARE(Form().Tracker()->Current(), text1);
    // The zoom step reads both boxes as they stand, before the box has lost the focus.
    Form().Command3()->click();
    QCOMPARE(Form().View().TwipsPerUnitX, 50.0);
    QCOMPARE(Form().View().TwipsPerUnitY, 200.0f);
    // A press on the paper leaves the box: its lost focus runs with the new spacing.
    text1->setText(QStringLiteral("8"));
    QTest::mouseClick(Paper1(), Qt::LeftButton, {}, PaperPixels(2000, 2000));
    QCOMPARE(QApplication::focusWidget(), Paper1());
    QCOMPARE(Form().View().TwipsPerUnitX, 25.0);
    // QTest's press may be a pixel off under a scale factor; the origin is checked elsewhere.
    QVERIFY(std::abs(Form().View().OriginX - 2000.0f) <= 2 * TwipsPerPixel());
}

void TestForm1::pointTableWindow()
{
    QTest::mouseClick(Form().Command4(), Qt::LeftButton);
    QPointer<Form2> first = Form().PointTableWindow();
    QVERIFY(first);
    QVERIFY(QTest::qWaitForWindowExposed(first));
    QVERIFY(first->isVisible());
    QVERIFY(!first->parentWidget()); // no owner: either window may be in front
    QCOMPARE(m_table->LastRow(), std::optional<std::int16_t>(0));

    // Open again: the same window, its load step not run again.
    QVERIFY(m_table->SetLastRow(4));
    QVERIFY(Activate(m_form.get()));
    QTest::mouseClick(Form().Command4(), Qt::LeftButton);
    QCOMPARE(Form().PointTableWindow(), first.data());
    QCOMPARE(m_table->LastRow(), std::optional<std::int16_t>(4));
    // A minimised window comes back as it was.
    first->setWindowState(Qt::WindowMinimized);
    QTest::mouseClick(Form().Command4(), Qt::LeftButton);
    QCOMPARE(Form().PointTableWindow(), first.data());
    QVERIFY(!first->isMinimized());
    const QWidgetList tops = QApplication::topLevelWidgets();
    QCOMPARE(std::count_if(tops.begin(), tops.end(),
                           [](QWidget* w) { return qobject_cast<Form2*>(w) && w->isVisible(); }),
             1);

    // Its close box discards it; the next show creates it and runs its load step,
    // which leaves the rows in use as they are.
    first->close();
    QVERIFY(first->isHidden());
    QTest::mouseClick(Form().Command4(), Qt::LeftButton);
    QVERIFY(Form().PointTableWindow() != first.data());
    QVERIFY(Form().PointTableWindow()->isVisible());
    QCOMPARE(m_table->LastRow(), std::optional<std::int16_t>(4));
    QTRY_VERIFY(!first);
    // Plotting still reaches row 4: its label leaves the place it was created at.
    QCOMPARE(LabelPos(5), PaperPixels(840, 840));
    Form().Command5()->click();
    QCOMPARE(LabelPos(5), PaperPixels(3070, 3050));
}

void TestForm1::unitNamesDialog()
{
    Form().Menu1()->trigger();
    QPointer<QWidget> dialog = Form().UnitNamesDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isWindow());
    QVERIFY(!dialog->parentWidget());
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    // Hidden, it is still the one dialog and shows again.
    dialog->hide();
    Form().Menu1()->trigger();
    QCOMPARE(Form().UnitNamesDialog(), dialog.data());
    QVERIFY(dialog->isVisible());
    dialog->setWindowState(Qt::WindowMinimized);
    Form().Menu1()->trigger();
    QVERIFY(!dialog->isMinimized());
    dialog->close();
    Form().Menu1()->trigger();
    QVERIFY(Form().UnitNamesDialog() != dialog.data());
    QVERIFY(Form().UnitNamesDialog()->isVisible());
    QTRY_VERIFY(!dialog);
}

void TestForm1::screenshot()
{
    QVERIFY(m_table->SetRow(0, {QStringLiteral("A"), 1.5, 2.f}));
    QVERIFY(m_table->SetRow(1, {QStringLiteral("B"), -2.0, 0.5f}));
    QVERIFY(m_table->SetRow(2, {QStringLiteral("点C"), 0.5, -1.f}));
    QVERIFY(m_table->SetLastRow(2));
    QTest::mouseClick(Form().Command1(), Qt::LeftButton);
    QTest::mouseClick(Form().Command2(), Qt::LeftButton);
    QTest::mouseClick(Form().Command5(), Qt::LeftButton);
    QTest::mouseClick(Form().Option1(), Qt::LeftButton);
    // Every caption fits its control: nothing is cut off in the picture.
    for (int k = 0; k <= 3; ++k) {
        Label* label = Form().PointLabel(k);
        QVERIFY(label->isVisible());
        QVERIFY(Paper1()->DrawingArea()->rect().contains(label->geometry()));
        QVERIFY(label->contentsRect().width() >=
                label->fontMetrics().horizontalAdvance(label->Caption()));
    }
    for (QWidget* w : Form().centralWidget()->findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<Label*>(w); label && !Paper1()->isAncestorOf(label))
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->Caption()) <=
                         label->contentsRect().width(),
                     qPrintable(label->objectName()));
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            QVERIFY2(button->sizeHint().width() <= button->width() + 4,
                     qPrintable(button->objectName()));
    }
    QVERIFY(QDir().mkpath(QStringLiteral(VANTILE_SCREENSHOT_DIR)));
    const QString file = QStringLiteral(VANTILE_SCREENSHOT_DIR "/main-%1x.png")
                             .arg(Form().devicePixelRatioF());
    QVERIFY(Form().grab().save(file));
}

void TestForm1::quit_data()
{
    QTest::addColumn<bool>("fromMenu");
    QTest::addColumn<bool>("othersOpen");
    QTest::addColumn<bool>("dialogHidden"); // as its OK or Cancel leaves it
    QTest::newRow("menu, alone") << true << false << false;
    QTest::newRow("menu, with the other windows") << true << true << false;
    QTest::newRow("menu, dialog hidden") << true << true << true;
    QTest::newRow("close box, alone") << false << false << false;
    QTest::newRow("close box, with the other windows") << false << true << false;
    QTest::newRow("close box, dialog hidden") << false << true << true;
}

void TestForm1::quit()
{
#ifdef Q_OS_WASM
    QSKIP("in the browser QApplication::exec never returns to its caller; the program's end "
          "there is the page's, which the browser scenario quits through");
#endif
    QFETCH(bool, fromMenu);
    QFETCH(bool, othersOpen);
    QFETCH(bool, dialogHidden);
    QPointer<Form2> table;
    QPointer<QWidget> dialog;
    if (othersOpen) {
        QTest::mouseClick(Form().Command4(), Qt::LeftButton);
        Form().Menu1()->trigger();
        table = Form().PointTableWindow();
        dialog = Form().UnitNamesDialog();
        QVERIFY(table && dialog);
        if (dialogHidden)
            dialog->hide();
        QVERIFY(Activate(table));
        // A name typed but not yet stored is stored by the table window's unload.
        table->Pname(0)->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), table->Pname(0));
        QTest::keyClicks(table->Pname(0), QStringLiteral("Q7"));
    }
    // Only the program's own end may stop the loop, not the last window going away.
    QApplication::setQuitOnLastWindowClosed(false);
    QTimer::singleShot(0, this, [&] {
        if (fromMenu)
            Form().MenuEnd()->trigger();
        else
            Form().close();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(5000);
    const int rc = QApplication::exec();
    watchdog.stop();
    QApplication::setQuitOnLastWindowClosed(true);
    QCOMPARE(rc, 0);
    QVERIFY(m_form->isHidden());
    if (othersOpen) {
        QVERIFY(!table || table->isHidden());
        QVERIFY(!dialog || dialog->isHidden());
        QTRY_VERIFY(!table);
        QTRY_VERIFY(!dialog);
        QCOMPARE(m_table->Row(0)->name, QStringLiteral("Q7"));
    }
}

std::unique_ptr<QObject> MakeForm1Test()
{
    return std::make_unique<TestForm1>();
}

#include "tst_form1.moc"
