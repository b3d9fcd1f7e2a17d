#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class QAbstractSlider;
class QCoreApplication;
class QInputMethodEvent;

namespace vantile {

class TextBox;

/// Keeps an input method's open composition in the text box that shows it.
///
/// A box's text() does not hold its composition yet, and the windows' rules read text().
/// So the guard commits the composition into its own box before a mouse press, a double
/// click, a wheel turn that moves a scroll bar, or a key other than a modifier, lock or
/// system key reaches any control; before the box's window is left or closed; and before
/// the program moves the focus itself (FocusTracker calls CommitInto).
///
/// It sees the boxes' events before they do, as an application event filter, so the boxes
/// need not call it. Without a guard a box is a plain line edit. Install one per
/// application, at start-up, before the first window, and give it to the windows' focus
/// trackers.
class CompositionGuard : public QObject {
    Q_OBJECT
public:
    /// The platform input context, as far as the guard must know it.
    enum class InputContext {
        /// Qt's ibus plugin: it sends a committed composition a second time, later, and
        /// keeps a cancelled one to send at the next commit. The guard drops those.
        Ibus,
        /// Qt's Windows context under Wine, which passes an X input method's compositions
        /// on: when the guard resets it after putting a composition into its box, the
        /// input method may commit that composition once more (ibus's does), later, into
        /// whichever box has the focus by then. The guard drops that copy.
        Wine,
        /// One that sends every commit once (fcitx5's, Qt's own on Windows): all are kept.
        Other,
    };

    /// The input context Qt loads for this process: Qt picks the plugin that QT_IM_MODULE
    /// names, and nothing else loads the ibus one; under Wine it is always Qt's Windows one.
    static InputContext LoadedInputContext();

    /// Installs the guard for app's text boxes; it is removed when destroyed, which its
    /// owner does before the application ends.
    explicit CompositionGuard(QCoreApplication& app,
                              InputContext context = LoadedInputContext());

    /// Puts box's open composition into its text, where the user sees it, and has the input
    /// method drop its own copy. Also lets the input method forget a cancelled composition.
    void CommitInto(TextBox* box);
    /// CommitInto() for whichever box shows a composition or had its composition cancelled.
    void CommitOpen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the guard knows of one box.
    struct Box {
        QPointer<TextBox> box;
        QString composition; // shown in the box, not yet in text()
        QString emptied;     // a composition that vanished without a commit
        QString cancelled;   // emptied, confirmed by a user action since
    };

    Box& StateOf(TextBox* box);
    Box* Find(const TextBox* box);
    /// Tracks what the input method sends; true when the event must not reach the box.
    bool Received(TextBox* box, QInputMethodEvent& event);
    void KeyPressed(TextBox* box, int key);
    /// A press, a double click or a wheel turn that moves something.
    void UserActs();
    void ConfirmCancel(Box& state);
    void ResetInputMethod(TextBox* box, const QString& committed);
    void WheelOver(QObject* watched);
    void SliderActs(int action);

    const bool m_ibus;
    // Whether the input method commits what the guard put into a box once more (ibus,
    // Wine): the copy is dropped.
    const bool m_copies;
    std::vector<Box> m_boxes;
    // The box that shows an open composition, and the one whose composition vanished last.
    QPointer<TextBox> m_composing;
    QPointer<TextBox> m_emptied;
    // The guard's own commit into a box, which passes untracked.
    QPointer<TextBox> m_inserting;
    // During the guard's own reset: the box just committed and its text. Qt's Windows
    // context sends the composition itself as a commit from within reset().
    QPointer<TextBox> m_resetting;
    QString m_resetText;
    // The slider a wheel turn is delivered to; it commits once the turn moves it.
    QPointer<QAbstractSlider> m_wheeled;

    // Where copies come (m_copies). A composition already put into its box when the focus
    // moved or a rule ran: ibus commits what the engine still composes when it is reset or
    // loses the focus, and that copy arrives later, in whatever box has the focus by then.
    // It is dropped until a new composition starts, a key reaches a box or a new press comes.
    QString m_handled;
    // For Qt's ibus plugin only. A commit that matched its box's composition: a flush by Qt
    // itself if the focus leaves next.
    QPointer<TextBox> m_lastCommitBox;
    QString m_lastCommit;
    // The time of the last mouse press seen, to tell a new press from the same one passed on.
    quint64 m_pressTime = 0;
};

} // namespace vantile
