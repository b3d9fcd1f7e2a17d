#include "controls.h"

#include "label.h"
#include "optionbutton.h"
#include "textbox.h"
#include "twips.h"
#include "windowevents.h"

#include <QButtonGroup>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollBar>

namespace vantile {

QFont JapaneseFont(double pointSize, bool bold)
{
    QFont font(QString::fromUtf16(JapaneseFamily));
    // Should no substitute be installed either, the fallback is still a sans-serif face.
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    if (bold && QGuiApplication::instance())
        KeepDigitWidths(font);
    return font;
}

void KeepDigitWidths(QFont& font)
{
    // The design font is drawn as it is. A substitute without a bold face of its own is
    // made bold by the system: Windows widens every character by a pixel for it, where
    // FreeType keeps the widths, so a cell would show fewer digits there than on Linux.
    const QString face = QFontInfo(font).family();
    if (face == QString::fromUtf16(JapaneseFamily) || face == u"MS PGothic")
        return;
    static const QString digits = QStringLiteral("-0123456789.");
    QFont regular = font;
    regular.setBold(false);
    const qreal wider = QFontMetricsF(font).horizontalAdvance(digits)
                        - QFontMetricsF(regular).horizontalAdvance(digits);
    if (wider > 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, -wider / digits.size());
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
    // On Windows the fixed-size hint gives a fixed frame, without the sizing border (and
    // its resize cursors) that would otherwise come with every top-level window.
    const Qt::WindowFlags wanted = (window->windowFlags() & Qt::WindowType_Mask) |
                                   Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                   Qt::WindowCloseButtonHint |
                                   Qt::MSWindowsFixedSizeDialogHint;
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
