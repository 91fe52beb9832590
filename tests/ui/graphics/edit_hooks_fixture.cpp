/*
 * Runs EDIT controls through a compositor's edit hooks and keeps a log that tests can question. A
 * message enters the subclass procedure, is offered to HandleEditMessage, has its answer recorded,
 * and if unhandled goes on to the procedure's own erase or to ForwardEditMessage. The host window
 * and the compositor are shared by the suite, while the EDITs and their logs belong to one test.
 * Tear-down destroys the EDITs first and then checks the logs, since the final entries are written
 * during WM_NCDESTROY.
 */
#include "tests/ui/graphics/edit_hooks_fixture.h"

#include "tests/ui/graphics/zintra_test_support.h"
#include "ui/graphics/theme.h"

#include <map>

namespace quorl::ui::edit_hooks_test {
namespace {

constexpr wchar_t kHostClass[] = L"QuorlEditHooksHost";

// The window procedure of the host has no object to keep counts in, so they live in a static map
// keyed by the EDIT's handle.
std::map<HWND, int>& ColourRequestCounts() {
    static std::map<HWND, int> counts;
    return counts;
}

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CTLCOLOREDIT) {
        // For WM_CTLCOLOREDIT, lParam is the EDIT and wParam its device context. The first request
        // of an EDIT creates its entry at 0 and raises it to 1.
        ++ColourRequestCounts()[reinterpret_cast<HWND>(lParam)];
        const HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// One visible, active host for the whole program: destroying an active window under Wine waits
// for a window manager that the test display does not run.
HWND HostWindow() {
    static const HWND host = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = HostProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kHostClass;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        RegisterClassExW(&wc);
        HWND window = CreateWindowExW(0, kHostClass, L"edit hooks", WS_POPUP | WS_VISIBLE, 100, 100, 640, 320,
                                      nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (window) SetForegroundWindow(window);
        Pump();
        return window;
    }();
    return host;
}

// The shape of an inline EDIT's procedure, with a record of what the hooks answered.
LRESULT CALLBACK HookedEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    // The log is reached by address, so it must stay in place until WM_NCDESTROY has passed.
    EditHook& hook = *reinterpret_cast<EditHook*>(data);
    // Handling one message can send another to the same EDIT, which enters here again at depth 2;
    // the count tells the outermost call from the nested ones.
    ++hook.depth;
    LRESULT result = 0;
    const bool handled = hook.compositor->HandleEditMessage(hook.format, hook.text, hook.background, edit, message,
                                                            wParam, lParam, &result);
    // The answer is logged after HandleEditMessage returns, so a message nested inside it appears
    // earlier in the log than the outer one. For an unhandled message the log keeps the result as
    // the hooks left it, not the value this procedure returns later.
    hook.answers.push_back(Answer{message, wParam, handled, result});
    if (!handled) {
        if (message == WM_ERASEBKGND) {
            ++hook.ownErases;
            RECT client{};
            GetClientRect(edit, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_WINDOW));
            result = 1;
        } else {
            if (message == WM_NCDESTROY) RemoveWindowSubclass(edit, HookedEditProc, 1);
            result = hook.compositor->ForwardEditMessage(hook.format, hook.text, hook.background, edit, message,
                                                         wParam, lParam);
        }
    }
    if (message == WM_NCDESTROY) {
        // This is the last chance to read the properties, as the handle is no longer valid once
        // the window is gone.
        hook.propertiesAtDestroy = DrawingProperties(edit);
        hook.destroyed = true;
    }
    --hook.depth;
    // A nested call may return while an outer one is still migrating, so only the return to depth
    // 0 counts.
    if (hook.depth == 0 && Has(edit, kMigrating)) ++hook.migrationsLeftOpen;
    return result;
}

}  // namespace

std::optional<Answer> EditHook::Last(UINT message, std::optional<WPARAM> wParam) const {
    // The search runs from the newest entry backwards. After key-downs of A and then B, asking for
    // A passes over B and finds the earlier entry.
    for (auto it = answers.rbegin(); it != answers.rend(); ++it) {
        if (it->message == message && (!wParam || it->wParam == *wParam)) return *it;
    }
    return std::nullopt;
}

bool Has(HWND edit, const wchar_t* property) { return GetPropW(edit, property) != nullptr; }

std::vector<std::wstring> DrawingProperties(HWND edit) {
    std::vector<std::wstring> found;
    for (const wchar_t* name : {kFallback, kPolicy, kRestoreUploaded, kMigrating}) {
        if (Has(edit, name)) found.emplace_back(name);
    }
    return found;
}

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    // The condition is tested after each pump, so it is tried at least once even with a timeout of
    // 0, and once more after the last wait runs out.
    for (;;) {
        Pump();
        if (condition()) return true;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return false;
        // The thread sleeps until a message arrives or the remaining time passes: with a timeout
        // of 500 and 120 ms gone, it waits at most 380. A condition that changes without a message
        // is noticed only at the next wake-up.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
    }
}

void EditHooksTest::SetUpTestSuite() {
    host_ = HostWindow();
    compositor_ = std::make_unique<Compositor>();
    if (!host_) return;
    // The engine looks for its font files only while it is made ready; without a library beside
    // the program it stays off whatever the folder holds.
    const zintra_test::FontFolder fonts;
    // A failed start is not reported here; SetUp checks the device context and the body format
    // before each test.
    if (compositor_->Init(host_)) compositor_->OnDpiChanged(1.0f);
}

void EditHooksTest::TearDownTestSuite() {
    if (compositor_) compositor_->ReleaseDeviceResources();
    // Resetting the static pointer ends the compositor with the suite instead of during the
    // destruction of statics at program exit.
    compositor_.reset();
}

