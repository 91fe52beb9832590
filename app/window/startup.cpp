#include "app/window/startup.h"

#include <ole2.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/window/app_state.h"
#include "app/places/com_security.h"
#include "app/integration/shell_integration_settings.h"
#include "app/places/shell_tag_server.h"
#include "app/places/tag_command_line.h"
#include "app/places/window_ops/tag_batches.h"
#include "app/panes/window_ops/browser_windows.h"
#include "app/window/host_window.h"
#include "app/window/instance_endpoint.h"
#include "app/window/launch_options.h"
#include "app/window/launch_path.h"
#include "app/window/main_window.h"
#include "app/commands/menu_commands.h"
#include "app/window/open_routing.h"
#include "app/window/session_startup.h"
#include "app/settings/settings_store.h"
#include "app/window/shot_output.h"
#include "app/window/test_hooks.h"
#include "app/window/tray_icon.h"
#include "app/window/window_rects.h"
#include "ui/graphics/window_dpi.h"
#include "core/bounded_join.h"
#include "core/crash_capture.h"
#include "core/hang_watch.h"
#include "core/process_hardening.h"
#include "core/runtime_log.h"
#include "core/ui_language.h"
#include "ui/popups/color_picker.h"
#include "ui/popups/fluent_menu.h"
#include "ui/graphics/material_effects.h"

namespace quorl {

namespace {

constexpr int kIconResource = 101;
constexpr uint32_t kInfo = 0;
// How long a second launch keeps trying to hand its path to the primary instance.
constexpr DWORD kForwardTimeoutMs = 10000;

constexpr wchar_t kBusyMessageChinese[] =
    L"Quorl 正在忙，文件夹会稍后在已打开的 Quorl 窗口里出现。\n\n如果过一会儿还没出现，再打开一次就行。";
constexpr wchar_t kBusyMessageEnglish[] =
    L"Quorl is busy. The folder will show up in the open Quorl window shortly.\n\nIf it doesn't appear after a "
    L"while, just open it again.";

// A second launch whose path did not reach the primary instance says so in the user's language,
// which it reads from the settings itself: it has no window and no settings of its own.
void ShowBusyMessage(HINSTANCE instance) {
    app::AppSettings settings;
    app::LoadAppSettings(settings);
    ui::InitUiLanguage(instance, settings.language);
    const wchar_t* picked = ui::PickLocalized(kBusyMessageChinese, kBusyMessageEnglish);
    const std::wstring text = picked == kBusyMessageChinese ? ui::LocalizeChineseText(picked) : std::wstring(picked);
    MessageBoxW(nullptr, text.c_str(), L"Quorl", MB_ICONINFORMATION);
}

// A small square icon in one colour, as a sample archiver's verbs carry.
std::shared_ptr<const common::MenuIconPixels> SampleVerbIcon(uint32_t bgra) {
    auto icon = std::make_shared<common::MenuIconPixels>();
    icon->width = 16;
    icon->height = 16;
    icon->pixels.assign(16 * 16, bgra);
    return icon;
}

// The menu screenshot: fixed sample entries (an undo entry and two verbs of a sample archiver, and the
// verb named by QUORL_TEST_MENU_VERB when it holds 1 to 255 characters) rendered by the window's popup
// menu into the picture file. 0 when the picture was written.
int RunMenuShot(AppState& state, const std::wstring& path) {
    if (!EnsureFluentMenu(state)) return 1;
    ui::FluentMenu& menu = *state.popupMenu;
    menu.SetAccent(state.dark, D2D1_COLOR_F{state.accentColor.r, state.accentColor.g, state.accentColor.b,
                                            state.accentColor.a > 0 ? state.accentColor.a : 1.0f});
    std::vector<ui::FluentMenuItem> entries;
    ui::FluentMenuItem undo;
    undo.id = 1;
    undo.label = L"Undo";
    undo.icon = L"\uE7A7";
    undo.detail = L"Ctrl+Z";
    undo.separatorAfter = true;
    entries.push_back(std::move(undo));
    ui::FluentMenuItem add;
    add.id = 2;
    add.label = L"Add to archive...";
    add.iconPixels = SampleVerbIcon(0xFF1E66C8u);
    entries.push_back(std::move(add));
    ui::FluentMenuItem extract;
    extract.id = 3;
    extract.label = L"Extract here";
    extract.iconPixels = SampleVerbIcon(0xFF2E9E4Fu);
    entries.push_back(std::move(extract));
    wchar_t verb[257] = {};
    const DWORD length = GetEnvironmentVariableW(L"QUORL_TEST_MENU_VERB", verb, 257);
    if (length >= 1 && length <= 255) {
        ui::FluentMenuItem named;
        named.id = 4;
        named.label.assign(verb, length);
        entries.push_back(std::move(named));
    }
    return menu.RenderToPng(path, std::move(entries), -1) ? 0 : 1;
}

D2D1_COLOR_F OpaqueAccent(const AppState& state) {
    return D2D1_COLOR_F{state.accentColor.r, state.accentColor.g, state.accentColor.b, 1.0f};
}

// The full path of a path given relative to the folder the program started in; empty stays empty,
// and a path that cannot be made full is kept as it is.
std::wstring FullPathFromStart(const std::wstring& path) {
    if (path.empty()) return path;
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return path;
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) return path;
    full.resize(length);
    return full;
}

float WindowScale(HWND window) { return static_cast<float>(GetWindowDpi(window)) / 96.0f; }

// The colour-picker picture, drawn on the window's compositor at the window's scale. 0 when the
// picture was written.
int RunColorPickShot(AppState& state, HWND window, const std::wstring& path, bool dark) {
    return ui::RenderColorPickerToPng(&state.compositor, path, dark, OpaqueAccent(state), WindowScale(window)) ? 0
                                                                                                                : 1;
}

// The colour dialog run: the picker centred in the work area of the window's monitor, opened with a
// sample colour.
void RunColorDialog(AppState& state, HWND window) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    const float scale = WindowScale(window);
    const LONG width = std::lround(292.0 * scale) + 40;
    const LONG height = std::lround(599.0 * scale) + 40;
    const POINT centre{(monitor.rcWork.left + monitor.rcWork.right) / 2 - width / 2,
                       (monitor.rcWork.top + monitor.rcWork.bottom) / 2 - height / 2};
    ui::FluentMenu* menu = EnsureFluentMenu(state) ? state.popupMenu.get() : nullptr;
    uint32_t chosen = 0;
    ui::PickColor(window, &state.compositor, menu, scale, centre, 0x2FDFF1, state.dark, &chosen);
}

