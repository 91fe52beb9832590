// The folder, file and program choices of a main window: the picker request carries every list
// setting of the window, and each choice hands the picker its mode, title, filters, owner and theme
// and takes the first chosen path, leaving the caller's text alone when the user cancels. The
// picker itself is replaced by a recorder, since a modal system dialog cannot be answered here.

#include "app/commands/pickers.h"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/settings/settings_store.h"
#include "app/window/app_state.h"
#include "core/ui_language.h"
#include "tests/app/shown_window.h"

namespace quorl {
namespace {

// A finished call as plain copies. The spec is held by value because the runner receives it by
// reference, and the tests read it only after the choice function has returned.
struct PickerCall {
    HWND owner = nullptr;
    ui::FolderPickerSpec spec;
    bool dark = false;
    D2D1_COLOR_F accent{};
};

// Stands in for the modal picker while it lives: records every call and answers with `answer`
// (true with `paths`).
class RecordingPicker {
public:
    // Swaps the picker's runner for a lambda bound to this object and keeps the runner it
    // replaced. The lambda reads answer and paths when it is called, so a test may set both after
    // construction.
    RecordingPicker() {
        previous_ = ui::SetFolderPickerRunnerForTesting(
            [this](HWND owner, const ui::FolderPickerSpec& spec, bool dark, const D2D1_COLOR_F& accent,
                   std::vector<std::wstring>& out) {
                calls.push_back({owner, spec, dark, accent});
                // A refusal leaves the output list untouched, while an accepting answer overwrites
                // it even when paths is empty, which is how a choice without a path is staged.
                if (answer) out = paths;
                return answer;
            });
    }
    // Puts the earlier runner back, so no later call reaches a lambda whose recorder is gone.
    // Nested recorders therefore have to end in reverse order of creation.
    ~RecordingPicker() { ui::SetFolderPickerRunnerForTesting(std::move(previous_)); }
    // A copy would restore the runner a second time, while the installed lambda would still point
    // at the first object.
    RecordingPicker(const RecordingPicker&) = delete;
    RecordingPicker& operator=(const RecordingPicker&) = delete;

    std::vector<PickerCall> calls;
    bool answer = true;
    std::vector<std::wstring> paths;

private:
    ui::FolderPickerRunner previous_;
};

class PickersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The language is fixed because the program test compares the title and the filter label
        // with their English text.
        ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
        state_ = test::MakeTestWindowState();
        // A window of the test's own stands for the main window that owns the picker.
        state_->hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
        state_->dark = true;
        // The colour parts differ from one another, so a swap of red and blue would show in the
        // checks. Quarters are exact in binary floating point.
        state_->accentColor = {0.25f, 0.5f, 0.75f, 1.0f};
    }
    // The invented handle is cleared while state_ still exists, so the state is not destroyed
    // holding a number that belongs to no window of this test.
    void TearDown() override { state_->hwnd = nullptr; }

    std::unique_ptr<AppState> state_;
};

TEST_F(PickersTest, TheRequestCarriesEveryListSettingOfTheWindow) {
    // Smart dates and size bars get the opposite of flag. With flag true, zebra rows are on and
    // size bars off, so a spec field filled from a setting of the other group fails the case.
    const struct {
        const char* name;
        bool flag;      // every boolean setting
        int32_t row;    // row_height
        int32_t scale;  // ui_font_scale
        uint32_t columns;
    } cases[] = {
        {"all on", true, 40, 100, 124},
        {"all off", false, 24, 125, 0},
        {"mixed scale", true, 28, 112, 28},
    };
    for (const auto& c : cases) {
        // The modes are the numbers the choices below send: 0 for a folder, 1 for a file and 2 for
        // a program. The settings have to arrive alike in all three.
        for (int mode = 0; mode <= 2; ++mode) {
            app::AppSettings& settings = state_->settings;
            settings.show_hidden_files = c.flag;
            settings.list_selection_outline = c.flag;
            settings.list_smart_date = !c.flag;
            settings.list_zebra_rows = c.flag;
            settings.list_size_bar = !c.flag;
            settings.list_thumbnail_badges = c.flag;
            settings.row_height = c.row;
            settings.ui_font_scale = c.scale;
            settings.details_columns = c.columns;
            const ui::FolderPickerSpec spec = MakePickerSpec(*state_, mode);
            EXPECT_EQ(spec.mode, mode) << c.name;
            EXPECT_EQ(spec.show_hidden_files, c.flag) << c.name;
            EXPECT_EQ(spec.selection_outline, c.flag) << c.name;
            EXPECT_EQ(spec.smart_dates, !c.flag) << c.name;
            EXPECT_EQ(spec.zebra_rows, c.flag) << c.name;
            EXPECT_EQ(spec.size_bars, !c.flag) << c.name;
            EXPECT_EQ(spec.thumbnail_badges, c.flag) << c.name;
            // The spec holds the height after scaling, not the saved one. The expected value comes
            // from the same helper, so this line checks that row and scale both reach it; the
            // check after the loops tests the effect itself.
            EXPECT_EQ(spec.row_height, EffectiveRowHeight(c.row, c.scale)) << c.name;
            EXPECT_EQ(spec.details_columns, c.columns) << c.name;
            // What belongs to a single choice stays empty here, because the choice functions fill
            // it in on top of this common request.
            EXPECT_TRUE(spec.title.empty() && spec.start_folder.empty() && spec.initial_name.empty()) << c.name;
            EXPECT_TRUE(spec.type_filters.empty() && spec.extra_rows.empty()) << c.name;
            EXPECT_EQ(spec.flags, 0u) << c.name;
        }
    }
    // The larger interface scales raise a small row to the height their text needs.
    state_->settings.row_height = 24;
    state_->settings.ui_font_scale = 125;
    // A saved height of 24 at scale 125 must come out larger. Without this, a helper that ignored
    // the scale would still pass the comparison in the loop.
    EXPECT_GT(MakePickerSpec(*state_, 0).row_height, 24);
}

