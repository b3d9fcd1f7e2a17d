/*
 * Drives the Form3 dialog with simulated keys and clicks and checks what it writes to the two
 * captions it was given. Before each test init builds a fresh MainCaptions, Open creates the
 * dialog on its labels and activates it, and cleanup destroys the dialog ahead of the labels. Most
 * behaviour tests then type into both boxes, send one key or click, and compare captions, box
 * texts and visibility. The dialog is held by a QPointer, so a test can tell a hidden dialog from
 * a deleted one.
 */
#include "tests/support/testmain.h"
#include "tests/support/widgettest.h"
#include "ui/accessible.h"
#include "app/startup.h"
#include "ui/controls.h"
#include "ui/label.h"
#include "ui/textbox.h"
#include "ui/twips.h"
#include "units/form3.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace vantile;
using vantile::test::Activate;

namespace {

// No test types this text, so a caption that still equals it shows that nothing was copied.
const QString Cm = QStringLiteral("ｃｍ");

/// Stands for the main window: its two unit captions, vertical and horizontal.
struct MainCaptions {
    // Parent and owner of both labels. A label deleted earlier leaves the window's child list, so
    // it is not deleted twice.
    QWidget window;
    QPointer<Label> vertical;
    QPointer<Label> horizontal;

    MainCaptions()
    {
        vertical = new Label(&window);
        horizontal = new Label(&window);
        for (Label* label : {vertical.data(), horizontal.data()}) {
            label->setFont(JapaneseFont(9.75, true));
            label->SetBackColor(Qt::white);
            label->SetCaption(Cm);
        }
        PlaceTwips(vertical, 1920, 6720, 1575, 255);
        PlaceTwips(horizontal, 5280, 6720, 1575, 255);
    }
};

// Replaces the text of a box through key events. A failed check returns from this helper only: the
// test is marked as failed, but by default its caller runs on.
void Type(TextBox* box, const QString& text)
{
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    // Typing alone would replace a selection, but an empty text sends no key, so Backspace is what
    // clears the box then.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    // keyClicks takes Latin-1 only; a unit name is often Japanese.
    for (const QChar c : text) {
        // The line edit inserts the event's text, so the key code does not matter. One UTF-16 unit
        // goes per press: "時間" and an ideographic space make three presses. A character outside
        // the BMP would be split into its surrogates.
        QTest::sendKeyEvent(QTest::Press, box, Qt::Key_unknown, QString(c), {});
        QTest::sendKeyEvent(QTest::Release, box, Qt::Key_unknown, QString(c), {});
    }
    QCOMPARE(box->text(), text);
}

/// Sends a key through the focus, as the keyboard does.
void KeyToFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    // With no widget given, QTest looks for a keyboard grabber, an open popup and then the focus
    // widget. The cast picks the QWidget overload, since a bare nullptr would fit QWindow too.
    QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
}

} // namespace

class TestUnits : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest knows these three slots by name: the first runs once, the other two around each test
    // function and each of its data rows.
    void initTestCase();
    void init();
    void cleanup();

    void creation();
    void layout_data();
    void layout();
    void instructionsFitTheirLabel();
    void controlsStayOnResize();
    void accessibleNames_data();
    void accessibleNames();
    void tabOrder();
    void ok_data();
    void ok();
    void cancelKeepsTexts();
    void enterInVerticalBoxOnlyMovesFocus_data();
    void enterInVerticalBoxOnlyMovesFocus();
    void enterInHorizontalBoxIsOk_data();
    void enterInHorizontalBoxIsOk();
    void enterAndEscapeElsewhereDoNothing_data();
    void enterAndEscapeElsewhereDoNothing();
    void shownAgainKeepsTexts();
    void closeBoxDiscardsAndCopiesNothing();
    void okAfterCaptionsDestroyed();
    void screenshot();

private:
    Form3* Open();

    // Tests may reset this early to destroy the labels under an open dialog.
    std::unique_ptr<MainCaptions> m_main;
    // Does not own the dialog, which deletes itself when closed; the pointer then becomes null.
    QPointer<Form3> m_form;
};

