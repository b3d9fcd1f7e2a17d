#pragma once

#include <string>
#include <vector>

class QWidget;

namespace vantile {

/// Watches Qt open its platform, from before the QApplication until the main window is
/// shown. Where no platform can be opened Qt aborts with a core dump and its own text; a
/// platform may also open without any screen, or without a way to make the program's
/// windows, and then nothing is shown and nothing ends. Each of these ends the program
/// here, with its own message in Japanese and English, Qt's words after it, and status 1.
/// Qt's messages while it opens are held back, and passed on once the window is up.
class PlatformOpening {
public:
    /// Starts watching. `argv` is read for -platform; `fromSourceTree` chooses the advice.
    PlatformOpening(int argc, char** argv, bool fromSourceTree);
    /// Stops watching, if Done() has not.
    ~PlatformOpening();
    PlatformOpening(const PlatformOpening&) = delete;
    PlatformOpening& operator=(const PlatformOpening&) = delete;

    /// Once the QApplication exists: a platform with no screen cannot show a window.
    void CheckScreens();
    /// Once the main window is shown: it must have a window of the platform's own.
    void CheckWindow(QWidget& window);
    /// Stops watching and passes on what Qt said meanwhile.
    void Done();

private:
    [[noreturn]] void Fail(const std::string& whyJa, const std::string& whyEn);

    std::string m_forced; // how the user named the platform, empty if not
    bool m_watching = true;
};

/// Qt's words as the failure message quotes them: one item per line, blank lines and Qt's
/// advice to reinstall the program left out.
std::vector<std::string> QtLines(const std::string& text);

} // namespace vantile
