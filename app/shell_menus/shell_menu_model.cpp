/*
 * Appends each record to a table and, when asked after a new one, folds the whole table into a
 * cached list with one row per handler.
 */
#include "app/shell_menus/shell_menu_model.h"

#include <windows.h>

#include <utility>

namespace quorl::app {

namespace {

bool SameKey(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

}  // namespace

void ShellMenuModel::Record(std::wstring key, uint32_t value) {
    table_.push_back({std::move(key), value});
    keysStale_ = true;
}

const std::vector<ShellMenuHandler>& ShellMenuModel::HandlerKeys() const {
    if (!keysStale_) return keys_;
    keysStale_ = false;
    std::vector<ShellMenuHandler>& keys = keys_;
    keys.clear();
    for (const ShellMenuHandler& record : table_) {
        bool known = false;
        // Records A 5, B 9, a 12 give A 12, B 9: the first spelling and position stay, only the
        // value rises.
        for (ShellMenuHandler& key : keys) {
            if (!SameKey(key.key, record.key)) continue;
            if (record.value > key.value) key.value = record.value;
            known = true;
            break;
        }
        if (!known) keys.push_back(record);
    }
    return keys;
}

}  // namespace quorl::app
