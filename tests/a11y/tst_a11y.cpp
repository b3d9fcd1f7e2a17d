// Every control of the three windows tells assistive technology what it is: its caption, or
// for a cell, the column and the screen row ("点の名前 1"). Names are read the way a screen
// reader reads them, through QAccessible, not from the widget properties.

#include "data/pointtable.h"
#include "graph/form1.h"
#include "table/form2.h"
#include "ui/textbox.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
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

template <typename T>
T* Child(QWidget* window, const QString& objectName)
{
    return window->findChild<T*>(objectName);
}

} // namespace

class TestA11y : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tableNames_data();
    void tableNames();
    void tableEveryControlNamed();
    void tableMenu();
    void tableCellNamesFollowNoScroll();
};

void TestA11y::tableNames_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("expected");

    for (int r = 0; r < 5; ++r) {
        const QString n = QString::number(r + 1);
        QTest::addRow("name cell %d", r + 1) << QStringLiteral("Pname(%1)").arg(r)
                                             << QStringLiteral("点の名前 ") + n;
        QTest::addRow("x cell %d", r + 1) << QStringLiteral("Xbar(%1)").arg(r)
                                          << QStringLiteral("横軸の座標 ") + n;
        QTest::addRow("y cell %d", r + 1) << QStringLiteral("Ybar(%1)").arg(r)
                                          << QStringLiteral("縦軸の座標 ") + n;
    }
    QTest::newRow("name heading") << "Label1" << QStringLiteral("点の名前");
    QTest::newRow("x heading") << "Label17" << QStringLiteral("横軸の座標");
    QTest::newRow("y heading") << "Label18" << QStringLiteral("縦軸の座標");
    QTest::newRow("scroll bar") << "VScroll1" << QStringLiteral("表示する行の位置");
    QTest::newRow("data name label") << "Label19" << QStringLiteral("保存するデータの名前");
    QTest::newRow("data name box") << "Text1" << QStringLiteral("保存するデータの名前");
    QTest::newRow("save button") << "Command1" << QStringLiteral("データを保存する");
    QTest::newRow("load button") << "Command2" << QStringLiteral("データを読み出す");
    QTest::newRow("file list") << "File1" << QStringLiteral("読み出すファイルの一覧");
}

void TestA11y::tableNames()
{
    QFETCH(QString, objectName);
    QFETCH(QString, expected);

    PointTable table;
    auto* form2 = new Form2(table);
    std::unique_ptr<Form2> owner(form2);
    QWidget* widget = Child<QWidget>(form2, objectName);
    QVERIFY2(widget, qPrintable(objectName + QStringLiteral(" not found")));
    QCOMPARE(AccessibleName(widget), expected);
}

void TestA11y::tableEveryControlNamed()
{
    PointTable table;
    std::unique_ptr<Form2> form2(new Form2(table));
    // The save/load area too: expanded, so that what is hidden at first is in the sweep.
    form2->Menu2()->trigger();
    form2->show();
    QVERIFY(QTest::qWaitForWindowExposed(form2.get()));
    const QStringList missing = Unnamed(form2.get());
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
}

void TestA11y::tableMenu()
{
    PointTable table;
    std::unique_ptr<Form2> form2(new Form2(table));
    QCOMPARE(MenuNames(form2.get()),
             (QStringList{QStringLiteral("メニュー"), QStringLiteral("  座標データのクリア"),
                          QStringLiteral("  データのセーブ・ロード")}));
}

void TestA11y::tableCellNamesFollowNoScroll()
{
    // The names count screen rows, which is what a user hears and sees; scrolling the table
    // under them must not rename the cells or leave two cells with one name.
    PointTable table;
    std::unique_ptr<Form2> form2(new Form2(table));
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

QTEST_MAIN(TestA11y)
#include "tst_a11y.moc"
