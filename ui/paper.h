#pragma once

#include <QImage>
#include <QPointF>
#include <QWidget>

class QPainter;

namespace vantile {

/// The pixels a pen of width w covers from a to b, both given in the pixels it is drawn in:
/// each end is the square from p - (w - 1) / 2 to p + w / 2 on each axis, and a horizontal or
/// vertical stroke covers the squares at both ends and all between.
QRect PenRect(QPoint a, QPoint b, int width);
/// Draws a segment between pixel positions with the pen of PenRect, unsmoothed: a horizontal
/// or vertical one fills PenRect exactly, and a slanted one ends on the same squares.
void DrawPenLine(QPainter& painter, QPoint a, QPoint b, int width);

/// The retained drawing surface: a sunken frame around a drawing area. Lines and dots are
/// painted once into a backing image at device pixels; a repaint only copies it. Positions
/// are in twips from the drawing area's top-left corner; child labels are not part of the
/// drawing.
class Paper : public QWidget {
    Q_OBJECT
public:
    /// Width of the sunken frame, in logical pixels, that insets the drawing area.
    static constexpr int FramePixels = 2;

    explicit Paper(QWidget* parent = nullptr);

    /// The client area inside the frame. The paper's labels are its children: they are placed
    /// from its top-left corner, as drawing is, and it clips them, so none covers the frame.
    QWidget* DrawingArea() const;

    /// Erases all drawing to the background colour; child labels stay.
    void Clear();
    /// Pen width in logical pixels; stays until set again.
    void SetPenWidth(int pixels);
    int PenWidth() const { return m_penWidth; }

    /// A black straight segment in the current pen width. Returns false, drawing
    /// nothing, when an end lies outside the range the surface accepts.
    bool Line(QPointF fromTwips, QPointF toTwips);
    /// A round dot of the pen width. Returns false, drawing nothing, when out of range.
    bool Dot(QPointF atTwips);
    /// Whether a position in twips can be drawn (finite, within the surface's range).
    static bool Accepts(QPointF twips);

    /// Outer size of the widget, frame included, in twips.
    double OuterWidth() const;
    double OuterHeight() const;

    /// The backing image at device pixels, frame excluded (for tests and screenshots).
    const QImage& Image() const { return m_image; }
    /// The image pixel that covers a position in twips.
    QColor PixelAt(QPointF twips) const;
    /// What the paper shows inside its frame: the drawing and the labels shown on it, at
    /// device pixels. Painted afresh into an image of its own; the screen is not repainted.
    QImage Picture() const;

    /// Largest |twips| the surface accepts.
    static constexpr double MaxTwips = 1e7;
    /// The one snapping rule. A position goes to its logical pixel (TwipsToPixels), then to
    /// device pixel d = round(pixel * dpr). A pen of w logical pixels is W = max(1, round(w * dpr))
    /// device pixels wide, and covers PenRect between the device pixels of the two ends;
    /// a dot is the square at its position (a pen wider than 3 pixels
    /// rounds it to the inscribed disc). The result is in image (device) pixels, unclipped.
    static QRect DeviceRect(QPointF fromTwips, QPointF toTwips, int penWidth, qreal dpr);

Q_SIGNALS:
    /// A press on the bare drawing area (not on the frame); x, y in twips.
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, float x, float y);
    /// A pointer move over the bare drawing area, or anywhere while a button pressed
    /// there is held; x, y in twips.
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, float x, float y);

protected:
    /// The frame; the drawing area paints itself.
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    /// The frame's pointer events, and those of a drag that started on it.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    class Area;

    /// Makes the image match the drawing area's size and the screen's pixel ratio.
    void EnsureImage();
    /// EnsureImage for drawing: the ratio is read again only after an event.
    void PrepareImage();
    QSize ImageSize(qreal dpr) const;
    QPointF ToDevice(QPointF twips) const;
    /// Blackens a rectangle of image pixels; true if any pixel changed.
    bool Fill(const QRect& deviceRect);
    void UpdateDevice(const QRect& deviceRect);
    QRect InnerRect() const;
    /// Copies the image into the drawing area's exposed rectangle.
    void PaintArea(const QRect& exposed);
    /// Pointer events from either widget; at is in the drawing area's logical pixels.
    void Press(QMouseEvent* event, QPointF at);
    void Move(QMouseEvent* event, QPointF at);
    bool InDrawingArea(QPointF at) const;

    Area* m_area = nullptr;
    QImage m_image;
    int m_penWidth = 1;
    bool m_pressedInside = false;
    /// The screen's ratio was read since the last event, for an image of the paper at this size.
    bool m_ratioChecked = false;
    QSize m_imageFor;
    /// Nothing is drawn on the image: it is all white.
    bool m_blank = true;
    /// What was handed to update() since the last paint, in the drawing area's pixels.
    QRect m_dirty;
};

} // namespace vantile
