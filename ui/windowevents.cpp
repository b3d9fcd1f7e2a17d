#include "windowevents.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace vantile {

namespace {

const QString RefusalName = QStringLiteral("vantile-refuse-maximise");

class MaximiseRefusal : public QObject {
public:
    explicit MaximiseRefusal(QWidget* window) : QObject(window), m_window(window)
    {
        setObjectName(RefusalName);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            WatchRequests();
        // The window system says the window is maximised now; putting it back tells it at once.
        if (event->type() == QEvent::WindowStateChange &&
            m_window->windowState() & Qt::WindowMaximized)
            m_window->setWindowState(m_window->windowState() & ~Qt::WindowMaximized);
        return false;
    }

private:
    // On Wayland a request for the maximised state goes to the compositor at once and cannot
    // be taken back. A compositor that grants it ends the connection at the next frame of a
    // window that keeps its size. Mapping the window anew drops the request with the old
    // surface, before any answer to it is taken.
    void WatchRequests()
    {
        QWindow* handle = m_window->windowHandle();
        if (m_watched || !handle || !QGuiApplication::platformName().startsWith(u"wayland"))
            return;
        m_watched = true;
        connect(handle, &QWindow::windowStateChanged, this, [this, handle](Qt::WindowState state) {
            if (state != Qt::WindowMaximized)
                return;
            handle->setWindowStates(Qt::WindowNoState);
            m_window->hide();
            m_window->setWindowState(m_window->windowState() & ~Qt::WindowMaximized);
            m_window->show();
        });
    }

    QWidget* m_window;
    bool m_watched = false;
};

} // namespace

int FolderChangedEvent()
{
    static const int type = QEvent::registerEventType();
    return type;
}

void TellFolderChanged()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        QEvent changed(static_cast<QEvent::Type>(FolderChangedEvent()));
        QCoreApplication::sendEvent(window, &changed);
    }
}

void RunUnload(QCloseEvent* event, const std::function<void(bool& cancel)>& formUnload)
{
    bool cancel = false;
    formUnload(cancel);
    event->setAccepted(!cancel);
}

void RefuseMaximise(QWidget* window)
{
    if (window->findChild<QObject*>(RefusalName, Qt::FindDirectChildrenOnly))
        return;
    auto* refusal = new MaximiseRefusal(window);
    window->installEventFilter(refusal);
}

} // namespace vantile
