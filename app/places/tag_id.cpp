/*
 * Checks a tag id unit by unit against a short list of ASCII characters; dots, blanks and path
 * separators are not among them.
 */
#include "app/places/tag_id.h"

namespace quorl::app {

bool IsValidTagId(std::wstring_view text) {
    if (text.empty() || text.size() > 128) return false;
    for (const wchar_t unit : text) {
        const bool allowed = unit == L'-' || (unit >= L'0' && unit <= L'9') || (unit >= L'A' && unit <= L'Z') ||
                             unit == L'_' || (unit >= L'a' && unit <= L'z') || unit == L'{' || unit == L'}';
        if (!allowed) return false;
    }
    return true;
}

}  // namespace quorl::app
