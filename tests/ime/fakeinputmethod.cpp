/*
 * Plays the part of a desktop input method, turning calls such as Compose() and Confirm() into the
 * input method events that ibus, fcitx5, Windows or Wine would send. Under Ibus and Fcitx5 the
 * state is two strings, the engine's composition and the plugin's copy, and events go to the
 * object with the focus. Under Windows and Wine a composition stays tied to the object it began
 * in, which SendRaw() records and EndComposition() forgets. Commits that come late wait in m_bus
 * until Deliver() sends them. Restart() has to come before a new scenario, since the one instance
 * keeps its state between them.
 */
#include "fakeinputmethod.h"

#include <qpa/qplatforminputcontextplugin_p.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>

#include <utility>

namespace vantile::test {

namespace {

// Set when Qt asks the plugin for its context, so Instance() returns null until then.
FakeInputMethod* g_instance = nullptr;

} // namespace

FakeInputMethod* FakeInputMethod::Instance()
{
    return g_instance;
}

void FakeInputMethod::Restart(Framework framework)
{
    m_framework = framework;
    m_engine.clear();
    m_copy.clear();
    m_bus.clear();
    m_context.clear();
    m_composing = false;
}

void FakeInputMethod::reset()
{
    QPlatformInputContext::reset();
    if (WindowsContext()) {
        if (m_composing && m_context) {
            Send(m_context, QString(), m_engine);
            // Under Wine the input method answers the cancel later: its preedit emptied,
            // then what it composed committed again.
            if (m_framework == Framework::Wine)
                m_bus.append({m_engine});
        }
        m_engine.clear();
        m_context.clear();
        m_composing = false;
        return;
    }
    m_copy.clear();
    // Ibus puts the engine's composition on the bus for a later commit, Fcitx5 drops it.
    EngineLetGo(m_framework == Framework::Ibus);
}

void FakeInputMethod::commit()
{
    if (WindowsContext())
        return;
    QObject* input = qApp->focusObject();
    if (m_framework == Framework::Fcitx5) {
        // The engine's composition goes into the box being left, and only there.
        if (input && !m_engine.isEmpty())
            Send(input, QString(), m_engine);
        m_engine.clear();
        m_copy.clear();
        return;
    }
    // Under Ibus one composition commits twice: きた goes to the focus object now from the copy, and
    // again at Deliver() from the engine. After Escape the engine is empty but the copy is not, so
    // only the first happens.
    if (input && !m_copy.isEmpty())
        Send(input, QString(), m_copy);
    m_copy.clear();
    EngineLetGo(true);
}

void FakeInputMethod::setFocusObject(QObject* object)
{
    if (WindowsContext()) {
        if (m_composing)
            reset();
        return;
    }
    if (!object)
        EngineLetGo(m_framework == Framework::Ibus);
}

void FakeInputMethod::Compose(const QString& text)
{
    if (WindowsContext()) {
        // An open composition ignores the focus and keeps to the object it began in.
        SendRaw(m_composing ? m_context.data() : qApp->focusObject(), text, QString());
        return;
    }
    m_engine = text;
    m_copy = text;
    Send(qApp->focusObject(), text, QString());
}

void FakeInputMethod::Cancel()
{
    if (WindowsContext()) {
        if (m_composing)
            SendRaw(m_context, QString(), QString());
        EndComposition();
        return;
    }
    m_engine.clear();
    if (m_framework == Framework::Fcitx5)
        m_copy.clear();
    Send(qApp->focusObject(), QString(), QString());
}

void FakeInputMethod::Confirm()
{
    // Saved first, because SendRaw() overwrites m_engine and the emptying event would lose the
    // text.
    const QString text = m_engine;
    if (m_framework == Framework::Wine) {
        // Wine's order.
        if (m_composing) {
            SendRaw(m_context, QString(), QString());
            SendRaw(m_context, QString(), text);
        }
        EndComposition();
        return;
    }
    if (WindowsContext()) {
        if (m_composing)
            SendRaw(m_context, QString(), text);
        EndComposition();
        return;
    }
    m_engine.clear();
    m_copy.clear();
    Send(qApp->focusObject(), QString(), text);
    Send(qApp->focusObject(), QString(), QString());
}

void FakeInputMethod::ConfirmAfterEmptying()
{
    const QString text = m_engine;
    if (m_framework == Framework::Wine) {
        // The end first; the commit follows as a composition of its own.
        if (m_composing)
            SendRaw(m_context, QString(), QString());
        EndComposition();
        // EndComposition() closed the context, so this empty event opens a new one at the focus
        // object and the commit below lands there.
        SendRaw(qApp->focusObject(), QString(), QString());
        SendRaw(qApp->focusObject(), QString(), text);
        EndComposition();
        return;
    }
    if (WindowsContext()) {
        if (m_composing) {
            SendRaw(m_context, QString(), QString());
            SendRaw(m_context, QString(), text);
        }
        EndComposition();
        return;
    }
    m_engine.clear();
    m_copy.clear();
    Send(qApp->focusObject(), QString(), QString());
    Send(qApp->focusObject(), QString(), text);
}

void FakeInputMethod::CommitDirect(const QString& text)
{
    if (WindowsContext()) {
        SendRaw(qApp->focusObject(), QString(), text);
        EndComposition();
        return;
    }
    Send(qApp->focusObject(), QString(), text);
}

void FakeInputMethod::SendRaw(QObject* to, const QString& preedit, const QString& commit)
{
    if (WindowsContext()) {
        if (!m_composing) {
            m_context = to; // startComposition: the focus object of the moment
            m_composing = true;
        }
        // The composition's object keeps every event, wherever the focus is now.
        to = m_context;
        m_engine = preedit;
        // Closed before the event goes out, so a reset() that the receiver sets off finds nothing
        // left to commit.
        if (!commit.isEmpty())
            m_composing = false;
    }
    Send(to, preedit, commit);
}

void FakeInputMethod::EndComposition()
{
    if (!WindowsContext())
        return;
    // After a result m_composing is already false and nothing is sent; after Escape it is still
    // true and one more empty event goes out.
    if (m_composing && m_context)
        Send(m_context, QString(), QString());
    m_context.clear();
    m_composing = false;
    m_engine.clear();
}

void FakeInputMethod::Deliver()
{
    // The bus is emptied before sending, so a signal queued by a receiver waits for the next call
    // instead of changing the list being walked.
    const QList<Signal> bus = std::exchange(m_bus, {});
    for (const Signal& signal : bus) {
        Send(qApp->focusObject(), QString(), QString());
        Send(qApp->focusObject(), QString(), signal.commit);
    }
}

void FakeInputMethod::Send(QObject* to, const QString& preedit, const QString& commit)
{
    if (!to)
        return;
    QList<QInputMethodEvent::Attribute> attributes;
    // The cursor goes after the last character: for きた it starts at 2.
    if (!preedit.isEmpty())
        attributes.append({QInputMethodEvent::Cursor, int(preedit.size()), 1, QVariant()});
    QInputMethodEvent event(preedit, attributes);
    if (!commit.isEmpty())
        event.setCommitString(commit);
    QCoreApplication::sendEvent(to, &event);
}

void FakeInputMethod::EngineLetGo(bool commitsComposition)
{
    // ibus-daemon commits what mozc still composes (its preedit commit mode), later.
    if (commitsComposition && !m_engine.isEmpty())
        m_bus.append({m_engine});
    m_engine.clear();
}

class FakeInputMethodPlugin : public QPlatformInputContextPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QPlatformInputContextFactoryInterface_iid FILE "fakeinputmethod.json")
public:
    QPlatformInputContext* create(const QString& key, const QStringList&) override
    {
        if (key != QLatin1String("vantilefake"))
            return nullptr;
        g_instance = new FakeInputMethod;
        return g_instance;
    }
};

} // namespace vantile::test

#include "fakeinputmethod.moc"
