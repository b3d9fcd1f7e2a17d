#pragma once

#include <QPoint>
#include <QPointF>
#include <QWidget>

namespace vantile {

/// A static line between two points given in twips of the parent, width in pixels.
/// Assistive technology sees it as a separator.
class StaticLine : public QWidget {
    Q_OBJECT
public:
    StaticLine(QWidget* parent, QPointF fromTwips, QPointF toTwips, int widthPixels);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPoint m_from, m_to; // in logical pixels, relative to this widget
    int m_width;
};

} // namespace vantile
