#include "twips.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantile {

namespace {

double TwipsPerPixelOf(const QScreen* screen)
{
    // Without a screen (no application yet) fall back to the common 96 DPI.
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}

// The primary screen's scale, asked of the screen once and again only when its DPI changes
// or another screen becomes the primary one: a replot converts hundreds of places, and
// asking each time cost more than the rest of the conversion.
struct ScreenScale {
    QPointer<QScreen> screen;
    double twipsPerPixel = 15.0;
    QMetaObject::Connection dpiChanged;
};

} // namespace

double TwipsPerPixel()
{
    static ScreenScale scale;
    QScreen* const primary = QGuiApplication::primaryScreen();
    if (!primary)
        return TwipsPerPixelOf(nullptr);
    if (scale.screen != primary) {
        QObject::disconnect(scale.dpiChanged);
        scale.screen = primary;
        scale.twipsPerPixel = TwipsPerPixelOf(primary);
        // Connected in the screen's own context, so that it ends with the screen.
        scale.dpiChanged = QObject::connect(primary, &QScreen::logicalDotsPerInchChanged, primary,
                                            [primary] { scale.twipsPerPixel = TwipsPerPixelOf(primary); });
    }
    return scale.twipsPerPixel;
}

int TwipsToPixels(double twips)
{
    const double pixels = std::floor(twips / TwipsPerPixel() + 0.5);
    // Clamp so a wild value never overflows an int; NaN maps to 0.
    if (!(pixels == pixels))
        return 0;
    constexpr double lo = std::numeric_limits<int>::min() / 2;
    constexpr double hi = std::numeric_limits<int>::max() / 2;
    return static_cast<int>(std::clamp(pixels, lo, hi));
}

double PixelsToTwips(double pixels)
{
    return pixels * TwipsPerPixel();
}

QPointF PixelsToTwips(QPointF pixels)
{
    return pixels * TwipsPerPixel();
}

QRect TwipsRect(double left, double top, double width, double height)
{
    return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width),
                 TwipsToPixels(height));
}

void PlaceTwips(QWidget* widget, double left, double top, double width, double height)
{
    widget->setGeometry(TwipsRect(left, top, width, height));
}

void MoveTwips(QWidget* widget, double left, double top)
{
    widget->move(TwipsToPixels(left), TwipsToPixels(top));
}

} // namespace vantile
