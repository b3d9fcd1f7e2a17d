#include "startup.h"

#include "ui/controls.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIcon>
#include <QImageReader>
#include <QLibraryInfo>
#include <QPixmap>
#include <QTranslator>

#include <array>
#include <cstdio>
#include <memory>

namespace vantile {

void InstallFonts()
{
    // The design font where it is installed, else the nearest: on Windows the same font
    // under its English name (Windows without the Japanese language names it so) or the
    // proportional Japanese UI fonts that Windows ships, and IPAPGothic everywhere.
    QStringList substitutes;
#ifdef Q_OS_WIN
    substitutes << QStringLiteral("MS PGothic") << QStringLiteral("Yu Gothic UI")
                << QStringLiteral("Meiryo UI");
#endif
    substitutes << QStringLiteral("IPAPGothic");
#ifdef Q_OS_WASM
    QFontDatabase::addApplicationFont(QString::fromLatin1(PageFilesDir)
                                      + QStringLiteral("/ipagp.ttf"));
#endif
    QFont::insertSubstitutions(QString::fromUtf16(JapaneseFamily), substitutes);
    // Every control takes this font, dialogs and menus too: the system's own dialog font
    // may be missing (under Wine it falls back to a serif face).
    QApplication::setFont(JapaneseFont(9, false));
}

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

QString QtTranslationsDir()
{
#if defined(Q_OS_WIN)
    // The Windows program is one folder, with Qt's texts in it.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/translations");
#elif defined(Q_OS_WASM)
    return QString::fromLatin1(PageFilesDir);
#else
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#endif
}

QTranslator* InstallQtJapanese(const QString& directory)
{
    // The exact file: QTranslator::load would otherwise fall back to other names.
    const QString path = QDir(directory).filePath(QStringLiteral("qtbase_ja.qm"));
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    if (!QFileInfo(path).isFile() || !translator->load(path)
        || !QCoreApplication::installTranslator(translator.get())) {
#if defined(Q_OS_WIN)
        const char* from = "which belongs in the program's folder";
#elif defined(Q_OS_WASM)
        const char* from = "which the page puts there";
#else
        const char* from = "package qt6-translations-l10n";
#endif
        std::fprintf(stderr,
                     "vantile: Qt's Japanese texts (%s, %s) could not be loaded; the text box "
                     "and scroll bar menus stay in English\n",
                     qUtf8Printable(QDir::toNativeSeparators(path)), from);
        return nullptr;
    }
    return translator.release();
}

QIcon AppIcon()
{
    // Decoded once, and as PNG without asking every image plugin; every window shows the
    // same pixels. Images, unlike pixmaps, may outlive the application object.
    static const std::array<QImage, 3> images = [] {
        std::array<QImage, 3> decoded;
        const char* const files[] = {":/vantile/icons/vantile-16.png",
                                     ":/vantile/icons/vantile-32.png",
                                     ":/vantile/icons/vantile-128.png"};
        for (std::size_t i = 0; i < decoded.size(); ++i)
            decoded[i] = QImageReader(QString::fromLatin1(files[i]), "png").read();
        return decoded;
    }();
    QIcon icon;
    for (const QImage& image : images)
        icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

void InstallAppIcon()
{
    QApplication::setWindowIcon(AppIcon());
}

} // namespace vantile
