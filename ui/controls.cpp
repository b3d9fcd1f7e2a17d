#include "controls.h"

#include "label.h"
#include "optionbutton.h"
#include "textbox.h"
#include "twips.h"
#include "windowevents.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QLayout>
#include <QLibraryInfo>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTranslator>

#include <cstdio>
#include <memory>

#include <array>

namespace vantile {

void InstallFonts()
{
    // The design font where it is installed, else the nearest: on Windows the same font
    // under its English name (Windows without the Japanese language names it so) or the
    // proportional Japanese UI fonts that Windows ships, and IPAPGothic everywhere.
    QStringList substitutes;
#ifdef Q_OS_WIN
    substitutes << QStringLiteral("MS PGothic") << QStringLiteral("Yu Gothic UI") << QStringLiteral("Meiryo UI");
#endif
    substitutes << QStringLiteral("IPAPGothic");
#ifdef Q_OS_WASM
    QFontDatabase::addApplicationFont(QString::fromLatin1(PageFilesDir) + QStringLiteral("/ipagp.ttf"));
#endif
    QFont::insertSubstitutions(QString::fromUtf16(JapaneseFamily), substitutes);
    // Every control takes this font, dialogs and menus too: the system's own dialog font
    // may be missing (under Wine it falls back to a serif face).
    QApplication::setFont(JapaneseFont(9, false));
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

QFont JapaneseFont(double pointSize, bool bold)
{
    QFont font(QString::fromUtf16(JapaneseFamily));
    // Should no substitute be installed either, the fallback is still a sans-serif face.
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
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

void SetBackColor(QWidget* widget, const QColor& color)
{
    if (auto* label = qobject_cast<Label*>(widget)) {
        label->SetBackColor(color);
        return;
    }
    widget->setAutoFillBackground(true);
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, color);
    pal.setColor(QPalette::Button, color);
    widget->setPalette(pal);
}

Label* MakeLabel(QWidget* parent, const QString& caption, double left, double top, double width,
                 double height, const QColor& back, int index)
{
    auto* label = new Label(parent, index);
    PlaceTwips(label, left, top, width, height);
    label->SetCaption(caption);
    label->SetBackColor(back);
    return label;
}

Label* MakeWrappedLabel(QWidget* parent, const QString& caption, double left, double top,
                        double width, double height, const QColor& back)
{
    Label* label = MakeLabel(parent, caption, left, top, width, height, back);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

TextBox* MakeTextBox(QWidget* parent, double left, double top, double width, double height,
                     const QString& accessibleName, int index)
{
    auto* box = new TextBox(parent, index);
    PlaceTwips(box, left, top, width, height);
    box->setFont(JapaneseFont(12, true));
    box->setAccessibleName(accessibleName);
    return box;
}

QPushButton* MakeButton(QWidget* parent, const QString& caption, double left, double top,
                        double width, double height)
{
    auto* button = new QPushButton(caption, parent);
    // Enter belongs to the text boxes' own handlers, not to a default button.
    button->setAutoDefault(false);
    button->setAccessibleName(caption);
    PlaceTwips(button, left, top, width, height);
    return button;
}

OptionButton* MakeOption(QWidget* parent, QButtonGroup* group, const QString& caption,
                         double left, double top, double width, double height)
{
    auto* option = new OptionButton(caption, parent);
    option->setAccessibleName(caption);
    PlaceTwips(option, left, top, width, height);
    if (group)
        group->addButton(option);
    return option;
}

QScrollBar* MakeVScrollBar(QWidget* parent, double left, double top, double width,
                           double height, int minimum, int maximum, int smallChange,
                           int largeChange)
{
    auto* bar = new QScrollBar(Qt::Vertical, parent);
    bar->setTracking(false);
    bar->setRange(minimum, maximum);
    bar->setSingleStep(smallChange);
    bar->setPageStep(largeChange);
    PlaceTwips(bar, left, top, width, height);
    return bar;
}

void SetFixedClientSize(QWidget* window, double widthTwips, double heightTwips)
{
    const QSize size(TwipsToPixels(widthTwips), TwipsToPixels(heightTwips));
    auto* main = qobject_cast<QMainWindow*>(window);
    QWidget* client = main && main->centralWidget() ? main->centralWidget() : window;
    client->setFixedSize(size);
    if (client != window && window->layout()) {
        // The layout fixes the window at menu bar plus client, and activate() applies it now
        // rather than at the next event loop turn.
        window->layout()->setSizeConstraint(QLayout::SetFixedSize);
        window->layout()->invalidate();
        window->layout()->activate();
    }
    const Qt::WindowFlags wanted = (window->windowFlags() & Qt::WindowType_Mask) |
                                   Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                   Qt::WindowCloseButtonHint;
    RefuseMaximise(window);
    if (window->windowFlags() != wanted) {
        // Changing the flags hides a shown window; show it again as it was.
        const bool shown = window->isVisible();
        window->setWindowFlags(wanted);
        if (shown)
            window->show();
    }
}

void MoveWindowTwips(QWidget* window, double left, double top)
{
    window->window()->move(TwipsToPixels(left), TwipsToPixels(top));
}

} // namespace vantile
