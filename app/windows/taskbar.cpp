#include "taskbar.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QWidget>

#include <windows.h>
#include <propkey.h>
#include <propvarutil.h>
#include <shobjidl.h>
#include <shlobj.h>

#include <utility>

namespace vantile {

namespace {

const wchar_t* Wide(const QString& text)
{
    return reinterpret_cast<const wchar_t*>(text.utf16());
}

/// Sets (or, with an empty value, removes) one string of a window's property store.
void SetString(IPropertyStore* store, const PROPERTYKEY& key, const QString& value)
{
    PROPVARIANT variant;
    PropVariantInit(&variant);
    if (!value.isEmpty() && FAILED(InitPropVariantFromString(Wide(value), &variant)))
        return;
    store->SetValue(key, variant);
    PropVariantClear(&variant);
}

void Apply(QWidget* window, const TaskbarIdentity& identity, bool shown)
{
    const auto hwnd = reinterpret_cast<HWND>(window->winId());
    IPropertyStore* store = nullptr;
    if (FAILED(SHGetPropertyStoreForWindow(hwnd, IID_PPV_ARGS(&store))) || !store)
        return;
    // Windows reads the relaunch values only beside an id, and the display name with the
    // command; so they are set after it and taken away before it.
    if (shown) {
        SetString(store, PKEY_AppUserModel_ID, identity.appId);
        SetString(store, PKEY_AppUserModel_RelaunchCommand, identity.relaunchCommand);
        SetString(store, PKEY_AppUserModel_RelaunchDisplayNameResource, identity.displayName);
        SetString(store, PKEY_AppUserModel_RelaunchIconResource, identity.icon);
    } else {
        SetString(store, PKEY_AppUserModel_RelaunchIconResource, {});
        SetString(store, PKEY_AppUserModel_RelaunchDisplayNameResource, {});
        SetString(store, PKEY_AppUserModel_RelaunchCommand, {});
        SetString(store, PKEY_AppUserModel_ID, {});
    }
    store->Commit();
    store->Release();
}

/// Windows of their own on the taskbar: not menus, tooltips and the like.
bool HasTaskbarButton(QWidget* widget)
{
    if (!widget->isWindow())
        return false;
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

class IdentityFilter : public QObject {
public:
    IdentityFilter(QObject* parent, TaskbarIdentity identity)
        : QObject(parent), m_identity(std::move(identity)) { }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (HasTaskbarButton(widget))
                Apply(widget, m_identity, type == QEvent::Show);
        }
        return false;
    }

private:
    TaskbarIdentity m_identity;
};

} // namespace

TaskbarIdentity TaskbarIdentityFor(const QString& programPath)
{
    const QFileInfo program(programPath);
    const QString launcher = program.absolutePath() + QStringLiteral("/vantile-start.exe");
    if (!QFileInfo(launcher).isFile())
        return {};
    TaskbarIdentity identity;
    identity.appId = QStringLiteral("Vantile.GraphPaper");
    identity.relaunchCommand = u'"' + QDir::toNativeSeparators(launcher) + u'"';
    identity.displayName = QStringLiteral("Vantile -グラフ用紙");
    identity.icon = QDir::toNativeSeparators(program.absoluteFilePath()) + QStringLiteral(",0");
    return identity;
}

void InstallTaskbarIdentity(QApplication& app, const TaskbarIdentity& identity)
{
    if (!identity.isSet())
        return;
    // For the process too, so that every window of it groups under the one taskbar button.
    SetCurrentProcessExplicitAppUserModelID(Wide(identity.appId));
    app.installEventFilter(new IdentityFilter(&app, identity));
}

} // namespace vantile
