#include "focustracker.h"

#include "compositionguard.h"
#include "textbox.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

namespace vantile {

FocusTracker::FocusTracker(QWidget* window, CompositionGuard* guard)
    : QObject(window), m_window(window), m_guard(guard)
{
    connect(qApp, &QApplication::focusChanged, this, &FocusTracker::OnFocusChanged);
}

void FocusTracker::MoveFocus(QWidget* target)
{
    QPointer<QWidget> guard(target);
    if (!guard)
        return;
    Switch(target);
    // A lost-focus handler may already have sent the focus elsewhere; that move stands.
    if (guard && m_current == guard)
        guard->setFocus(Qt::OtherFocusReason);
}

void FocusTracker::OnFocusChanged(QWidget* old, QWidget* now)
{
    Q_UNUSED(old);
    if (!now || now == m_window || now->window() != m_window)
        return;
    for (QWidget* w = now; w && w != m_window; w = w->parentWidget()) {
        if (qobject_cast<QMenuBar*>(w) || qobject_cast<QMenu*>(w))
            return;
    }
    if (!m_current) {
        m_current = now;
        return;
    }
    Switch(now);
}

void FocusTracker::Switch(QWidget* now)
{
    QPointer<QWidget> left = m_current;
    if (left == now)
        return;
    m_current = now;
    if (!left)
        return;
    if (auto* box = qobject_cast<TextBox*>(left.data())) {
        // The rule of the box that is left reads the text as the user saw it.
        if (m_guard)
            m_guard->CommitInto(box);
        box->RaiseLostFocus();
    }
    if (left)
        Q_EMIT Left(left);
}

} // namespace vantile
