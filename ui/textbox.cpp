#include "textbox.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include <limits>
#include <utility>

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
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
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

bool IsModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
           key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_CapsLock;
}

void ForgetInputMethodCopy()
{
    // ibus keeps a copy of the composition, a cancelled one too, and sends it again at the
    // next commit(); a reset makes it forget.
    QGuiApplication::inputMethod()->reset();
}

} // namespace

/// Commits the open composition before a press, a double click or the wheel reaches any
/// control, and before its window is left or closed: the handlers that follow read the text
/// as the user sees it. It also holds what the boxes share about the compositions.
class CompositionGuard : public QObject {
public:
    using QObject::QObject;

    /// The application's guard, installed by the first text box.
    static CompositionGuard* Get()
    {
        static QPointer<CompositionGuard> guard;
        if (!guard && qApp) {
            guard = new CompositionGuard(qApp);
            qApp->installEventFilter(guard);
        }
        return guard;
    }

    void CommitOpen()
    {
        if (m_composing)
            m_composing->CommitComposition();
        if (m_emptied && m_emptied != m_composing)
            m_emptied->CommitComposition();
    }

    // The box that shows an open composition, and the one whose composition vanished last.
    QPointer<TextBox> m_composing;
    QPointer<TextBox> m_emptied;
    // A composition already put into its box when the focus moved or a rule ran. ibus commits
    // what the engine still composes when it is reset or loses the focus, and that copy
    // arrives later, in whatever box has the focus by then; it is dropped until a new
    // composition starts, a key reaches a box or a new mouse press comes.
    QString m_handled;
    // A commit that matched its box's composition: a flush by Qt itself if the focus leaves
    // next.
    QPointer<TextBox> m_lastCommitBox;
    QString m_lastCommit;
    // The time of the last mouse press seen, to tell a new press from the same one passed on.
    quint64 m_pressTime = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            // A new press ends the wait for a copy of what an earlier flush committed. The
            // copy of what this press commits comes after it, and the same press passed on
            // to the parents keeps its time, so that does not end the wait.
            const quint64 time = static_cast<QMouseEvent*>(event)->timestamp();
            if (time != std::exchange(m_pressTime, time))
                m_handled.clear();
            [[fallthrough]];
        }
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            // A commit seen before this press was the user's own, not Qt's at a focus change.
            m_lastCommitBox.clear();
            if (m_emptied)
                m_emptied->ConfirmCancel();
            CommitOpen();
            break;
        case QEvent::WindowDeactivate:
        case QEvent::Close:
            if (m_composing && m_composing->window() == watched)
                m_composing->CommitComposition();
            break;
        default:
            break;
        }
        return false;
    }
};

TextBox::TextBox(QWidget* parent, int index)
    : QLineEdit(parent), m_index(index)
{
    // A box holds what it is given: a long name read from a file must not come back cut
    // when the box commits it (the line edit's own limit is 32767 characters).
    setMaxLength(std::numeric_limits<int>::max());
    m_guard = CompositionGuard::Get();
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

void TextBox::CommitComposition()
{
    if (!m_composition.isEmpty()) {
        const QString text = std::exchange(m_composition, QString());
        if (m_guard->m_composing == this)
            m_guard->m_composing.clear();
        m_guard->m_handled = text;
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QLineEdit::inputMethodEvent(&commit);
        ForgetInputMethodCopy();
    } else if (!m_cancelled.isEmpty()) {
        ForgetInputMethodCopy();
    }
}

void TextBox::CommitOpenComposition()
{
    if (CompositionGuard* guard = CompositionGuard::Get())
        guard->CommitOpen();
}

void TextBox::ConfirmCancel()
{
    if (!m_emptied.isEmpty())
        m_cancelled = std::exchange(m_emptied, QString());
}

bool TextBox::IsRepeat(const QInputMethodEvent* event) const
{
    const QString commit = event->commitString();
    if (commit.isEmpty() || !event->preeditString().isEmpty() || event->replacementLength() != 0 ||
        !m_composition.isEmpty())
        return false;
    return commit == m_guard->m_handled || commit == m_cancelled;
}

bool TextBox::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        // A key the input method let through: the user acts, so what was composed is
        // committed before the box's handlers and Tab run. Shift and the like pass through
        // in the middle of a composition (Shift+` for 〜) and must leave it alone.
        if (IsModifierKey(static_cast<QKeyEvent*>(event)->key()))
            break;
        m_guard->m_handled.clear();
        m_guard->m_lastCommitBox.clear();
        ConfirmCancel();
        CommitOpenComposition();
        break;
    case QEvent::FocusAboutToChange:
        // Qt commits the composition just before the focus leaves; ibus sends it once more.
        if (m_guard->m_lastCommitBox == this) {
            m_guard->m_handled = m_guard->m_lastCommit;
            m_guard->m_lastCommitBox.clear();
        }
        break;
    case QEvent::FocusOut:
        m_emptied.clear();
        m_cancelled.clear();
        break;
    default:
        break;
    }
    return QLineEdit::event(event);
}

void TextBox::inputMethodEvent(QInputMethodEvent* event)
{
    if (IsRepeat(event)) {
        event->accept();
        return;
    }
    const QString preedit = event->preeditString();
    const QString commit = event->commitString();
    if (!preedit.isEmpty()) {
        // A new composition: what came before is settled.
        m_guard->m_handled.clear();
        m_emptied.clear();
        m_cancelled.clear();
        m_guard->m_composing = this;
    } else if (commit.isEmpty() && !m_composition.isEmpty()) {
        m_emptied = m_composition;
        m_guard->m_emptied = this;
    }
    if (!commit.isEmpty()) {
        m_emptied.clear();
        m_cancelled.clear();
        if (commit == m_composition) {
            m_guard->m_lastCommitBox = this;
            m_guard->m_lastCommit = commit;
        }
    }
    m_composition = preedit;
    if (preedit.isEmpty() && m_guard->m_composing == this)
        m_guard->m_composing.clear();
    QLineEdit::inputMethodEvent(event);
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
        Q_EMIT KeyPress(m_index, 13);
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