TEST_F(PickersTest, AFolderOrFileChoiceTakesTheFirstPathAndACancelLeavesTheTextAlone) {
    const struct {
        const char* name;
        bool file;
        std::wstring title;
        bool answer;
        std::vector<std::wstring> paths;
        // The expected result is true only when the picker accepts and also gives a path. An
        // accepting answer with an empty list counts as a cancel: the result is false and the text
        // stays "before".
        bool chosen;
        std::wstring out;
    } cases[] = {
        {"folder with a title", false, L"Choose a folder to scan", true, {L"C:\\a", L"C:\\b"}, true, L"C:\\a"},
        {"folder without a title", false, L"", true, {L"D:\\"}, true, L"D:\\"},
        {"folder cancelled", false, L"", false, {}, false, L"before"},
        {"an answer without a path", false, L"", true, {}, false, L"before"},
        {"file", true, L"", true, {L"C:\\x.txt"}, true, L"C:\\x.txt"},
        {"file cancelled", true, L"", false, {}, false, L"before"},
    };
    for (const auto& c : cases) {
        // A new recorder for each case starts with no calls, so the count of one below belongs to
        // this case alone.
        RecordingPicker picker;
        picker.answer = c.answer;
        picker.paths = c.paths;
        std::wstring out = L"before";
        // PickFile takes no title, so the file cases carry an empty one and the title check below
        // expects the request to leave it empty.
        const bool chosen = c.file ? PickFile(*state_, out) : PickFolder(*state_, out, c.title);
        EXPECT_EQ(chosen, c.chosen) << c.name;
        EXPECT_EQ(out, c.out) << c.name;
        // This has to be an assertion that stops the test, because the next line indexes the first
        // call.
        ASSERT_EQ(picker.calls.size(), 1u) << c.name;
        const PickerCall& call = picker.calls[0];
        EXPECT_EQ(call.spec.mode, c.file ? 1 : 0) << c.name;
        EXPECT_EQ(call.spec.title, c.title) << c.name;
        EXPECT_EQ(call.owner, state_->hwnd) << c.name;
        EXPECT_TRUE(call.dark) << c.name;
        EXPECT_FLOAT_EQ(call.accent.r, 0.25f) << c.name;
        EXPECT_FLOAT_EQ(call.accent.b, 0.75f) << c.name;
        EXPECT_EQ(call.spec.show_hidden_files, state_->settings.show_hidden_files) << c.name;
    }
}

TEST_F(PickersTest, AProgramIsChosenFromTheStartMenuWithTheProgramFilter) {
    wchar_t programs[MAX_PATH]{};
    // The common Programs folder differs between machines, so the expected start folder is asked
    // from the shell at run time. If the lookup fails, the request is expected to have an empty
    // start folder.
    const std::wstring start =
        SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, programs)) ? programs
                                                                                                          : L"";
    // Another invented handle, different from the main window's 0x1234, so the owner check can
    // tell which of the two was passed on.
    const HWND customise = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x5678));
    const struct {
        const char* name;
        HWND owner;
        bool answer;
        std::vector<std::wstring> paths;
        bool chosen;
        std::wstring out;
        // The window expected to own the picker: the caller's owner if there is one, otherwise the
        // main window. The case with a null owner expects state_->hwnd.
        HWND shownOver;
    } cases[] = {
        {"two programs give the first", customise, true, {L"C:\\a\\one.exe", L"C:\\b\\two.lnk"}, true,
         L"C:\\a\\one.exe", customise},
        {"no owner: over the main window", nullptr, true, {L"C:\\a\\one.exe"}, true, L"C:\\a\\one.exe",
         state_->hwnd},
        {"cancelled", customise, false, {}, false, L"before", customise},
    };
    for (const auto& c : cases) {
        RecordingPicker picker;
        picker.answer = c.answer;
        picker.paths = c.paths;
        std::wstring out = L"before";
        EXPECT_EQ(PickProgram(*state_, c.owner, out), c.chosen) << c.name;
        EXPECT_EQ(out, c.out) << c.name;
        ASSERT_EQ(picker.calls.size(), 1u) << c.name;
        const PickerCall& call = picker.calls[0];
        EXPECT_EQ(call.owner, c.shownOver) << c.name;
        EXPECT_EQ(call.spec.mode, 2) << c.name;
        EXPECT_EQ(call.spec.title, L"Choose an app to pin") << c.name;
        ASSERT_EQ(call.spec.type_filters.size(), 1u) << c.name;
        EXPECT_EQ(call.spec.type_filters[0].label, L"Programs and shortcuts (*.exe; *.lnk)") << c.name;
        EXPECT_EQ(call.spec.type_filters[0].patterns, L"*.exe;*.lnk") << c.name;
        EXPECT_EQ(call.spec.start_folder, start) << c.name;
        // Comparing with a fresh request of mode 2 shows that the program choice starts from the
        // window's settings too, without repeating the height calculation here.
        EXPECT_EQ(call.spec.row_height, MakePickerSpec(*state_, 2).row_height) << c.name;
    }
}

}  // namespace
}  // namespace quorl
