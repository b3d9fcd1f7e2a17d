// Typing through an input method into the three windows, offscreen. The input method is
// the fake of fakeinputmethod.h, which replays what ibus (Qt 6.4's plugin) and fcitx5 with
// mozc send, and what Qt's own Windows context sends, at the moments Qt asks them. Each row
// is a user's steps and what must hold after.

#include "tests/support/testmain.h"
#include "fakeinputmethod.h"

#include "data/numberformat.h"
#include "data/pointtable.h"
#include "graph/form1.h"
#include "table/form2.h"
#include "tests/support/widgettest.h"
#include "ui/compositionguard.h"
#include "ui/accessible.h"
#include "app/startup.h"
#include "ui/controls.h"
#include "ui/label.h"
#include "ui/paper.h"
#include "ui/textbox.h"
#include "units/form3.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <QtPlugin>

#include <memory>

// Registers the plugin linked into this executable, so Qt finds vantilefake without a plugin
// library on disk.
Q_IMPORT_PLUGIN(FakeInputMethodPlugin)

using namespace vantile;
using vantile::test::Framework;
using vantile::test::FakeInputMethod;

Q_DECLARE_METATYPE(vantile::test::Framework)

namespace {

// The guard as the program installs it where the framework's Qt plugin is loaded.
CompositionGuard::InputContext ContextOf(Framework framework)
{
    switch (framework) {
    case Framework::Ibus:
        return CompositionGuard::InputContext::Ibus;
    case Framework::Wine:
        return CompositionGuard::InputContext::Wine;
    // Fcitx5 and Windows share Other, so a row that passes under them shows the guard working
    // without the ibus or Wine setting.
    default:
        return CompositionGuard::InputContext::Other;
    }
}

/// The main window with the point table window open beside it, both shown.
struct Desk {
    explicit Desk(Framework framework) : guard(*qApp, ContextOf(framework)) {}

    // The guard and the table come before the main window, which is built from them; members are
    // destroyed in reverse order, so the window goes first.
    CompositionGuard guard;
    PointTable table;
    std::unique_ptr<Form1> main = std::make_unique<Form1>(table, &guard);

    // Null until the main window has opened the table; typing() checks this once before its first
    // step, and Named() relies on it.
    Form2* Table() const { return main->PointTableWindow(); }
    // Null until the units step has opened the dialog, so the units1 and units2 names are valid
    // only after that step.
    Form3* Units() const { return qobject_cast<Form3*>(main->UnitNamesDialog()); }
};

// Turns a name used in the rows into its widget. Fixed names come first; what is left is read as a
// column and a one-digit row, so Xbar1 becomes Xbar(1). An unknown name gives nullptr, which
// Step() reports as a failure. The name must not be empty, since its last character is read.
QWidget* Named(Desk& desk, const QString& name)
{
    if (name == QLatin1String("Text1"))
        return desk.main->Text1();
    if (name == QLatin1String("Text2"))
        return desk.main->Text2();
    if (name == QLatin1String("paper"))
        return desk.main->Picture1();
    if (name == QLatin1String("scroll"))
        return desk.Table()->VScroll1();
    if (name == QLatin1String("units1"))
        return desk.Units()->Text1();
    if (name == QLatin1String("units2"))
        return desk.Units()->Text2();
    const QChar last = name.back();
    const int row = last.digitValue();
    const QString column = name.chopped(1);
    if (column == QLatin1String("Pname"))
        return desk.Table()->Pname(row);
    if (column == QLatin1String("Xbar"))
        return desk.Table()->Xbar(row);
    if (column == QLatin1String("Ybar"))
        return desk.Table()->Ybar(row);
    return nullptr;
}

// A click as the platform delivers it: to the window first, which passes it on to the
// control and moves the focus; a press activates an inactive window, as X is asked to.
void Press(QWidget* target, QPoint at)
{
    // The event goes to the QWindow, not the widget, so Qt itself finds the control and moves the
    // focus, and with that calls the input method's commit() or setFocusObject() as on a real
    // click.
    QWidget* window = target->window();
    QWindow* handle = window->windowHandle();
    const QPoint inWindow = target->mapTo(window, at);
    QTest::mousePress(handle, Qt::LeftButton, {}, inWindow);
    // A window still inactive after the press is activated before the release, so the press itself
    // is handled while the other window is active.
    if (!window->isActiveWindow()) {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }
    QTest::mouseRelease(handle, Qt::LeftButton, {}, inWindow);
}

void Wheel(QWidget* target, int notches)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    // A notch is 120 units and turning down is negative, so wheel 1 sends -120 and wheel -1 sends
    // 120.
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches),
                      Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

