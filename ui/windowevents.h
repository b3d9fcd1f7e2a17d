#pragma once

#include <functional>

class QCloseEvent;

namespace vantile {

/// The close box of a window runs its unload step, which may cancel the close.
void RunUnload(QCloseEvent* event, const std::function<void(bool& cancel)>& formUnload);

} // namespace vantile
