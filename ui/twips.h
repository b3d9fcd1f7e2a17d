#pragma once

#include <QPointF>
#include <QRect>

class QWidget;

namespace vantile {

/// Twips per logical pixel at the primary screen's logical DPI (15 at 96 DPI).
double TwipsPerPixel();

/// Twips to logical pixels, rounded to the nearest pixel: the one rounding rule.
int TwipsToPixels(double twips);
/// Logical pixels to twips, unrounded.
double PixelsToTwips(double pixels);
QPointF PixelsToTwips(QPointF pixels);

/// A rectangle given in twips, in logical pixels.
QRect TwipsRect(double left, double top, double width, double height);

/// setGeometry from twips.
void PlaceTwips(QWidget* widget, double left, double top, double width, double height);
/// move() from twips, keeping the size.
void MoveTwips(QWidget* widget, double left, double top);

} // namespace vantile
