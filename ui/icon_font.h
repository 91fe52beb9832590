#pragma once

#include <dwrite.h>

namespace quorl::ui {

// True when the system font collection holds "Segoe Fluent Icons", else "Segoe MDL2 Assets". The answer of the
// first call is kept for the rest of the process, whatever factory later calls pass.
bool IconFontAvailable(IDWriteFactory* factory);

}  // namespace quorl::ui
