#pragma once

// A real OLE drag of files driven by the system pointer, for tests that drop files on their windows.
// The drag runs on a second thread of the test process (a single-threaded apartment of its own);
// the calling thread, which owns the drop target's window, handles its messages meanwhile, so that
// the target's calls reach it. SendInput moves the pointer through the given points with the left
// button held and releases it at the last one.

#include <windows.h>
#include <ole2.h>
#include <wrl/client.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/synthesised_input.h"
#include "tests/support/com_object.h"
#include "ops/file_drag.h"

namespace quorl::test {

struct FileDragPlan {
    std::vector<std::wstring> paths;
    DWORD allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    // The source's "Preferred DropEffect"; 0 runs the product's own drag (ui::StartFileDrag), whose data
    // object prefers what it allows. Any other value drags a file data object that prefers this value.
    DWORD preferred = 0;
    // Where the product's drag comes from (its Recycle Bin view drags nothing).
    std::wstring source_location = L"C:\\";
    // Keys held from before the press to after the release (VK_CONTROL, VK_SHIFT).
    std::vector<WORD> keys;
    // Screen points: the press happens at the first, the release at the last.
    std::vector<POINT> points;
    // Asked after each move to points[i] (i from 1); the driver handles messages until it answers true,
    // so that a test can wait until its target has seen the pointer there. Null: no wait.
    std::function<bool(size_t point)> reached;
    ULONGLONG timeout_ms = 10000;
};

struct FileDragOutcome {
    bool started = false;   // the drag thread took the pointer (DoDragDrop runs)
    bool finished = false;  // the drag returned within the time
    bool reached_all = true;
    DWORD effect = 0;       // what the drag returned
};

namespace file_drag_detail {

inline bool PumpUntil(const std::function<bool()>& done, ULONGLONG deadline) {
    for (;;) {
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (done()) return true;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 20)),
                                  QS_ALLINPUT);
    }
}

// A file data object that prefers a given effect; everything else comes from the product's object.
class PreferringData final : public ComObject<IDataObject> {
public:
    PreferringData(const std::vector<std::wstring>& paths, DWORD preferred)
        : inner_(ui::MakeFileDataObject(paths)), preferred_(preferred) {}
    STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override {
        const HRESULT hr = inner_->GetData(format, medium);
        if (SUCCEEDED(hr) && format->cfFormat == ui::FileDragFormat(ui::kPreferredEffectPosition)) {
            *static_cast<DWORD*>(GlobalLock(medium->hGlobal)) = preferred_;
            GlobalUnlock(medium->hGlobal);
        }
        return hr;
    }
    STDMETHODIMP GetDataHere(FORMATETC* f, STGMEDIUM* m) override { return inner_->GetDataHere(f, m); }
    STDMETHODIMP QueryGetData(FORMATETC* f) override { return inner_->QueryGetData(f); }
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC* f, FORMATETC* o) override { return inner_->GetCanonicalFormatEtc(f, o); }
    STDMETHODIMP SetData(FORMATETC* f, STGMEDIUM* m, BOOL r) override { return inner_->SetData(f, m, r); }
    STDMETHODIMP EnumFormatEtc(DWORD d, IEnumFORMATETC** o) override { return inner_->EnumFormatEtc(d, o); }
    STDMETHODIMP DAdvise(FORMATETC* f, DWORD a, IAdviseSink* s, DWORD* c) override { return inner_->DAdvise(f, a, s, c); }
    STDMETHODIMP DUnadvise(DWORD c) override { return inner_->DUnadvise(c); }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA** o) override { return inner_->EnumDAdvise(o); }

private:
    ~PreferringData() override = default;
    Microsoft::WRL::ComPtr<IDataObject> inner_;
    DWORD preferred_;
};

}  // namespace file_drag_detail