void TestUnits::initTestCase()
{
    InstallFonts();
    InstallAppIcon();
    InstallAccessibleFactory();
}

void TestUnits::init()
{
    m_main = std::make_unique<MainCaptions>();
}

// Runs after a failed test too, so both pointers may be null here; deleting null does nothing. The
// dialog goes first, while the labels it was given still exist.
void TestUnits::cleanup()
{
    delete m_form;
    m_main.reset();
}

// Gives null when the window does not become active, so that QVERIFY(Open()) ends the test. m_form
// is set even then, which lets cleanup delete the dialog. A second call overwrites m_form, so the
// earlier dialog must be gone by then.
Form3* TestUnits::Open()
{
    m_form = new Form3(m_main->vertical, m_main->horizontal);
    return Activate(m_form) ? m_form.data() : nullptr;
}

void TestUnits::creation()
{
    QVERIFY(Open());
    QVERIFY(m_form->isWindow());
    QVERIFY(!m_form->parentWidget());
    // Closing destroys the dialog, whereas hiding keeps it with its texts. The tests of OK, Cancel
    // and the close box rest on this difference.
    QVERIFY(m_form->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(m_form->windowTitle(), QStringLiteral("各種設定"));
    QVERIFY(!m_form->windowIcon().isNull());
    QCOMPARE(m_form->size(), QSize(TwipsToPixels(2505), TwipsToPixels(4080)));
    // An ordinary frame: resizable, and no decoration taken away.
    QVERIFY(m_form->minimumSize() != m_form->maximumSize());
    QVERIFY(!m_form->windowFlags().testFlag(Qt::CustomizeWindowHint));

    // Empty boxes although the main window's captions read "ｃｍ".
    QCOMPARE(m_form->Text1()->text(), QString());
    QCOMPARE(m_form->Text2()->text(), QString());
    QCOMPARE(m_main->vertical->Caption(), Cm);
    // Focus arrives with the activation events, so it is awaited rather than compared at once.
    QTRY_COMPARE(QApplication::focusWidget(), m_form->Text1());

    // A focused QPushButton with either flag is clicked by Enter, which
    // enterAndEscapeElsewhereDoNothing rules out.
    for (QPushButton* button : {m_form->Command1(), m_form->Command2()}) {
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
    }
}

void TestUnits::layout_data()
{
    QTest::addColumn<QString>("name");
    // Carries x, y, width and height in twips; layout() converts them before comparing.
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<double>("pointSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QColor>("back");

    // An invalid colour fills the column for boxes and buttons, whose background is not compared.
    const QColor none;
    QTest::newRow("Label1") << "Label1" << QRect(120, 1320, 1455, 255)
                            << QStringLiteral("●縦軸の単位") << 12.0 << false << QColor(Qt::white);
    QTest::newRow("Text1") << "Text1" << QRect(240, 1680, 2055, 375) << QString() << 12.0 << true
                           << none;
    QTest::newRow("Label2") << "Label2" << QRect(120, 2400, 1455, 255)
                            << QStringLiteral("●横軸の単位") << 12.0 << false << QColor(Qt::white);
    QTest::newRow("Text2") << "Text2" << QRect(240, 2760, 2055, 375) << QString() << 12.0 << true
                           << none;
    QTest::newRow("Command1") << "Command1" << QRect(120, 3480, 975, 495) << "OK" << 9.0 << false
                              << none;
    QTest::newRow("Command2") << "Command2" << QRect(1440, 3480, 975, 495) << "Cancel" << 9.0
                              << false << none;
    // The ten ideographic spaces between the two sentences belong to the compared caption.
    QTest::newRow("Label3") << "Label3" << QRect(120, 240, 2175, 855)
                            << QStringLiteral("縦軸、横軸の単位の読みを変更します"
                                              "\u3000\u3000\u3000\u3000\u3000"
                                              "\u3000\u3000\u3000\u3000\u3000"
                                              "下のボックスに読みを入れてＯＫボタンを押してください")
                            << 9.0 << false << QColor(224, 224, 224);
}

void TestUnits::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    QFETCH(QString, caption);
    QFETCH(double, pointSize);
    QFETCH(bool, bold);
    QFETCH(QColor, back);

    QVERIFY(Open());
    // Controls are found by object name, so renaming one in the form breaks this test,
    // accessibleNames and enterAndEscapeElsewhereDoNothing.
    auto* control = m_form->findChild<QWidget*>(name);
    QVERIFY2(control, qPrintable(name));
    // geometry() is relative to the parent, so the comparison below holds only for a direct child
    // of the form.
    QCOMPARE(control->parentWidget(), m_form.data());
    QCOMPARE(control->geometry(),
             TwipsRect(twips.x(), twips.y(), twips.width(), twips.height()));

    if (auto* label = qobject_cast<Label*>(control)) {
        QCOMPARE(label->Caption(), caption);
        QCOMPARE(label->BackColor(), back);
        // Without this flag Qt does not fill a child widget with its palette's background, and the
        // colour checked above would not show.
        QVERIFY(label->autoFillBackground());
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), caption);
    } else {
        // The rows left over are text boxes. A row for another kind of control needs a branch of
        // its own, because this cast gives null for it.
        QCOMPARE(qobject_cast<TextBox*>(control)->text(), caption);
    }
    QCOMPARE(control->font().family(), QString::fromUtf16(JapaneseFamily));
    QCOMPARE(control->font().pointSizeF(), pointSize);
    QCOMPARE(control->font().bold(), bold);
}