// Process-wide DPI awareness: per-monitor version 2, else per-monitor through shcore, else
// system-aware.
void SetDpiAwareness() {
    using SetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
    using SetAwareness = HRESULT(WINAPI*)(int);
    if (!CompatibilityModeRequested()) {
        static const auto set_context = reinterpret_cast<SetContext>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
        if (set_context != nullptr && set_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) return;
    }
    const auto set_awareness =
        reinterpret_cast<SetAwareness>(reinterpret_cast<void*>(ShcoreProc("SetProcessDpiAwareness")));
    if (set_awareness != nullptr) {
        const HRESULT result = set_awareness(2);
        if (SUCCEEDED(result) || result == E_ACCESSDENIED) return;
    }
    SetProcessDPIAware();
}

// Everything start-up built, released in reverse order however start-up ends.
struct StartupScope {
    bool oleInitialized = false;
    bool hangWatch = false;
    ~StartupScope() {
        if (hangWatch) diag::StopHangWatch();
        if (oleInitialized) OleUninitialize();
    }
};

int Exit(int code) {
    const uint64_t left = diag::ThreadsLeftRunning();
    diag::RecordEvent("app_exit", {{"code", static_cast<uint64_t>(static_cast<uint32_t>(code))}, {"threads_left", left}},
                      kInfo);
    diag::FlushRuntimeLog(2000);
    // A worker that closing left running still uses the state it was started with; ending the
    // process here ends it too, before that state is destroyed under it.
    if (left != 0) ExitProcess(static_cast<UINT>(code));
    return code;
}

}  // namespace

std::wstring HangWatchLogPath() { return diag::DefaultHangLogPath(); }