Qt::Key KeyNamed(const QString& name)
{
    static const QHash<QString, Qt::Key> keys{
        {QStringLiteral("Return"), Qt::Key_Return}, {QStringLiteral("Up"), Qt::Key_Up},
        {QStringLiteral("Down"), Qt::Key_Down},     {QStringLiteral("Tab"), Qt::Key_Tab},
        {QStringLiteral("End"), Qt::Key_End},       {QStringLiteral("Backspace"), Qt::Key_Backspace},
        {QStringLiteral("Left"), Qt::Key_Left},     {QStringLiteral("Shift"), Qt::Key_Shift},
        {QStringLiteral("NumLock"), Qt::Key_NumLock}, {QStringLiteral("ScrollLock"), Qt::Key_ScrollLock},
        {QStringLiteral("Pause"), Qt::Key_Pause},   {QStringLiteral("Print"), Qt::Key_Print},
        {QStringLiteral("SysReq"), Qt::Key_SysReq}, {QStringLiteral("Menu"), Qt::Key_Menu},
        {QStringLiteral("Super"), Qt::Key_Super_L},
    };
    return keys.value(name, Qt::Key_unknown);
}

// Runs one step; the daemon's signals under way arrive right after it, before the next.
void Step(Desk& desk, FakeInputMethod& im, const QString& step)
{
    // The first word is the verb, the rest its argument: wheelover Xbar0 1 gives Xbar0 1, split
    // once more below.
    const QString verb = step.section(QLatin1Char(' '), 0, 0);
    const QString arg = step.section(QLatin1Char(' '), 1);
    if (verb == QLatin1String("type")) {
        // The argument is the whole composition as it now reads, not a keystroke: type 0, then
        // type 0にし leaves 0にし composed.
        im.Compose(arg);
    } else if (verb == QLatin1String("esc")) {
        im.Cancel();
    } else if (verb == QLatin1String("enter")) {
        im.Confirm();
    } else if (verb == QLatin1String("enter-after-emptying")) {
        im.ConfirmAfterEmptying();
    } else if (verb == QLatin1String("commit")) {
        im.CommitDirect(arg);
    } else if (verb == QLatin1String("click")) {
        QWidget* target = Named(desk, arg);
        QVERIFY2(target, qPrintable(arg));
        Press(target, target->rect().center());
    } else if (verb == QLatin1String("clickin")) {
        // Near the left end of the box, away from the composition at its end.
        QWidget* target = Named(desk, arg);
        QVERIFY2(target, qPrintable(arg));
        Press(target, QPoint(3, target->height() / 2));
    } else if (verb == QLatin1String("key")) {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY2(focus, "no focus for a key");
        // Sent straight to the widget, as a key the input method let through; the fake is not told
        // of it.
        QTest::keyClick(focus, KeyNamed(arg));
    } else if (verb == QLatin1String("wheel")) {
        Wheel(desk.Table()->VScroll1(), arg.toInt());
    } else if (verb == QLatin1String("wheelover")) {
        QWidget* target = Named(desk, arg.section(QLatin1Char(' '), 0, 0));
        QVERIFY2(target, qPrintable(arg));
        Wheel(target, arg.section(QLatin1Char(' '), 1).toInt());
    } else if (verb == QLatin1String("scroll")) {
        desk.Table()->SetScrollValue(arg.toInt());
    } else if (verb == QLatin1String("activate")) {
        QWidget* window = arg == QLatin1String("main") ? static_cast<QWidget*>(desk.main.get())
                                                      : desk.Table();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
    } else if (verb == QLatin1String("units")) {
        desk.main->Menu1()->trigger();
        QVERIFY(desk.Units());
        QVERIFY(test::Activate(desk.Units()));
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
    // Where the late copies land: under Ibus, click Pname1 after type きた commits きた to Pname0
    // through commit(), queues the engine's own and moves the focus, so this call sends きた to
    // Pname1. The guard has to drop it there for a row's name1= to hold.
    im.Deliver();
}

// What a probe reads: a table field (name3, x3, y3, last), a box (Pname1, Text1, ...),
// a main window value (scalex, unitV, unitH) or whether the dialog shows (units).
QString Probe(Desk& desk, const QString& probe)
{
    // Drops the letters before the number and copies that table row: name3 with chop 4 reads row
    // 3. The row has to exist.
    const auto row = [&](int chop) { return *desk.table.Row(probe.mid(chop).toInt()); };
    if (probe == QLatin1String("last"))
        return QString::number(desk.table.LastRowInUse());
    if (probe == QLatin1String("scalex"))
        return NumberText(desk.main->View().TwipsPerUnitX);
    if (probe == QLatin1String("unitV"))
        return desk.main->Label2()->Caption();
    if (probe == QLatin1String("unitH"))
        return desk.main->Label4()->Caption();
    if (probe == QLatin1String("units"))
        return desk.Units() && desk.Units()->isVisible() ? QStringLiteral("shown")
                                                          : QStringLiteral("hidden");
    // The probe's name decides the source: x0 reads the table and Xbar0 the box, so after １．５ is
    // confirmed Xbar0 still reads １．５ while x0 is 1.5.
    if (probe.startsWith(QLatin1String("name")))
        return row(4).name;
    if (probe.startsWith(QLatin1String("x")) && probe.size() > 1 && probe[1].isDigit()) {
        // x may be missing and then reads empty; y has no such state here, so a blank row shows y
        // as 0.
        const std::optional<double> x = row(1).x;
        return x ? NumberText(*x) : QStringLiteral("empty");
    }
    if (probe.startsWith(QLatin1String("y")) && probe.size() > 1 && probe[1].isDigit())
        return NumberText(row(1).y);
    if (QWidget* widget = Named(desk, probe)) {
        if (auto* box = qobject_cast<TextBox*>(widget))
            return box->text();
    }
    // A misspelt probe puts this text into the comparison and fails the row, rather than being
    // skipped.
    return QStringLiteral("<no probe %1>").arg(probe);
}

} // namespace