void TestUnits::instructionsFitTheirLabel()
{
    QVERIFY(Open());
    Label* label = m_form->Label3();
    // Wrapping must be on for heightForWidth to count the lines into which the caption breaks.
    QVERIFY(label->wordWrap());
    // The wrapped caption must need no more height than the label has.
    QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
             qPrintable(QStringLiteral("needs %1 px, has %2")
                            .arg(label->heightForWidth(label->width()))
                            .arg(label->height())));
    // The headings' line box is a pixel taller than the label; their ink must fit.
    for (Label* head : {m_form->Label1(), m_form->Label2()}) {
        // The tight rectangle covers the drawn glyphs only, without the font's spare ascent and
        // descent. The width is still judged by the size hint.
        const QRect ink = head->fontMetrics().tightBoundingRect(head->Caption());
        QVERIFY2(head->sizeHint().width() <= head->width() && ink.height() <= head->height(),
                 qPrintable(QStringLiteral("%1: %2 x %3 in %4 x %5")
                                .arg(head->Caption())
                                .arg(head->sizeHint().width())
                                .arg(ink.height())
                                .arg(head->width())
                                .arg(head->height())));
    }
}

void TestUnits::controlsStayOnResize()
{
    QVERIFY(Open());
    // Direct children only, because a control may have inner widgets of its own. Seven are three
    // labels, two boxes and two buttons.
    const QList<QWidget*> controls = m_form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QCOMPARE(controls.size(), 7);
    QList<QRect> before;
    for (QWidget* control : controls)
        before << control->geometry();
    // Wider and lower at once, so a control that follows either edge would move. Only the width is
    // then checked to have changed.
    m_form->resize(m_form->width() * 2, m_form->height() / 2);
    QTRY_COMPARE(m_form->size().width(), TwipsToPixels(2505) * 2);
    for (int i = 0; i < controls.size(); ++i)
        QCOMPARE(controls[i]->geometry(), before[i]);
}

void TestUnits::accessibleNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("accessible");
    QTest::newRow("Label1") << "Label1" << QStringLiteral("●縦軸の単位");
    QTest::newRow("Label2") << "Label2" << QStringLiteral("●横軸の単位");
    // A box is named like its heading without the bullet, so a screen reader can tell the two
    // boxes apart.
    QTest::newRow("Text1") << "Text1" << QStringLiteral("縦軸の単位");
    QTest::newRow("Text2") << "Text2" << QStringLiteral("横軸の単位");
    QTest::newRow("Command1") << "Command1" << "OK";
    QTest::newRow("Command2") << "Command2" << "Cancel";
}

