// A text box with the longest name a cell holds shows it as the standard line edit does,
// at its start, in its middle and at its end, with a selection, with controls and with
// text that the toolkit lays out specially: both are drawn side by side and compared
// pixel for pixel.

#include "tests/support/testmain.h"
#include "data/pointtable.h"
#include "app/startup.h"
#include "ui/controls.h"
#include "ui/textbox.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <iterator>

using namespace vantile;

namespace {

// The longest name a cell holds: 点 and ASCII, with a half-width kana now and then.
QString LongName()
{
    QString text;
    for (int i = 0; i < PointTable::MaxNameLength; ++i)
        text += QChar(i % 7 == 0 ? u'点' : i % 11 == 0 ? u'ｱ' : i % 5 == 0 ? u'A' : u'N');
    return text;
}

} // namespace

class TextBoxPaintTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { InstallFonts(); }

    void longTextAsQLineEditDrawsIt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("selectionStart"); // -1: none
        QTest::addColumn<int>("selectionLength");
        const QString name = LongName();
        const int end = int(name.size());
        QTest::newRow("its start") << name << 0 << -1 << 0;
        QTest::newRow("its middle") << name << 16000 << -1 << 0;
        QTest::newRow("its end") << name << end << -1 << 0;
        QTest::newRow("all of it selected") << name << 0 << 0 << end;
        QTest::newRow("a selection that ends in view") << name << 0 << 0 << 3;
        QTest::newRow("a selection in the middle of the view") << name << 0 << 2 << 3;
        // QLineEdit shows control characters as blanks; a pair of surrogates is one glyph.
        static constexpr char16_t controls[] = u"A\x01\0B\U0002000B\x1B";
        QTest::newRow("controls, NUL and a character beyond the BMP")
            << QString::fromUtf16(controls, std::size(controls) - 1).repeated(5000) << 9 << -1 << 0;
        // A tab stops at a place counted from the line's start, and right-to-left text is
        // reordered: both left of the caret, which ends the view.
        QTest::newRow("a tab in view")
            << QString(name).insert(15996, QStringLiteral("A\tB")).left(end) << 16000 << -1 << 0;
        QTest::newRow("right to left in view")
            << QString(name).insert(15994, QStringLiteral("שלום 12")).left(end) << 16000 << -1 << 0;
    }

    void longTextAsQLineEditDrawsIt()
    {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(int, selectionStart);
        QFETCH(int, selectionLength);
        QWidget window;
        auto* box = new TextBox(&window);
        auto* plain = new QLineEdit(&window);
        auto* away = new QPushButton(QStringLiteral("away"), &window);
        for (QLineEdit* edit : {static_cast<QLineEdit*>(box), plain}) {
            edit->setFont(JapaneseFont(12, true));
            edit->resize(98, 26); // a name cell
        }
        plain->move(0, 40);
        away->move(0, 80);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // The same history for both: the text, the caret, a selection, the focus in and then
        // out to a menu, which keeps the selection.
        for (QLineEdit* edit : {static_cast<QLineEdit*>(box), plain}) {
            edit->setText(text);
            edit->setCursorPosition(cursor);
            QApplication::processEvents();
            if (selectionStart >= 0)
                edit->setSelection(selectionStart, selectionLength);
            edit->setFocus();
            QTRY_VERIFY(edit->hasFocus());
            away->setFocus(Qt::PopupFocusReason);
            QTRY_VERIFY(away->hasFocus());
            QCOMPARE(edit->hasSelectedText(), selectionStart >= 0);
        }
        const QImage drawn = box->grab().toImage();
        const QImage expected = plain->grab().toImage();
        QCOMPARE(drawn.size(), expected.size());
        int differing = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x)
                differing += drawn.pixel(x, y) != expected.pixel(x, y);
        }
        if (differing != 0) {
            drawn.save(QStringLiteral("textbox-drawn.png"));
            expected.save(QStringLiteral("textbox-expected.png"));
        }
        QCOMPARE(differing, 0);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    TextBoxPaintTest test;
    return vantile::test::Finish(QTest::qExec(&test, argc, argv));
}
#include "tst_textboxpaint.moc"
