#pragma once

// The global search popup, created on first use and then owned by the shared application state.

#include "common/owned_window.h"

namespace quorl::ui {

class GlobalSearchPopup {
public:
    OwnedWindow window;
};

}  // namespace quorl::ui
