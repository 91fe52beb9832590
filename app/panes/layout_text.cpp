#include "app/panes/layout_text.h"

namespace quorl::app {

bool IsWellFormedLayoutText(std::wstring_view text) {
    if (text.empty() || text.size() > kMaxLayoutTextLength) return false;
    size_t open = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        // The tree was complete before this letter: what follows belongs to no node.
        if (open == 0) return false;
        switch (text[i]) {
            case L'H':
            case L'V': ++open; break;
            case L'P': --open; break;
            default: return false;
        }
    }
    return open == 0;
}

}  // namespace quorl::app