void TestUnits::accessibleNames()
{
    QFETCH(QString, name);
    QFETCH(QString, accessible);
    QVERIFY(Open());
    auto* control = m_form->findChild<QWidget*>(name);
    QVERIFY2(control, qPrintable(name));
    QCOMPARE(control->accessibleName(), accessible);
}

void TestUnits::tabOrder()
{
    QVERIFY(Open());
    QTRY_COMPARE(QApplication::focusWidget(), m_form->Text1());
    // Starts after Text1 and ends on it, so the last Tab proves that the chain wraps. Backtab from
    // there must wrap the other way, to Command2.
    const QList<QWidget*> order = {m_form->Text2(), m_form->Command1(), m_form->Command2(),
                                   m_form->Text1()};
    for (QWidget* next : order) {
        KeyToFocus(Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), next);
    }
    KeyToFocus(Qt::Key_Backtab);
    QTRY_COMPARE(QApplication::focusWidget(), m_form->Command2());
    for (Label* label : {m_form->Label1(), m_form->Label2(), m_form->Label3()})
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
}

void TestUnits::ok_data()
{
    QTest::addColumn<QString>("vertical");
    QTest::addColumn<QString>("horizontal");
    // Empty is a value like any other: the captions start as "ｃｍ" and must become empty, not stay.
    // The rows below also rule out trimming and the reading of tags or of & as a mnemonic.
    QTest::newRow("both empty") << QString() << QString();
    QTest::newRow("only vertical") << QStringLiteral("ｍ") << QString();
    QTest::newRow("only horizontal") << QString() << QStringLiteral("秒");
    QTest::newRow("both, blanks kept") << QStringLiteral(" kg ") << QStringLiteral("時間\u3000");
    QTest::newRow("looks like markup") << QStringLiteral("<b>m</b>") << QStringLiteral("a&b");
}

void TestUnits::ok()
{
    QFETCH(QString, vertical);
    QFETCH(QString, horizontal);
    QVERIFY(Open());
    Type(m_form->Text1(), vertical);
    Type(m_form->Text2(), horizontal);

    QTest::mouseClick(m_form->Command1(), Qt::LeftButton);
    QCOMPARE(m_main->vertical->Caption(), vertical);
    QCOMPARE(m_main->horizontal->Caption(), horizontal);
    // The pointer is tested first, since a deleted dialog would leave it null.
    QVERIFY2(m_form && m_form->isHidden(), "hidden, not discarded");
    QCOMPARE(m_form->Text1()->text(), vertical);
    QCOMPARE(m_form->Text2()->text(), horizontal);

    // Shown as typed: a caption that looks like markup is not rendered as such.
    for (Label* caption : {m_main->vertical.data(), m_main->horizontal.data()})
        QCOMPARE(caption->textFormat(), Qt::PlainText);
}

void TestUnits::cancelKeepsTexts()
{
    QVERIFY(Open());
    Type(m_form->Text1(), QStringLiteral("ｍ"));
    Type(m_form->Text2(), QStringLiteral("秒"));
    QTest::mouseClick(m_form->Command2(), Qt::LeftButton);
    QVERIFY(m_form && m_form->isHidden());
    QCOMPARE(m_main->vertical->Caption(), Cm);
    QCOMPARE(m_main->horizontal->Caption(), Cm);
    QCOMPARE(m_form->Text1()->text(), QStringLiteral("ｍ"));
    QCOMPARE(m_form->Text2()->text(), QStringLiteral("秒"));
}

