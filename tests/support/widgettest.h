#pragma once

// Small helpers shared by the widget tests.

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

namespace vantile::test {

/// Shows a top-level window and makes it the active one.
inline bool Activate(QWidget* window)
{
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

/// Delivers what is queued when called: window system events, posted events and deferred
/// deletes. The program starts no timers and queues no calls of its own, so once an input
/// sent to it has returned and this has run, nothing more follows from that input.
inline void DeliverQueued()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

/// Delivers a pointer event to the child under pos, as the window would. QTest's own mouse
/// functions go through global positions, which the offscreen platform shifts by a pixel
/// under a scale factor; this keeps the positions exact at every scale.
inline void SendPointer(QWidget* widget, QEvent::Type type, QPoint pos,
                        Qt::MouseButton button = Qt::NoButton,
                        Qt::KeyboardModifiers modifiers = {})
{
    QWidget* target = widget->childAt(pos);
    if (!target)
        target = widget;
    const QPointF local = target->mapFrom(widget, QPointF(pos));
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::MouseButtons();
    QMouseEvent event(type, local, target->mapToGlobal(local), button, buttons, modifiers);
    QApplication::sendEvent(target, &event);
}

} // namespace vantile::test
