#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QAction;
class QButtonGroup;
class QMenu;
class QPushButton;
class QScrollBar;
class QWidget;

namespace vantile {

class Label;
class OptionButton;
class TextBox;

/// The design's Japanese UI font family; substituted where it is missing (app/startup.h).
inline constexpr char16_t JapaneseFamily[] = u"ＭＳ Ｐゴシック";

/// The design font at a point size (9.75 is allowed), optionally bold. Where a substitute
/// stands in for it, bold digits are no wider than the substitute's regular ones.
QFont JapaneseFont(double pointSize, bool bold);
/// Narrows the letter spacing of a bold font whose digits the system draws wider than the
/// same face's regular digits; the design font itself is left as it is.
void KeepDigitWidths(QFont& font);

/// Label backgrounds shared by the windows: white captions and light grey headings.
inline const QColor CaptionWhite(255, 255, 255);
inline const QColor HeadingGrey(224, 224, 224);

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