// Two views of the same behaviour. typing() opens the program's windows, where clicks move a real
// focus and Qt calls the fake's commit() and reset() itself. sequences() uses two bare boxes in a
// window that is not shown and sends the events one by one, focus changes and late copies
// included, so it can fix an exact order that typing() leaves to Qt and the fake.
class TestComposition : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void typing_data();
    void typing();
    void sequences_data();
    void sequences();
};

void TestComposition::initTestCase()
{
    // Both tests dereference Instance() without a check of their own; a failure here keeps them
    // from running.
    QVERIFY2(FakeInputMethod::Instance(), "QT_IM_MODULE=vantilefake did not load the fake");
}

void TestComposition::typing_data()
{
    QTest::addColumn<Framework>("framework");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("expected");

    // Rows that hold under every framework.
    const struct {
        const char* name;
        const char* steps;
        // Digits in box names count the rows on screen, in table probes the table's rows: after
        // Down in the bottom row, Ybar4 already reads the next row's 0 while y4 holds the 3.
        // scalex follows Text1 inversely, 100 at 1.0 and 25 at ４, so it tells whether a composed
        // number reached the main window's scale.
        const char* expected;
    } common[] = {
        {"confirmed name, Enter moves on",
         "click Pname0; type てん; type 点; enter; key Return",
         "Pname0=点; name0=点; Xbar0=0"},
        {"composition, then a click into the next cell",
         "click Pname0; type 0; type 0にし; click Pname1; click Xbar1",
         "Pname0=0にし; name0=0にし; Pname1=; name1=; last=0"},
        {"composition, then a click elsewhere in the same cell",
         "click Pname0; type きた; enter; type にし; clickin Pname0; click Xbar0",
         "Pname0=きたにし; name0=きたにし"},
        {"composition in the table, then a click into a per-tick box",
         "click Pname0; type きた; click Text1; click paper",
         "name0=きた; Text1=1.0; scalex=100"},
        {"composition in the table, then the main window takes over",
         "click Pname0; type きた; activate main; click paper",
         "name0=きた; Pname0=きた; Text1=1.0; Text2=1.0"},
        {"Escape, then a click into the next cell",
         "click Pname0; type きた; esc; click Pname1; click Xbar1",
         "Pname0=; name0=; Pname1=; name1=; last=0"},
        {"Escape, then Tab",
         "click Pname0; type きた; esc; key Tab; click Xbar1",
         "Pname0=; name0=; Pname1=; name1="},
        {"Escape, then a click elsewhere in the same cell",
         "click Pname0; type きた; esc; clickin Pname0; click Xbar0",
         "Pname0=; name0="},
        {"composition, then the wheel over the scroll bar",
         "click Pname2; type きた; wheel 1; click Xbar0",
         "Pname2=; name2=; name5=; last=0"},
        {"composition in a per-tick box, then a press on the paper",
         "activate main; click Text1; key End; key Backspace; key Backspace; key Backspace; "
         "type ４; click paper",
         "Text1=４; scalex=25"},
        {"composition, then Down in the bottom row commits it there",
         "click Ybar4; type ３; key Down; click Xbar0",
         "y4=3; y5=0; Ybar4=0"},
        {"composition, then Up in the top row gives way to the fill",
         "scroll 5; click Xbar0; type ７; key Up; click Pname0",
         "x4=0; x5=empty; Xbar0="},
        {"composition, then Enter in the bottom row passes to the key",
         "click Ybar4; type ２; key Return; click Xbar0",
         "y4=2; y5=0; Pname4="},
        {"the same word twice, each confirmed",
         "click Pname0; type きた; enter; click Pname1; type きた; enter; click Xbar1",
         "name0=きた; name1=きた; last=1"},
        {"the same word confirmed again in the same box",
         "click Pname0; type きた; enter; type きた; enter; click Xbar0",
         "name0=きたきた"},
        {"a confirmed word, then the same word left composed",
         "click Pname0; type きた; enter; type きた; click Pname1; click Xbar1",
         "name0=きたきた; name1="},
        {"a commit that follows an emptied composition",
         "click Pname0; type きた; enter-after-emptying; click Xbar0",
         "Pname0=きた; name0=きた"},
        {"a confirmed word, then the same text committed directly",
         "click Pname0; type きた; enter; commit きた; click Xbar0",
         "name0=きたきた"},
        {"a direct commit with nothing composed",
         "click Pname0; commit ！; click Xbar0",
         "name0=！"},
        {"unit names dialog: Enter confirms, the next Enter moves on and then copies",
         "units; type せんち; type センチ; enter; key Return; type びょう; type 秒; enter; "
         "key Return",
         "unitV=センチ; unitH=秒; units=hidden"},
        {"composition, then a wheel turn over the x cell: the conversion stays whole",
         "click Pname0; type に; wheelover Xbar0 1; type にし; type 西; enter; click Xbar0",
         "Pname0=西; name0=西; Xbar0=0"},
        {"composition, then a wheel turn up over the scroll bar at the top: nothing moves",
         "click Pname0; type に; wheel -1; type にし; type 西; enter; click Xbar0",
         "Pname0=西; name0=西"},
        {"keypad digits, with NumLock pressed around each key",
         "click Xbar0; key End; key Backspace; key NumLock; type １; key NumLock; key NumLock; type １．; key NumLock; "
         "key NumLock; type １．５; key NumLock; enter; key Return",
         "Xbar0=１．５; x0=1.5"},
        {"keypad minus, then a digit with NumLock pressed around it",
         "click Ybar0; key End; key Backspace; type −; key NumLock; type −２; key NumLock; enter; key Return",
         "Ybar0=−２; y0=-2"},
        {"unit names dialog: a composition, then a click into the other box",
         "units; type めーとる; click units2; type びょう; enter; key Return",
         "unitV=めーとる; unitH=びょう"},
    };
    for (const Framework framework :
         {Framework::Ibus, Framework::Fcitx5, Framework::Windows, Framework::Wine}) {
        const char* tag = framework == Framework::Ibus      ? "ibus"
                          : framework == Framework::Fcitx5  ? "fcitx5"
                          : framework == Framework::Windows ? "windows"
                                                            : "wine";
        for (const auto& row : common)
            QTest::addRow("%s: %s", tag, row.name)
                << framework << QString::fromUtf8(row.steps) << QString::fromUtf8(row.expected);
    }
}

