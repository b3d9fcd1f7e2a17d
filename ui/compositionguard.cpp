#include "compositionguard.h"

#include "imeendfilter.h"
#include "textbox.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace vantile {

namespace {

// Keys that are not text. They pass through the input method in the middle of a
// composition (Shift for 〜; NumLock around every keypad digit that a tool types) and must
// leave it open, as they leave the text.
bool IsNotText(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Pause:
    case Qt::Key_Print:
    case Qt::Key_SysReq:
    case Qt::Key_Menu:
        return true;
    default:
        return false;
    }
}

// A list's own scroll bar only moves the view; no rule reads a box then.
bool IsViewsOwnBar(const QAbstractSlider* slider)
{
    for (const QWidget* w = slider->parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(w))
            return area->verticalScrollBar() == slider || area->horizontalScrollBar() == slider;
    }
    return false;
}

} // namespace

CompositionGuard::InputContext CompositionGuard::LoadedInputContext()
{
    if (ImeEndFilter::UnderWine())
        return InputContext::Wine;
    return qEnvironmentVariable("QT_IM_MODULE") == QLatin1String("ibus") ? InputContext::Ibus
                                                                         : InputContext::Other;
}

CompositionGuard::CompositionGuard(QCoreApplication& app, InputContext context)
    : m_ibus(context == InputContext::Ibus),
      m_copies(context == InputContext::Ibus || context == InputContext::Wine)
{
    app.installEventFilter(this);
}

void CompositionGuard::CommitInto(TextBox* box)
{
    Box* state = Find(box);
    if (!state)
        return;
    if (!state->composition.isEmpty()) {
        const QString text = std::exchange(state->composition, QString());
        if (m_composing == box)
            m_composing.clear();
        if (m_copies)
            m_handled = text;
        QInputMethodEvent commit;
        commit.setCommitString(text);
        m_inserting = box;
        QCoreApplication::sendEvent(box, &commit);
        m_inserting.clear();
        ResetInputMethod(box, text);
    } else if (!state->cancelled.isEmpty()) {
        ResetInputMethod(box, QString());
    }
}

void CompositionGuard::CommitOpen()
{
    if (TextBox* composing = m_composing)
        CommitInto(composing);
    if (TextBox* emptied = m_emptied; emptied && emptied != m_composing)
        CommitInto(emptied);
}

bool CompositionGuard::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::InputMethod:
        if (auto* box = qobject_cast<TextBox*>(watched))
            return Received(box, *static_cast<QInputMethodEvent*>(event));
        break;
    case QEvent::KeyPress:
        if (auto* box = qobject_cast<TextBox*>(watched))
            KeyPressed(box, static_cast<QKeyEvent*>(event)->key());
        break;
    case QEvent::FocusAboutToChange:
        // Qt commits the composition just before the focus leaves; ibus sends it once more.
        if (m_ibus && m_lastCommitBox && m_lastCommitBox == watched) {
            m_handled = m_lastCommit;
            m_lastCommitBox.clear();
        }
        break;
    case QEvent::FocusOut:
        if (auto* box = qobject_cast<TextBox*>(watched)) {
            if (Box* state = Find(box)) {
                state->emptied.clear();
                state->cancelled.clear();
            }
        }
        break;
    case QEvent::MouseButtonPress: {
        // A new press ends the wait for a copy of what an earlier flush committed. The copy
        // of what this press commits comes after it, and the same press passed on to the
        // parents keeps its time, so that does not end the wait.
        const quint64 time = static_cast<QMouseEvent*>(event)->timestamp();
        if (time != std::exchange(m_pressTime, time))
            m_handled.clear();
        UserActs();
        break;
    }
    case QEvent::MouseButtonDblClick:
        UserActs();
        break;
    case QEvent::Wheel:
        WheelOver(watched);
        break;
    case QEvent::WindowDeactivate:
    case QEvent::Close:
        if (TextBox* composing = m_composing; composing && composing->window() == watched)
            CommitInto(composing);
        break;
    default:
        break;
    }
    return false;
}

CompositionGuard::Box& CompositionGuard::StateOf(TextBox* box)
{
    if (Box* state = Find(box))
        return *state;
    std::erase_if(m_boxes, [](const Box& state) { return !state.box; });
    return m_boxes.emplace_back(Box{box, {}, {}, {}});
}

