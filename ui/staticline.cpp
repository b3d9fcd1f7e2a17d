#include "staticline.h"

#include "accessible.h"
#include "twips.h"

#include <QPainter>

#include <algorithm>

namespace vantile {

StaticLine::StaticLine(QWidget* parent, QPointF fromTwips, QPointF toTwips, int widthPixels)
    : QWidget(parent), m_width(std::max(1, widthPixels))
{
    InstallAccessibleFactory();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // Same snapping as the paper: each end goes to its pixel, the pen spans w pixels across it.
    const QPoint a(TwipsToPixels(fromTwips.x()), TwipsToPixels(fromTwips.y()));
    const QPoint b(TwipsToPixels(toTwips.x()), TwipsToPixels(toTwips.y()));
    const int before = (m_width - 1) / 2;
    const int after = m_width / 2;
    const QRect box(QPoint(std::min(a.x(), b.x()) - before, std::min(a.y(), b.y()) - before),
                    QPoint(std::max(a.x(), b.x()) + after, std::max(a.y(), b.y()) + after));
    setGeometry(box);
    m_from = QPointF(a - box.topLeft());
    m_to = QPointF(b - box.topLeft());
}

void StaticLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_from.x() == m_to.x() || m_from.y() == m_to.y()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, m_width, Qt::SolidLine,
                        Qt::SquareCap));
    painter.drawLine(m_from, m_to);
}

} // namespace vantile
