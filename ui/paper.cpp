#include "paper.h"

#include "twips.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>
#include <qdrawutil.h>

#include <algorithm>
#include <cmath>

namespace vantile {

namespace {

// qRound rounds half away from zero, as lround does, without a call into the maths library.
int DeviceWidth(int penWidth, qreal dpr)
{
    return std::max(1, qRound(std::max(penWidth, 1) * dpr));
}

int DevicePosition(double twips, qreal dpr)
{
    return qRound(TwipsToPixels(twips) * dpr);
}

// Paints in image pixels: with the ratio left on the image, QPainter would scale by it.
class DevicePainter {
public:
    explicit DevicePainter(QImage& image)
        : m_image(image), m_dpr(image.devicePixelRatio())
    {
        m_image.setDevicePixelRatio(1);
        m_painter.begin(&m_image);
        m_painter.setRenderHint(QPainter::Antialiasing, false);
    }
    ~DevicePainter()
    {
        m_painter.end();
        m_image.setDevicePixelRatio(m_dpr);
    }
    QPainter* operator->() { return &m_painter; }
    QPainter& operator*() { return m_painter; }

private:
    QImage& m_image;
    qreal m_dpr;
    QPainter m_painter;
};

} // namespace

QRect PenRect(QPoint a, QPoint b, int width)
{
    const int w = std::max(1, width);
    const int before = (w - 1) / 2;
    const int after = w / 2;
    return QRect(QPoint(std::min(a.x(), b.x()) - before, std::min(a.y(), b.y()) - before),
                 QPoint(std::max(a.x(), b.x()) + after, std::max(a.y(), b.y()) + after));
}

void DrawPenLine(QPainter& painter, QPoint a, QPoint b, int width)
{
    const int w = std::max(1, width);
    if (a.x() == b.x() || a.y() == b.y()) {
        painter.fillRect(PenRect(a, b, w), Qt::black);
        return;
    }
    // Aliased painting fills the pixels whose centres the pen covers; shifting the centre line
    // keeps the ends on the squares PenRect gives them. No antialiasing, so no grey fringe.
    const qreal shift = w / 2.0 - (w - 1) / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, w, Qt::SolidLine, Qt::SquareCap));
    painter.drawLine(QPointF(a) + QPointF(shift, shift), QPointF(b) + QPointF(shift, shift));
    painter.restore();
}

// The client area: it shows the image, takes the pointer over the bare paper and clips the
// labels placed on it.
class Paper::Area : public QWidget {
public:
    explicit Area(Paper* paper) : QWidget(paper), m_paper(paper)
    {
        setAttribute(Qt::WA_StaticContents);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent* event) override { m_paper->PaintArea(event->rect()); }
    void mousePressEvent(QMouseEvent* event) override { m_paper->Press(event, event->position()); }
    void mouseMoveEvent(QMouseEvent* event) override { m_paper->Move(event, event->position()); }

private:
    Paper* m_paper;
};

