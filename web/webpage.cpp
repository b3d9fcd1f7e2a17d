#include "webpage.h"

#include "ui/endprogram.h"
#include "ui/windowevents.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <emscripten.h>
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <unistd.h>

#include <cstdlib>
#include <map>

namespace vantile::web {

namespace {

emscripten::val Page()
{
    return emscripten::val::module_property("vantilePage");
}

// The page's side of the windows: new windows placed where a desktop would put them, and
// minimised windows kept in a bar from which they come back.
class Windows : public QObject {
public:
    explicit Windows(QApplication& app) : QObject(&app) { app.installEventFilter(this); }

    void Restore(int id)
    {
        const auto it = m_windows.find(id);
        if (it == m_windows.end() || !it->second)
            return;
        QWidget* window = it->second;
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->show();
        window->raise();
        window->activateWindow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !widget->isWindow() || widget->windowType() == Qt::Popup
            || widget->windowType() == Qt::ToolTip)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            Place(widget);
            break;
        case QEvent::WindowStateChange:
            if (widget->windowState() & Qt::WindowMinimized)
                Minimised(widget);
            else
                Forget(widget);
            break;
        case QEvent::Hide:
        case QEvent::Close:
            if (!(widget->windowState() & Qt::WindowMinimized))
                Forget(widget);
            break;
        case QEvent::Destroy:
            Forget(widget);
            break;
        default:
            break;
        }
        return false;
    }

private:
    // A window that the program does not place goes beside the ones already shown, one step
    // further down each time, as a desktop staggers them. Dialogs are centred by Qt itself.
    void Place(QWidget* window)
    {
        if (window->testAttribute(Qt::WA_Moved) || window->windowType() == Qt::Dialog
            || window->property("vantilePlaced").toBool())
            return;
        window->setProperty("vantilePlaced", true);
        const QRect desk = window->screen() ? window->screen()->availableGeometry() : QRect();
        int right = 0;
        for (QWidget* other : QApplication::topLevelWidgets()) {
            if (other != window && other->isVisible() && other->windowType() != Qt::Popup)
                right = std::max(right, other->frameGeometry().right() + 1);
        }
        const QSize frame = window->frameGeometry().size();
        const int step = 24 * (m_placed++ % 6);
        QPoint at(right + 12, 8 + step);
        if (desk.isValid() && at.x() + frame.width() > desk.right())
            at = QPoint(40 + step, 40 + step);
        window->move(at);
    }

    void Minimised(QWidget* window)
    {
        const int id = IdOf(window);
        if (emscripten::val page = Page(); !page.isUndefined())
            page.call<void>("minimised", id, window->windowTitle().toStdString());
        // The window was the active one: the next one up takes over, as on a desktop.
        for (QWidget* other : QApplication::topLevelWidgets()) {
            if (other != window && other->isVisible() && !(other->windowState() & Qt::WindowMinimized)
                && other->windowType() != Qt::Popup) {
                other->activateWindow();
                break;
            }
        }
    }

    void Forget(QWidget* window)
    {
        for (auto it = m_windows.begin(); it != m_windows.end(); ++it) {
            if (it->second == window || !it->second) {
                if (emscripten::val page = Page(); !page.isUndefined())
                    page.call<void>("restored", it->first);
                m_windows.erase(it);
                return;
            }
        }
    }

    int IdOf(QWidget* window)
    {
        for (const auto& [id, known] : m_windows) {
            if (known == window)
                return id;
        }
        m_windows.emplace(++m_lastId, window);
        return m_lastId;
    }

    std::map<int, QPointer<QWidget>> m_windows;
    int m_lastId = 0;
    int m_placed = 0;
};

Windows* g_windows = nullptr;

void RestoreFromPage(int id)
{
    if (g_windows)
        g_windows->Restore(id);
}

// The program's end: the page says so and offers to start again; the runtime stops here.
void EndInPage()
{
    if (emscripten::val page = Page(); !page.isUndefined())
        page.call<void>("ended");
    emscripten_force_exit(0);
}

} // namespace

EMSCRIPTEN_BINDINGS(vantile_page)
{
    emscripten::function("vantileRestoreWindow", &RestoreFromPage);
    emscripten::function("vantileFolderChanged", &TellFolderChanged);
}

void CopyPicture(const QImage& picture)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG"))
        return;
    emscripten::val page = Page();
    if (page.isUndefined())
        return;
    // The page copies the bytes before this returns.
    page.call<void>("copyPicture", emscripten::val(emscripten::typed_memory_view(png.size(),
                                                   reinterpret_cast<const unsigned char*>(png.constData()))));
}

void PrepareProcess()
{
    // The page mounted the browser's storage there before the program started.
    if (::chdir(FolderPath) != 0)
        std::perror("vantile: the browser's folder");
    setenv("QT_IM_MODULE", "vantile-web", 1);
}

void InstallPage(QApplication& app)
{
    g_windows = new Windows(app);
    SetProgramEnd(&EndInPage);
}

} // namespace vantile::web
