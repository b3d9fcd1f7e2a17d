// The table window as built: places, captions, fonts and colours, names for assistive
// technology, the focus order and the save/load area opened and closed.

#include "tablewindowtest.h"

#include "data/pointtable.h"
#include "table/form2.h"
#include "ui/controls.h"
#include "ui/filelistbox.h"
#include "ui/label.h"
#include "ui/textbox.h"
#include "ui/twips.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include <memory>
#include <tuple>

using namespace vantile;
using namespace vantile::test;

// Compares the built window with fixed expectations for geometry, texts, colours, accessible names
// and focus order. Tests that only read properties construct a Form2 directly and do not show it;
// those that need focus, clicks or resizing go through Open and work on m_form. Expected places
// are given in twips and converted with the helpers from ui/twips.h, so the comparisons are made
// in pixels. The last test also writes a picture of the filled window to disk.
class TestTableLayout : public TableWindowTest {
    Q_OBJECT

private Q_SLOTS:
    void layout_data();
    void layout();
    void captionsFontsAndColours();
    void accessibleNames_data();
    void accessibleNames();
    void tabOrder();
    void expandAndCollapse();
    void screenshot();
};

void TestTableLayout::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRectF>("twips"); // width 0: sized to its caption, only the place counts

    QTest::newRow("Label1") << "Label1" << QRectF(120, 120, 735, 255);
    QTest::newRow("Label17") << "Label17" << QRectF(960, 120, 975, 255);
    QTest::newRow("Label18") << "Label18" << QRectF(2280, 120, 975, 255);
    // The rows are 360 twips apart: Pname(4) lies at 480 + 4 * 360 = 1920. A cell is 375 high, so
    // neighbouring rows overlap by 15.
    QTest::newRow("Pname(0)") << "Pname(0)" << QRectF(120, 480, 735, 375);
    QTest::newRow("Pname(4)") << "Pname(4)" << QRectF(120, 1920, 735, 375);
    QTest::newRow("Xbar(2)") << "Xbar(2)" << QRectF(960, 1200, 1095, 375);
    QTest::newRow("Ybar(3)") << "Ybar(3)" << QRectF(2160, 1560, 1215, 375);
    // The size of such a label depends on the font, so a fixed width here could fail on another
    // machine.
    QTest::newRow("Label2") << "Label2" << QRectF(840, 480, 0, 0);
    QTest::newRow("Label6") << "Label6" << QRectF(840, 1920, 0, 0);
    QTest::newRow("Label9") << "Label9" << QRectF(2040, 1200, 0, 0);
    QTest::newRow("Label16") << "Label16" << QRectF(3360, 1920, 255, 375);
    // Spans exactly the five rows: 480 + 1815 = 2295, which is also the bottom of Pname(4), 1920 +
    // 375.
    QTest::newRow("VScroll1") << "VScroll1" << QRectF(3600, 480, 255, 1815);
    // From here on the tops lie below 2430 twips, the height of the collapsed client, so these
    // controls are seen only when the window is expanded.
    QTest::newRow("Label20") << "Label20" << QRectF(120, 2640, 3735, 855);
    QTest::newRow("Label19") << "Label19" << QRectF(120, 3600, 1815, 255);
    QTest::newRow("Text1") << "Text1" << QRectF(2040, 3600, 1215, 270);
    QTest::newRow("Command1") << "Command1" << QRectF(240, 4080, 1575, 495);
    QTest::newRow("Command2") << "Command2" << QRectF(240, 4800, 1575, 495);
    QTest::newRow("File1") << "File1" << QRectF(2040, 4080, 1815, 1170);
}

void TestTableLayout::layout()
{
    QFETCH(QString, name);
    QFETCH(QRectF, twips);

    // Declared before the form that is built on it, so it is destroyed after the form.
    PointTable table;
    Form2 form(table);
    // The lookup goes by object name, index in brackets included; renaming a control's object
    // breaks it.
    auto* widget = form.findChild<QWidget*>(name);
    QVERIFY2(widget, qPrintable(name));
    // A geometry is relative to the parent, so the numbers mean something only if the parent is
    // the central widget.
    QCOMPARE(widget->parentWidget(), form.centralWidget());
    const QRect expected = TwipsRect(twips.left(), twips.top(), twips.width(), twips.height());
    if (twips.width() == 0)
        QCOMPARE(widget->pos(), expected.topLeft());
    else
        QCOMPARE(widget->geometry(), expected);
}

