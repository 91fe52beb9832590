#pragma once

// The progress window of file operations, created once operations run; owned by the main window
// that shows progress and destroyed with it.

#include "common/owned_window.h"

namespace quorl::ui {

class OperationWindow {
public:
    void Destroy() { window.Destroy(); }
    OwnedWindow window;
};

}  // namespace quorl::ui
