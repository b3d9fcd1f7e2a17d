#include "desktopsession.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QString>

#include <dlfcn.h>
#include <sys/un.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace vantile {

namespace {

// An unset variable and an empty one both come back as "", so callers need only test empty().
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    // A std::string must not be built from the null that getenv returns for an unset name.
    return value ? value : "";
}

// Qt's platform plugin for `platform`, looked for where Qt looks: QT_PLUGIN_PATH, then its own.
bool HasPlatformPlugin(const char* file)
{
    // Empty parts are skipped because QDir takes an empty path as the current directory: "/a::/b"
    // gives just "/a" and "/b".
    QStringList dirs = QString::fromLocal8Bit(qgetenv("QT_PLUGIN_PATH")).split(QLatin1Char(':'),
                                                                            Qt::SkipEmptyParts);
    dirs << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    for (const QString& dir : dirs) {
        if (QFileInfo(QDir(dir).filePath(QStringLiteral("platforms/") + QLatin1String(file)))
                .isFile())
            return true;
    }
    return false;
}

// Connecting is the only sure test: a display may name no server, a dead one, or one that
// refuses us. The client libraries are the ones Qt's plugins use, loaded only to ask.
template <typename F>
F Symbol(void* library, const char* name)
{
    return reinterpret_cast<F>(dlsym(library, name));
}

// A library loaded only to ask, and what it opened, closed together when the last holder
// lets go.
std::shared_ptr<void> Hold(void* library, void* connection, void (*close)(void*))
{
    return std::shared_ptr<void>(connection, [library, close](void* open) {
        if (open)
            close(open);
        dlclose(library);
    });
}

SessionAttempt TryX11(const std::string& display, std::shared_ptr<void>& connection)
{
    SessionAttempt attempt{"xcb", display, {}, {}};
    if (display.empty()) {
        attempt.whyNotJa = "DISPLAY がありません";
        attempt.whyNotEn = "DISPLAY is not set";
        return attempt;
    }
    if (!HasPlatformPlugin("libqxcb.so")) {
        attempt.whyNotJa = "Qt の X11 用プラグインがありません（qt6-qpa-plugins）";
        attempt.whyNotEn = "Qt's X11 platform plugin is not installed (qt6-qpa-plugins)";
        return attempt;
    }
    void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    auto connect = Symbol<void* (*)(const char*, int*)>(xcb, "xcb_connect");
    auto hasError = Symbol<int (*)(void*)>(xcb, "xcb_connection_has_error");
    auto disconnect = Symbol<void (*)(void*)>(xcb, "xcb_disconnect");
    if (!xcb || !connect || !hasError || !disconnect) {
        attempt.whyNotJa = "libxcb.so.1 を読み込めません";
        attempt.whyNotEn = "libxcb.so.1 cannot be loaded";
        if (xcb)
            dlclose(xcb);
        return attempt;
    }
    // xcb_disconnect also frees a connection in the error state.
    std::shared_ptr<void> held = Hold(xcb, connect(display.c_str(), nullptr), disconnect);
    if (hasError(held.get())) {
        attempt.whyNotJa = "接続できません";
        attempt.whyNotEn = "cannot connect";
    } else {
        connection = std::move(held);
    }
    return attempt;
}

