// Text boxes: the key codes and character codes they raise before their own handling.

#include "data/pointtable.h"
#include "ui/textbox.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace vantile;

class TestTextBox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row sends one key to a fresh box; the columns give the event and the codes expected
    // back.
    void keyCodes_data();
    void keyCodes();
    void inputMethodRaisesNoKeys();
    void textBoxKeepsLongText();
};

void TestTextBox::keyCodes_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<int>("charCode"); // -1: no key press
    const Qt::KeyboardModifiers none;
    // An arrow key carries no text, so only KeyDown is expected. Shift must show in the modifiers
    // and leave the code at 40.
    QTest::newRow("up") << int(Qt::Key_Up) << none << QString() << 38 << -1;
    QTest::newRow("down") << int(Qt::Key_Down) << none << QString() << 40 << -1;
    QTest::newRow("shift down") << int(Qt::Key_Down) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                << QString() << 40 << -1;
    QTest::newRow("left") << int(Qt::Key_Left) << none << QString() << 37 << -1;
    QTest::newRow("right") << int(Qt::Key_Right) << none << QString() << 39 << -1;
    QTest::newRow("return") << int(Qt::Key_Return) << none << QStringLiteral("\r") << 13 << 13;
    QTest::newRow("keypad enter") << int(Qt::Key_Enter)
                                  << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                  << QStringLiteral("\r") << 13 << 13;
    // The key code names the key and the character code the text it makes: A without Shift is 65
    // as a key but 97, 'a', as a character.
    QTest::newRow("letter") << int(Qt::Key_A) << none << QStringLiteral("a") << 65 << 97;
    QTest::newRow("shifted letter") << int(Qt::Key_Z) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                    << QStringLiteral("Z") << 90 << 90;
    QTest::newRow("digit") << int(Qt::Key_5) << none << QStringLiteral("5") << 53 << 53;
    // The keypad changes the key code only: 7 there is 103, not 55, while its character stays '7',
    // 55.
    QTest::newRow("keypad digit") << int(Qt::Key_7) << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                  << QStringLiteral("7") << 103 << 55;
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << none << QStringLiteral("\b") << 8 << 8;
    // Delete brings a text, \x7f, and still must raise no KeyPress; Backspace, with \b, must raise
    // one.
    QTest::newRow("delete") << int(Qt::Key_Delete) << none << QStringLiteral("\x7f") << 46 << -1;
}

void TestTextBox::keyCodes()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, text);
    QFETCH(int, keyCode);
    QFETCH(int, charCode);

    // The 4 is the index that both signals must hand back as their first argument.
    TextBox box(nullptr, 4);
    box.setText(QStringLiteral("12"));
    QStringList order;
    // Both handlers note the box's text at the moment of the signal. "[12]" in the log therefore
    // proves that the key had not yet edited the text.
    connect(&box, &TextBox::KeyDown, &box,
            [&](int index, int code, Qt::KeyboardModifiers shift) {
                order.append(QStringLiteral("down %1 %2 %3 [%4]")
                                 .arg(index).arg(code).arg(int(shift)).arg(box.text()));
            });
    connect(&box, &TextBox::KeyPress, &box, [&](int index, int code) {
        order.append(QStringLiteral("press %1 %2 [%3]").arg(index).arg(code).arg(box.text()));
    });

    // sendEvent returns after the event is handled, so the log is complete by the next line. It
    // goes straight to the box, which needs neither a window nor the focus.
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&box, &event);

    // The keypad bit is taken out of the expected modifiers. Keypad 7 should log "down 4 103 0
    // [12]" and then "press 4 55 [12]"; comparing whole lists also catches a missing, extra or
    // swapped signal.
    QStringList expected{QStringLiteral("down 4 %1 %2 [12]")
                             .arg(keyCode)
                             .arg(int(modifiers & ~Qt::KeypadModifier))};
    if (charCode >= 0)
        expected.append(QStringLiteral("press 4 %1 [12]").arg(charCode));
    QCOMPARE(order, expected);
    // The box's own handling runs afterwards.
    if (key == Qt::Key_A || key == Qt::Key_5)
        QCOMPARE(box.text(), QStringLiteral("12") + text);
}

void TestTextBox::inputMethodRaisesNoKeys()
{
    TextBox box(nullptr, 0);
    QSignalSpy down(&box, &TextBox::KeyDown);
    QSignalSpy press(&box, &TextBox::KeyPress);
    // Text still being composed comes first, then the commit, which alone puts a character into
    // text(). Neither is a key event, so both spies must stay at 0.
    QInputMethodEvent compose(QStringLiteral("てん"), {});
    QApplication::sendEvent(&box, &compose);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("点"));
    QApplication::sendEvent(&box, &commit);
    QCOMPARE(box.text(), QStringLiteral("点"));
    QCOMPARE(down.count(), 0);
    QCOMPARE(press.count(), 0);
}

void TestTextBox::textBoxKeepsLongText()
{
    // The longest name that a point file gives is kept whole, and the box takes no more:
    // every caret blink lays out the whole text.
    QWidget window;
    auto* box = new TextBox(&window);
    const QString longName(PointTable::MaxNameLength, QChar(u'点'));
    box->setText(longName);
    QCOMPARE(box->text(), longName);
    // The caret goes to the end with nothing selected. Over a selection the key would replace text
    // and so fit within the limit.
    box->end(false);
    QTest::keyClicks(box, QStringLiteral("A"));
    QCOMPARE(box->text(), longName);
    // One character too many through setText is cut off at the end, so the first MaxNameLength
    // characters remain.
    box->setText(longName + u'A');
    QCOMPARE(box->text(), longName);
}

std::unique_ptr<QObject> MakeTextBoxTest()
{
    return std::make_unique<TestTextBox>();
}

#include "tst_textbox.moc"
