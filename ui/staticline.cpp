#include "staticline.h"

#include "paper.h"
#include "twips.h"

#include <QPainter>

#include <algorithm>

namespace vantile {

StaticLine::StaticLine(QWidget* parent, QPointF fromTwips, QPointF toTwips, int widthPixels)
    : QWidget(parent), m_width(std::max(1, widthPixels))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // The paper's pen: each end goes to its pixel, and the widget is what the pen covers.
    const QPoint a(TwipsToPixels(fromTwips.x()), TwipsToPixels(fromTwips.y()));
    const QPoint b(TwipsToPixels(toTwips.x()), TwipsToPixels(toTwips.y()));
    const QRect box = PenRect(a, b, m_width);
    setGeometry(box);
    m_from = a - box.topLeft();
    m_to = b - box.topLeft();
}

void StaticLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DrawPenLine(painter, m_from, m_to, m_width);
}

} // namespace vantile