void TestTableLayout::captionsFontsAndColours()
{
    PointTable table;
    Form2 form(table);

    QCOMPARE(form.windowTitle(), QStringLiteral("点の座標データ"));
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(form.centralWidget()->palette().color(QPalette::Window), QColor(192, 192, 192));

    // Finds a control only if it has both this object name and the type Label; otherwise the
    // result is null.
    const auto label = [&](const QString& name) { return form.findChild<Label*>(name); };
    // U+3000 is the ideographic space. The long caption holds a run of two and a run of eight, and
    // a different count fails the comparison.
    const QList<std::tuple<QString, QString, QColor>> labels = {
        {"Label1", "点の名前", Qt::white},
        {"Label17", "横軸の座標", Qt::white},
        {"Label18", "縦軸の座標", Qt::white},
        {"Label3", "(", Qt::white},
        {"Label8", ",", Qt::white},
        {"Label15", ")", Qt::white},
        {"Label19", "保存するデータの名前", QColor(224, 224, 224)},
        {"Label20",
         QStringLiteral("点の座標データを保存する時、名前を入れて、")
             + QString(2, QChar(0x3000))
             + QStringLiteral("「保存する」ボタンを押してください。")
             + QString(8, QChar(0x3000))
             + QStringLiteral("また、読み出す時は、「読み出す」ボタンを押し、右のリストから選択してください"),
         QColor(224, 224, 224)},
    };
    for (const auto& [name, caption, colour] : labels) {
        Label* l = label(name);
        QVERIFY2(l, qPrintable(name));
        QCOMPARE(l->Caption(), caption);
        QCOMPARE(l->BackColor(), colour);
    }
    QVERIFY(label("Label20")->wordWrap());
    for (const char* name : {"Label2", "Label11", "Label12", "Label16"})
        QCOMPARE(label(name)->font(), JapaneseFont(18, true));
    QVERIFY(label("Label4")->AutoSize());
    QVERIFY(label("Label10")->AutoSize());
    QVERIFY(!label("Label14")->AutoSize());

    for (int r = 0; r < VisibleRows; ++r) {
        for (TextBox* cell : {form.Pname(r), form.Xbar(r), form.Ybar(r)})
            QCOMPARE(cell->font(), JapaneseFont(12, true));
        // Only the name cells have a frame; the x and y cells stand without one between the
        // bracket and comma labels.
        QVERIFY(form.Pname(r)->hasFrame());
        QVERIFY(!form.Xbar(r)->hasFrame());
        QVERIFY(!form.Ybar(r)->hasFrame());
    }

    QCOMPARE(form.Command1()->text(), QStringLiteral("データを保存する"));
    QCOMPARE(form.Command2()->text(), QStringLiteral("データを読み出す"));
    QCOMPARE(form.Text1()->text(), QStringLiteral("point"));
    QVERIFY(form.File1()->isHidden());
    QCOMPARE(form.VScroll1()->minimum(), 0);
    // The value is the top row shown: 95 plus a page of 5 ends at row 99, the last of the 100
    // rows.
    QCOMPARE(form.VScroll1()->maximum(), 95);
    QCOMPARE(form.VScroll1()->singleStep(), 1);
    QCOMPARE(form.VScroll1()->pageStep(), 5);
    QCOMPARE(form.VScroll1()->value(), 0);

    const QList<QAction*> menus = form.menuBar()->actions();
    QCOMPARE(menus.size(), 1);
    QCOMPARE(menus[0]->text(), QStringLiteral("メニュー"));
    // The lists are compared in order, so the clear command must come before the save and load
    // entry.
    QCOMPARE(form.Menu()->actions(), (QList<QAction*>{form.Menu1(), form.Menu2()}));
    QCOMPARE(form.Menu1()->text(), QStringLiteral("座標データのクリア"));
    QCOMPARE(form.Menu2()->text(), QStringLiteral("データのセーブ・ロード"));
    QVERIFY(!form.Menu1()->isCheckable());
    QVERIFY(form.Menu2()->isCheckable());
    QVERIFY(!form.Menu2()->isChecked());
}

void TestTableLayout::accessibleNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("accessible");
    // Cell indexes start at 0 but the spoken numbers at 1, so Pname(4) is announced as 5.
    QTest::newRow("Pname(0)") << "Pname(0)" << "点の名前 1";
    QTest::newRow("Pname(4)") << "Pname(4)" << "点の名前 5";
    QTest::newRow("Xbar(2)") << "Xbar(2)" << "横軸の座標 3";
    QTest::newRow("Ybar(0)") << "Ybar(0)" << "縦軸の座標 1";
    QTest::newRow("Ybar(4)") << "Ybar(4)" << "縦軸の座標 5";
    QTest::newRow("Label1") << "Label1" << "点の名前";
    QTest::newRow("Label19") << "Label19" << "保存するデータの名前";
    QTest::newRow("Command1") << "Command1" << "データを保存する";
    QTest::newRow("Command2") << "Command2" << "データを読み出す";
}

void TestTableLayout::accessibleNames()
{
    QFETCH(QString, name);
    QFETCH(QString, accessible);
    PointTable table;
    Form2 form(table);
    auto* widget = form.findChild<QWidget*>(name);
    QVERIFY2(widget, qPrintable(name));
    QCOMPARE(widget->accessibleName(), accessible);

    // The controls without a caption of their own still get a distinct name.
    QSet<QString> names;
    // The casts give the braced list one element type; three different pointer types would not
    // compile here.
    for (QWidget* other : {static_cast<QWidget*>(form.VScroll1()),
                           static_cast<QWidget*>(form.Text1()),
                           static_cast<QWidget*>(form.File1())}) {
        QVERIFY(!other->accessibleName().isEmpty());
        names.insert(other->accessibleName());
    }
    // A set drops duplicates, so a size of 3 shows that the three names differ.
    QCOMPARE(names.size(), 3);
}

