#pragma once

#include <QLineEdit>

namespace vantile {

/// A single-line text box, also as a member of a control array.
/// Key press carries the character code (13 for Enter), key down the key code
/// (38 Up, 40 Down) and the shift state; both are raised before the box's own
/// handling. Lost focus is raised by the window's FocusTracker, not by focusOut.
/// An input method's composition is kept in its box by the CompositionGuard.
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

Q_SIGNALS:
    void KeyPress(int index, int charCode);
    void KeyDown(int index, int keyCode, Qt::KeyboardModifiers shift);
    void LostFocus(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_index;
};

} // namespace vantile
