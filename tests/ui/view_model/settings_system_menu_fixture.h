#pragma once

// What the system context-menu page tests share: an ordinary entry with every line of its details
// filled.

#include "ui/view_model/sys_ctx_view.h"

namespace quorl::ui {

inline SysCtxView::Entry PlainEntry() {
    SysCtxView::Entry entry;
    entry.registry_path = L"HKCR\\*\\shell\\edit";
    entry.file_path = L"C:\\Program Files\\Editor\\editor.exe";
    entry.publisher = L"Editor Ltd";
    entry.note = L"Opens the file in the editor.";
    return entry;
}

}  // namespace quorl::ui
