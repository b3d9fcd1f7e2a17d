// Every control of the three windows tells assistive technology what it is: its caption, or
// for a cell, the column and the screen row ("点の名前 1"). Names are read the way a screen
// reader reads them, through QAccessible, not from the widget properties.

#include "data/pointtable.h"
#include "graph/form1.h"
#include "table/form2.h"
#include "ui/label.h"
#include "ui/textbox.h"
#include "units/form3.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

using namespace vantile;

namespace {

QString AccessibleName(QObject* object)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(QAccessible::Name) : QString();
}

QString Describe(const QWidget* widget)
{
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName());
}

/// Widgets a user meets as controls: anything that takes the focus, every button, box,
/// list and slider, and every label with a caption.
bool IsControl(const QWidget* widget)
{
    if (qobject_cast<const QMenuBar*>(widget) || qobject_cast<const QMenu*>(widget))
        return false; // checked item by item below
    for (const QWidget* p = widget->parentWidget(); p; p = p->parentWidget()) {
        // The parts of a list (viewport, its own scroll bars) belong to the list, and the
        // menu bar's overflow arrow to the menu bar.
        if (qobject_cast<const QAbstractItemView*>(p) || qobject_cast<const QMenuBar*>(p))
            return false;
    }
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return !label->text().isEmpty();
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget)
           || qobject_cast<const QAbstractItemView*>(widget)
           || qobject_cast<const QAbstractSlider*>(widget) || widget->focusPolicy() != Qt::NoFocus;
}

/// Controls of a window without an accessible name, as "Class "objectName"" lines.
QStringList Unnamed(QWidget* window)
{
    QStringList missing;
    const auto widgets = window->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (IsControl(w) && AccessibleName(w).trimmed().isEmpty())
            missing << Describe(w);
    }
    return missing;
}

/// Names of the menu bar's menus and of their items, as a screen reader walks them;
/// separators are skipped.
QStringList MenuNames(QMainWindow* window)
{
    QStringList names;
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(window->menuBar());
    if (!bar)
        return {QStringLiteral("<no accessible menu bar>")};
    for (int i = 0; i < bar->childCount(); ++i) {
        QAccessibleInterface* title = bar->child(i);
        names << title->text(QAccessible::Name);
        const auto actions = window->menuBar()->actions();
        QMenu* menu = i < actions.size() ? actions.at(i)->menu() : nullptr;
        QAccessibleInterface* popup = menu ? QAccessible::queryAccessibleInterface(menu) : nullptr;
        if (!popup)
            continue;
        for (int j = 0; j < popup->childCount(); ++j) {
            QAccessibleInterface* item = popup->child(j);
            if (item->role() != QAccessible::Separator)
                names << QStringLiteral("  ") + item->text(QAccessible::Name);
        }
    }
    return names;
}

/// One of the program's windows, with what it needs around it.
struct Fixture {
    explicit Fixture(const QString& which)
    {
        if (which == QLatin1String("main")) {
            window.reset(new Form1(table));
        } else if (which == QLatin1String("table")) {
            window.reset(new Form2(table));
        } else if (which == QLatin1String("units")) {
            // The dialog writes two captions of the main window; stand-ins will do.
            captions.reset(new QWidget);
            window.reset(new Form3(new Label(captions.get()), new Label(captions.get())));
        }
    }

    PointTable table;
    std::unique_ptr<QWidget> captions;
    std::unique_ptr<QWidget> window;
};

} // namespace

class TestA11y : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void names_data();
    void names();
    void everyControlNamed_data();
    void everyControlNamed();
    void menus_data();
    void menus();
    void tableCellNamesFollowNoScroll();
    void namesFollowCaptions();
    void sweepFindsNamelessControls();
};

