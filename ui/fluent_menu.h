#pragma once

// The program's popup menu. A main window owns the one it currently shows; destroying the record
// destroys the menu's window.

#include "ui/owned_window.h"

namespace quorl::ui {

class FluentMenu {
public:
    OwnedWindow window;
};

}  // namespace quorl::ui
