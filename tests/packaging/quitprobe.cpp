// Preloaded into the installed program so that one run can start up and quit the way a user
// does, through the menu item "終了", without a window system to click in.
//
// It waits until the main window is shown, says in which folder the program runs, triggers
// the quit action, and leaves the exit code to the program. If the window or the action never shows up, it ends the process with
// a code of its own (97) and says why.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int ProbeFailed = 97;
constexpr int PollMs = 50;
constexpr int GiveUpMs = 15000;

QWidget* ShownMainWindow()
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows) {
        if (w->isVisible() && w->windowTitle() == QStringLiteral("Vantile -グラフ用紙")
            && w->windowHandle() && w->windowHandle()->isExposed())
            return w;
    }
    return nullptr;
}

QAction* QuitAction(QWidget* window)
{
    const auto actions = window->findChildren<QAction*>();
    for (QAction* a : actions) {
        if (a->text() == QStringLiteral("終了"))
            return a;
    }
    return nullptr;
}

void Fail(const char* why)
{
    std::fprintf(stderr, "quitprobe: %s\n", why);
    std::fflush(stderr);
    std::_Exit(ProbeFailed);
}

void StartProbe()
{
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(PollMs);
    QObject::connect(timer, &QTimer::timeout, [timer, waited = 0]() mutable {
        waited += PollMs;
        QWidget* window = ShownMainWindow();
        if (!window) {
            if (waited >= GiveUpMs)
                Fail("the main window was not shown");
            return;
        }
        timer->stop();
        QAction* quit = QuitAction(window);
        if (!quit)
            Fail("the main window has no menu item 終了");
        if (!quit->isEnabled())
            Fail("the menu item 終了 is disabled");
        // The folder it runs in is where its point files are saved and listed.
        std::fprintf(stderr, "quitprobe: main window shown in %s, choosing 終了\n",
                     qUtf8Printable(QDir::currentPath()));
        std::fflush(stderr);
        quit->trigger();
        // The program must end by itself now; if it keeps running, that is a failure too.
        QTimer::singleShot(GiveUpMs, [] { Fail("still running after 終了"); });
    });
    timer->start();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(StartProbe)