void TestComposition::typing()
{
    QFETCH(Framework, framework);
    QFETCH(QString, steps);
    QFETCH(QString, expected);

    FakeInputMethod& im = *FakeInputMethod::Instance();
    // One instance serves the whole run, so what a previous row left composed or queued is cleared
    // first, and the framework is set before this row's windows can take the focus.
    im.Restart(framework);
    // New windows, table and guard for each row, so no text or scroll position carries over.
    Desk desk(framework);
    QVERIFY(test::Activate(desk.main.get()));
    QTest::mouseClick(desk.main->Command4(), Qt::LeftButton);
    QVERIFY(desk.Table());
    QVERIFY(test::Activate(desk.Table()));

    for (const QString& step : steps.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        Step(desk, im, step.trimmed());
        // A failed QVERIFY or QFAIL inside Step() leaves only Step(), so the row has to be stopped
        // here.
        if (QTest::currentTestFailed())
            return;
    }
    QStringList seen;
    QStringList want;
    for (const QString& pair : expected.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString probe = pair.section(QLatin1Char('='), 0, 0).trimmed();
        want.append(pair.trimmed());
        // Each value is read back under the name the row used and both sides are joined, so one
        // failed comparison shows the whole state.
        seen.append(probe + QLatin1Char('=') + Probe(desk, probe));
    }
    QCOMPARE(seen.join(QStringLiteral("; ")), want.join(QStringLiteral("; ")));
}

