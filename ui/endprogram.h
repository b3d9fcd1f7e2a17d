#pragma once

#include <functional>

namespace vantile {

/// Ends the program once its windows are closed: by default the application's event loop
/// ends (QCoreApplication::exit(0)). Where the event loop never returns to the program's
/// entry, as in the browser, the platform puts its own end in place.
void EndProgram();
/// Replaces how EndProgram ends the program; an empty function restores the default.
void SetProgramEnd(std::function<void()> end);

} // namespace vantile
