#pragma once

#include <QLineEdit>

#include <memory>

namespace vantile {

/// A single-line text box, also as a member of a control array.
/// Key press carries the character code (13 for Enter), key down the key code
/// (38 Up, 40 Down) and the shift state; both are raised before the box's own
/// handling. Lost focus is raised by the window's FocusTracker, not by focusOut.
/// An input method's composition is kept in its box by the CompositionGuard.
/// A long text, while no caret shows in it, is painted from the part in view only; it
/// looks as QLineEdit draws it.
class TextBox : public QLineEdit {
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent, int index = 0);
    ~TextBox() override;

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
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    struct LongText;
    /// Paints a long text's part in view as QLineEdit would; false where only it can.
    bool PaintVisiblePart();

    int m_index;
    // What QLineEdit's own painting depends on and does not tell: whether the box has the
    // focus, holds a composition, or had its selection changed since it lost the focus.
    bool m_focused = false;
    bool m_composing = false;
    bool m_selectedSinceFocusOut = false;
    std::unique_ptr<LongText> m_long; ///< the whole text laid out once, for long texts
};

} // namespace vantile
