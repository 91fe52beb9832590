// What the first main window reads at creation besides the settings: the saved searches in every
// run, and the search history only in runs that are neither screenshots nor tests, which also
// keep the history from writing its file. Observed on real windows made in this process.
//
// The window reads the files of the per-user data folder, so the fixture puts its own there for
// the duration of each test and puts back whatever was there before.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/window/app_state.h"
#include "app/window/main_window.h"
#include "app/window/window_registry.h"
#include "common/data_folder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl::app {

// Names a history entry in a failure message.
static void PrintTo(const SearchHistoryEntry& entry, std::ostream* out) {
    *out << "{" << test::Narrow(entry.query) << ", " << test::Narrow(entry.path) << "}";
}

}  // namespace quorl::app

namespace quorl {
namespace {

using app::SearchHistoryEntry;

const std::vector<SearchHistoryEntry> kHistoryOnDisk = {
    {L"report", L"quorl:search:report"},
    {L"invoice 2024", L"quorl:search:invoice 2024"},
};

constexpr char kHistoryFile[] =
    "{\"version\":1,\"entries\":[{\"query\":\"report\",\"path\":\"quorl:search:report\"},"
    "{\"query\":\"invoice 2024\",\"path\":\"quorl:search:invoice 2024\"}]}\n";

constexpr char kSavedSearchesFile[] =
    "{\"schema\":1,\"searches\":[{\"name\":\"Logs\",\"mode\":\"name\",\"root\":\"C:\\\\Logs\",\"query\":\"*.log\"}]}";

// A file of the data folder as it was before the test: its bytes, or nothing when it was missing.
class SavedFile {
public:
    explicit SavedFile(std::wstring path) : path_(std::move(path)) {
        std::string bytes;
        if (test::ReadBytes(path_, bytes)) before_ = std::move(bytes);
    }
    ~SavedFile() {
        if (before_) {
            test::WriteBytes(path_, *before_);
        } else {
            DeleteFileW(path_.c_str());
        }
    }
    SavedFile(const SavedFile&) = delete;
    SavedFile& operator=(const SavedFile&) = delete;

    const std::wstring& Path() const { return path_; }

private:
    std::wstring path_;
    std::optional<std::string> before_;
};

class FirstWindowStoresTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_folder_ = app::GetUserDataDirectory();
        if (data_folder_.empty()) GTEST_SKIP() << "no per-user data folder on this machine";
        RegisterMainWindowClass(GetModuleHandleW(nullptr), nullptr, nullptr);
        history_ = std::make_unique<SavedFile>(data_folder_ + L"\\search_history.json");
        saved_searches_ = std::make_unique<SavedFile>(data_folder_ + L"\\saved_searches.json");
        ASSERT_TRUE(test::WriteBytes(history_->Path(), kHistoryFile));
        ASSERT_TRUE(test::WriteBytes(saved_searches_->Path(), kSavedSearchesFile));
    }

    void TearDown() override {
        for (AppState* state : {second_.get(), first_.get()}) {
            if (state != nullptr && state->hwnd != nullptr && IsWindow(state->hwnd)) DestroyWindow(state->hwnd);
        }
        Close(second_);
        Close(first_);
        saved_searches_.reset();
        history_.reset();
    }

    // A first window's state that keeps the user's app.json as it is: these tests are about the
    // other stores, and the settings are saved when the last window closes.
    static std::unique_ptr<AppState> FirstState() {
        auto state = std::make_unique<AppState>();
        state->settings.persistent = false;
        return state;
    }

    static HWND Create(AppState& state) {
        return CreateWindowExW(kMainWindowExStyle, kMainWindowClass, kMainWindowTitle, kMainWindowStyle, 60, 60, 900,
                               640, nullptr, nullptr, GetModuleHandleW(nullptr), &state);
    }

    static void Close(std::unique_ptr<AppState>& state) {
        if (state && state->hwnd != nullptr && IsWindow(state->hwnd)) DestroyWindow(state->hwnd);
        // The last window ends the message loop; the quit message is not this test's business.
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message != WM_QUIT) DispatchMessageW(&message);
        }
        state.reset();
    }

    static std::vector<std::wstring> SavedSearchNames(const AppState& state) {
        std::vector<std::wstring> names;
        for (const app::SavedSearch& search : state.savedSearches.Searches()) names.push_back(search.name);
        return names;
    }

    std::wstring data_folder_;
    std::unique_ptr<SavedFile> history_;
    std::unique_ptr<SavedFile> saved_searches_;
    std::unique_ptr<AppState> first_;
    std::unique_ptr<AppState> second_;
};

TEST_F(FirstWindowStoresTest, OnlyRunsThatAreNeitherScreenshotsNorTestsUseTheSearchHistory) {
    struct Case {
        const char* name;
        void (*prepare)(AppState&);
        bool history_used;
    };
    const Case cases[] = {
        {"an ordinary run", [](AppState&) {}, true},
        {"a window screenshot", [](AppState& state) { state.launch.shot = true; }, false},
        {"a menu screenshot", [](AppState& state) { state.launch.menuShot = true; }, false},
        {"a colour-picker screenshot", [](AppState& state) { state.launch.colorPickShot = true; }, false},
        {"the colour dialog run", [](AppState& state) { state.launch.colorDialog = true; }, false},
        {"a test instance",
         [](AppState& state) {
             state.testInstance = true;
             state.launch.testInstance = true;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        first_ = FirstState();
        c.prepare(*first_);
        // The opposite of the expected flag, so that the window must set it either way.
        first_->searchHistory.persistent = !c.history_used;
        ASSERT_NE(Create(*first_), nullptr);
        EXPECT_EQ(first_->searchHistory.persistent, c.history_used);
        EXPECT_EQ(first_->searchHistory.entries,
                  c.history_used ? kHistoryOnDisk : std::vector<SearchHistoryEntry>{});
        // The saved searches are read in every run.
        EXPECT_EQ(SavedSearchNames(*first_), std::vector<std::wstring>{L"Logs"});
        Close(first_);
    }
}

TEST_F(FirstWindowStoresTest, AFurtherWindowReadsNeitherStoreAgain) {
    first_ = FirstState();
    ASSERT_NE(Create(*first_), nullptr);
    ASSERT_EQ(first_->searchHistory.entries, kHistoryOnDisk);
    ASSERT_TRUE(first_->searchHistory.Add(L"newer", L"quorl:search:newer"));
    // The files change on disk; the process keeps what it has.
    ASSERT_TRUE(test::WriteBytes(history_->Path(), "{\"version\":1,\"entries\":[]}\n"));
    ASSERT_TRUE(test::WriteBytes(saved_searches_->Path(), "{\"schema\":1,\"searches\":[]}"));

    second_ = std::make_unique<AppState>(first_->shared);
    ASSERT_NE(Create(*second_), nullptr);
    EXPECT_EQ(second_->searchHistory.entries.size(), kHistoryOnDisk.size() + 1);
    EXPECT_EQ(second_->searchHistory.entries.front().query, L"newer");
    EXPECT_TRUE(second_->searchHistory.persistent);
    EXPECT_EQ(SavedSearchNames(*second_), std::vector<std::wstring>{L"Logs"});
}

}  // namespace
}  // namespace quorl
