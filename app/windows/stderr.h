#pragma once

namespace vantile {

/// A Windows GUI program starts without a console. When stderr leads nowhere and the
/// program was started from a console (cmd, PowerShell), its messages go to that console;
/// a stderr that already leads to a file or pipe is kept.
void ConnectStderr();

} // namespace vantile
