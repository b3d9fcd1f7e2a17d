#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace vantile {

class CompositionGuard;

/// Keeps the current control of one window. When another control of the same
/// window gains the focus, the old one's lost focus is raised (TextBox::RaiseLostFocus
/// and the Left signal) and the new one becomes current; Current() already names the
/// new one while the lost focus runs, so a handler that moves the focus again is safe.
/// Focus that goes to null, to a menu bar or popup, or to another window is ignored.
/// With a composition guard, a box's open composition goes into its text before its lost
/// focus runs.
class FocusTracker : public QObject {
    Q_OBJECT
public:
    /// guard may be null: the boxes are then plain line edits.
    FocusTracker(QWidget* window, CompositionGuard* guard);

    QWidget* Current() const { return m_current; }

    /// The program's own move: raises lost focus of the current control at once,
    /// then gives the focus to target (also when the window is inactive).
    void MoveFocus(QWidget* target);

Q_SIGNALS:
    /// The control that was left, after its own lost-focus event ran.
    void Left(QWidget* control);

private:
    void OnFocusChanged(QWidget* old, QWidget* now);
    void Switch(QWidget* now);

    QWidget* m_window;
    QPointer<CompositionGuard> m_guard;
    QPointer<QWidget> m_current;
};

} // namespace vantile