void EditHooksTest::SetUp() {
    ASSERT_NE(host_, nullptr);
    ASSERT_NE(compositor_->deviceContext, nullptr) << "the host's compositor did not start: "
                                                   << std::string(compositor_->lastError.begin(),
                                                                  compositor_->lastError.end());
    ASSERT_NE(compositor_->bodyFormat, nullptr);
    SetForegroundWindow(host_);
    // Each test starts with the focus on the host, so an EDIT gains it only by what the test does.
    SetFocus(host_);
    Pump();
}

void EditHooksTest::TearDown() {
    // The override is not tied to the fixture object, so it is dropped here to keep it from
    // reaching the next test.
    SetHighContrastForTesting(std::nullopt);
    if (GetCapture()) ReleaseCapture();
    // The focus leaves the EDITs while they are still whole, so that losing it is not part of
    // their destruction.
    SetFocus(host_);
    for (HWND edit : edits_) {
        // A test may already have destroyed an EDIT itself; its log is still checked below.
        if (IsWindow(edit)) DestroyWindow(edit);
    }
    Pump();
    for (const std::unique_ptr<EditHook>& hook : hooks_) {
        EXPECT_EQ(hook->migrationsLeftOpen, 0) << "a migration was left in progress";
        EXPECT_TRUE(hook->destroyed);
        EXPECT_TRUE(hook->propertiesAtDestroy.empty()) << "a drawing property outlived the EDIT";
    }
    // Windows can give a destroyed window's handle to a new one, which would otherwise start with
    // the old count.
    for (HWND edit : edits_) ColourRequestCounts().erase(edit);
}

HWND EditHooksTest::MakeEdit(Layering layering, const wchar_t* text, int width, int height, bool visible,
                             bool withoutFormat) {
    const DWORD exStyle = layering == Layering::None ? 0 : WS_EX_LAYERED;
    const DWORD style =
        WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | ES_AUTOHSCROLL | (visible ? WS_VISIBLE : 0);
    HWND edit = CreateWindowExW(exStyle, L"EDIT", text, style, 10, 10, width, height, host_, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    EXPECT_NE(edit, nullptr);
    if (!edit) return nullptr;
    if (layering == Layering::Attributes) {
        EXPECT_TRUE(SetLayeredWindowAttributes(edit, 0, 255, LWA_ALPHA));
    }
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    auto hook = std::make_unique<EditHook>();
    hook->compositor = compositor_.get();
    hook->format = withoutFormat ? nullptr : compositor_->bodyFormat.Get();
    // Installed last, as the inline EDITs' procedures are, so that the first message through the
    // hooks comes after the EDIT is complete.
    EXPECT_TRUE(SetWindowSubclass(edit, HookedEditProc, 1, reinterpret_cast<DWORD_PTR>(hook.get())));
    // The two vectors grow together, because Hook pairs an EDIT with its log by index. Moving the
    // pointer leaves the EditHook at the address the window already holds.
    hooks_.push_back(std::move(hook));
    edits_.push_back(edit);
    return edit;
}

EditHook& EditHooksTest::Hook(HWND edit) {
    for (size_t i = 0; i < edits_.size(); ++i) {
        if (edits_[i] == edit) return *hooks_[i];
    }
    ADD_FAILURE() << "not an EDIT of this test";
    return *hooks_.front();
}

Answer EditHooksTest::PaintNow(HWND edit) {
    EditHook& hook = Hook(edit);
    const size_t before = hook.answers.size();
    InvalidateRect(edit, nullptr, TRUE);
    // UpdateWindow sends WM_PAINT directly, without the queue, so its answer is in the log on
    // return. With 7 entries before and an erase logged as entry 7, the paint is found at entry 8.
    UpdateWindow(edit);
    for (size_t i = before; i < hook.answers.size(); ++i) {
        if (hook.answers[i].message == WM_PAINT) return hook.answers[i];
    }
    return Answer{};
}

bool EditHooksTest::Handled(HWND edit, UINT message, std::optional<WPARAM> wParam) {
    const std::optional<Answer> answer = Hook(edit).Last(message, wParam);
    if (!answer) {
        ADD_FAILURE() << "message 0x" << std::hex << message << " never reached the hooks";
        return false;
    }
    return answer->handled;
}

// The last argument is FALSE so that the question does not itself cause a background erase.
bool EditHooksTest::PaintPending(HWND edit) { return GetUpdateRect(edit, nullptr, FALSE) != FALSE; }

int EditHooksTest::ColourRequests(HWND edit) {
    const auto found = ColourRequestCounts().find(edit);
    return found == ColourRequestCounts().end() ? 0 : found->second;
}

bool EditHooksTest::StopBlinkTimer(HWND edit) { return KillTimer(edit, kBlinkTimer) != FALSE; }

std::wstring EditHooksTest::Text(HWND edit) {
    const int length = GetWindowTextLengthW(edit);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    // The reported length can be larger than the text, so the string is cut to what was copied.
    // Both queries are messages to the EDIT and so add entries to its log.
    const int copied = GetWindowTextW(edit, text.data(), length + 1);
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

std::pair<DWORD, DWORD> EditHooksTest::Selection(HWND edit) {
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
}

GUITHREADINFO EditHooksTest::ThreadCaret() {
    GUITHREADINFO info{};
    // GetGUIThreadInfo fails unless the size is set; the structure would then stay zeroed and show
    // no caret window.
    info.cbSize = sizeof(info);
    GetGUIThreadInfo(GetCurrentThreadId(), &info);
    return info;
}

void EditHooksTest::SetHighContrast(bool on) {
    SetHighContrastForTesting(on);
    ASSERT_EQ(IsHighContrast(), on);
}

}  // namespace quorl::ui::edit_hooks_test
