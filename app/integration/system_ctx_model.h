#pragma once

// The model behind the system context-menu page: what the page edits of the shell's menus and
// what the program's own menu tells it. The registry scan that fills it runs on the model's worker
// thread, never inside a frame; until a scanner is installed the model reports that nothing is
// loaded yet. One model per process, held by the settings controller; every operation takes the
// model's mutex.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/shell_menus/shell_menu_model.h"
#include "ui/view_model/sys_ctx_view.h"

namespace quorl::app {

// What the program's menu knows of one shell menu handler.
struct SystemCtxHandlerInfo {
    // The program's configuration switched the handler off as slow.
    bool slow_disabled = false;
    std::wstring key;
    // The largest answer time recorded for the handler, in milliseconds.
    uint32_t value = 0;

    bool operator==(const SystemCtxHandlerInfo&) const = default;
};

class SystemCtxModel {
public:
    // Reads the registry for the editor; runs on the worker. True when the model's data loaded.
    using Scanner = std::function<bool()>;

    SystemCtxModel() = default;
    // Joins the worker.
    ~SystemCtxModel();
    SystemCtxModel(const SystemCtxModel&) = delete;
    SystemCtxModel& operator=(const SystemCtxModel&) = delete;

    // The window that is told when a scan has finished.
    void SetOwnerWindow(HWND window);
    // Asks for the first scan: starts it on the worker unless one was asked for already. Returns at
    // once; the scan's end is posted to the owner window as AppMessage::SettingsSnapshotReady.
    void Refresh();
    // The inputs from the program's own menu; each keeps the stored value (and the cached view)
    // when the new one is equal.
    void SetHandlerInfo(std::vector<SystemCtxHandlerInfo> handlers);
    // The same from the shell menu model's handlers, with bit i of `slow` telling whether handler i
    // is switched off as slow; copied only when they differ.
    void SetHandlerInfo(const std::vector<ShellMenuHandler>& handlers, const std::vector<bool>& slow);
    void SetHandlerTable(const std::vector<ShellMenuHandler>& table);
    void SetHiddenKeys(std::vector<std::wstring> keys);
    // The same from keys the caller owns; they are copied only when they differ.
    void SetHiddenKeys(const std::vector<const std::wstring*>& keys);
    // Installs the scan; without one a scan loads nothing.
    void SetScanner(Scanner scanner);

    // Whether a scan runs now.
    bool Scanning() const;
    // Copies of the inputs, for the page.
    std::vector<SystemCtxHandlerInfo> HandlerInfo() const;
    std::vector<std::wstring> HiddenKeys() const;

private:
    friend std::shared_ptr<const ui::SysCtxView> BuildSystemCtxRows(SystemCtxModel& model);

    void RunScan(Scanner scanner);

    mutable std::mutex mutex_;
    HWND owner_ = nullptr;
    Scanner scanner_;
    bool scanRequested_ = false;
    bool scanning_ = false;
    bool loaded_ = false;
    // The cached view is stale.
    bool dirty_ = true;
    std::shared_ptr<const ui::SysCtxView> view_;
    std::vector<SystemCtxHandlerInfo> handlers_;
    std::vector<ShellMenuHandler> table_;
    std::vector<std::wstring> hiddenKeys_;
    std::thread worker_;
};

// The snapshot of the model for a frame: the cached one while nothing changed, else a new one.
std::shared_ptr<const ui::SysCtxView> BuildSystemCtxRows(SystemCtxModel& model);

}  // namespace quorl::app
