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

#include <qpa/qplatforminputcontext.h>

#include <QList>
#include <QPointer>
#include <QString>

class QObject;

namespace vantile::test {

enum class Framework { Ibus, Fcitx5 };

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

private:
    struct Signal {
        QString commit;
    };
    static void Send(QObject* to, const QString& preedit, const QString& commit);
    void EngineLetGo(bool commitsComposition);

    Framework m_framework = Framework::Ibus;
    QString m_engine;  // what the engine composes
    QString m_copy;    // the plugin's own copy of it
    QList<Signal> m_bus;
};

} // namespace vantile::test
