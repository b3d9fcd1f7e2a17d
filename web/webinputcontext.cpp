/*
 * Carries input method compositions between a browser page and the focused Qt object. The page
 * calls one bound function, which reaches the live context through g_context; ImeEvent then keeps
 * m_preedit, the open composition, in step and Send delivers it as a QInputMethodEvent. In the
 * other direction Qt's calls focus, place or cancel the page's own input field, and are skipped
 * there while the page object is undefined.
 */
#include "webinputcontext.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QRectF>
#include <QTextCharFormat>
#include <QWindow>

#include <emscripten/bind.h>

namespace vantile::web {

namespace {

WebInputContext* g_context = nullptr;

void ImeEventFromPage(const std::string& kind, const std::string& text)
{
    if (g_context)
        g_context->ImeEvent(kind, text);
}

// The query is answered synchronously; an object that leaves it unanswered yields an invalid
// variant, which counts as false.
bool TakesInputMethod(QObject* object)
{
    if (!object)
        return false;
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(object, &query);
    return query.value(Qt::ImEnabled).toBool();
}

} // namespace

EMSCRIPTEN_BINDINGS(vantile_ime)
{
    emscripten::function("vantileImeEvent", &ImeEventFromPage);
}

WebInputContext::WebInputContext()
{
    g_context = this;
}

WebInputContext::~WebInputContext()
{
    // A context created later may have taken the pointer over; it must stay registered.
    if (g_context == this)
        g_context = nullptr;
}

WebInputContext* WebInputContext::Instance()
{
    return g_context;
}

emscripten::val WebInputContext::Page() const
{
    return emscripten::val::module_property("vantileIme");
}

void WebInputContext::reset()
{
    // Discards the composition without committing it. With m_preedit already empty, a "cancel"
    // event coming back from the page sends nothing.
    m_preedit.clear();
    if (emscripten::val page = Page(); !page.isUndefined())
        page.call<void>("cancel");
}

void WebInputContext::commit()
{
    // Emptied before sending, so a commit or reset set off by the delivery cannot insert the same
    // text twice.
    const QString text = std::exchange(m_preedit, QString());
    if (!text.isEmpty())
        Send(QString(), text);
    if (emscripten::val page = Page(); !page.isUndefined())
        page.call<void>("cancel");
}

void WebInputContext::update(Qt::InputMethodQueries queries)
{
    // The field follows the text cursor, so that the input method's candidate list opens
    // beside the box being typed into.
    if (!(queries & Qt::ImCursorRectangle) || !m_focus)
        return;
    emscripten::val page = Page();
    QWindow* window = QGuiApplication::focusWindow();
    if (page.isUndefined() || !window)
        return;
    const QRectF local = QGuiApplication::inputMethod()->cursorRectangle();
    const QRect rect = QGuiApplication::inputMethod()->inputItemTransform().mapRect(local).toAlignedRect();
    const QPoint global = window->mapToGlobal(rect.topLeft());
    page.call<void>("place", global.x(), global.y(), rect.width(), rect.height());
}

void WebInputContext::showInputPanel()
{
    m_panelVisible = true;
    if (emscripten::val page = Page(); !page.isUndefined())
        page.call<void>("focus", true);
}

void WebInputContext::hideInputPanel()
{
    // The page is not told, so its field keeps the browser's focus.
    m_panelVisible = false;
}

bool WebInputContext::isInputPanelVisible() const
{
    return m_panelVisible;
}

void WebInputContext::setFocusObject(QObject* object)
{
    m_focus = TakesInputMethod(object) ? object : nullptr;
    // Text composed for the previous object must not be committed into the new one.
    m_preedit.clear();
    emscripten::val page = Page();
    if (page.isUndefined())
        return;
    // A box takes the browser's focus into the field; anything else gives it back to the
    // canvas, where no composition can start.
    page.call<void>("focus", m_focus != nullptr);
    if (m_focus)
        update(Qt::ImCursorRectangle);
}

void WebInputContext::ImeEvent(const std::string& kind, const std::string& text)
{
    const QString value = QString::fromStdString(text);
    if (kind == "preedit") {
        // Each event carries the whole composition, not an addition: "か" followed by "かな" leaves
        // "かな".
        m_preedit = value;
        Send(value, QString());
    } else if (kind == "commit") {
        m_preedit.clear();
        Send(QString(), value);
    } else if (kind == "cancel") {
        // An event with both strings empty removes the preedit from the box, so it is needed only
        // while one is open.
        const bool open = !m_preedit.isEmpty();
        m_preedit.clear();
        if (open)
            Send(QString(), QString());
    }
}

void WebInputContext::Send(const QString& preedit, const QString& commit)
{
    // The box with the focus now; the composition belongs to it.
    QObject* target = QGuiApplication::focusObject();
    if (!target || !TakesInputMethod(target))
        return;
    QList<QInputMethodEvent::Attribute> attributes;
    if (!preedit.isEmpty()) {
        QTextCharFormat underline;
        underline.setFontUnderline(true);
        // For three characters the underline covers 0 to 3 and the cursor stands at 3, after the
        // last one.
        attributes << QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat, 0, int(preedit.size()), underline)
                   << QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, int(preedit.size()), 1, QVariant());
    }
    QInputMethodEvent event(preedit, attributes);
    if (!commit.isEmpty())
        event.setCommitString(commit);
    QCoreApplication::sendEvent(target, &event);
    // The event may have moved the text cursor, so the page's field is placed again.
    update(Qt::ImCursorRectangle);
}

QPlatformInputContext* WebInputContextPlugin::create(const QString& key, const QStringList&)
{
    // A null result tells Qt that this plugin has no context for the key.
    return key == QLatin1String("vantile-web") ? new WebInputContext : nullptr;
}

} // namespace vantile::web
