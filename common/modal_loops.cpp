/*
 * Keeps one process-wide record per window that has a modal loop running, guarded by a single
 * mutex. Each ModalLoopScope raises the window's depth and lowers it again when destroyed.
 * DeferWhileModal adds messages to that record, and the scope that brings the depth to zero
 * removes it and posts them in the order they came.
 */
#include "common/modal_loops.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace quorl::ui {
namespace {

struct DeferredMessage {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

struct LoopRecord {
    int depth = 0;
    std::vector<DeferredMessage> deferred;
};

std::mutex& RecordsLock() {
    static std::mutex lock;
    return lock;
}

std::unordered_map<HWND, LoopRecord>& Records() {
    static std::unordered_map<HWND, LoopRecord> records;
    return records;
}

}  // namespace

ModalLoopScope::ModalLoopScope(HWND owner) : owner_(owner) {
    if (owner_ == nullptr) return;
    std::lock_guard<std::mutex> guard(RecordsLock());
    ++Records()[owner_].depth;
}

ModalLoopScope::~ModalLoopScope() {
    if (owner_ == nullptr) return;
    std::vector<DeferredMessage> deferred;
    {
        std::lock_guard<std::mutex> guard(RecordsLock());
        auto found = Records().find(owner_);
        if (found == Records().end()) return;
        // With two nested loops the inner scope lowers the depth from 2 to 1 and leaves the
        // messages for the outer one.
        if (--found->second.depth > 0) return;
        deferred = std::move(found->second.deferred);
        Records().erase(found);
    }
    // Posted, not sent: the loop's caller is still on the stack and finishes before the window goes.
    for (const DeferredMessage& m : deferred) {
        // The window may be gone by now; its messages are then dropped.
        if (IsWindow(owner_)) PostMessageW(owner_, m.message, m.wParam, m.lParam);
    }
}

int ModalLoopDepth(HWND window) {
    std::lock_guard<std::mutex> guard(RecordsLock());
    // Uses find because operator[] would leave an empty record behind for a window without loops.
    auto found = Records().find(window);
    return found == Records().end() ? 0 : found->second.depth;
}

bool DeferWhileModal(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window == nullptr) return false;
    std::lock_guard<std::mutex> guard(RecordsLock());
    auto found = Records().find(window);
    if (found == Records().end() || found->second.depth <= 0) return false;
    found->second.deferred.push_back(DeferredMessage{message, wParam, lParam});
    return true;
}

}  // namespace quorl::ui