void TestComposition::sequences_data()
{
    // Events into two boxes A and B of one window, as the input method sends them: pre (a
    // composition shown), commit, empty (composition gone, nothing committed); about and out
    // are the focus leaving a box, key a key the input method let through (Left, or the key
    // named), press a mouse press anywhere, wheel a wheel turn over a box or the scroll bar
    // (whose change copies A into B), flush the program committing the open composition.
    QTest::addColumn<Framework>("framework");
    // A verb, then the box and the text where it takes them. Nothing in this test calls Deliver(),
    // so a late copy has to be written out as an event of its own.
    QTest::addColumn<QString>("events");
    QTest::addColumn<QString>("expected");
    // As Qt's ibus plugin and the daemon send them.
    constexpr Framework Ibus = Framework::Ibus;

    QTest::newRow("Enter commits") << Ibus << "pre A きた; commit A きた; empty A" << "A=きた; B=";
    // The commit right before the focus leaves counts as a flush, so the daemon's copy is dropped
    // and B stays empty.
    QTest::newRow("flush at a focus change, then the daemon's copy in the next box") << Ibus
        << "pre A きた; commit A きた; about A; out A; empty B; commit B きた" << "A=きた; B=";
    // flush leaves きた in A and the guard waiting for a copy; the emptying event in between must
    // not end that wait.
    QTest::newRow("flushed by the program, then the copy in the same box") << Ibus
        << "pre A きた; flush; empty A; commit A きた" << "A=きた; B=";
    // The wait has to outlast the first copy dropped, since both the plugin and the daemon may
    // send one.
    QTest::newRow("flushed by the program, then the copy twice") << Ibus
        << "pre A きた; flush; commit A きた; commit B きた" << "A=きた; B=";
    QTest::newRow("a new composition after a flush commits again") << Ibus
        << "pre A きた; flush; pre B きた; commit B きた" << "A=きた; B=きた";
    // A key means the user went on; if the wait lasted, B would stay empty.
    QTest::newRow("a key after a flush ends the wait for a copy") << Ibus
        << "pre A きた; flush; key B; commit B きた" << "A=きた; B=きた";
    QTest::newRow("Shift alone does not end the wait") << Ibus
        << "pre A きた; flush; shift B; commit B きた" << "A=きた; B=";
    // A flush at Shift would commit なみ first and A would end as なみなみ〜.
    QTest::newRow("Shift in the middle of a composition leaves it open") << Ibus
        << "pre A なみ; shift A; pre A なみ〜; commit A なみ〜" << "A=なみ〜; B=";
    QTest::newRow("Enter, then a direct commit of the same text") << Ibus
        << "pre A きた; commit A きた; empty A; commit A きた" << "A=きたきた; B=";
    // Unlike the focus change row above, a press stands between the commit and the focus leaving,
    // so the commit is taken for Enter and no copy is awaited.
    QTest::newRow("Enter, a press, then the focus leaves: no flush, nothing dropped") << Ibus
        << "pre A きた; commit A きた; press; about A; out A; commit B きた" << "A=きた; B=きた";
    // This row, the next and fcitx5's order all begin with a composition and an emptying. What
    // follows decides: with a press or key in between, the commit is the plugin's stale copy and
    // is dropped; coming at once, it is the confirmed text.
    QTest::newRow("Escape, then the plugin's stale copy at a press") << Ibus
        << "pre A きた; empty A; press; commit A きた" << "A=; B=";
    QTest::newRow("Escape, then the stale copy after a key") << Ibus
        << "pre A きた; empty A; key A; commit A きた" << "A=; B=";
    QTest::newRow("composition emptied and committed at once (fcitx5's order)") << Ibus
        << "pre A きた; empty A; commit A きた" << "A=きた; B=";
    QTest::newRow("Escape, then typed again and confirmed") << Ibus
        << "pre A きた; empty A; press; pre A きた; commit A きた" << "A=きた; B=";
    QTest::newRow("a commit replacing text is never dropped") << Ibus
        << "pre A きた; flush; replace A きた" << "A=きた; B=";
    // The text equals the one flushed, but B is composing, so the commit belongs to B's
    // composition and is kept.
    QTest::newRow("a commit while a composition is open is never dropped") << Ibus
        << "pre A きた; flush; pre B に; commit B きた" << "A=きた; B=きた";
    QTest::newRow("flushed by the program, a later press, then a real commit") << Ibus
        << "pre A きた; flush; press; commit B きた" << "A=きた; B=きた";
    QTest::newRow("flushed by Qt at a focus change, a later press, then a real commit") << Ibus
        << "pre A きた; commit A きた; about A; out A; press; commit B きた" << "A=きた; B=きた";
    // The first press itself causes the flush and must not end the wait it starts, so the first
    // commit to B is dropped; the second press ends it and the next commit stays, leaving きた once.
    QTest::newRow("the press that flushes, then the copy; a later press, then a real commit") << Ibus
        << "pre A きた; press; empty B; commit B きた; press; commit B きた" << "A=きた; B=きた";
    // Had the turn committed に, the later 西 would follow it and A would read に西.
    QTest::newRow("a wheel turn over a box moves nothing and leaves the composition open") << Ibus
        << "pre A に; wheel A 1; pre A にし; commit A 西" << "A=西; B=";
    QTest::newRow("a wheel turn up over the bar at its top moves nothing") << Ibus
        << "pre A に; wheel bar -1; pre A にし; commit A 西" << "A=西; B=";
    // The bar's handler copies A's text into B, so B=きた holds only if the commit came before the
    // handler.
    QTest::newRow("a wheel turn that moves the bar commits before the bar's change runs") << Ibus
        << "pre A きた; wheel bar 1" << "A=きた; B=きた";
    // Lock and system keys pass through the input method in the middle of a composition;
    // a tool typing keypad digits presses NumLock around every key.
    for (const char* key : {"NumLock", "ScrollLock", "Pause", "Print", "SysReq", "Menu", "Super"})
        QTest::addRow("%s in the middle of a composition leaves it open", key)
            << Ibus
            << QStringLiteral("pre A １; key A %1; pre A １．; key A %1; pre A １．５; commit A １．５")
                   .arg(QLatin1String(key))
            << "A=１．５; B=";
    QTest::newRow("NumLock alone does not end the wait") << Ibus
        << "pre A きた; flush; key B NumLock; commit B きた" << "A=きた; B=";
    // B=scrolled proves the list did move, so the open composition is not due to a turn without
    // effect.
    QTest::newRow("a wheel turn that scrolls a list leaves the composition open") << Ibus
        << "pre A に; wheel list 1; pre A にし; commit A 西" << "A=西; B=scrolled";

    // As Qt's Windows context sends them (QWindowsInputContext, in qtbase 6.4.2's
    // src/plugins/platforms/windows/qwindowsinputcontext.cpp). end is the system input
    // method's WM_IME_ENDCOMPOSITION; reset is Qt's own reset(), which QWidget::setFocus
    // reaches through setFocusObject() after the box's FocusAboutToChange and before its
    // FocusOut. The composition stays with the box it started in. A result is one commit
    // with no empty event after it; Escape is an empty preedit, then endComposition()'s empty
    // event; reset() commits the composition itself at once and closes the context, so the
    // input method's answer to its cancel reaches the box no more; commit() does nothing.
    // Nothing arrives twice there, so no commit may be dropped: the ibus rules are off, and
    // the same text again is kept.
    const auto windows = [](const char* name, const char* events, const char* expected) {
        // These rows run with the guard's Other setting, and the fake keeps its composition
        // context, so an event goes to the box that composes even if the row names another.
        QTest::addRow("windows: %s", name) << Framework::Windows << QString::fromUtf8(events)
                                           << QString::fromUtf8(expected);
    };
    windows("Enter or a conversion: the result is one commit",
            "pre A き; pre A きた; commit A きた; end A",
            "A=きた; B=");
    // part sends one event that commits きた and still shows に; the next commit adds に after it.
    windows("a result with the rest still composed",
            "pre A きたに; part A きた に; commit A に; end A",
            "A=きたに; B=");
    windows("Escape, then a press",
            "pre A きた; empty A; end A; press",
            "A=; B=");
    // Ibus drops the commit in the matching row above; here no stale copy exists, so it is kept.
    windows("Escape, a press, then the same text as a direct result",
            "pre A きた; empty A; end A; press; commit A きた; end A",
            "A=きた; B=");
    windows("Escape, a key, then the same text as a direct result",
            "pre A きた; empty A; end A; key A; commit A きた; end A",
            "A=きた; B=");
    // The text may land once only: a commit by the press and another by reset() would give きたきた.
    windows("a press commits; the copy that reset() sends back is the same commit",
            "pre A きた; press",
            "A=きた; B=");
    // The flush has to close the fake's composition too: if it stayed open, SendRaw() would turn
    // commit B back to A.
    windows("flushed by the program, then the same text as a direct result",
            "pre A きた; flush; commit B きた; end B",
            "A=きた; B=きた");
    windows("Qt's reset() at a focus change commits into the box that composed",
            "pre A きた; about A; reset; out A",
            "A=きた; B=");
    windows("Enter, then the focus leaves: no copy follows, a direct result is kept",
            "pre A きた; commit A きた; end A; about A; out A; commit B きた; end B",
            "A=きた; B=きた");
    windows("NumLock in the middle of a composition leaves it open",
            "pre A １; key A NumLock; pre A １．; key A NumLock; pre A １．５; commit A １．５; end A",
            "A=１．５; B=");

    // The same context under Wine, with an X input method (see fakeinputmethod.h): a result
    // comes after an emptied composition, the end may come before the commit, and after the
    // program's reset ibus commits the composition once more, into the box with the focus.
    const auto wine = [](const char* name, const char* events, const char* expected) {
        // ContextOf() gives Wine here, so the wait for a copy after a flush is on again, unlike in
        // the Windows rows.
        QTest::addRow("wine: %s", name) << Framework::Wine << QString::fromUtf8(events)
                                        << QString::fromUtf8(expected);
    };
    // empty A leaves the fake's composition open, since SendRaw() closes it only on a commit, so
    // the commit still goes to A.
    wine("a result after an emptied composition is one commit",
         "pre A き; pre A きた; empty A; commit A きた; end A",
         "A=きた; B=");
    // After end A the second empty A opens a new composition, and the commit belongs to that one.
    wine("the end before the commit: the commit is kept",
         "pre A きた; empty A; end A; empty A; commit A きた; end A",
         "A=きた; B=");
    // The copy comes as two compositions in B, one emptied and ended, one that commits; none of
    // the empty events may end the wait.
    wine("a press commits; the input method's copy in the next box is dropped",
         "pre A きた; press; empty B; end B; empty B; commit B きた; end B",
         "A=きた; B=");
    wine("flushed by the program; the copy in the same box is dropped",
         "pre A きた; flush; empty A; commit A きた; end A",
         "A=きた; B=");
    wine("a key after the flush ends the wait for a copy",
         "pre A きた; flush; key B; commit B きた; end B",
         "A=きた; B=きた");
    wine("Shift alone does not end the wait",
         "pre A きた; flush; shift B; commit B きた; end B",
         "A=きた; B=");
    wine("a new composition after the flush commits again",
         "pre A きた; flush; pre B き; pre B きた; empty B; commit B きた; end B",
         "A=きた; B=きた");
    wine("a later press ends the wait",
         "pre A きた; press; press; commit B きた; end B",
         "A=きた; B=きた");
    wine("no flush, no wait: the same text again is kept",
         "pre A きた; empty A; commit A きた; end A; commit B きた; end B",
         "A=きた; B=きた");
    // Ibus drops such a commit; under Wine it is kept, as the windows rows expect too.
    wine("Escape, a press, then the same text as a direct result",
         "pre A きた; empty A; end A; press; commit A きた; end A",
         "A=きた; B=");
}

