#include "data/pointtable.h"
#include "graph/form1.h"
#include "ui/accessible.h"
#include "ui/compositionguard.h"
#include "ui/controls.h"

#include <QApplication>
#include <QFontDatabase>

#if defined(Q_OS_WASM)
#include "graph/papercopy.h"
#include "web/webpage.h"

#include <QtPlugin>
// The page's input methods for the text boxes (web/webinputcontext.h).
Q_IMPORT_PLUGIN(WebInputContextPlugin)
#elif defined(Q_OS_WIN)
#include "app/windows/stderr.h"
#else
#include "app/desktopsession.h"
#endif

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// The captions are Japanese; without any font that has Japanese, each is drawn as boxes.
void WarnIfNoJapaneseFont()
{
    if (!QFontDatabase::families(QFontDatabase::Japanese).isEmpty())
        return;
    std::fputs("vantile: 日本語のフォントがないため、画面の文字は四角で表示されます。"
               "fonts-ipafont-gothic を入れてください。\n"
               "vantile: no font with Japanese is installed, so every caption is drawn as "
               "boxes; install fonts-ipafont-gothic\n",
               stderr);
}

} // namespace

int main(int argc, char* argv[])
{
#if defined(Q_OS_WASM)
    // The page is the desktop; the folder is in the browser's storage.
    vantile::web::PrepareProcess();
#elif defined(Q_OS_WIN)
    // The desktop is always there; messages go to the console the program was started from.
    vantile::ConnectStderr();
#else
    // Qt aborts with a core dump when no platform can be opened; say what was tried instead.
    const vantile::SessionChoice session = vantile::ChooseSession(argc, argv);
    if (!session.ok()) {
        const std::string message =
            vantile::NoSessionMessage(session, vantile::RunsFromSourceTree());
        std::fputs(message.c_str(), stderr);
        return 1;
    }
    if (!session.platform.empty())
        setenv("QT_QPA_PLATFORM", session.platform.c_str(), 1);
    // A write beyond the file-size limit must fail as an error the save reports, not kill us.
    std::signal(SIGXFSZ, SIG_IGN);
#endif

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vantile"));
    QApplication::setApplicationDisplayName(QString());
    // Lets Wayland desktops match the windows to the menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("invalid.vantile.vantile"));
#ifdef Q_OS_WASM
    vantile::web::InstallPage(app);
    vantile::SetPictureCopier(&vantile::web::CopyPicture);
#endif
    vantile::InstallFonts();
    WarnIfNoJapaneseFont();
    vantile::InstallQtJapanese();
    vantile::InstallAccessibleFactory();
    // Before the first window: the input method's compositions stay in their boxes.
    vantile::CompositionGuard compositionGuard(app);

    vantile::PointTable table;
    vantile::Form1 form1(table);
    form1.show();
    return QApplication::exec();
}
