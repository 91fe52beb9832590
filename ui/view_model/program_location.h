#pragma once

// One of the program's own locations ("quorl:" kind [":" argument]) as the builder read it from a
// location text. The frame names such a location by its kind (the breadcrumbs show "Search" or a
// tag's name rather than the text), and the rule that reads these texts belongs to the panes'
// navigation, so the frame record carries what it read.

#include <string>

namespace quorl::ui {

struct ProgramLocation {
    // The text names a program location; `kind` and `argument` are then its parts, the argument
    // empty when the text has none.
    bool is_program = false;
    std::wstring kind;
    std::wstring argument;
};

}  // namespace quorl::ui