void TestComposition::sequences()
{
    QFETCH(Framework, framework);
    QFETCH(QString, events);
    QFETCH(QString, expected);

    FakeInputMethod& im = *FakeInputMethod::Instance();
    im.Restart(framework);
    // Declared before the window, so the guard outlives the boxes.
    CompositionGuard guard(*qApp, ContextOf(framework));
    // Not shown, so no real focus change mixes with the events the row sends.
    QWidget window;
    auto* a = new TextBox(&window, 0);
    auto* b = new TextBox(&window, 1);
    auto* bare = new QWidget(&window);
    // A scroll bar whose change reads A's text, as the table's scroll fill reads its cells.
    auto* bar = new QScrollBar(Qt::Vertical, &window);
    a->move(0, 0);
    b->move(0, 40);
    bare->setGeometry(0, 80, 40, 40);
    bar->setGeometry(60, 0, 16, 120);
    bar->setRange(0, 95);
    bar->setTracking(false);
    // Reads A as it stands when the bar moves: a composition not yet committed would leave B
    // without it.
    QObject::connect(bar, &QScrollBar::valueChanged, b, [&] { b->setText(a->text()); });
    // A list longer than its view; its own bar says when it scrolled.
    auto* list = new QListWidget(&window);
    list->setGeometry(100, 0, 80, 60);
    for (int i = 0; i < 40; ++i)
        list->addItem(QString::number(i));
    // The layout is forced because a list that is not shown may put it off, and without it the bar
    // has no range to scroll.
    list->doItemsLayout();
    QVERIFY(list->verticalScrollBar()->maximum() > 0);
    QObject::connect(list->verticalScrollBar(), &QScrollBar::valueChanged, b,
                     [&] { b->setText(QStringLiteral("scrolled")); });
    // A name other than A, or none at all, gives B, so verbs without a box still get a valid
    // pointer.
    const auto box = [&](const QString& name) { return name == QLatin1String("A") ? a : b; };
    const auto send = [](QObject* to, QEvent* event) { QApplication::sendEvent(to, event); };

    for (const QString& item : events.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Split at single spaces, so a text can't hold one; value() gives an empty string for a
        // missing word.
        const QStringList parts = item.trimmed().split(QLatin1Char(' '));
        const QString verb = parts.value(0);
        TextBox* target = box(parts.value(1));
        const QString text = parts.value(2);
        if (verb == QLatin1String("pre")) {
            im.SendRaw(target, text, QString());
        } else if (verb == QLatin1String("commit") || verb == QLatin1String("empty")) {
            // empty has no third word, so it sends an empty preedit and no commit, as Escape does.
            im.SendRaw(target, QString(), text);
        } else if (verb == QLatin1String("part")) {
            im.SendRaw(target, parts.value(3), text);
        } else if (verb == QLatin1String("end")) {
            // Acts on the fake's own composition; the box in the row is for the reader, and under
            // Ibus nothing happens.
            im.EndComposition();
        } else if (verb == QLatin1String("replace")) {
            QInputMethodEvent event;
            // Replaces all the text before the cursor: with きた in the box the start is -2 and the
            // length 2.
            event.setCommitString(text, -int(target->text().size()), int(target->text().size()));
            send(target, &event);
        } else if (verb == QLatin1String("about") || verb == QLatin1String("out")) {
            QFocusEvent event(verb == QLatin1String("about") ? QEvent::FocusAboutToChange
                                                           : QEvent::FocusOut,
                              Qt::MouseFocusReason);
            send(target, &event);
        } else if (verb == QLatin1String("key") || verb == QLatin1String("shift")) {
            // Left is the default as it types nothing, so the box's text is unchanged.
            const Qt::Key key = verb == QLatin1String("shift") ? Qt::Key_Shift
                                : text.isEmpty()              ? Qt::Key_Left
                                                              : KeyNamed(text);
            QVERIFY2(key != Qt::Key_unknown, qPrintable(item));
            QKeyEvent event(QEvent::KeyPress, key, {});
            send(target, &event);
        } else if (verb == QLatin1String("wheel")) {
            // A notch down for each positive count, as Wheel() turns it.
            QWidget* over = parts.value(1) == QLatin1String("bar")    ? bar
                            : parts.value(1) == QLatin1String("list") ? list->viewport()
                                                                      : target;
            // A list takes its wheel events at the viewport, so that is where the turn goes.
            Wheel(over, text.toInt());
        } else if (verb == QLatin1String("press")) {
            QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5), bare->mapToGlobal(QPointF(5, 5)),
                              Qt::LeftButton, Qt::LeftButton, {});
            // Each press its own time, as from the platform: one press passed on to the
            // parents keeps its time.
            event.setTimestamp(++QTest::lastMouseTimestamp);
            send(bare, &event);
        } else if (verb == QLatin1String("flush")) {
            guard.CommitOpen();
        } else if (verb == QLatin1String("reset")) {
            // Goes through Qt to the fake's reset(), which under Windows commits to the composing
            // box at once.
            QGuiApplication::inputMethod()->reset();
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown event ") + item));
        }
    }
    QCOMPARE(QStringLiteral("A=%1; B=%2").arg(a->text(), b->text()), expected);
}

int main(int argc, char** argv)
{
    // Creating the application makes Qt load the input context named by QT_IM_MODULE, which sets
    // the instance that initTestCase() looks for.
    QApplication app(argc, argv);
    InstallFonts();
    InstallAccessibleFactory();
    TestComposition test;
    return vantile::test::Finish(QTest::qExec(&test, argc, argv));
}

#include "tst_composition.moc"
