#pragma once

// Real EDIT controls whose subclass procedure has the shape of the window's inline edit procedures:
// the compositor's HandleEditMessage first, the procedure's own background erase, and
// ForwardEditMessage for everything else. Each EDIT's procedure records what the hooks answered,
// which of the drawing properties were left after its WM_NCDESTROY, and whether a migration was ever
// left in progress. The EDITs live in one active host window of the program, whose compositor is
// bound to it the way a main window's is; the host counts the colour requests of its EDITs, which
// only an EDIT painted by the system sends.

#include "ui/graphics/compositor.h"

#include <windows.h>
#include <commctrl.h>
#include <dwrite.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorl::ui::edit_hooks_test {

inline constexpr wchar_t kFallback[] = L"Quorl.NativeEditFallback";
inline constexpr wchar_t kPolicy[] = L"Quorl.NativeEditPolicy";
inline constexpr wchar_t kRestoreUploaded[] = L"Quorl.EditRestoreUploaded";
inline constexpr wchar_t kMigrating[] = L"Quorl.EditMigrating";
inline constexpr UINT_PTR kBlinkTimer = 71;

// How an EDIT's window is layered when it is made.
enum class Layering {
    Attributes,  // WS_EX_LAYERED with alpha 255 by attribute, as the main window's inline EDITs
    Uploaded,    // WS_EX_LAYERED without attributes: its image comes whole from UpdateLayeredWindow
    None,        // an ordinary child window
};

// One message as the hooks answered it.
struct Answer {
    UINT message = 0;
    WPARAM wParam = 0;
    bool handled = false;
    LRESULT result = 0;
};

// The reference data of one EDIT's procedure.
struct EditHook {
    Compositor* compositor = nullptr;
    IDWriteTextFormat* format = nullptr;
    D2D1_COLOR_F text{0, 0, 0, 1};
    D2D1_COLOR_F background{1, 1, 1, 1};
    std::vector<Answer> answers;
    int depth = 0;
    int ownErases = 0;
    // Outermost returns of the procedure that left "Quorl.EditMigrating" on the EDIT.
    int migrationsLeftOpen = 0;
    bool destroyed = false;
    // The drawing properties still on the EDIT when its WM_NCDESTROY had been through the hooks.
    std::vector<std::wstring> propertiesAtDestroy;

    // The last answer for the message (and wParam, when given); none when it did not come.
    std::optional<Answer> Last(UINT message, std::optional<WPARAM> wParam = std::nullopt) const;
};

// The properties among the four that the EDIT carries.
std::vector<std::wstring> DrawingProperties(HWND edit);
bool Has(HWND edit, const wchar_t* property);

// Dispatches every queued message of the thread.
void Pump();
// Dispatches messages until the condition holds or the time is up; whether it held.
bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs);

class EditHooksTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A child EDIT of the host at (10, 10) with the given client size, hooked; visible unless told.
    // `format` null keeps the compositor's body format; pass `withoutFormat` for an EDIT whose
    // owner hands the hooks no format.
    HWND MakeEdit(Layering layering, const wchar_t* text, int width = 200, int height = 24, bool visible = true,
                  bool withoutFormat = false);
    EditHook& Hook(HWND edit);

    // Invalidates the whole EDIT (erasing) and has it painted now; the hooks' answer to WM_PAINT
    // (message 0 when no WM_PAINT came).
    Answer PaintNow(HWND edit);
    // Whether the hooks handled the last such message; a failure when it never reached them.
    bool Handled(HWND edit, UINT message, std::optional<WPARAM> wParam = std::nullopt);
    // Whether part of the EDIT waits to be painted.
    static bool PaintPending(HWND edit);
    // The host's count of WM_CTLCOLOREDIT from the EDIT: the system painted it.
    static int ColourRequests(HWND edit);
    // Stops timer 71 of the EDIT; whether it was running.
    static bool StopBlinkTimer(HWND edit);
    static std::wstring Text(HWND edit);
    static std::pair<DWORD, DWORD> Selection(HWND edit);
    // The caret window and rectangle of the thread.
    static GUITHREADINFO ThreadCaret();
    void SetHighContrast(bool on);

    static Compositor& TheCompositor() { return *compositor_; }
    static HWND Host() { return host_; }

    static inline std::unique_ptr<Compositor> compositor_;
    static inline HWND host_ = nullptr;
    std::vector<std::unique_ptr<EditHook>> hooks_;
    std::vector<HWND> edits_;
};

}  // namespace quorl::ui::edit_hooks_test