SessionAttempt TryWayland(const std::string& name, std::shared_ptr<void>& connection)
{
    SessionAttempt attempt{"wayland", name.empty() ? "wayland-0" : name, {}, {}};
    // A socket handed over by the compositor can be taken once only: it is Qt's.
    if (!Env("WAYLAND_SOCKET").empty()) {
        attempt.display = "WAYLAND_SOCKET";
        return attempt;
    }
    if (!HasPlatformPlugin("libqwayland-generic.so")) {
        attempt.whyNotJa = "Qt の Wayland 用プラグインがありません（qt6-wayland）";
        attempt.whyNotEn = "Qt's Wayland platform plugin is not installed (qt6-wayland)";
        return attempt;
    }
    if (attempt.display.front() != '/' && Env("XDG_RUNTIME_DIR").empty()) {
        attempt.whyNotJa = "XDG_RUNTIME_DIR がありません";
        attempt.whyNotEn = "XDG_RUNTIME_DIR is not set";
        return attempt;
    }
    // A socket's path must fit its address; the library would only print an error.
    const std::string path = attempt.display.front() == '/'
        ? attempt.display
        : Env("XDG_RUNTIME_DIR") + "/" + attempt.display;
    if (path.size() >= sizeof(sockaddr_un{}.sun_path)) {
        attempt.whyNotJa = "ソケットのパスが長すぎます（" + std::to_string(path.size()) + " バイト）";
        attempt.whyNotEn = "its socket path is too long (" + std::to_string(path.size()) + " bytes)";
        return attempt;
    }
    void* wayland = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
    auto connect = Symbol<void* (*)(const char*)>(wayland, "wl_display_connect");
    auto disconnect = Symbol<void (*)(void*)>(wayland, "wl_display_disconnect");
    if (!wayland || !connect || !disconnect) {
        attempt.whyNotJa = "libwayland-client.so.0 を読み込めません";
        attempt.whyNotEn = "libwayland-client.so.0 cannot be loaded";
        if (wayland)
            dlclose(wayland);
        return attempt;
    }
    std::shared_ptr<void> held = Hold(wayland, connect(attempt.display.c_str()), disconnect);
    if (!held.get()) {
        attempt.whyNotJa = "コンポジターが応答しません";
        attempt.whyNotEn = "no compositor answers";
    } else {
        connection = std::move(held);
    }
    return attempt;
}

// One item of a QT_QPA_PLATFORM list: "xcb", "wayland-egl", "offscreen:fontengine=...".
SessionAttempt TryPlatform(const std::string& item, std::shared_ptr<void>& connection)
{
    const std::string name = item.substr(0, item.find(':'));
    SessionAttempt attempt;
    if (name == "xcb")
        attempt = TryX11(Env("DISPLAY"), connection);
    else if (name.rfind("wayland", 0) == 0)
        attempt = TryWayland(Env("WAYLAND_DISPLAY"), connection);
    // Any other platform (offscreen, vnc, eglfs...) needs no desktop; Qt opens it as asked,
    // and start-up reports it if it cannot.
    attempt.platform = item;
    return attempt;
}

} // namespace

SessionChoice ChooseSession(int argc, char** argv)
{
    SessionChoice choice;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return choice; // the user chose; Qt reads it
    }
    std::vector<std::string> items;
    const std::string forced = Env("QT_QPA_PLATFORM");
    if (!forced.empty()) {
        for (std::size_t start = 0; start <= forced.size();) {
            const std::size_t end = std::min(forced.find(';', start), forced.size());
            if (end > start)
                items.push_back(forced.substr(start, end - start));
            start = end + 1;
        }
    } else {
        if (!Env("DISPLAY").empty())
            items.push_back("xcb");
        if (!Env("WAYLAND_DISPLAY").empty() || !Env("WAYLAND_SOCKET").empty())
            items.push_back("wayland");
    }
    for (const std::string& item : items) {
        std::shared_ptr<void> connection;
        SessionAttempt attempt = TryPlatform(item, connection);
        if (attempt.whyNotEn.empty()) {
            choice.platform = item;
            choice.failed.clear();
            choice.connection = std::move(connection);
            return choice;
        }
        choice.failed.push_back(std::move(attempt));
    }
    if (choice.failed.empty())
        choice.failed.push_back({});
    return choice;
}

std::string NoSessionMessage(const SessionChoice& choice, bool fromSourceTree)
{
    const std::string forced = Env("QT_QPA_PLATFORM");
    return SessionFailureMessage(choice.failed,
                                 forced.empty() ? std::string() : "QT_QPA_PLATFORM=" + forced, {},
                                 fromSourceTree);
}

bool RunsFromSourceTree()
{
    char path[PATH_MAX];
    // readlink adds no terminating zero, so one byte is held back for the one written below.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return false;
    path[length] = '\0';
    return QFileInfo(QFileInfo(QString::fromLocal8Bit(path)).dir().filePath(
                         QStringLiteral("CMakeCache.txt")))
        .isFile();
}

} // namespace vantile
