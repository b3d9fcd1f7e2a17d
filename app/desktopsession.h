#pragma once

#include "app/sessionmessage.h"

#include <memory>
#include <string>
#include <vector>

namespace vantile {

/// What start-up settled on: the Qt platform to open, or the attempts that all failed.
struct SessionChoice {
    std::string platform; ///< empty: leave the choice to Qt (e.g. -platform was given)
    std::vector<SessionAttempt> failed;
    /// The connection that proved the display works, held open until Qt's own is up: an X
    /// server may end or reset when its last client leaves, and that was this one.
    std::shared_ptr<void> connection;
    bool ok() const { return !platform.empty() || failed.empty(); }
};

/// Picks a windowing system from the environment before Qt opens one, so that a missing or
/// dead display is reported clearly instead of ending in Qt's abort. An explicit
/// QT_QPA_PLATFORM (or -platform) is honoured. Otherwise an X server (also Xwayland in a
/// Wayland session) comes first: there the window is placed where the program puts it and
/// the compositor draws a title bar without a maximise button for fixed-size windows; a
/// Wayland compositor alone is used natively.
SessionChoice ChooseSession(int argc, char** argv);

/// The message for a failed choice: Japanese first, then English, naming each attempt.
/// fromSourceTree adds how developers start the program without a display.
std::string NoSessionMessage(const SessionChoice& choice, bool fromSourceTree);

/// Whether this program runs from its build folder (a CMake cache beside it).
bool RunsFromSourceTree();

} // namespace vantile
