#include "windowevents.h"

#include <QCloseEvent>

namespace vantile {

void RunUnload(QCloseEvent* event, const std::function<void(bool& cancel)>& formUnload)
{
    bool cancel = false;
    formUnload(cancel);
    event->setAccepted(!cancel);
}

} // namespace vantile
