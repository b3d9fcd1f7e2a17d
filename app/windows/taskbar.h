#pragma once

#include <QString>

class QApplication;

namespace vantile {

/// What the taskbar is told about the program's windows: an application id, and the command
/// that a pinned window runs, the Start menu entry's launcher beside the program. Without
/// it a pin runs vantile.exe itself, in the program's folder, where no save can succeed.
struct TaskbarIdentity {
    QString appId;
    QString relaunchCommand; ///< the launcher's path, quoted
    QString displayName;
    QString icon; ///< "path,index", the program's own icon
    bool isSet() const { return !appId.isEmpty(); }
};

/// The identity of the copy of the program at `programPath` (native separators). Empty for
/// a copy with no vantile-start.exe beside it, such as the unpacked zip: its windows keep
/// the system's defaults, so a pin runs it in its own folder as a double click does.
TaskbarIdentity TaskbarIdentityFor(const QString& programPath);

/// Gives the process the identity's application id, and every top-level window the whole
/// identity while it is shown (before it is shown for the first time, from then on).
/// Windows asks that the window's values are taken away again before the window goes,
/// which is done when it is hidden. Nothing happens for an empty identity.
void InstallTaskbarIdentity(QApplication& app, const TaskbarIdentity& identity);

} // namespace vantile