// Runs the plan's drag and returns what happened. The calling thread must own the target window and
// have initialised OLE.
inline FileDragOutcome RunFileDrag(const FileDragPlan& plan) {
    using namespace file_drag_detail;
    FileDragOutcome outcome;
    if (plan.points.empty()) return outcome;
    const ULONGLONG deadline = GetTickCount64() + plan.timeout_ms;

    SendKeys(plan.keys, false);
    MovePointerTo(plan.points.front());
    LeftButton(true);
    // Let the press land before the drag starts, so that the drag thread sees the button held.
    PumpUntil([] { return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0; }, deadline);

    // Shared with the drag thread, which may outlive this call when the drag cannot be ended.
    struct DragState {
        std::atomic<bool> done{false};
        std::atomic<DWORD> thread_id{0};
        std::atomic<DWORD> effect{0};
    };
    const auto state = std::make_shared<DragState>();
    std::thread drag([state, paths = plan.paths, allowed = plan.allowed, preferred = plan.preferred,
                       location = plan.source_location] {
        state->thread_id = GetCurrentThreadId();
        OleInitialize(nullptr);
        DWORD result = 0;
        if (preferred == 0) {
            result = ui::StartFileDrag(paths, allowed, nullptr, location);
        } else {
            Microsoft::WRL::ComPtr<IDataObject> data;
            data.Attach(new PreferringData(paths, preferred));
            Microsoft::WRL::ComPtr<IDropSource> source;
            source.Attach(new ui::ListDropSource(nullptr));
            if (FAILED(DoDragDrop(data.Get(), source.Get(), allowed, &result))) result = 0;
        }
        OleUninitialize();
        state->effect = result;
        state->done = true;
    });
    const auto done = [state] { return state->done.load(); };

    // The drag has started once its thread holds the mouse capture.
    outcome.started = PumpUntil(
        [&] {
            if (done()) return true;
            GUITHREADINFO info{};
            info.cbSize = sizeof(info);
            const DWORD thread = state->thread_id;
            return thread != 0 && GetGUIThreadInfo(thread, &info) && info.hwndCapture != nullptr;
        },
        deadline) && !done();

    for (size_t i = 1; outcome.started && i < plan.points.size(); ++i) {
        MovePointerTo(plan.points[i]);
        if (plan.reached && !PumpUntil([&] { return done() || plan.reached(i); }, deadline)) {
            outcome.reached_all = false;
            break;
        }
    }
    LeftButton(false);
    SendKeys(plan.keys, true);
    outcome.finished = PumpUntil(done, deadline);
    if (!outcome.finished) {
        // A drag that never ends would hold the test for ever: Escape cancels it.
        PressKey(VK_ESCAPE);
        PumpUntil(done, GetTickCount64() + 5000);
    }
    if (done()) {
        drag.join();
    } else {
        drag.detach();
    }
    outcome.effect = state->effect;
    return outcome;
}

// Runs `drag` on this thread (a call that starts a drag and returns its effect, such as
// ui::StartFileDrag from a window's own code) while another thread drives the pointer: the left button
// goes down at points[0] before the call; once the drag holds the pointer, the pointer moves through
// the other points, waiting after each until `reached(i)` (called on the driving thread, so it must
// read only thread-safe state) answers true or the time is up, and the button goes up at the last.
// The drop target may live on this thread: DoDragDrop handles its messages meanwhile.
inline FileDragOutcome RunDragOnThisThread(const std::function<DWORD()>& drag, const std::vector<POINT>& points,
                                          const std::function<bool(size_t point)>& reached,
                                          ULONGLONG timeout_ms = 10000) {
    using namespace file_drag_detail;
    FileDragOutcome outcome;
    if (points.empty()) return outcome;
    const ULONGLONG deadline = GetTickCount64() + timeout_ms;
    MovePointerTo(points.front());
    LeftButton(true);
    PumpUntil([] { return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0; }, deadline);

    const DWORD drag_thread = GetCurrentThreadId();
    std::atomic<bool> started{false};
    std::atomic<bool> reached_all{true};
    std::thread driver([&] {
        GUITHREADINFO info{};
        info.cbSize = sizeof(info);
        // No event tells that a drag took the pointer: its capture is looked at until it shows.
        while (GetTickCount64() < deadline && !(GetGUIThreadInfo(drag_thread, &info) && info.hwndCapture != nullptr)) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
        started = info.hwndCapture != nullptr;
        for (size_t i = 1; started && i < points.size(); ++i) {
            MovePointerTo(points[i]);
            while (reached && !reached(i)) {
                if (GetTickCount64() >= deadline) {
                    reached_all = false;
                    break;
                }
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            }
            if (!reached_all) break;
        }
        LeftButton(false);
    });
    outcome.effect = drag();
    driver.join();
    outcome.started = started;
    outcome.reached_all = reached_all;
    outcome.finished = true;
    return outcome;
}

}  // namespace quorl::test