void TestA11y::names_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("expected");

    // The main window.
    const QString m = QStringLiteral("main");
    QTest::newRow("main: paper") << m << "Picture1" << QStringLiteral("グラフ用紙");
    QTest::newRow("main: axes") << m << "Command1" << QStringLiteral("軸を書く");
    QTest::newRow("main: grid") << m << "Command2" << QStringLiteral("目盛りを書く");
    QTest::newRow("main: zoom") << m << "Command3" << QStringLiteral("拡大する");
    QTest::newRow("main: point settings") << m << "Command4" << QStringLiteral("点の設定");
    QTest::newRow("main: plot") << m << "Command5" << QStringLiteral("点を打つ");
    QTest::newRow("main: names heading") << m << "Label1" << QStringLiteral("点の名前");
    QTest::newRow("main: show") << m << "Option1" << QStringLiteral("表示");
    QTest::newRow("main: hide") << m << "Option2" << QStringLiteral("消去");
    QTest::newRow("main: tick heading") << m << "Label3" << QStringLiteral("一目盛り");
    QTest::newRow("main: vertical") << m << "Label5" << QStringLiteral("たて");
    QTest::newRow("main: vertical tick box") << m << "Text2" << QStringLiteral("たて 一目盛り");
    QTest::newRow("main: vertical unit") << m << "Label2" << QStringLiteral("ｃｍ");
    QTest::newRow("main: horizontal") << m << "Label6" << QStringLiteral("よこ");
    QTest::newRow("main: horizontal tick box") << m << "Text1" << QStringLiteral("よこ 一目盛り");
    QTest::newRow("main: horizontal unit") << m << "Label4" << QStringLiteral("ｃｍ");

    // The point table window.
    const QString t = QStringLiteral("table");

    for (int r = 0; r < 5; ++r) {
        const QString n = QString::number(r + 1);
        QTest::addRow("table: name cell %d", r + 1) << t << QStringLiteral("Pname(%1)").arg(r)
                                             << QStringLiteral("点の名前 ") + n;
        QTest::addRow("table: x cell %d", r + 1) << t << QStringLiteral("Xbar(%1)").arg(r)
                                          << QStringLiteral("横軸の座標 ") + n;
        QTest::addRow("table: y cell %d", r + 1) << t << QStringLiteral("Ybar(%1)").arg(r)
                                          << QStringLiteral("縦軸の座標 ") + n;
    }
    QTest::newRow("table: name heading") << t << "Label1" << QStringLiteral("点の名前");
    QTest::newRow("table: x heading") << t << "Label17" << QStringLiteral("横軸の座標");
    QTest::newRow("table: y heading") << t << "Label18" << QStringLiteral("縦軸の座標");
    QTest::newRow("table: scroll bar") << t << "VScroll1" << QStringLiteral("表示する行の位置");
    QTest::newRow("table: data name label") << t << "Label19" << QStringLiteral("保存するデータの名前");
    QTest::newRow("table: data name box") << t << "Text1" << QStringLiteral("保存するデータの名前");
    QTest::newRow("table: save button") << t << "Command1" << QStringLiteral("データを保存する");
    QTest::newRow("table: load button") << t << "Command2" << QStringLiteral("データを読み出す");
    QTest::newRow("table: file list") << t << "File1" << QStringLiteral("読み出すファイルの一覧");

    // The unit names dialog.
    const QString u = QStringLiteral("units");
    QTest::newRow("units: instructions")
        << u << "Label3"
        << QStringLiteral("縦軸、横軸の単位の読みを変更します") + QString(10, QChar(0x3000))
               + QStringLiteral("下のボックスに読みを入れてＯＫボタンを押してください");
    QTest::newRow("units: vertical heading") << u << "Label1" << QStringLiteral("●縦軸の単位");
    QTest::newRow("units: vertical box") << u << "Text1" << QStringLiteral("縦軸の単位");
    QTest::newRow("units: horizontal heading") << u << "Label2" << QStringLiteral("●横軸の単位");
    QTest::newRow("units: horizontal box") << u << "Text2" << QStringLiteral("横軸の単位");
    QTest::newRow("units: OK") << u << "Command1" << QStringLiteral("OK");
    QTest::newRow("units: Cancel") << u << "Command2" << QStringLiteral("Cancel");
}

void TestA11y::names()
{
    QFETCH(QString, window);
    QFETCH(QString, objectName);
    QFETCH(QString, expected);

    Fixture f(window);
    QVERIFY(f.window);
    const auto found = f.window->findChildren<QWidget*>(objectName);
    QVERIFY2(found.size() == 1, qPrintable(QStringLiteral("%1 controls named %2")
                                               .arg(found.size())
                                               .arg(objectName)));
    QCOMPARE(AccessibleName(found.first()), expected);
}

void TestA11y::everyControlNamed_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("main window") << QStringLiteral("main");
    QTest::newRow("point table window") << QStringLiteral("table");
    QTest::newRow("unit names dialog") << QStringLiteral("units");
}

