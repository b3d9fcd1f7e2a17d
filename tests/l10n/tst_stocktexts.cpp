// Qt's own texts in the three windows are Japanese: every text box's and scroll bar's
// standard menu is opened as a right click opens it, and each of its items must read as
// Japanese. The locale is C here, as on a machine where LANG says nothing about Japanese.

#include "tests/support/testmain.h"
#include "data/pointtable.h"
#include "graph/form1.h"
#include "table/form2.h"
#include "ui/accessible.h"
#include "app/startup.h"
#include "ui/controls.h"
#include "ui/label.h"
#include "units/form3.h"

#include "../support/widgettest.h"
#include "../support/windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

using namespace vantile;

namespace {

bool IsJapanese(char16_t c)
{
    return (c >= 0x3040 && c <= 0x30FF)    // hiragana, katakana
           || (c >= 0x3400 && c <= 0x4DBF) // kanji, extension A
           || (c >= 0x4E00 && c <= 0x9FFF) // kanji
           || (c >= 0xFF66 && c <= 0xFF9F); // half-width katakana
}

bool HasJapanese(const QString& text)
{
    for (const QChar c : text) {
        if (IsJapanese(c.unicode()))
            return true;
    }
    return false;
}

/// The items of a menu and its submenus, without separators and without the shortcut
/// that follows a tab ("元に戻す(&U)\tCtrl+Z" gives "元に戻す(&U)").
QStringList ItemTexts(const QMenu* menu)
{
    QStringList texts;
    const auto actions = menu->actions();
    for (const QAction* action : actions) {
        if (action->isSeparator())
            continue;
        const QString text = action->text().section(u'\t', 0, 0).trimmed();
        if (!text.isEmpty())
            texts << text;
        if (action->menu())
            texts << ItemTexts(action->menu());
    }
    return texts;
}

/// Right-clicks a control and returns the items of the menu that pops up, then closes it.
/// A scroll bar runs its menu inside its own event handler, so the menu is caught by a
/// timer while it is open; a text box's menu pops up and the same timer catches it.
QStringList ContextMenuTexts(QWidget* control, bool* opened)
{
    QStringList texts;
    *opened = false;
    QTimer catcher;
    catcher.setInterval(10);
    QObject::connect(&catcher, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        catcher.stop();
        texts = ItemTexts(menu);
        *opened = true;
        menu->close();
    });
    catcher.start();
    const QPoint local(control->width() / 2, control->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, local, control->mapToGlobal(local));
    QApplication::sendEvent(control, &event);
    [[maybe_unused]] const bool caught = QTest::qWaitFor([&] { return *opened; }, 5000);
    catcher.stop();
    // Whatever is still open would swallow the next right click.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    return texts;
}

/// What the walk over one window found.
struct Walk {
    QStringList walked;   // object names of the controls whose menu opened
    QStringList unopened; // controls whose menu never showed
    QStringList english;  // "control: item" for every item without Japanese
};

Walk WalkMenus(QWidget* window)
{
    Walk walk;
    QList<QWidget*> controls;
    for (QLineEdit* box : window->findChildren<QLineEdit*>())
        controls << box;
    for (QScrollBar* bar : window->findChildren<QScrollBar*>())
        controls << bar;
    for (QWidget* control : controls) {
        const QString who = QStringLiteral("%1 \"%2\"")
                                .arg(QString::fromLatin1(control->metaObject()->className()),
                                     control->objectName());
        bool opened = false;
        const QStringList texts = ContextMenuTexts(control, &opened);
        if (!opened || texts.isEmpty()) {
            walk.unopened << who;
            continue;
        }
        walk.walked << control->objectName();
        for (const QString& text : texts) {
            if (!HasJapanese(text))
                walk.english << who + QStringLiteral(": ") + text;
        }
    }
    return walk;
}

using Fixture = test::WindowFixture;

/// What a call writes to stderr.
template <typename Call>
QByteArray Stderr(Call call)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("stderr")));
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int file = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, 2);
    ::close(file);
    call();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    QFile out(QFile::decodeName(path));
    return out.open(QIODevice::ReadOnly) ? out.readAll() : QByteArray("<unreadable>");
}

} // namespace

class StockTextsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        InstallFonts();
        InstallAccessibleFactory();
        // The same loader the program calls at start.
        m_translator = InstallQtJapanese();
        QVERIFY2(m_translator, "qtbase_ja.qm is not installed (qt6-translations-l10n)");
    }

    void menusAreJapanese_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("mustWalk");
        QTest::newRow("main window") << QStringLiteral("main") << QStringList{"Text1", "Text2"};
        QStringList table{"Text1", "VScroll1"};
        for (int r = 0; r < 5; ++r)
            table << QStringLiteral("Pname(%1)").arg(r) << QStringLiteral("Xbar(%1)").arg(r)
                  << QStringLiteral("Ybar(%1)").arg(r);
        QTest::newRow("point table window") << QStringLiteral("table") << table;
        QTest::newRow("unit names dialog") << QStringLiteral("units") << QStringList{"Text1", "Text2"};
    }

    void menusAreJapanese()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, mustWalk);
        Fixture f(window);
        QVERIFY(test::Activate(f.window.get()));
        const Walk walk = WalkMenus(f.window.get());
        QVERIFY2(walk.unopened.isEmpty(), qPrintable(walk.unopened.join(u'\n')));
        for (const QString& name : mustWalk)
            QVERIFY2(walk.walked.contains(name), qPrintable(name + QStringLiteral(" was not walked")));
        QVERIFY2(walk.english.isEmpty(), qPrintable(walk.english.join(u'\n')));
    }

    // The same walk without the translations: the English items must be found.
    void walkFindsEnglishWithoutTranslations()
    {
        QVERIFY(QCoreApplication::removeTranslator(m_translator));
        const auto restore = qScopeGuard([this] { QCoreApplication::installTranslator(m_translator); });
        Fixture f(QStringLiteral("table"));
        QVERIFY(test::Activate(f.window.get()));
        const Walk walk = WalkMenus(f.window.get());
        QVERIFY2(walk.unopened.isEmpty(), qPrintable(walk.unopened.join(u'\n')));
        const QString english = walk.english.join(u'\n');
        QVERIFY2(english.contains(QStringLiteral("TextBox \"Pname(0)\": &Undo")), qPrintable(english));
        QVERIFY2(english.contains(QStringLiteral("QScrollBar \"VScroll1\": Scroll here")), qPrintable(english));
    }

    // Without the file the program runs on with English menus and says so once.
    void missingTranslations()
    {
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        QTranslator* translator = nullptr;
        const QByteArray said = Stderr([&] { translator = InstallQtJapanese(empty.path()); });
        QVERIFY(!translator);
        QCOMPARE(said.count('\n'), 1);
        const QString file = QDir::toNativeSeparators(QDir(empty.path()).filePath(QStringLiteral("qtbase_ja.qm")));
        QVERIFY2(said.contains(file.toUtf8()), said.constData());
#if defined(Q_OS_WIN)
        QVERIFY2(said.contains("which belongs in the program's folder"), said.constData());
#elif defined(Q_OS_WASM)
        QVERIFY2(said.contains("which the page puts there"), said.constData());
#else
        QVERIFY2(said.contains("qt6-translations-l10n"), said.constData());
#endif
        // The translations loaded before stay in force.
        QCOMPARE(QCoreApplication::translate("QLineEdit", "&Undo").contains(u"&Undo"), false);
    }

private:
    QTranslator* m_translator = nullptr;
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    StockTextsTest test;
    return vantile::test::Finish(QTest::qExec(&test, argc, argv));
}
#include "tst_stocktexts.moc"
