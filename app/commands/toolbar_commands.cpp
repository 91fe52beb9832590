#include "app/commands/toolbar_commands.h"

#include <windows.h>

#include "app/window/app_state.h"
#include "app/panes/window_ops/virtual_location.h"

namespace quorl {

std::vector<ui::CommandEntry> BuildToolbarCommands(const AppState& state) {
    (void)state;
    return {};
}

bool ClipboardHasFiles() {
    // Registered once: the frame asks on every build.
    static const UINT id_list = RegisterClipboardFormatW(L"Shell IDList Array");
    static const UINT descriptor = RegisterClipboardFormatW(L"FileGroupDescriptorW");
    if (IsClipboardFormatAvailable(CF_HDROP)) return true;
    for (const UINT format : {id_list, descriptor}) {
        if (format != 0 && IsClipboardFormatAvailable(format)) return true;
    }
    return false;
}

}  // namespace quorl