CompositionGuard::Box* CompositionGuard::Find(const TextBox* box)
{
    const auto it = std::find_if(m_boxes.begin(), m_boxes.end(),
                                 [box](const Box& state) { return state.box == box; });
    return box && it != m_boxes.end() ? &*it : nullptr;
}

bool CompositionGuard::Received(TextBox* box, QInputMethodEvent& event)
{
    if (m_inserting == box)
        return false;
    Box& state = StateOf(box);
    const QString preedit = event.preeditString();
    const QString commit = event.commitString();
    // A commit into a box with nothing composed, that replaces nothing: the only kind an
    // input method repeats.
    const bool plainCommit = !commit.isEmpty() && preedit.isEmpty() &&
                             event.replacementLength() == 0 && state.composition.isEmpty();
    const bool repeat =
        plainCommit && ((m_resetting == box && commit == m_resetText) ||
                        (m_copies && commit == m_handled) ||
                        (m_ibus && commit == state.cancelled));
    if (repeat) {
        event.accept();
        return true;
    }
    if (!preedit.isEmpty()) {
        // A new composition: what came before is settled.
        m_handled.clear();
        state.emptied.clear();
        state.cancelled.clear();
        m_composing = box;
    } else if (m_ibus && commit.isEmpty() && !state.composition.isEmpty()) {
        state.emptied = state.composition;
        m_emptied = box;
    }
    if (!commit.isEmpty()) {
        state.emptied.clear();
        state.cancelled.clear();
        if (m_ibus && commit == state.composition) {
            m_lastCommitBox = box;
            m_lastCommit = commit;
        }
    }
    state.composition = preedit;
    if (preedit.isEmpty() && m_composing == box)
        m_composing.clear();
    return false;
}

void CompositionGuard::KeyPressed(TextBox* box, int key)
{
    // A key the input method let through: the user acts, so what was composed is committed
    // before the box's handlers and Tab run.
    if (IsNotText(key))
        return;
    m_handled.clear();
    if (m_ibus) {
        m_lastCommitBox.clear();
        if (Box* state = Find(box))
            ConfirmCancel(*state);
    }
    CommitOpen();
}

void CompositionGuard::UserActs()
{
    if (m_ibus) {
        // A commit seen before this press was the user's own, not Qt's at a focus change.
        m_lastCommitBox.clear();
        if (Box* state = Find(m_emptied))
            ConfirmCancel(*state);
    }
    CommitOpen();
}

void CompositionGuard::ConfirmCancel(Box& state)
{
    // A composition emptied without a commit counts as cancelled once the user acts again.
    if (!state.emptied.isEmpty())
        state.cancelled = std::exchange(state.emptied, QString());
}

void CompositionGuard::ResetInputMethod(TextBox* box, const QString& committed)
{
    // The input method keeps a copy of the composition, a cancelled one too (ibus), and
    // would send it again; a reset makes it forget. Qt's Windows context sends that copy
    // from within the reset instead, and the box already holds it.
    m_resetting = box;
    m_resetText = committed;
    QGuiApplication::inputMethod()->reset();
    m_resetting.clear();
    m_resetText.clear();
}

void CompositionGuard::WheelOver(QObject* watched)
{
    // A wheel turn commits only when it moves a scroll bar, whose change handler reads the
    // boxes (the table's scroll fill replaces them). Over anything else it moves nothing,
    // and a commit would only split the composition in two conversions.
    auto* slider = qobject_cast<QAbstractSlider*>(watched);
    if (!slider || IsViewsOwnBar(slider))
        return;
    m_wheeled = slider;
    connect(slider, &QAbstractSlider::actionTriggered, this, &CompositionGuard::SliderActs,
            Qt::UniqueConnection);
}

void CompositionGuard::SliderActs(int action)
{
    // The wheel's action comes with the new position and before the value follows it and
    // the change handler runs; at either end the position stays.
    auto* slider = qobject_cast<QAbstractSlider*>(sender());
    if (action != QAbstractSlider::SliderMove || !slider || slider != m_wheeled)
        return;
    m_wheeled.clear();
    if (slider->sliderPosition() != slider->value())
        UserActs();
}

} // namespace vantile
