#include "data/pointtable.h"
#include "graph/form1.h"
#include "ui/compositionguard.h"
#include "ui/controls.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// Qt aborts with a core dump when no platform can be opened; say what to do instead.
bool HasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    if (!HasDisplay()) {
        std::fputs("vantile: a desktop session is needed (no DISPLAY or WAYLAND_DISPLAY); "
                   "without one, start it under Xvfb: xvfb-run -a make run\n",
                   stderr);
        return 1;
    }
    // A write beyond the file-size limit must fail as an error the save reports, not kill us.
    std::signal(SIGXFSZ, SIG_IGN);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vantile"));
    QApplication::setApplicationDisplayName(QString());
    // Lets Wayland desktops match the windows to the menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("invalid.vantile.vantile"));
    vantile::InstallFonts();
    vantile::InstallQtJapanese();
    // Before the first window: the input method's compositions stay in their boxes.
    vantile::CompositionGuard compositionGuard(app);

    vantile::PointTable table;
    vantile::Form1 form1(table);
    form1.show();
    return QApplication::exec();
}
