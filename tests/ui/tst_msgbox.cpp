// The message box: its icons, buttons and answers, and the window it gives the activation back to.

#include "tests/support/boxanswerer.h"
#include "tests/support/widgettest.h"
#include "ui/msgbox.h"

#include <QMessageBox>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace vantile;
using vantile::test::Activate;

// Puts up one message box per row of msgBoxReal_data and checks both sides of the call: the answer
// MsgBox returns, and the text, title, icon and button captions the answerer saw while the box was
// open. At the end the window that owns the box must be active again.
class TestMsgBox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void msgBoxReal_data();
    void msgBoxReal();
};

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

    QWidget window;
    window.resize(200, 100);
    auto* child = new QWidget(&window);
    // The window has to be active before the box opens, or the last check would have no activation
    // to see returned.
    QVERIFY(Activate(&window));
    // Must exist before MsgBox is called: that call returns only with an answer, so the box has to
    // be answered while it is still running.
    test::BoxAnswerer answerer{QMessageBox::StandardButton(press)};
    const int result = MsgBox(child, prompt, style, title);
    // Comes first because a failed comparison leaves the test, and first() must not be called on
    // an empty list.
    QCOMPARE(answerer.Boxes().size(), 1);
    QCOMPARE(result, answer);
    const test::SeenBox& box = answerer.Boxes().first();
    QCOMPARE(box.text, prompt);
    QCOMPARE(box.title, title);
    QCOMPARE(int(box.icon), icon);
    QCOMPARE(box.captions, buttons);
    QTRY_VERIFY(window.isActiveWindow());
}

std::unique_ptr<QObject> MakeMsgBoxTest()
{
    return std::make_unique<TestMsgBox>();
}

#include "tst_msgbox.moc"
