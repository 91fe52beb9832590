/*
 * Runs the registry scan on a worker thread and gives the page an immutable snapshot of the
 * outcome. Refresh starts the worker, RunScan calls the scanner without the lock, stores the
 * result under the mutex and then posts to the owner window. The setters compare their input with
 * the stored value and mark the snapshot stale only on a change; BuildSystemCtxRows rebuilds it
 * when it is stale. The scanner must be installed before Refresh, which hands the worker its own
 * copy.
 */
#include "app/integration/system_ctx_model.h"

#include <utility>

#include "app/window/app_messages.h"

namespace quorl::app {

namespace {

// The group of each scene in list order: eight basic objects, four specific types, four special
// menus.
int32_t SceneGroup(int32_t scene) {
    if (scene < 8) return ui::SysCtxView::kGroupBasic;
    return scene < 12 ? ui::SysCtxView::kGroupTypes : ui::SysCtxView::kGroupSpecial;
}

}  // namespace

SystemCtxModel::~SystemCtxModel() {
    // The thread is moved out under the lock but joined without it, because RunScan needs the
    // mutex to publish its result; joining while holding it would deadlock.
    std::thread worker;
    {
        std::lock_guard lock(mutex_);
        worker = std::move(worker_);
    }
    if (worker.joinable()) worker.join();
}

void SystemCtxModel::SetOwnerWindow(HWND window) {
    std::lock_guard lock(mutex_);
    owner_ = window;
}

void SystemCtxModel::SetScanner(Scanner scanner) {
    std::lock_guard lock(mutex_);
    scanner_ = std::move(scanner);
}

void SystemCtxModel::Refresh() {
    std::thread previous;
    std::unique_lock lock(mutex_);
    // Nothing clears scanRequested_, so one model starts at most one scan, whatever that scan
    // returned.
    if (scanRequested_ || scanning_) return;
    scanRequested_ = true;
    scanning_ = true;
    dirty_ = true;
    // The previous worker has published and is on its way out; it never takes the mutex again.
    previous = std::move(worker_);
    // Assigning to a std::thread that is still joinable ends the process, so the old worker has to
    // be moved out first. The new one may start scanning at once, but cannot publish before the
    // lock is released.
    worker_ = std::thread(&SystemCtxModel::RunScan, this, scanner_);
    lock.unlock();
    if (previous.joinable()) previous.join();
}

void SystemCtxModel::RunScan(Scanner scanner) {
    // The registry reads take as long as the shell's classes make them; the mutex is not held.
    const bool loaded = scanner ? scanner() : false;
    HWND owner = nullptr;
    {
        std::lock_guard lock(mutex_);
        loaded_ = loaded;
        scanning_ = false;
        dirty_ = true;
        owner = owner_;
    }
    // Posted after the result is stored, so a handler that then asks for the snapshot finds the
    // finished scan. The owner is read at the end of the scan, so a window set while it runs is
    // still told.
    if (owner != nullptr) PostMessageW(owner, AppMessage::SettingsSnapshotReady, 0, 0);
}

void SystemCtxModel::SetHandlerInfo(std::vector<SystemCtxHandlerInfo> handlers) {
    std::lock_guard lock(mutex_);
    if (handlers == handlers_) return;
    handlers_ = std::move(handlers);
    dirty_ = true;
}

void SystemCtxModel::SetHandlerInfo(const std::vector<ShellMenuHandler>& handlers, const std::vector<bool>& slow) {
    std::lock_guard lock(mutex_);
    // Compares in place, so an unchanged input copies no strings. A handler beyond the end of
    // `slow` counts as not slow: with three handlers and one bit, the second and third are stored
    // as false.
    bool same = handlers.size() == handlers_.size();
    for (size_t i = 0; same && i < handlers.size(); ++i) {
        const SystemCtxHandlerInfo& stored = handlers_[i];
        same = stored.slow_disabled == (i < slow.size() && slow[i]) && stored.key == handlers[i].key &&
               stored.value == handlers[i].value;
    }
    if (same) return;
    handlers_.clear();
    handlers_.reserve(handlers.size());
    for (size_t i = 0; i < handlers.size(); ++i) {
        handlers_.push_back({i < slow.size() && slow[i], handlers[i].key, handlers[i].value});
    }
    dirty_ = true;
}

// The pointers are dereferenced unchecked, so none may be null. Order counts: the same keys in
// another order replace the stored list and make the snapshot stale.
void SystemCtxModel::SetHiddenKeys(const std::vector<const std::wstring*>& keys) {
    std::lock_guard lock(mutex_);
    bool same = keys.size() == hiddenKeys_.size();
    for (size_t i = 0; same && i < keys.size(); ++i) same = *keys[i] == hiddenKeys_[i];
    if (same) return;
    hiddenKeys_.clear();
    hiddenKeys_.reserve(keys.size());
    for (const std::wstring* key : keys) hiddenKeys_.push_back(*key);
    dirty_ = true;
}

void SystemCtxModel::SetHandlerTable(const std::vector<ShellMenuHandler>& table) {
    std::lock_guard lock(mutex_);
    if (table == table_) return;
    table_ = table;
    dirty_ = true;
}

void SystemCtxModel::SetHiddenKeys(std::vector<std::wstring> keys) {
    std::lock_guard lock(mutex_);
    if (keys == hiddenKeys_) return;
    hiddenKeys_ = std::move(keys);
    dirty_ = true;
}

bool SystemCtxModel::Scanning() const {
    std::lock_guard lock(mutex_);
    return scanning_;
}

std::vector<SystemCtxHandlerInfo> SystemCtxModel::HandlerInfo() const {
    std::lock_guard lock(mutex_);
    return handlers_;
}

std::vector<std::wstring> SystemCtxModel::HiddenKeys() const {
    std::lock_guard lock(mutex_);
    return hiddenKeys_;
}

std::shared_ptr<const ui::SysCtxView> BuildSystemCtxRows(SystemCtxModel& model) {
    std::lock_guard lock(model.mutex_);
    if (!model.dirty_ && model.view_) return model.view_;
    // A new object is built instead of changing the cached one, so a frame that still holds the
    // older snapshot can go on reading it without the mutex.
    auto view = std::make_shared<ui::SysCtxView>();
    // The state is 0 both before the scan has ended and after a scan that loaded nothing.
    view->state = model.loaded_ ? ui::SysCtxView::kStateReady : 0;
    view->scenes.resize(ui::SysCtxView::kSceneCount);
    for (int32_t i = 0; i < ui::SysCtxView::kSceneCount; ++i) view->scenes[i].group = SceneGroup(i);
    model.view_ = std::move(view);
    model.dirty_ = false;
    return model.view_;
}

}  // namespace quorl::app