void TestA11y::everyControlNamed()
{
    QFETCH(QString, window);

    Fixture f(window);
    QVERIFY(f.window);
    // The save/load area too: expanded, so that what is hidden at first is in the sweep.
    if (auto* form2 = qobject_cast<Form2*>(f.window.get()))
        form2->Menu2()->trigger();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    const QStringList missing = Unnamed(f.window.get());
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
}

void TestA11y::menus_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("main window")
        << QStringLiteral("main")
        << QStringList{QStringLiteral("メニュー"), QStringLiteral("  各種設定"),
                       QStringLiteral("  終了")};
    QTest::newRow("point table window")
        << QStringLiteral("table")
        << QStringList{QStringLiteral("メニュー"), QStringLiteral("  座標データのクリア"),
                       QStringLiteral("  データのセーブ・ロード")};
}

void TestA11y::menus()
{
    QFETCH(QString, window);
    QFETCH(QStringList, expected);

    Fixture f(window);
    auto* main = qobject_cast<QMainWindow*>(f.window.get());
    QVERIFY(main);
    QCOMPARE(MenuNames(main), expected);
}

void TestA11y::tableCellNamesFollowNoScroll()
{
    // The names count screen rows, which is what a user hears and sees; scrolling the table
    // under them must not rename the cells or leave two cells with one name.
    PointTable table;
    auto form2 = std::make_unique<Form2>(table);
    form2->SetScrollValue(37);
    QStringList names;
    for (int r = 0; r < 5; ++r)
        names << AccessibleName(form2->Pname(r)) << AccessibleName(form2->Xbar(r))
              << AccessibleName(form2->Ybar(r));
    QCOMPARE(names.size(), 15);
    QCOMPARE(names.at(0), QStringLiteral("点の名前 1"));
    QCOMPARE(names.at(14), QStringLiteral("縦軸の座標 5"));
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 15);
}

void TestA11y::namesFollowCaptions()
{
    // Captions that change while the program runs: the plotted point names and the unit
    // captions the dialog writes. A name set once at creation would go stale here.
    PointTable table;
    QVERIFY(table.SetRow(0, PointRow{QStringLiteral("点A"), 1.5, 2.0f}));
    QVERIFY(table.SetRow(1, PointRow{QStringLiteral("B"), -2.0, 0.5f}));
    QVERIFY(table.SetLastRow(1));
    Form1 form1(table);
    form1.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form1));

    QTest::mouseClick(form1.Command5(), Qt::LeftButton);
    QTest::mouseClick(form1.Option1(), Qt::LeftButton);
    QVERIFY(form1.PointLabel(1) && form1.PointLabel(2));
    QVERIFY(form1.PointLabel(1)->isVisible());
    QCOMPARE(AccessibleName(form1.PointLabel(1)), QStringLiteral("点A"));
    QCOMPARE(AccessibleName(form1.PointLabel(2)), QStringLiteral("B"));
    QStringList missing = Unnamed(&form1);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));

    form1.Menu1()->trigger();
    auto* form3 = qobject_cast<Form3*>(form1.UnitNamesDialog());
    QVERIFY(form3);
    form3->Text1()->setText(QStringLiteral("秒"));
    form3->Text2()->setText(QStringLiteral("メートル"));
    QTest::mouseClick(form3->Command1(), Qt::LeftButton);
    QCOMPARE(form1.Label2()->text(), QStringLiteral("秒"));
    QCOMPARE(AccessibleName(form1.Label2()), QStringLiteral("秒"));
    QCOMPARE(AccessibleName(form1.Label4()), QStringLiteral("メートル"));
}

void TestA11y::sweepFindsNamelessControls()
{
    // The sweep itself must see through to a box or button nobody named.
    QWidget window;
    auto* named = new QLineEdit(&window);
    named->setObjectName(QStringLiteral("named"));
    named->setAccessibleName(QStringLiteral("名前"));
    (new QLineEdit(&window))->setObjectName(QStringLiteral("bare"));
    auto* blank = new QPushButton(&window);
    blank->setObjectName(QStringLiteral("blank"));
    QCOMPARE(Unnamed(&window),
             (QStringList{QStringLiteral("QLineEdit \"bare\""),
                          QStringLiteral("QPushButton \"blank\"")}));
}

QTEST_MAIN(TestA11y)
#include "tst_a11y.moc"
