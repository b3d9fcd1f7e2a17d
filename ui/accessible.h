#pragma once

namespace vantile {

/// Registers how the program's own controls present themselves to assistive technology:
/// the option buttons, the file list, the static line (a separator) and dialog windows.
/// Call once at start-up, before the first window; a second call changes nothing.
void InstallAccessibleFactory();

} // namespace vantile
