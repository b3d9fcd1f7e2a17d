#pragma once

#include <QLineEdit>

namespace vantile {

class CompositionGuard;

/// A single-line text box, also as a member of a control array.
/// Key press carries the character code (13 for Enter), key down the key code
/// (38 Up, 40 Down) and the shift state; both are raised before the box's own
/// handling. Lost focus is raised by the window's FocusTracker, not by focusOut.
class TextBox : public QLineEdit {
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent, int index = 0);

    int Index() const { return m_index; }

    /// Sets the text with the cursor at its start, so a text longer than the box shows
    /// its beginning (QLineEdit's setText leaves the cursor at the end).
    void SetText(const QString& text);
    /// Selection start 0, length the length of the text.
    void SelectWholeText();
    /// The standard sunken border, or none.
    void SetBorder(bool border);

    /// Raised by FocusTracker when the focus really moved to another control of this window.
    void RaiseLostFocus();

    /// Puts the open composition into the text, where the user sees it, and has the input
    /// method drop its own copy. Does nothing when nothing is composed or cancelled.
    void CommitComposition();
    /// CommitComposition() for whichever box shows a composition, and for the box whose
    /// composition was cancelled, so that the input method forgets it.
    static void CommitOpenComposition();

Q_SIGNALS:
    void KeyPress(int index, int charCode);
    void KeyDown(int index, int keyCode, Qt::KeyboardModifiers shift);
    void LostFocus(int index);

protected:
    bool event(QEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class CompositionGuard;
    /// A composition emptied without a commit counts as cancelled once the user acts again.
    void ConfirmCancel();
    /// Whether a commit only repeats a composition already handled, and must not be inserted.
    bool IsRepeat(const QInputMethodEvent* event) const;

    int m_index;
    CompositionGuard* m_guard; // the application's, which outlives every box
    QString m_composition; // the open composition shown in the box, not yet in text()
    QString m_emptied;   // a composition that vanished without a commit
    QString m_cancelled; // m_emptied, confirmed by a user action since
};

} // namespace vantile