Paper::Paper(QWidget* parent)
    : QWidget(parent), m_area(new Area(this))
{
    setAttribute(Qt::WA_StaticContents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setAutoFillBackground(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    m_area->setGeometry(InnerRect());
}

QWidget* Paper::DrawingArea() const
{
    return m_area;
}

QRect Paper::DeviceRect(QPointF fromTwips, QPointF toTwips, int penWidth, qreal dpr)
{
    const QPoint from(DevicePosition(fromTwips.x(), dpr), DevicePosition(fromTwips.y(), dpr));
    // A dot's second end is its first: plotting a hundred points converts each place once.
    const bool dot = toTwips.x() == fromTwips.x() && toTwips.y() == fromTwips.y(); // not fuzzy
    const QPoint to = dot ? from
                          : QPoint(DevicePosition(toTwips.x(), dpr), DevicePosition(toTwips.y(), dpr));
    return PenRect(from, to, DeviceWidth(penWidth, dpr));
}

bool Paper::Accepts(QPointF twips)
{
    return std::isfinite(twips.x()) && std::isfinite(twips.y()) &&
           std::abs(twips.x()) <= MaxTwips && std::abs(twips.y()) <= MaxTwips;
}

void Paper::Clear()
{
    EnsureImage();
    m_image.fill(Qt::white);
    m_blank = true;
    m_area->update();
    m_dirty = m_area->rect();
}

void Paper::SetPenWidth(int pixels)
{
    m_penWidth = std::max(1, pixels);
}

bool Paper::Line(QPointF fromTwips, QPointF toTwips)
{
    if (!Accepts(fromTwips) || !Accepts(toTwips))
        return false;
    PrepareImage();
    const qreal dpr = m_image.devicePixelRatio();
    const QRect rect = DeviceRect(fromTwips, toTwips, m_penWidth, dpr);
    const bool straight = TwipsToPixels(fromTwips.x()) == TwipsToPixels(toTwips.x()) ||
                          TwipsToPixels(fromTwips.y()) == TwipsToPixels(toTwips.y());
    if (straight) {
        // An update that would change no pixel is not requested.
        if (Fill(rect))
            UpdateDevice(rect);
        return true;
    }
    m_blank = false;
    {
        // Map before painting: the painter lends the image a ratio of 1 while it works.
        const QPoint from = ToDevice(fromTwips).toPoint();
        const QPoint to = ToDevice(toTwips).toPoint();
        DevicePainter painter(m_image);
        DrawPenLine(*painter, from, to, DeviceWidth(m_penWidth, dpr));
    }
    UpdateDevice(rect);
    return true;
}

bool Paper::Dot(QPointF atTwips)
{
    if (!Accepts(atTwips))
        return false;
    PrepareImage();
    const qreal dpr = m_image.devicePixelRatio();
    const QRect rect = DeviceRect(atTwips, atTwips, m_penWidth, dpr);
    if (m_penWidth <= 3) {
        if (Fill(rect))
            UpdateDevice(rect);
        return true;
    }
    m_blank = false;
    {
        DevicePainter painter(m_image);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::black);
        painter->drawEllipse(rect);
    }
    UpdateDevice(rect);
    return true;
}

double Paper::OuterWidth() const
{
    return PixelsToTwips(width());
}

double Paper::OuterHeight() const
{
    return PixelsToTwips(height());
}

QColor Paper::PixelAt(QPointF twips) const
{
    if (m_image.isNull() || !Accepts(twips))
        return QColor();
    const qreal dpr = m_image.devicePixelRatio();
    const QPoint p(DevicePosition(twips.x(), dpr), DevicePosition(twips.y(), dpr));
    if (!m_image.rect().contains(p))
        return QColor();
    return m_image.pixelColor(p);
}

QImage Paper::Picture() const
{
    // The same painting as the screen's, labels included, at the area's own pixel ratio.
    return m_area->grab().toImage();
}

void Paper::paintEvent(QPaintEvent* event)
{
    const QRect inner = InnerRect();
    if (inner.contains(event->rect()))
        return;
    QPainter painter(this);
    // At a scale factor the panel's lines are a device pixel wide and leave the rest of the
    // frame unpainted: the paper's own white goes under them.
    for (const QRect& strip : QRegion(rect()).subtracted(inner))
        painter.fillRect(strip, palette().window());
    qDrawWinPanel(&painter, rect(), palette(), true);
}

void Paper::PaintArea(const QRect& exposed)
{
    // Whatever was requested is painted now; the next request starts a new rectangle.
    m_dirty = QRect();
    EnsureImage();
    const QRect target = exposed & m_area->rect();
    if (target.isEmpty())
        return;
    QPainter painter(m_area);
    // A blank paper, as at start, is white: filling costs less than copying the image.
    if (m_blank) {
        painter.fillRect(target, Qt::white);
        return;
    }
    const qreal dpr = m_image.devicePixelRatio();
    const QRect source(QPoint(std::lround(target.left() * dpr), std::lround(target.top() * dpr)),
                       QSize(std::lround(target.width() * dpr), std::lround(target.height() * dpr)));
    // Copied in bands of rows that Qt copies on this thread: a taller copy goes to worker
    // threads, which leaves the image in other cores' caches, and the lines and dots drawn
    // next must fetch every pixel they test back from there.
    constexpr int BandRows = 64;
    for (int top = source.top(); top <= source.bottom(); top += BandRows) {
        const int rows = std::min(BandRows, source.bottom() + 1 - top);
        const QRectF band(target.left(), target.top() + (top - source.top()) / dpr,
                          target.width(), rows / dpr);
        painter.drawImage(band, m_image, QRectF(source.left(), top, source.width(), rows));
    }
}

void Paper::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_area->setGeometry(InnerRect());
    EnsureImage();
}

void Paper::mousePressEvent(QMouseEvent* event)
{
    Press(event, event->position() - QPointF(FramePixels, FramePixels));
}

void Paper::mouseMoveEvent(QMouseEvent* event)
{
    Move(event, event->position() - QPointF(FramePixels, FramePixels));
}

void Paper::Press(QMouseEvent* event, QPointF at)
{
    // The frame is not drawing area: a press there is taken and goes no further.
    m_pressedInside = InDrawingArea(at);
    if (!m_pressedInside)
        return;
    const QPointF t = PixelsToTwips(at);
    Q_EMIT MouseDown(event->button(), event->modifiers(), float(t.x()), float(t.y()));
}

