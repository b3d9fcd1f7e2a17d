#pragma once

#include <string>
#include <vector>

namespace vantile {

/// One windowing system tried at start-up, and why it cannot be used (empty when it can).
struct SessionAttempt {
    std::string platform; ///< Qt's name for it: "xcb", "wayland", ...; empty: none was named
    std::string display;  ///< the display or socket named by the environment
    std::string whyNotJa; ///< the reason in Japanese
    std::string whyNotEn; ///< the same reason in English
};

/// Says that no desktop session could be opened: Japanese first, then English, each naming
/// every attempt and giving advice; then what Qt itself said, if anything. `forced` is how
/// the user named the platform ("QT_QPA_PLATFORM=xcb", "-platform xcb"), empty if not;
/// `fromSourceTree` gives the advice for developers, who run it from the build folder.
std::string SessionFailureMessage(const std::vector<SessionAttempt>& failed,
                                  const std::string& forced,
                                  const std::vector<std::string>& qtSaid, bool fromSourceTree);

} // namespace vantile
