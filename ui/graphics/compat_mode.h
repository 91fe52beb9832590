#pragma once

// The compatibility switch for older systems: the environment variable "QUORL_COMPAT_81" set to
// exactly "1" keeps the program off the newer Windows, DXGI and DirectWrite interfaces and draws the
// icon glyphs as vectors. Every place that honours the switch asks this one function.

namespace quorl::ui {

// True when "QUORL_COMPAT_81" is exactly "1"; any other value, a longer one beginning with "1"
// included, is off. Read on every call, so a change of the environment takes effect at once.
bool CompatibilityMode81();

// Whether the newer graphics features (system backdrops, the material effects) are to be used: false
// in the compatibility mode and on a system whose user32.dll has no GetDpiForWindow (older than
// Windows 10), true otherwise. Changes nothing.
bool UseModernGraphics();

}  // namespace quorl::ui
