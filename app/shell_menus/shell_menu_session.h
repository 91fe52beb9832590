#pragma once

// The shell context-menu session: the query a right press started for the verbs of a selection or
// a folder background, the handler objects of the menu being shown, the callback that answers
// their messages and the open menu's record for the timing log. Built empty.

#include <unknwn.h>
#include <wrl/client.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/commands/ctx_menu_open_record.h"

namespace quorl::app {

class ShellMenuSession {
public:
    ShellMenuSession() = default;
    ShellMenuSession(const ShellMenuSession&) = delete;
    ShellMenuSession& operator=(const ShellMenuSession&) = delete;

    // Drops the pending query and the shown menu's handlers: the next menu asks afresh.
    void End() {
        queryPaths.clear();
        queryBackground = false;
        queryKey.clear();
        queryPending = false;
        handlers.clear();
        callback = nullptr;
    }

    // The query the shell host is to answer: the full paths, whether they stand for a folder
    // background, and the context key of the row set (":bg" for a background).
    std::vector<std::wstring> queryPaths;
    bool queryBackground = false;
    std::wstring queryKey;
    // A query was started and neither a menu took it nor did the session end since.
    bool queryPending = false;

    // Starts the record of the menu that opens now, `inputToOpen` ms after its input message, with
    // `rows` entries; a record still pending from an earlier menu is replaced. Key and background
    // come from the current query.
    void OpenRecord(uint32_t inputToOpen, uint32_t rows, bool seeded) {
        CtxMenuOpenRecord record;
        record.key = queryKey;
        record.background = queryBackground;
        record.inputToOpen = inputToOpen;
        record.rowsOpen = rows;
        record.rowsFinal = rows;
        record.seeded = seeded;
        openRecord_ = std::move(record);
    }

    // Hands out the pending record, completed with whether a shell entry was chosen, and forgets
    // it; false when no menu opened since the last one was taken.
    bool TakeOpenRecord(bool shellCommand, CtxMenuOpenRecord& out) {
        if (!openRecord_) return false;
        openRecord_->shellCommand = shellCommand;
        out = std::move(*openRecord_);
        openRecord_.reset();
        return true;
    }

    std::vector<Microsoft::WRL::ComPtr<IUnknown>> handlers;
    std::function<void()> callback;

private:
    std::optional<CtxMenuOpenRecord> openRecord_;
};

}  // namespace quorl::app
