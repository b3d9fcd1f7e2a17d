#pragma once

#include <QString>
#include <qpa/qplatforminputcontext.h>
#include <qpa/qplatforminputcontextplugin_p.h>

#include <emscripten/val.h>

namespace vantile::web {

/// The browser's input methods for the text boxes. While a box that takes input methods has
/// the focus, a hidden text field of the page holds the browser's focus; the page hands its
/// composition events here (ImeEvent), and they reach the box as input method events: the
/// composition as preedit while it lasts, its text as a commit at its end. The field lies over
/// the program's canvas, not inside it (where Chromium gives it no composition events), and
/// the page passes the keys it gets on to the canvas, where Qt takes them as key events.
class WebInputContext : public QPlatformInputContext {
public:
    WebInputContext();
    ~WebInputContext() override;

    /// The context the program runs with, or nullptr.
    static WebInputContext* Instance();

    bool isValid() const override { return true; }
    /// Forgets the browser's composition, sending nothing: whoever resets has put it into
    /// its box already (the composition guard) or wants it gone.
    void reset() override;
    /// Puts the open composition into the box as typed text, then forgets the browser's.
    void commit() override;
    void update(Qt::InputMethodQueries queries) override;
    void showInputPanel() override;
    void hideInputPanel() override;
    bool isInputPanelVisible() const override;
    void setFocusObject(QObject* object) override;

    /// From the page: "preedit" with the composition so far, "commit" with the text that
    /// ends it (also typed text that came without a key press), "cancel" when it ended empty.
    void ImeEvent(const std::string& kind, const std::string& text);

private:
    void Send(const QString& preedit, const QString& commit);
    emscripten::val Page() const;

    QObject* m_focus = nullptr;
    QString m_preedit;
    bool m_panelVisible = false;
};

/// Makes WebInputContext the platform's input context, as "vantile-web" in QT_IM_MODULE.
class WebInputContextPlugin : public QPlatformInputContextPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QPlatformInputContextFactoryInterface_iid FILE "webinputcontext.json")
public:
    QPlatformInputContext* create(const QString& key, const QStringList& params) override;
};

} // namespace vantile::web
