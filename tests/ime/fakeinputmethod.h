#pragma once

// An input method framework as the program meets it, loaded as Qt's platform input context
// (QT_IM_MODULE=vantilefake) so that Qt itself calls commit(), reset() and setFocusObject()
// at the moments it does with a real one. The behaviour copies what was observed under Xvfb
// with a real engine, typing into plain line edits:
//
// Ibus (Qt 6.4's ibus plugin, ibus-daemon with mozc):
//  - the plugin keeps its own copy of the composition; commit() sends that copy to the focus
//    object, then resets the engine;
//  - the engine's composition is committed by the daemon itself when the engine is reset or
//    loses the focus, and that signal arrives later, at whatever has the focus by then;
//  - Escape hides the composition (an empty event) but the plugin's copy stays, so the
//    next commit() sends it again.
// Fcitx5 (fcitx5-frontend-qt6 with fcitx5-mozc):
//  - commit() at a focus change commits the engine's composition into the box being left,
//    once; a reset drops it; Escape empties it for good.
// Windows (Qt's own context, QWindowsInputContext in qtbase's
// src/plugins/platforms/windows/qwindowsinputcontext.cpp, read in Debian's 6.4.2 source;
// this is what it sends, not a run on Windows):
//  - a composition belongs to the object that had the focus when the system's input
//    method started it (startComposition, which sends nothing); each change of it is a
//    preedit sent there (composition() with GCS_COMPSTR);
//  - a result (Enter, a confirmed conversion, a character the input method puts in
//    directly) is one commit with no preedit; composition() ends the composition with it,
//    so endComposition() sends nothing more;
//  - Escape empties the composition: an empty preedit, then endComposition() sends one
//    more empty event;
//  - commit() is QPlatformInputContext's, which does nothing;
//  - reset() sends the composition itself as a commit to its object at once, then cancels
//    the system's composition (ImmNotifyIME with CPS_CANCEL) and closes its context, so
//    that nothing more reaches the object from there; setFocusObject() resets while
//    composing, which Qt calls at a focus change before the box being left gets its
//    focus-out;
//  - a click elsewhere in the same box calls nothing here: QLineEdit's commitPreedit()
//    calls commit(), then drops the composition it shows, which the system goes on with.
// Wine (the same context under Wine 8, with ibus's X input method and mozc, as Wine's
// +imm, +xim and +message traces show it): Wine turns the preedit into the same messages,
// and
//  - a result while composing comes as an emptied composition, then the commit (the input
//    method's own emptied preedit after it meets a closed context and reaches nothing);
//  - the input method may end the composition before it commits (ibus does for most
//    commits, fcitx5 now and then); the commit is then a composition of its own, at the
//    object with the focus (the program keeps the end's cancel from the input method, so
//    it arrives);
//  - the answer to reset()'s cancel comes later, at whatever has the focus by then: the
//    input method empties its preedit and commits what it composed once more.

#include <qpa/qplatforminputcontext.h>

#include <QList>
#include <QPointer>
#include <QString>

class QObject;

namespace vantile::test {

enum class Framework { Ibus, Fcitx5, Windows, Wine };

class FakeInputMethod : public QPlatformInputContext {
public:
    /// The one instance Qt created, or nullptr when QT_IM_MODULE did not name it.
    static FakeInputMethod* Instance();

    bool isValid() const override { return true; }
    void reset() override;
    void commit() override;
    void setFocusObject(QObject* object) override;

    /// Starts over with nothing composed and nothing on the bus.
    void Restart(Framework framework);

    /// The user typed or converted: the composition now reads `text`.
    void Compose(const QString& text);
    /// Escape: the composition is cancelled.
    void Cancel();
    /// Enter: the composition is committed.
    void Confirm();
    /// Enter, as a framework may send it: the composition emptied first, then the commit.
    void ConfirmAfterEmptying();
    /// A commit with no composition before it (a direct character, an on-screen keyboard).
    void CommitDirect(const QString& text);
    /// The daemon's signals still under way arrive now, at the focus object.
    void Deliver();

    /// One event to `to`, for the tables of raw sequences. In Qt's Windows context it also
    /// starts the composition context there, or ends it with a result, as Qt's context does.
    void SendRaw(QObject* to, const QString& preedit, const QString& commit);
    /// Windows, Wine: the system's input method ends the composition (WM_IME_ENDCOMPOSITION).
    void EndComposition();

private:
    struct Signal {
        QString commit;
    };
    // Qt's Windows context, also under Wine.
    bool WindowsContext() const
    {
        return m_framework == Framework::Windows || m_framework == Framework::Wine;
    }
    static void Send(QObject* to, const QString& preedit, const QString& commit);
    void EngineLetGo(bool commitsComposition);

    Framework m_framework = Framework::Ibus;
    QString m_engine;  // what the engine composes
    QString m_copy;    // the plugin's own copy of it
    QList<Signal> m_bus;
    // Windows: the object of the open composition context, and whether it composes.
    QPointer<QObject> m_context;
    bool m_composing = false;
};

} // namespace vantile::test
