// The questions before clearing crash diagnostics or the recent history and before a diagnostics
// export, each a real confirm dialog over a window of the test's own, answered with keys posted
// into the dialog's own loop: what each dialog asks, which button Enter takes at first, and what the
// two export questions decide together.

#include "app/commands/confirmations.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/window/app_state.h"
#include "core/ui_language.h"
#include "tests/app/shown_window.h"
#include "tests/support/render_harness.h"
#include "tests/ui/modal_test_windows.h"
#include "ui/popups/confirm_dialog.h"

namespace quorl {
namespace {

// The open confirm dialog of this thread, or null.
HWND OpenQuestion() {
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM context) -> BOOL {
            wchar_t name[64]{};
            GetClassNameW(window, name, 64);
            if (std::wstring(name) != ui::kConfirmWindowClass || !IsWindowVisible(window)) return TRUE;
            *reinterpret_cast<HWND*>(context) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// One answer per dialog, in order: keys posted to it, or closing it.
struct QuestionAnswer {
    std::vector<WPARAM> keys;
    bool close = false;
};

constexpr WPARAM kQuestionEnter = VK_RETURN;
constexpr WPARAM kQuestionTab = VK_TAB;

class ConfirmationsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // One Direct3D device for the suite spares every dialog its creation, which is slow under Wine.
        keeper_ = std::make_unique<test::RenderWindow>(8, 8);
    }
    static void TearDownTestSuite() { keeper_.reset(); }

    void SetUp() override {
        ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
        state_ = test::MakeTestWindowState();
        owner_ = std::make_unique<test::TestOwner>();
        state_->hwnd = owner_->Get();
    }
    void TearDown() override {
        state_->hwnd = nullptr;
        owner_.reset();
        state_.reset();
    }

    // Runs `ask` while each dialog that opens gets the next answer; what every dialog asked is kept
    // in `asked_`. A dialog beyond the answers is recorded and closed, so a fault cannot hang the
    // test. A step posted behind an answer runs in the loop of the dialog that opens next, or after
    // `ask` returned when none does.
    void Answering(const std::vector<QuestionAnswer>& answers, const std::function<void()>& ask) {
        asked_.clear();
        test::ScriptWindow script;
        // Looks missing a dialog are tried again a bounded number of times, so that a dialog that
        // opens late is still answered and a dialog that never opens ends the script.
        int looks = 0;
        std::function<void(size_t)> step = [&](size_t index) {
            const HWND dialog = OpenQuestion();
            if (dialog == nullptr) {
                if (++looks < 200) script.Post([&step, index] { step(index); });
                return;
            }
            looks = 0;
            const auto* shown = reinterpret_cast<const ui::ConfirmWindow*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
            asked_.push_back(shown != nullptr ? shown->spec : ui::ConfirmDialogSpec{});
            if (index >= answers.size() || answers[index].close) {
                PostMessageW(dialog, WM_CLOSE, 0, 0);
            } else {
                for (const WPARAM key : answers[index].keys) PostMessageW(dialog, WM_KEYDOWN, key, 1);
            }
            if (index < answers.size()) script.Post([&step, index] { step(index + 1); });
        };
        script.Post([&step] { step(0); });
        ask();
        test::PumpUntil([&] { return script.Pending() == 0; }, 2000);
        EXPECT_EQ(OpenQuestion(), nullptr);
    }

