#pragma once

namespace vantile {

/// Registers how the program's own controls present themselves to assistive technology:
/// the option buttons, the file list, the static line (a separator) and dialog windows. Safe to call
/// more than once; the controls that need it call it themselves.
void InstallAccessibleFactory();

} // namespace vantile