int RunMainProgram(HINSTANCE instance, int show_command) {
    // Before anything loads a DLL by name.
    diag::HardenDllSearch();
    const std::vector<std::wstring> arguments = ProcessArguments();
    // Test entry switches of the file picker: its self-tests join the program with the picker.
    if ((arguments.size() == 2 && arguments[1] == L"--picker-operations-test") ||
        (arguments.size() >= 3 && arguments[1] == L"--picker-dialog-test")) {
        return 1;
    }

    crash::CrashOptions crash_options;
    crash_options.kind = crash::ProcessKind::App;
    crash::Initialize(crash_options);
    SetDpiAwareness();
    // The settings reach the shell integration only through the calls they are handed; the
    // engine's stay in use for the whole run, a second launch's busy message included.
    const app::ScopedShellIntegrationCalls shell_integration(app::ShellIntegrationEngineCalls());
    StartupScope scope;
    OleInitialize(nullptr);
    scope.oleInitialized = true;
    // Before anything marshals an interface: the tag verb's class object admits the user and SYSTEM
    // only. A failure leaves COM's defaults, which is no reason not to start.
    app::InitializeProcessComSecurity();

    // Tool switches, the first one found wins. The live picker test and the shell-verb cache join
    // the program with their subsystems.
    for (size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == L"--material-selftest") return Exit(ui::RunMaterialSelfTest());
        if (arguments[i] == L"--picker-live" || arguments[i] == L"--seed-shell-verbs") {
            ui::InitUiLanguage(instance, L"system");
            return Exit(1);
        }
    }

    auto state = std::make_unique<AppState>();
    state->crashLoop = crash::CrashLoopDetected();
    LaunchOptions& launch = state->launch;
    state->testInstance = HasArgument(arguments, L"--test-instance");
    if (state->testInstance) {
        state->contentIndexObserver = HasArgument(arguments, L"--content-index-observer");
    }

    // The saved session, before the command line: a "--dark" or "--light" still wins over the
    // session's theme.
    const FirstWindowPlacement saved_placement = LoadStartupSession(*state);

    ParseLaunchOptions(arguments, launch);
    state->shared.selfTest = launch.selfTest;
    state->restoreUpdateSession = launch.restoreUpdateSession;
    if (launch.darkFlag >= 0) state->themeOverride = launch.darkFlag == 1 ? 2 : 1;
    state->highContrastForced = launch.shotHighContrast;
    launch.launchTime = std::chrono::steady_clock::now();

    // A start for tags opens no folder; a tag switch without a usable batch ends the run.
    std::optional<app::TagBatch> tag_batch = app::HandleTagCommandLine(arguments);
    if (launch.tagSwitch && !tag_batch) return Exit(1);
    if (tag_batch || launch.shellTagCom) launch.launchPath.clear();
    if (tag_batch) {
        std::wstring tag_path;
        if (!NormalizeLaunchPath(tag_batch->path, tag_path) || tag_path.empty() || tag_path.starts_with(L"quorl:") ||
            IsThisPcAlias(tag_path)) {
            return Exit(1);
        }
        tag_batch->path = std::move(tag_path);
    }
    std::wstring normalized;
    if (!NormalizeLaunchPath(launch.launchPath, normalized)) {
        MessageBoxW(nullptr, L"Invalid launch path.", L"Quorl", MB_ICONERROR);
        return Exit(1);
    }
    launch.launchPath = std::move(normalized);

    if (launch.shot) {
        // The picture's path is checked before any time goes into a window, and a refusal says why:
        // a test that only saw the exit code could not tell a bad path from a failed capture.
        const OutputPathCheck output = CheckOutputPath(launch.shotPath);
        if (!output.Accepted()) {
            ReportToStandardError(L"the shot path \"" + launch.shotPath + L"\" was refused: " + output.refusal + L".");
            return Exit(1);
        }
        launch.shotPath = output.path;
    }
    // The pictures' paths are read from the starting folder, which the program leaves next.
    for (std::wstring* path : {&launch.menuShotPath, &launch.colorPickPath}) *path = FullPathFromStart(*path);
    // No folder the user started us in or browses stays the current one, where a program started by
    // name would be looked for.
    diag::LeaveStartingFolder();

    // One primary instance per user and session; test launches never touch the endpoint, so
    // that they can run beside a normal instance.
    const bool test_launch = IsTestLaunch(arguments);
    if (!test_launch) {
        const int acquired = state->instanceEndpoint.Acquire();
        if (acquired == kAcquireFailed) {
            MessageBoxW(nullptr, L"Could not establish the Quorl instance endpoint.", L"Quorl", MB_ICONERROR);
            return Exit(1);
        }
        if (acquired == kAcquiredSecondary) {
            // A start at sign-in or by COM has nothing to hand over: the primary already runs.
            if (tag_batch) {
                // A tag the primary does not know is the caller's mistake, not a busy primary.
                LRESULT answer = 0;
                if (app::SendTagBatch(*tag_batch, state->instanceEndpoint, &answer)) return Exit(0);
                if (answer != kTagBatchUnknownTag) ShowBusyMessage(instance);
                return Exit(1);
            }
            if (launch.startup || launch.shellTagCom) return Exit(0);
            const bool delivered = state->instanceEndpoint.Forward(launch.launchPath, kForwardTimeoutMs);
            if (!delivered) ShowBusyMessage(instance);
            return Exit(delivered ? 0 : 1);
        }
    }

    HICON large_icon = LoadIconW(instance, MAKEINTRESOURCEW(kIconResource));
    HICON small_icon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                                     GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    RegisterMainWindowClass(instance, large_icon, small_icon);

    WindowPlacement placement;
    placement.width = static_cast<int>(1600 * state->dpiScale);
    placement.height = static_cast<int>(960 * state->dpiScale);
    if (const std::optional<RECT> fitted = FitDefaultWindowToWorkArea(placement.width, placement.height)) {
        placement.x = fitted->left;
        placement.y = fitted->top;
        placement.width = fitted->right - fitted->left;
        placement.height = fitted->bottom - fitted->top;
    }
    if (saved_placement.rect) {
        const RECT& rect = *saved_placement.rect;
        placement.x = rect.left;
        placement.y = rect.top;
        placement.width = rect.right - rect.left;
        placement.height = rect.bottom - rect.top;
    }
    if (launch.shot && launch.shotWidth > 0 && launch.shotHeight > 0) {
        placement.width = launch.shotWidth;
        placement.height = launch.shotHeight;
    }

    AppState& first = *state;
    if (!CreateHostWindow(state->shared.hostWindow, instance,
                          [&first](HWND host, UINT message, WPARAM wparam, LPARAM lparam) {
                              return HandleHostWindowMessage(first, host, message, wparam, lparam);
                          })) {
        return Exit(1);
    }

    HWND window = CreateWindowExW(kMainWindowExStyle, kMainWindowClass, kMainWindowTitle, kMainWindowStyle,
                                  placement.x, placement.y, placement.width, placement.height, nullptr, nullptr,
                                  instance, state.get());
    if (window == nullptr) return Exit(1);

    if (!test_launch && !state->instanceEndpoint.Publish(state->shared.hostWindow.hwnd)) {
        DestroyWindow(window);
        MessageBoxW(nullptr, L"Could not establish the Quorl instance endpoint.", L"Quorl", MB_ICONERROR);
        return Exit(1);
    }

    if (HasArgument(arguments, L"--hang-watch")) {
        // The log goes to the per-user data folder: the program's own folder may be read-only for
        // the user, and a log there would be shared by every user of the machine.
        scope.hangWatch = diag::StartHangWatch(window, HangWatchLogPath());
    }
    if (large_icon != nullptr) SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(large_icon));
    if (small_icon != nullptr) SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon));

    // A process that COM started for the tag verb has nothing else to do without its class object,
    // and would otherwise wait hidden for ever.
    const bool tag_server_registered = launch.shellTagCom && !state->testInstance && state->settings.shell_tag_menu &&
                                       SUCCEEDED(app::shell_tags::RunServer());
    if (launch.shellTagCom && !tag_server_registered) {
        DestroyWindow(window);
        return Exit(1);
    }

    if (saved_placement.maximized) show_command = SW_SHOWMAXIMIZED;
    wchar_t hidden[4] = {};
    const bool screenshot = launch.shot || launch.menuShot || launch.colorPickShot;
    launch.hiddenShot = screenshot && GetEnvironmentVariableW(L"QUORL_TEST_HIDDEN_SHOT", hidden, 4) == 1 &&
                        hidden[0] == L'1';
    if (tag_batch) app::QueueTagBatch(*state, std::move(*tag_batch), true);
    if (launch.shellTagCom) app::EnterTagOnlyRun();
    const bool tag_start = tag_batch.has_value();
    if (launch.hiddenShot || launch.shellTagCom || tag_start) {
        ShowWindow(window, SW_HIDE);
    } else if (launch.shot) {
        ShowWindow(window, SW_SHOWNORMAL);
    } else if (launch.menuShot || launch.colorPickShot || launch.colorDialog) {
        ShowWindow(window, show_command);
    } else {
        ShowFirstWindow(*state, window, show_command, launch.startup);
    }
    UpdateWindow(window);

    if (launch.shot) {
        StageHistoryShot(*state);
        ApplyShotSwitches(*state);
        return Exit(RunShot(*state, window));
    }
    if (launch.menuShot) {
        const int code = RunMenuShot(*state, launch.menuShotPath);
        DestroyWindow(window);
        return Exit(code);
    }
    if (launch.colorPickShot) {
        const int code = RunColorPickShot(*state, window, launch.colorPickPath, launch.colorPickDark);
        DestroyWindow(window);
        return Exit(code);
    }
    if (launch.colorDialog) {
        RunColorDialog(*state, window);
        DestroyWindow(window);
        return Exit(0);
    }

    MSG message{};
    BOOL got = 0;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0 && got != -1) {
        PreTranslateAppMessage(*state, message);
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    CloseExtraWindows();
    // A run started for a tag that named none of the list tells its caller so.
    if (tag_start && !app::GetShellTagRunState().named_known_tag) return Exit(1);
    return Exit(static_cast<int>(message.wParam));
}

}  // namespace quorl