    static inline std::unique_ptr<test::RenderWindow> keeper_;
    std::unique_ptr<AppState> state_;
    std::unique_ptr<test::TestOwner> owner_;
    std::vector<ui::ConfirmDialogSpec> asked_;
};

TEST_F(ConfirmationsTest, TheExportQuestionsDecideDumpsAndServiceAndAClosedOneEndsTheExport) {
    // Focus opens on "Cancel" in the first dialog (Tab: "Include crash dumps", Tab Tab: "Export basic
    // diagnostics") and on "Quorl only" in the second (Tab: "Include service").
    const struct {
        const char* name;
        std::vector<QuestionAnswer> answers;
        bool goOn;
        size_t dialogs;
        bool dumps;
        bool service;
    } cases[] = {
        {"the first closed asks nothing more", {{{}, true}}, false, 1, false, false},
        {"Enter on the first cancels", {{{kQuestionEnter}}}, false, 1, false, false},
        {"crash dumps, then Quorl only", {{{kQuestionTab, kQuestionEnter}}, {{kQuestionEnter}}}, true, 2, true, false},
        {"basic, then the service", {{{kQuestionTab, kQuestionTab, kQuestionEnter}}, {{kQuestionTab, kQuestionEnter}}}, true, 2, false, true},
        {"crash dumps, then the second closed", {{{kQuestionTab, kQuestionEnter}}, {{}, true}}, false, 2, true, false},
    };
    for (const auto& c : cases) {
        bool service = false;
        bool dumps = false;
        bool goOn = true;
        Answering(c.answers, [&] { goOn = AskDiagnosticsExportOptions(*state_, service, dumps); });
        EXPECT_EQ(goOn, c.goOn) << c.name;
        ASSERT_EQ(asked_.size(), c.dialogs) << c.name;
        EXPECT_EQ(dumps, c.dumps) << c.name;
        EXPECT_EQ(service, c.service) << c.name;
    }

    Answering({{{kQuestionTab, kQuestionEnter}}, {{kQuestionEnter}}}, [&] {
        bool service = false;
        bool dumps = false;
        AskDiagnosticsExportOptions(*state_, service, dumps);
    });
    ASSERT_EQ(asked_.size(), 2u);
    const ui::ConfirmDialogSpec& first = asked_[0];
    EXPECT_EQ(first.title, L"Export diagnostics");
    EXPECT_EQ(first.message.rfind(L"Export sanitized error events, application versions, service status and disk "
                                  L"space.", 0),
              0u);
    EXPECT_NE(first.message.find(L"Review the ZIP before sharing."), std::wstring::npos);
    EXPECT_EQ(first.primary_label, L"Export basic diagnostics");
    EXPECT_EQ(first.alternate_label, L"Include crash dumps");
    EXPECT_EQ(first.tone, 3);
    EXPECT_FALSE(first.destructive);
    const ui::ConfirmDialogSpec& second = asked_[1];
    EXPECT_EQ(second.title, L"Export diagnostics");
    EXPECT_EQ(second.message, L"Also export index-service diagnostics? Choosing Include service requests "
                              L"administrator access for this copy only.");
    EXPECT_EQ(second.primary_label, L"Include service");
    EXPECT_EQ(second.alternate_label, L"Quorl only");
    EXPECT_EQ(second.tone, 2);
    EXPECT_EQ(second.icon_glyph, L"\xE7EF");
}

TEST_F(ConfirmationsTest, ClearingAsksADestructiveQuestionWhoseEnterKeepsEverything) {
    const struct {
        const char* name;
        std::function<bool(AppState&)> confirm;
        const wchar_t* title;
        const wchar_t* message;
        const wchar_t* primary;
    } questions[] = {
        {"crash diagnostics", ConfirmClearCrashDiagnostics, L"Clear diagnostics", L"Clear local Quorl crash diagnostics?",
         L"Clear diagnostics"},
        {"recent history", ConfirmClearRecentHistory, L"Clear recent history", L"Clear all recent history?",
         L"Clear all"},
    };
    const struct {
        const char* name;
        QuestionAnswer answer;
        bool confirmed;
    } answers[] = {
        {"Enter", {{kQuestionEnter}}, false},
        {"Tab to the clear button, Enter", {{kQuestionTab, kQuestionEnter}}, true},
        {"closed", {{}, true}, false},
    };
    for (const auto& q : questions) {
        for (const auto& a : answers) {
            bool confirmed = !a.confirmed;
            Answering({a.answer}, [&] { confirmed = q.confirm(*state_); });
            EXPECT_EQ(confirmed, a.confirmed) << q.name << ", " << a.name;
            ASSERT_EQ(asked_.size(), 1u) << q.name << ", " << a.name;
            EXPECT_EQ(asked_[0].title, q.title) << q.name;
            EXPECT_EQ(asked_[0].message, q.message) << q.name;
            EXPECT_EQ(asked_[0].primary_label, q.primary) << q.name;
            EXPECT_TRUE(asked_[0].destructive) << q.name;
            EXPECT_TRUE(asked_[0].alternate_label.empty()) << q.name;
        }
    }
}

}  // namespace
}  // namespace quorl