void TestUnits::enterInVerticalBoxOnlyMovesFocus_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Return") << Qt::Key_Return << Qt::KeyboardModifiers();
    // The keypad key differs in its code and also carries a modifier, so a handler that accepts
    // only unmodified keys would miss it.
    QTest::newRow("keypad Enter") << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::KeypadModifier);
}

void TestUnits::enterInVerticalBoxOnlyMovesFocus()
{
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QVERIFY(Open());
    Type(m_form->Text1(), QStringLiteral("ｍ"));
    Type(m_form->Text2(), QStringLiteral("秒"));
    // Type left the focus in Text2. Both boxes hold new texts by now, so unchanged captions prove
    // that Enter copied neither.
    m_form->Text1()->setFocus();
    QTRY_VERIFY(m_form->Text1()->hasFocus());

    KeyToFocus(key, modifiers);
    QTRY_COMPARE(QApplication::focusWidget(), m_form->Text2());
    QVERIFY(m_form->isVisible());
    QCOMPARE(m_main->vertical->Caption(), Cm);
    QCOMPARE(m_main->horizontal->Caption(), Cm);
    QCOMPARE(m_form->Text1()->text(), QStringLiteral("ｍ"));
    QCOMPARE(m_form->Text2()->text(), QStringLiteral("秒"));
}

void TestUnits::enterInHorizontalBoxIsOk_data()
{
    // Adds the same columns and rows to this test's table, so both boxes are tried with the same
    // keys.
    enterInVerticalBoxOnlyMovesFocus_data();
}

void TestUnits::enterInHorizontalBoxIsOk()
{
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QVERIFY(Open());
    Type(m_form->Text1(), QStringLiteral("ｍ"));
    Type(m_form->Text2(), QStringLiteral("秒"));

    // The focus is still in Text2, the box typed into last. The captions are compared without
    // waiting, so the copy must happen while the key is handled.
    KeyToFocus(key, modifiers);
    QCOMPARE(m_main->vertical->Caption(), QStringLiteral("ｍ"));
    QCOMPARE(m_main->horizontal->Caption(), QStringLiteral("秒"));
    QVERIFY(m_form && m_form->isHidden());
    QCOMPARE(m_form->Text2()->text(), QStringLiteral("秒"));
}

// Enter in the two boxes is left out, as it has an effect there and is tested above.
void TestUnits::enterAndEscapeElsewhereDoNothing_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<Qt::Key>("key");
    QTest::newRow("Escape in Text1") << "Text1" << Qt::Key_Escape;
    QTest::newRow("Escape in Text2") << "Text2" << Qt::Key_Escape;
    QTest::newRow("Escape on OK") << "Command1" << Qt::Key_Escape;
    QTest::newRow("Escape on Cancel") << "Command2" << Qt::Key_Escape;
    QTest::newRow("Enter on OK") << "Command1" << Qt::Key_Return;
    QTest::newRow("Enter on Cancel") << "Command2" << Qt::Key_Return;
}

void TestUnits::enterAndEscapeElsewhereDoNothing()
{
    QFETCH(QString, focus);
    QFETCH(Qt::Key, key);
    QVERIFY(Open());
    Type(m_form->Text1(), QStringLiteral("ｍ"));
    Type(m_form->Text2(), QStringLiteral("秒"));
    auto* target = m_form->findChild<QWidget*>(focus);
    QVERIFY(target);
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());

    KeyToFocus(key);
    test::DeliverQueued(); // what the key left queued, a deferred delete of the dialog too
    QVERIFY(m_form && m_form->isVisible());
    QVERIFY(target->hasFocus());
    QCOMPARE(m_main->vertical->Caption(), Cm);
    QCOMPARE(m_main->horizontal->Caption(), Cm);
    QCOMPARE(m_form->Text1()->text(), QStringLiteral("ｍ"));
    QCOMPARE(m_form->Text2()->text(), QStringLiteral("秒"));
}

