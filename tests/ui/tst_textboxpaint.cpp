// A text box with a long text paints only the part in view, and it looks as QLineEdit
// draws the same text: both are drawn side by side and compared pixel for pixel.

#include "data/pointtable.h"
#include "app/startup.h"
#include "ui/controls.h"
#include "ui/textbox.h"

#include <QImage>
#include <QLineEdit>
#include <QtGui/qtguiglobal.h>
#if QT_CONFIG(picture)
#include <QPicture>
#endif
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
        QTest::addColumn<bool>("partOnly"); // painted from the part in view
        const QString name = LongName();
        const int end = int(name.size());
        QTest::newRow("its start") << name << 0 << -1 << 0 << true;
        QTest::newRow("its middle") << name << 16000 << -1 << 0 << true;
        QTest::newRow("its end") << name << end << -1 << 0 << true;
        QTest::newRow("all of it selected") << name << 0 << 0 << end << true;
        QTest::newRow("a selection that ends in view") << name << 0 << 0 << 3 << true;
        QTest::newRow("a selection in the middle of the view") << name << 0 << 2 << 3 << true;
        // QLineEdit shows control characters as blanks; a pair of surrogates is one glyph.
        static constexpr char16_t controls[] = u"A\x01\0B\U0002000B\x1B";
        QTest::newRow("controls, NUL and a character beyond the BMP")
            << QString::fromUtf16(controls, std::size(controls) - 1).repeated(5000) << 9 << -1 << 0 << true;
        // Parts of these would not lay out as they do in the whole (a tab stops at a place
        // counted from the line's start), left of the caret, which ends the view: QLineEdit draws them.
        QTest::newRow("a tab in view")
            << QString(name).insert(15996, QStringLiteral("A\tB")).left(end) << 16000 << -1 << 0 << false;
        QTest::newRow("right to left in view")
            << QString(name).insert(15994, QStringLiteral("שלום 12")).left(end) << 16000 << -1 << 0 << false;
    }

    void longTextAsQLineEditDrawsIt()
    {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(int, selectionStart);
        QFETCH(int, selectionLength);
        QFETCH(bool, partOnly);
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
        // The first paint may still be QLineEdit's own: it sets where the text stands.
        (void)box->grab();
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

        // What one paint records: QLineEdit's holds every glyph of the text.
#if QT_CONFIG(picture)
        QPicture picture;
        box->render(&picture);
        if (partOnly)
            QVERIFY2(picture.size() < uint(text.size()), qPrintable(QString::number(picture.size())));
#else
        if (partOnly)
            QSKIP("drawn as QLineEdit draws it; this Qt has no QPicture to tell which of the two drew it");
#endif
    }
};

QTEST_MAIN(TextBoxPaintTest)
#include "tst_textboxpaint.moc"
