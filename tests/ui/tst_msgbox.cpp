// The message box: its icons, buttons and answers, and the window it gives the activation back to.

#include "tests/support/boxanswerer.h"
#include "tests/support/widgettest.h"
#include "ui/msgbox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace vantile;
using vantile::test::Activate;

class TestMsgBox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void msgBoxReal_data();
    void msgBoxReal();
    void openBoxAnswersLater_data();
    void openBoxAnswersLater();
    void openBoxBlocksOtherWindows();
    void openBoxGoesWithItsWindow();
};

namespace {

// The browser's form of the box for one test: MsgBox returns with the box open.
struct OpenBoxes {
    OpenBoxes() { SetMsgBoxWaits(false); }
#ifdef Q_OS_WASM
    ~OpenBoxes() = default;
#else
    ~OpenBoxes() { SetMsgBoxWaits(true); }
#endif
};

} // namespace

void TestMsgBox::msgBoxReal_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("press"); // QMessageBox::NoButton closes the box
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("title");
    const QStringList ok{"OK"};
    const QStringList okCancel{"OK", "キャンセル"};
    // Qt Test wants a row value to have exactly its column's type, so the enumerators become int
    // here and in the icon casts; the test turns press back into a StandardButton.
    const int pressOk = QMessageBox::Ok;
    const int pressCancel = QMessageBox::Cancel;
    const int close = QMessageBox::NoButton;
    // Markup in a prompt (a typed file name) is shown as it is.
    const QString saved = QStringLiteral("ファイル名「<b>点</b>」で、保存しました");
    const QString savedTitle = QStringLiteral("保存完了！");
    QTest::newRow("exclamation, OK") << 48 << pressOk << MsgBoxOk
                                     << int(QMessageBox::Warning) << ok << saved << savedTitle;
    // Closing a box with OK alone answers OK, while the closed question below, which has two
    // buttons, answers Cancel.
    QTest::newRow("exclamation, closed") << 48 << close << MsgBoxOk
                                         << int(QMessageBox::Warning) << ok << saved << savedTitle;
    QTest::newRow("question, OK") << 33 << pressOk << MsgBoxOk
                                  << int(QMessageBox::Question) << okCancel << saved << savedTitle;
    QTest::newRow("question, Cancel") << 33 << pressCancel << MsgBoxCancel
                                      << int(QMessageBox::Question) << okCancel << saved << savedTitle;
    QTest::newRow("question, closed") << 33 << close << MsgBoxCancel
                                      << int(QMessageBox::Question) << okCancel << saved << savedTitle;
    // The load's own question, as the table window asks it.
    QTest::newRow("the load's question, Cancel")
        << 33 << pressCancel << MsgBoxCancel << int(QMessageBox::Question) << okCancel
        << QStringLiteral("ファイルpoint.kqを読み出します") << QStringLiteral("ファイルの読み出し");
}

void TestMsgBox::msgBoxReal()
{
    QFETCH(int, style);
    QFETCH(int, press);
    QFETCH(int, answer);
    QFETCH(int, icon);
    QFETCH(QStringList, buttons);
    QFETCH(QString, prompt);
    QFETCH(QString, title);
#ifdef Q_OS_WASM
    QSKIP("in the browser no message box waits (its handler runs inside the browser's event); "
          "openBoxAnswersLater tests the box there");
#endif

    QWidget window;
    window.resize(200, 100);
    auto* child = new QWidget(&window);
    QVERIFY(Activate(&window));
    test::BoxAnswerer answerer{QMessageBox::StandardButton(press)};
    int result = 0;
    MsgBox(child, prompt, style, title, [&](int answered) { result = answered; });
    // The box waited for its answer, and told it before MsgBox returned.
    QCOMPARE(answerer.Boxes().size(), 1);
    QCOMPARE(result, answer);
    const test::SeenBox& box = answerer.Boxes().first();
    QCOMPARE(box.text, prompt);
    QCOMPARE(box.title, title);
    QCOMPARE(int(box.icon), icon);
    QCOMPARE(box.captions, buttons);
    QTRY_VERIFY(window.isActiveWindow());
}

void TestMsgBox::openBoxAnswersLater_data()
{
    msgBoxReal_data();
}

void TestMsgBox::openBoxAnswersLater()
{
    QFETCH(int, style);
    QFETCH(int, press);
    QFETCH(int, answer);
    QFETCH(int, icon);
    QFETCH(QStringList, buttons);
    QFETCH(QString, prompt);
    QFETCH(QString, title);

    const OpenBoxes open;
    QWidget window;
    window.resize(200, 100);
    auto* child = new QWidget(&window);
    QVERIFY(Activate(&window));
    test::BoxAnswerer answerer{QMessageBox::StandardButton(press)};
    QList<int> answers;
    MsgBox(child, prompt, style, title, [&](int answered) { answers.append(answered); });
    // Back at once, the box still open and modal to the whole program.
    QVERIFY(answers.isEmpty());
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    QVERIFY(box);
    QCOMPARE(box->windowModality(), Qt::ApplicationModal);
    QTRY_COMPARE(answers.size(), 1);
    QCOMPARE(answers.first(), answer);
    QCOMPARE(answerer.Boxes().size(), 1);
    const test::SeenBox& seen = answerer.Boxes().first();
    QCOMPARE(seen.text, prompt);
    QCOMPARE(seen.title, title);
    QCOMPARE(int(seen.icon), icon);
    QCOMPARE(seen.captions, buttons);
    QTRY_VERIFY(window.isActiveWindow());
    // The answered box is gone, and answers once only.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QTest::qWait(50);
    QCOMPARE(answers.size(), 1);
}

// While the open box waits, a click into another window of the program reaches nothing, as
// the window system delivers it.
void TestMsgBox::openBoxBlocksOtherWindows()
{
    const OpenBoxes open;
    QWidget window;
    window.resize(200, 100);
    QWidget other;
    other.resize(200, 100);
    auto* button = new QPushButton(QStringLiteral("x"), &other);
    int clicks = 0;
    connect(button, &QPushButton::clicked, [&] { ++clicks; });
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    QVERIFY(Activate(&window));
    bool answered = false;
    MsgBox(&window, QStringLiteral("ファイルpoint.kqを読み出します"), MsgBoxQuestionOkCancel,
           QStringLiteral("ファイルの読み出し"), [&](int) { answered = true; });
    QTRY_VERIFY(QApplication::activeModalWidget());
    const QPoint centre = button->mapTo(&other, button->rect().center());
    QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, centre);
    QCOMPARE(clicks, 0);
    QVERIFY(!answered);
    test::BoxAnswerer answerer{QMessageBox::Ok};
    QTRY_VERIFY(answered);
    QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, centre);
    QCOMPARE(clicks, 1);
}

// A box whose window is closed meanwhile goes with it, and nothing after it runs.
void TestMsgBox::openBoxGoesWithItsWindow()
{
    const OpenBoxes open;
    auto* window = new QWidget;
    window->resize(200, 100);
    QVERIFY(Activate(window));
    bool answered = false;
    MsgBox(window, QStringLiteral("ファイル名「point」で、保存しました"), MsgBoxExclamationOk,
           QStringLiteral("保存完了！"), [&](int) { answered = true; });
    QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    QVERIFY(box);
    delete window;
    QVERIFY(!box);
    QTest::qWait(50);
    QVERIFY(!answered);
}

std::unique_ptr<QObject> MakeMsgBoxTest()
{
    return std::make_unique<TestMsgBox>();
}

#include "tst_msgbox.moc"
