/*
 * Builds the text printed when no platform could be opened. The same list of attempts is walked
 * twice, once for the Japanese half and once for the English, with Label wording the platform and
 * each half ending in its own advice. Qt's own lines close the text when there are any.
 */
#include "sessionmessage.h"

namespace vantile {

namespace {

// With platform "xcb", display ":0" and forced "-platform xcb", the English label reads: X11
// display ":0" (-platform xcb).
std::string Label(const SessionAttempt& a, const std::string& forced, bool japanese)
{
    const std::string how = forced.empty()
        ? std::string()
        : (japanese ? "（" : " (") + forced + (japanese ? "）" : ")");
    // An attempt without a platform means there was nothing to try, so this label leaves out both
    // display and forced.
    if (a.platform.empty())
        return japanese ? "DISPLAY も WAYLAND_DISPLAY もありません"
                        : "neither DISPLAY nor WAYLAND_DISPLAY is set";
    const std::string name = a.platform.substr(0, a.platform.find(':'));
    if (name == "xcb")
        return (japanese ? "X11 の画面 \"" : "X11 display \"") + a.display + "\"" + how;
    // A list such as "wayland;xcb" also starts with wayland but names more than one platform, so
    // it is quoted whole below.
    if (name.rfind("wayland", 0) == 0 && name.find(';') == std::string::npos)
        return (japanese ? "Wayland の \"" : "Wayland display \"") + a.display + "\"" + how;
    return (japanese ? "Qt のプラットフォーム \"" : "Qt platform \"") + a.platform + "\"" + how;
}

} // namespace

std::string SessionFailureMessage(const std::vector<SessionAttempt>& failed,
                                  const std::string& forced,
                                  const std::vector<std::string>& qtSaid, bool fromSourceTree)
{
    // xvfb-run needs xauth as well, and Debian's xvfb does not bring it.
    std::string text = "vantile: デスクトップのセッションを開けませんでした。\n";
    for (const SessionAttempt& a : failed) {
        text += "  " + Label(a, forced, true);
        text += a.whyNotJa.empty() ? "\n" : "：" + a.whyNotJa + "\n";
    }
    text += fromSourceTree
        ? "  画面のない計算機では、xvfb と xauth を入れてから、ソースツリーで "
          "xvfb-run -a make run と起動できます。\n"
        : "  デスクトップのセッションの中で起動してください。\n";
    text += "vantile: no desktop session could be opened.\n";
    for (const SessionAttempt& a : failed) {
        text += "  " + Label(a, forced, false);
        text += a.whyNotEn.empty() ? "\n" : ": " + a.whyNotEn + "\n";
    }
    text += fromSourceTree
        ? "  On a machine without a display, install xvfb and xauth, then start it from the "
          "source tree with: xvfb-run -a make run\n"
        : "  Start it inside a desktop session.\n";
    if (!qtSaid.empty()) {
        text += "vantile: Qt said:\n";
        for (const std::string& line : qtSaid)
            text += "  " + line + "\n";
    }
    return text;
}

} // namespace vantile
