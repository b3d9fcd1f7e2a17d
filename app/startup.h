#pragma once

#include <QString>

class QIcon;
class QTranslator;

namespace vantile {

/// In the browser, where the page puts the files that a desktop has installed: the
/// Japanese font (ipagp.ttf) and Qt's Japanese texts (qtbase_ja.qm); web/site/page.js.
inline constexpr char PageFilesDir[] = "/vantile-page";

/// Registers the substitutes for the design font (IPAPGothic everywhere) and sets the
/// default font. In the browser, which has no fonts of the system, it first loads the font
/// that the page brought. Call once after the QApplication exists.
void InstallFonts();
/// One line on stderr when no font has Japanese, since every caption is then boxes.
void WarnIfNoJapaneseFont();
/// Where Qt's own translations are installed (qt6-translations-l10n puts them there), or
/// where the Windows program and the page keep them.
QString QtTranslationsDir();
/// Loads Qt's own Japanese texts (qtbase_ja: the text box and scroll bar menus, dialog
/// buttons) whatever the locale says, since the whole interface is Japanese. Without the
/// file the program still runs with Qt's English texts, and one line on stderr says so.
/// Returns the installed translator, owned by the application, or null.
/// Call once after the QApplication exists.
QTranslator* InstallQtJapanese(const QString& directory = QtTranslationsDir());

/// The program icon.
QIcon AppIcon();
/// Makes the program icon the application's, which every window and message box shows.
void InstallAppIcon();

} // namespace vantile