void Paper::Move(QMouseEvent* event, QPointF at)
{
    // A button pressed in the drawing area holds the pointer: the drag is reported
    // wherever it goes, as beyond the paper.
    const bool dragging = m_pressedInside && event->buttons() != Qt::NoButton;
    if (!dragging && !InDrawingArea(at))
        return;
    const QPointF t = PixelsToTwips(at);
    Q_EMIT MouseMove(event->buttons(), event->modifiers(), float(t.x()), float(t.y()));
}

void Paper::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // There is no device-pixel-ratio event in this Qt; a screen or style change is the moment
    // to check, and paintEvent checks again.
    EnsureImage();
}

QRect Paper::InnerRect() const
{
    return rect().adjusted(FramePixels, FramePixels, -FramePixels, -FramePixels);
}

bool Paper::InDrawingArea(QPointF at) const
{
    // Half-open, in logical pixels that may be fractional at a scale factor.
    const QRect inner = InnerRect();
    return at.x() >= 0 && at.x() < inner.width() && at.y() >= 0 && at.y() < inner.height();
}

bool Paper::event(QEvent* event)
{
    m_ratioChecked = false;
    return QWidget::event(event);
}

QSize Paper::ImageSize(qreal dpr) const
{
    const QSize logical = InnerRect().size().expandedTo(QSize(0, 0));
    return QSize(static_cast<int>(std::ceil(logical.width() * dpr)),
                 static_cast<int>(std::ceil(logical.height() * dpr)))
        .expandedTo(QSize(1, 1));
}

void Paper::PrepareImage()
{
    // Asking the screen for its pixel ratio costs more than a dot, and plotting draws a
    // hundred: it is asked again after an event, the way a new ratio comes, or a new size;
    // a paint checks in any case.
    if (m_ratioChecked && !m_image.isNull() && m_imageFor == size())
        return;
    EnsureImage();
}

void Paper::EnsureImage()
{
    const qreal dpr = devicePixelRatioF();
    m_ratioChecked = true;
    m_imageFor = size();
    const QSize device = ImageSize(dpr);
    if (!m_image.isNull() && m_image.size() == device && m_image.devicePixelRatio() == dpr)
        return;
    QImage image(device, QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    if (!m_image.isNull() && !m_blank) {
        // Keep what was drawn; a new ratio rescales it (it is redrawn sharp after the next clear).
        const qreal scale = dpr / m_image.devicePixelRatio();
        DevicePainter painter(image);
        painter->drawImage(QRectF(0, 0, m_image.width() * scale, m_image.height() * scale),
                           m_image, QRectF(m_image.rect()));
    }
    m_image = image;
}

QPointF Paper::ToDevice(QPointF twips) const
{
    const qreal dpr = m_image.isNull() ? devicePixelRatioF() : m_image.devicePixelRatio();
    return QPointF(DevicePosition(twips.x(), dpr), DevicePosition(twips.y(), dpr));
}

bool Paper::Fill(const QRect& deviceRect)
{
    const QRect clipped = deviceRect & m_image.rect();
    if (clipped.isEmpty())
        return false;
    // Written straight into the image: a painter per thin rectangle costs far more than
    // the pixels, and hands each fill to worker threads in pieces.
    constexpr QRgb black = 0xff000000;
    const int left = clipped.left();
    const int right = clipped.right();
    const qsizetype stride = m_image.bytesPerLine();
    // Rows are addressed from one pointer: every scanLine() call would detach again, and a
    // detach of an image the backing store has seen runs Qt's cache hooks.
    uchar* const bits = m_image.bits();
    QRgb changed = 0;
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(bits + y * stride);
        for (int x = left; x <= right; ++x) {
            changed |= row[x] ^ black;
            row[x] = black;
        }
    }
    m_blank = m_blank && changed == 0;
    return changed != 0;
}

void Paper::UpdateDevice(const QRect& deviceRect)
{
    const qreal dpr = m_image.devicePixelRatio();
    const QRect clipped = deviceRect & m_image.rect();
    if (clipped.isEmpty())
        return;
    const QRect logical(QPoint(static_cast<int>(std::floor(clipped.left() / dpr)),
                               static_cast<int>(std::floor(clipped.top() / dpr))),
                        QPoint(static_cast<int>(std::ceil((clipped.right() + 1) / dpr)),
                               static_cast<int>(std::ceil((clipped.bottom() + 1) / dpr))));
    // One growing rectangle: a region of a hundred thin strips costs more to keep and to
    // paint than the one rectangle around them, and the pixels copied are the same.
    if (m_dirty.contains(logical))
        return;
    m_dirty |= logical;
    m_area->update(m_dirty);
}

} // namespace vantile
