#include "textbox.h"

#include "data/pointtable.h"
#include "keycodes.h"

#include <QKeyEvent>
#include <QPointer>

namespace vantile {

namespace {

// The classic virtual key codes; 0 for keys that have none here.
int VirtualKeyCode(const QKeyEvent* event)
{
    const int key = event->key();
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return keypad ? 96 + (key - Qt::Key_0) : 48 + (key - Qt::Key_0);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 65 + (key - Qt::Key_A);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Clear: return 12;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return KeyCodeUp;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return KeyCodeDown;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Asterisk: return keypad ? 106 : 0;
    case Qt::Key_Plus: return keypad ? 107 : 0;
    case Qt::Key_Minus: return keypad ? 109 : 189;
    case Qt::Key_Period: return keypad ? 110 : 190;
    case Qt::Key_Slash: return keypad ? 111 : 191;
    case Qt::Key_Comma: return 188;
    case Qt::Key_NumLock: return 144;
    default: return 0;
    }
}

} // namespace

TextBox::TextBox(QWidget* parent, int index)
    : QLineEdit(parent), m_index(index)
{
    // Qt's own limit, and that of the usual single-line edit control: every caret blink
    // lays out the whole text. The file reader refuses longer names, so none comes back cut.
    // Set only where Qt's default differs: setting it lays out the text again.
    if (maxLength() != PointTable::MaxNameLength)
        setMaxLength(PointTable::MaxNameLength);
}

void TextBox::SetText(const QString& text)
{
    setText(text);
    setCursorPosition(0);
}

void TextBox::SelectWholeText()
{
    setSelection(0, text().length());
}

void TextBox::SetBorder(bool border)
{
    setFrame(border);
}

void TextBox::RaiseLostFocus()
{
    Q_EMIT LostFocus(m_index);
}

void TextBox::keyPressEvent(QKeyEvent* event)
{
    // A handler may close the window and with it this box.
    QPointer<TextBox> self(this);
    const int keyCode = VirtualKeyCode(event);
    if (keyCode != 0)
        Q_EMIT KeyDown(m_index, keyCode, event->modifiers() & ~Qt::KeypadModifier);
    if (!self)
        return;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT KeyPress(m_index, CharCodeEnter);
    } else {
        for (const QChar c : event->text()) {
            // Control characters other than Backspace and Escape carry no character.
            if (c.unicode() < 32 && c.unicode() != 8 && c.unicode() != 27)
                continue;
            if (c.unicode() == 127)
                continue;
            Q_EMIT KeyPress(m_index, c.unicode());
            if (!self)
                return;
        }
    }
    if (!self)
        return;
    QLineEdit::keyPressEvent(event);
}

} // namespace vantile
