#pragma once

#include <functional>

class QCloseEvent;
class QWidget;

namespace vantile {

/// The event that a window gets when someone other than the program changed its folder:
/// in the browser, the page's import or delete. A window that lists the folder lists it anew.
int FolderChangedEvent();

/// Sends FolderChangedEvent to every window of the program.
void TellFolderChanged();

/// The close box of a window runs its unload step, which may cancel the close.
void RunUnload(QCloseEvent* event, const std::function<void(bool& cancel)>& formUnload);

/// Keeps a fixed-size window out of the maximised state, whoever asks for it. Where the
/// toolkit draws the title bar itself (native Wayland) it always has a maximise button;
/// pressing it would mark the window maximised, with the restore button, while its size
/// stays, and a compositor that grants it would end the program's connection. Installing it
/// again on the same window changes nothing.
void RefuseMaximise(QWidget* window);

} // namespace vantile