void TestTableLayout::tabOrder()
{
    PointTable table;
    QVERIFY(Open(table));
    // The lower controls must be in view before Command2 can be clicked, and that click shows
    // File1. Tab skips hidden widgets, so without it the last stop would be missing.
    Expand();
    QTest::mouseClick(m_form->Command2(), Qt::LeftButton);
    QVERIFY(m_form->File1()->isVisible());
    m_form->Pname(0)->setFocus();
    QTRY_VERIFY(m_form->Pname(0)->hasFocus());

    // The order is not row by row: after the names come x and y of the first row, then the
    // remaining x cells, then the remaining y cells.
    const QStringList expected = {
        "Pname(0)", "Pname(1)", "Pname(2)", "Pname(3)", "Pname(4)", "Xbar(0)", "Ybar(0)",
        "Xbar(1)",  "Xbar(2)",  "Xbar(3)",  "Xbar(4)",  "Ybar(1)",  "Ybar(2)", "Ybar(3)",
        "Ybar(4)",  "VScroll1", "Command1", "Command2", "Text1",    "File1"};
    // The list starts with the widget already focused, so the loop presses Tab once less than
    // there are expected names.
    QStringList seen{QApplication::focusWidget()->objectName()};
    for (int i = 1; i < expected.size(); ++i) {
        QTest::keyClick(m_form->windowHandle(), Qt::Key_Tab);
        seen << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(seen, expected);
}

void TestTableLayout::expandAndCollapse()
{
    PointTable table;
    QVERIFY(Open(table));
    QWidget* client = m_form->centralWidget();
    const QSize collapsed(TwipsToPixels(3945), TwipsToPixels(2430));
    const QSize expanded(TwipsToPixels(3945), TwipsToPixels(5400));
    QCOMPARE(client->size(), collapsed);
    // Kept to show at the end that opening and closing the lower area does not move the window on
    // the screen.
    const QPoint framePos = m_form->pos();

    m_form->Menu2()->trigger();
    QVERIFY(m_form->Menu2()->isChecked());
    // The new size may arrive only after events are processed, so the comparison is retried
    // instead of made once.
    QTRY_COMPARE(client->size(), expanded);
    // QRect's bottom is the last pixel row inside the control, so less than the height means fully
    // visible. In twips, Command2 ends at 4800 + 495 = 5295 and File1 at 4080 + 1170 = 5250, both
    // within 5400.
    for (QWidget* lowest : {static_cast<QWidget*>(m_form->Command2()),
                            static_cast<QWidget*>(m_form->File1())})
        QVERIFY(lowest->geometry().bottom() < client->height());

    m_form->Menu2()->trigger();
    QVERIFY(!m_form->Menu2()->isChecked());
    QTRY_COMPARE(client->size(), collapsed);
    // Collapsed, the client ends just above the line.
    QVERIFY(m_form->findChild<QWidget*>("Line1")->geometry().top() >= client->height() - 1);
    QCOMPARE(m_form->pos(), framePos);
}

void TestTableLayout::screenshot()
{
    // The two files exist before the window opens and Command2 brings up the file list; one of
    // them has a name outside ASCII.
    QVERIFY(WriteAll("point.kq", ""));
    QVERIFY(WriteAll("駅.kq", ""));
    PointTable table;
    const QList<PointRow> rows = {{QStringLiteral("東京"), 139.767, 35.681f},
                                  {QStringLiteral("名古屋"), 136.882, 35.171f},
                                  {QStringLiteral("大阪"), 135.496, 34.702f},
                                  {QStringLiteral("博多"), 130.421, 33.59f}};
    for (int r = 0; r < rows.size(); ++r)
        QVERIFY(table.SetRow(r, rows[r]));
    QVERIFY(Open(table));
    Expand();
    QTest::mouseClick(m_form->Command2(), Qt::LeftButton);
    // The click used Command2, so the focus is put back into the first cell, and the picture is
    // taken only once it has arrived there.
    m_form->Pname(0)->setFocus();
    QTRY_VERIFY(m_form->Pname(0)->hasFocus());
    QCOMPARE(m_form->Pname(1)->text(), QStringLiteral("名古屋"));

    const QImage image = m_form->grab().toImage();
    // The grabbed image counts device pixels: at a ratio of 2, a window 300 wide gives an image
    // 600 wide. Dividing by the ratio makes the sizes comparable.
    QCOMPARE(image.size() / image.devicePixelRatio(), m_form->size());
    // The macro has to expand to a string literal, because QStringLiteral accepts nothing else.
    const QString dir = QStringLiteral(VANTILE_SCREENSHOT_DIR);
    // mkpath also succeeds if the directory exists already, so the test can be run repeatedly.
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(image.save(dir + QStringLiteral("/table.png")));
}

std::unique_ptr<QObject> MakeTableLayoutTest()
{
    return std::make_unique<TestTableLayout>();
}

#include "tst_layout.moc"
