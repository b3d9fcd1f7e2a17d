#include "app/platformopening.h"
#include "app/startup.h"
#include "data/pointtable.h"
#include "graph/form1.h"
#include "ui/accessible.h"
#include "ui/compositionguard.h"
#include "ui/imeendfilter.h"

#include <QApplication>

#if defined(Q_OS_WASM)
#include "graph/papercopy.h"
#include "web/webpage.h"

#include <QtPlugin>
// The page's input methods for the text boxes (web/webinputcontext.h).
Q_IMPORT_PLUGIN(WebInputContextPlugin)
#elif defined(Q_OS_WIN)
#include "app/windows/stderr.h"
#include "app/windows/taskbar.h"

#include <QDir>
#else
#include "app/desktopsession.h"
#endif

#include <csignal>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
#if defined(Q_OS_WASM)
    // The page is the desktop; the folder is in the browser's storage.
    vantile::web::PrepareProcess();
    const bool fromSourceTree = false;
#elif defined(Q_OS_WIN)
    // The desktop is always there; messages go to the console the program was started from.
    vantile::ConnectStderr();
    const bool fromSourceTree = false;
#else
    const bool fromSourceTree = vantile::RunsFromSourceTree();
#endif
    // Before the session is chosen, which names its choice to Qt: a platform that the user
    // named is named so in the message.
    vantile::PlatformOpening opening(argc, argv, fromSourceTree);
#if !defined(Q_OS_WIN) && !defined(Q_OS_WASM)
    // Qt aborts with a core dump when no display can be reached; say what was tried instead.
    vantile::SessionChoice session = vantile::ChooseSession(argc, argv);
    if (!session.ok()) {
        const std::string message = vantile::NoSessionMessage(session, fromSourceTree);
        std::fputs(message.c_str(), stderr);
        return 1;
    }
    if (!session.platform.empty())
        setenv("QT_QPA_PLATFORM", session.platform.c_str(), 1);
    // A write beyond the file-size limit must fail as an error the save reports, not kill us.
    std::signal(SIGXFSZ, SIG_IGN);
#endif

    QApplication app(argc, argv);
#if !defined(Q_OS_WIN) && !defined(Q_OS_WASM)
    // Qt's own connection is up: the display no longer depends on the one that checked it.
    session.connection.reset();
#endif
    opening.CheckScreens();
    QApplication::setApplicationName(QStringLiteral("vantile"));
    QApplication::setApplicationDisplayName(QString());
    // Lets Wayland desktops match the windows to the menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("invalid.vantile.vantile"));
#ifdef Q_OS_WASM
    vantile::web::InstallPage(app);
    vantile::SetPictureCopier(&vantile::web::CopyPicture);
#endif
    vantile::InstallFonts();
    vantile::WarnIfNoJapaneseFont();
    vantile::InstallQtJapanese();
    vantile::InstallAppIcon();
    vantile::InstallAccessibleFactory();
    // Before the first window: the input method's compositions stay in their boxes.
    vantile::CompositionGuard compositionGuard(app);
    // Under Wine only: a commit that comes after its composition ended is kept.
    vantile::ImeEndFilter imeEndFilter;

#ifdef Q_OS_WIN
    // A taskbar pin starts the program as the Start menu entry does.
    vantile::InstallTaskbarIdentity(app, vantile::TaskbarIdentityFor(
        QDir::toNativeSeparators(QCoreApplication::applicationFilePath())));
#endif

    vantile::PointTable table;
    vantile::Form1 form1(table, &compositionGuard);
    form1.show();
    opening.CheckWindow(form1);
    opening.Done();
    return QApplication::exec();
}
