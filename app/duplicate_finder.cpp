#include "app/duplicate_finder.h"

#include <cwctype>

namespace quorl::app {

uint64_t DuplicateScanMinSize(int32_t scope) { return scope == 0 ? 1024 : 1048576; }

std::wstring DriveRootFromPath(std::wstring_view text) {
    if (text.size() >= 2 && text[1] == L':') {
        std::wstring root(1, static_cast<wchar_t>(std::towupper(text[0])));
        root += L":\\";
        return root;
    }
    return std::wstring(text);
}

}  // namespace quorl::app
