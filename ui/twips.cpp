#include "twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantile {

double TwipsPerPixel()
{
    // Without a screen (no application yet) fall back to the common 96 DPI.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    return dpi > 0 ? 1440.0 / dpi : 15.0;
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