void TestUnits::shownAgainKeepsTexts()
{
    QVERIFY(Open());
    Type(m_form->Text1(), QStringLiteral("ｍ"));
    Type(m_form->Text2(), QStringLiteral("秒"));
    QTest::mouseClick(m_form->Command1(), Qt::LeftButton);
    QVERIFY(m_form->isHidden());

    // The menu item is chosen in the main window, which is active by then.
    QVERIFY(Activate(&m_main->window));
    // Shows the same object again; Open() would make a new dialog with empty boxes.
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    QCOMPARE(m_form->Text1()->text(), QStringLiteral("ｍ"));
    QCOMPARE(m_form->Text2()->text(), QStringLiteral("秒"));

    // Typing again after the second show still reaches the captions.
    m_form->activateWindow();
    // A widget has focus only in the active window, and Type relies on that.
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    Type(m_form->Text2(), QStringLiteral("分"));
    KeyToFocus(Qt::Key_Return);
    QCOMPARE(m_main->horizontal->Caption(), QStringLiteral("分"));
    QVERIFY(m_form->isHidden());
}

void TestUnits::closeBoxDiscardsAndCopiesNothing()
{
    QVERIFY(Open());
    Type(m_form->Text1(), QStringLiteral("ｍ"));
    Type(m_form->Text2(), QStringLiteral("秒"));
    QVERIFY(m_form->close());
    // close() only queues the deletion, so the event loop has to run until the QPointer turns
    // null.
    QTRY_VERIFY(!m_form);
    QCOMPARE(m_main->vertical->Caption(), Cm);
    QCOMPARE(m_main->horizontal->Caption(), Cm);

    // The next one starts afresh.
    QVERIFY(Open());
    QCOMPARE(m_form->Text1()->text(), QString());
    QCOMPARE(m_form->Text2()->text(), QString());
}

void TestUnits::okAfterCaptionsDestroyed()
{
    QVERIFY(Open());
    Type(m_form->Text1(), QStringLiteral("ｍ"));
    Type(m_form->Text2(), QStringLiteral("秒"));
    // Destroys both labels and their window while the dialog is open. OK must then skip the
    // writing and still hide the dialog.
    m_main.reset();
    QTest::mouseClick(m_form->Command1(), Qt::LeftButton);
    QVERIFY(m_form && m_form->isHidden());

    // Only one caption gone: the other is still written.
    m_main = std::make_unique<MainCaptions>();
    auto* form = new Form3(m_main->vertical, m_main->horizontal);
    // m_form still holds the first dialog for cleanup, so this one needs its own owner, which also
    // frees it when a check returns early. It must not be closed here, as it would then delete
    // itself as well.
    std::unique_ptr<Form3> owner(form);
    QVERIFY(Activate(form));
    // Typing goes to the horizontal box alone, whose label survives; the write to the deleted one
    // must not stop the other.
    delete m_main->vertical;
    Type(form->Text2(), QStringLiteral("s"));
    QTest::mouseClick(form->Command1(), Qt::LeftButton);
    QCOMPARE(m_main->horizontal->Caption(), QStringLiteral("s"));
}

void TestUnits::screenshot()
{
    QVERIFY(Open());
    Type(m_form->Text1(), QStringLiteral("ｍ"));
    Type(m_form->Text2(), QStringLiteral("秒"));
    // Puts the focus in a fixed place, so that the picture does not depend on which box was typed
    // into last.
    m_form->Text1()->setFocus();
    QTRY_VERIFY(m_form->Text1()->hasFocus());

    const QImage image = m_form->grab().toImage();
    // The image counts device pixels and the form logical ones: at a ratio of 2, a form 100 wide
    // gives an image 200 wide.
    QCOMPARE(image.size() / image.devicePixelRatio(), m_form->size());
    const QString dir = QStringLiteral(VANTILE_SCREENSHOT_DIR);
    // mkpath also succeeds when the directory already exists, so repeated runs pass and overwrite
    // the picture.
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(image.save(dir + QStringLiteral("/units.png")));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    TestUnits test;
    return vantile::test::Finish(QTest::qExec(&test, argc, argv));
}
#include "tst_units.moc"
