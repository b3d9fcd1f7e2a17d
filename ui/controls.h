#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QAction;
class QButtonGroup;
class QIcon;
class QMenu;
class QPushButton;
class QScrollBar;
class QTranslator;
class QWidget;

namespace vantile {

class Label;
class OptionButton;
class TextBox;

/// The design's Japanese UI font family; substituted where it is missing.
inline constexpr char16_t JapaneseFamily[] = u"ＭＳ Ｐゴシック";

/// In the browser, where the page puts the files that a desktop has installed: the
/// Japanese font (ipagp.ttf) and Qt's Japanese texts (qtbase_ja.qm).
inline constexpr char PageFilesDir[] = "/vantile-page";

/// Registers the substitute for the design font (IPAPGothic) and sets the default font.
/// In the browser, which has no fonts of the system, it loads the font the page brought.
/// Call once after the QApplication exists.
void InstallFonts();
/// Where Qt's own translations are installed (qt6-translations-l10n puts them there), or
/// where the Windows program and the page keep them.
QString QtTranslationsDir();
/// Loads Qt's own Japanese texts (qtbase_ja: the text box and scroll bar menus, dialog
/// buttons) whatever the locale says, since the whole interface is Japanese. Without the
/// file the program still runs with Qt's English texts, and one line on stderr says so.
/// Returns the installed translator, owned by the application, or null.
/// Call once after the QApplication exists.
QTranslator* InstallQtJapanese(const QString& directory = QtTranslationsDir());
/// The design font at a point size (9.75 is allowed), optionally bold.
QFont JapaneseFont(double pointSize, bool bold);

/// Label backgrounds shared by the windows: white captions and light grey headings.
inline const QColor CaptionWhite(255, 255, 255);
inline const QColor HeadingGrey(224, 224, 224);

/// The program icon, the same on every window.
QIcon AppIcon();

/// Solid background colour for a widget.
void SetBackColor(QWidget* widget, const QColor& color);

/// Factory helpers; places and sizes are in twips.
/// A label with a caption and a solid background; its accessible name follows the caption.
Label* MakeLabel(QWidget* parent, const QString& caption, double left, double top, double width,
                 double height, const QColor& back, int index = 0);
/// A label that keeps its size and wraps its caption within its width, from the top left.
Label* MakeWrappedLabel(QWidget* parent, const QString& caption, double left, double top,
                        double width, double height, const QColor& back);
/// A single-line text box in the design's 12 pt bold font, named for assistive tools.
TextBox* MakeTextBox(QWidget* parent, double left, double top, double width, double height,
                     const QString& accessibleName, int index = 0);
QPushButton* MakeButton(QWidget* parent, const QString& caption, double left, double top,
                        double width, double height);
/// An option button of a group; its Click reports each choice once.
OptionButton* MakeOption(QWidget* parent, QButtonGroup* group, const QString& caption,
                         double left, double top, double width, double height);
/// Vertical scroll bar without tracking: valueChanged fires on arrow and trough clicks,
/// once on thumb release, and synchronously inside setValue.
QScrollBar* MakeVScrollBar(QWidget* parent, double left, double top, double width,
                           double height, int minimum, int maximum, int smallChange,
                           int largeChange);

/// Fixed client size in twips for a top-level window (no maximise, no resize; the
/// maximised state is refused too, where a title bar offers it all the same).
/// The window may carry a menu bar above the client area; it is not counted.
void SetFixedClientSize(QWidget* window, double widthTwips, double heightTwips);
/// Moves a top-level window's frame to a screen position in twips.
void MoveWindowTwips(QWidget* window, double left, double top);

} // namespace vantile
