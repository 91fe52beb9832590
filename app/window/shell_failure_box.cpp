#include "app/window/shell_failure_box.h"

namespace quorl {

void ShowShellFailures(HWND owner, const std::vector<std::wstring>& texts, MessageBoxCall box) {
    if (box == nullptr) return;
    // A window that is gone owns nothing; the box then stands alone rather than not at all.
    const HWND shown_by = owner != nullptr && IsWindow(owner) ? owner : nullptr;
    for (const std::wstring& text : texts) box(shown_by, text.c_str(), kShellFailureCaption, kShellFailureBoxType);
}

}  // namespace quorl
