/*
 * Holds back Qt's log messages while the platform opens, then either replays them or ends the
 * process with one composed message. The constructor fills the global g_watch and installs
 * Handler, which queues messages while the watch is active and reports at once on a fatal one.
 * CheckScreens and CheckWindow reach the same Report through Fail. Done hands the queue to the
 * former handler, so the checks must run before it if they are to quote Qt's words.
 */
#include "platformopening.h"

#include "sessionmessage.h"

#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace vantile {

namespace {

struct Held {
    QtMsgType type;
    // The context's strings are Qt's literals, which live as long as the program.
    const char* file;
    int line;
    const char* function;
    const char* category;
    QString text;
};

// Qt's message handler is a plain function, so what it needs is found here; there is one
// start-up per process.
struct Watch {
    std::mutex mutex;
    bool active = false;
    std::vector<Held> held;
    QtMessageHandler previous = nullptr;
    std::string forced;
    bool fromSourceTree = false;
};
Watch g_watch;

// Qt's own answer wins once the application exists. Before that, "-platform xcb" yields "xcb" from
// after the blank, while "QT_QPA_PLATFORM=xcb" has no blank and falls through to the environment.
std::string PlatformName(const std::string& forced)
{
    if (QGuiApplication::instance() && !QGuiApplication::platformName().isEmpty())
        return QGuiApplication::platformName().toStdString();
    const std::size_t blank = forced.find(' ');
    if (blank != std::string::npos)
        return forced.substr(blank + 1); // "-platform NAME"
    const char* env = std::getenv("QT_QPA_PLATFORM");
    if (env && *env)
        return env;
#ifdef Q_OS_WIN
    return "windows";
#else
    return "";
#endif
}

std::string DisplayOf(const std::string& platform)
{
    const char* name = nullptr;
    if (platform.rfind("xcb", 0) == 0)
        name = std::getenv("DISPLAY");
    else if (platform.rfind("wayland", 0) == 0)
        name = std::getenv("WAYLAND_DISPLAY");
    // The Wayland client library takes an unset name as wayland-0, so the message names that too.
    if (platform.rfind("wayland", 0) == 0 && (!name || !*name))
        return "wayland-0";
    return name ? name : "";
}

// The caller holds watch.mutex, so held cannot change while it is read. The lock is never
// released, as _Exit ends the process without running destructors.
[[noreturn]] void Report(Watch& watch, const std::string& whyJa, const std::string& whyEn,
                         const QString& last)
{
    std::vector<std::string> said;
    for (const Held& h : watch.held) {
        for (std::string& line : QtLines(h.text.toStdString()))
            said.push_back(std::move(line));
    }
    for (std::string& line : QtLines(last.toStdString()))
        said.push_back(std::move(line));
    const std::string platform = PlatformName(watch.forced);
    const SessionAttempt attempt{platform, DisplayOf(platform), whyJa, whyEn};
    const std::string text =
        SessionFailureMessage({attempt}, watch.forced, said, watch.fromSourceTree);
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    // Nothing else to finish: no window was shown and nothing was written.
    std::_Exit(1);
}

void Handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    Watch& watch = g_watch;
    std::unique_lock lock(watch.mutex);
    if (!watch.active) { // a message from another thread as the watch ended
        lock.unlock();
        watch.previous(type, context, text);
        return;
    }
    // Qt aborts when a handler returns from a fatal message; Report does not return, so its text
    // takes the place of the abort.
    if (type == QtFatalMsg)
        Report(watch, "Qt が開けませんでした", "Qt could not open it", text);
    watch.held.push_back(
        {type, context.file, context.line, context.function, context.category, text});
}

} // namespace

std::vector<std::string> QtLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // "a\n\nb" gives "a", an empty piece that is dropped, and "b"; start is then 5, past the size
    // of 4, and the loop ends.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t'))
            line.pop_back();
        // Qt's closing sentence: its advice to reinstall is wrong here.
        if (!line.empty()
            && line.rfind("This application failed to start because", 0) != 0)
            lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

PlatformOpening::PlatformOpening(int argc, char** argv, bool fromSourceTree)
{
    // Stops one short because the option needs a value after it; when it is repeated, the last one
    // is kept.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            m_forced = std::string("-platform ") + argv[i + 1];
    }
    const char* env = std::getenv("QT_QPA_PLATFORM");
    if (m_forced.empty() && env && *env)
        m_forced = std::string("QT_QPA_PLATFORM=") + env;
    {
        std::unique_lock lock(g_watch.mutex);
        // Set before Handler is installed: previous is unknown until qInstallMessageHandler
        // returns, and Handler calls it only when the watch is inactive.
        g_watch.active = true;
        g_watch.held.clear();
        g_watch.forced = m_forced;
        g_watch.fromSourceTree = fromSourceTree;
    }
    g_watch.previous = qInstallMessageHandler(Handler);
}

PlatformOpening::~PlatformOpening()
{
    Done();
}

void PlatformOpening::CheckScreens()
{
    if (!QGuiApplication::primaryScreen())
        Fail("画面がありません", "it has no screen");
}

void PlatformOpening::CheckWindow(QWidget& window)
{
    // Qt's vkkhrdisplay makes windows for Vulkan surfaces alone: a widget's pixels go to an
    // image that nothing shows, and the program would run on unseen.
    const bool drawsWidgets = QGuiApplication::platformName() != u"vkkhrdisplay";
    if (!window.windowHandle() || !window.windowHandle()->handle() || !drawsWidgets)
        Fail("ウィンドウを表示できません", "it cannot show the program's windows");
}

void PlatformOpening::Done()
{
    // The destructor calls Done again after main has; the flag keeps that from putting the old
    // handler back a second time.
    if (!m_watching)
        return;
    m_watching = false;
    qInstallMessageHandler(g_watch.previous);
    std::vector<Held> held;
    {
        // A thread already inside Handler either queues its message before this lock is taken, and
        // it is replayed below, or finds active false and calls previous itself.
        std::unique_lock lock(g_watch.mutex);
        g_watch.active = false;
        held.swap(g_watch.held);
    }
    for (const Held& h : held) {
        const QMessageLogContext context(h.file, h.line, h.function, h.category);
        g_watch.previous(h.type, context, h.text);
    }
}

void PlatformOpening::Fail(const std::string& whyJa, const std::string& whyEn)
{
    std::unique_lock lock(g_watch.mutex);
    Report(g_watch, whyJa, whyEn, QString());
}

} // namespace vantile
