#include "windowevents.h"

#include <QCloseEvent>
#include <QEvent>
#include <QWidget>

namespace vantile {

namespace {

const QString RefusalName = QStringLiteral("vantile-refuse-maximise");

class MaximiseRefusal : public QObject {
public:
    explicit MaximiseRefusal(QWidget* window) : QObject(window) { setObjectName(RefusalName); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The state has changed already; putting it back tells the window system at once.
        if (event->type() == QEvent::WindowStateChange) {
            auto* window = static_cast<QWidget*>(watched);
            if (window->windowState() & Qt::WindowMaximized)
                window->setWindowState(window->windowState() & ~Qt::WindowMaximized);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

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
    window->installEventFilter(new MaximiseRefusal(window));
}

} // namespace vantile
