#pragma once

namespace vantile {

/// The character code a text box's key press carries for Return and keypad Enter.
inline constexpr int CharCodeEnter = 13;
/// The key codes its key down carries for the arrows that move between rows.
inline constexpr int KeyCodeUp = 38;
inline constexpr int KeyCodeDown = 40;

} // namespace vantile
