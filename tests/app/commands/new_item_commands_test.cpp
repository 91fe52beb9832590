// New folders and documents in a real folder: the free name, the request handed to a manager that
// has not started, and the record that selects the item once the listing shows it.

#include "app/commands/file_operation_commands.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app/panes/pane_layout.h"
#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "fs/path_forms.h"
#include "tests/app/pane_test_support.h"
#include "tests/ops/ops_manager_seam.h"
#include "tests/support/temp_dir.h"

namespace quorl {
namespace {

class NewItemCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseTestStrings();
        state_.testInstance = true;
        folder_ = fs::ToExtendedPath(dir_.Path());
    }

    app::Pane& PaneAt(const std::wstring& location) {
        const std::vector<app::Pane*> panes = test::AddLayoutTab(state_, {location});
        state_.tabs.tabs.back()->layout_root = app::BuildPresetLayout(0, panes);
        state_.tabs.active_tab = state_.tabs.tabs.size() - 1;
        SyncActiveTab(state_);
        return *state_.activePane;
    }

    std::vector<ops::QueueEntry> Queued() const { return state_.ops.QueuedRequests(); }

    test::TempDir dir_;
    std::wstring folder_;
    AppState state_;
};

TEST_F(NewItemCommandsTest, ANewItemTakesTheFirstFreeNameAndIsSelectedOnceListed) {
    const struct {
        const char* name;
        bool folder;
        std::vector<const wchar_t*> present;
        const wchar_t* created;
    } rows[] = {
        {"a first folder", true, {}, L"New folder"},
        {"beside one", true, {L"New folder"}, L"New folder (2)"},
        {"beside two", true, {L"New folder", L"New folder (2)"}, L"New folder (3)"},
        {"a text document", false, {L"New folder"}, L"New text document.txt"},
        {"beside a document", false, {L"New text document.txt"}, L"New text document (2).txt"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::TempDir folder;
        for (const wchar_t* name : row.present) ASSERT_TRUE(CreateDirectoryW(folder.Child(name).c_str(), nullptr));
        ops::OpsManagerTestSeam::DropQueuedRequests(state_.ops);
        app::Pane& pane = PaneAt(fs::ToExtendedPath(folder.Path()));
        CreateNewItem(state_, row.folder);
        const std::vector<ops::QueueEntry> queued = Queued();
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued[0].request.type, row.folder ? ops::OpType::NewFolder : ops::OpType::NewTextDocument);
        EXPECT_EQ(queued[0].request.sources, std::vector<std::wstring>{pane.path + L"\\" + row.created});
        ASSERT_EQ(pane.pending_selections.records.size(), 1u);
        EXPECT_EQ(pane.pending_selections.records[0].op_id, queued[0].sequence);
        EXPECT_EQ(state_.settings.toolbar_last_new, row.folder ? 0 : 1) << "the kind made last is remembered";
    }
}

TEST_F(NewItemCommandsTest, ATemplateFileIsQueuedWithItsSourceAndBytes) {
    app::Pane& pane = PaneAt(folder_);
    ASSERT_TRUE(CreateDirectoryW((dir_.Path() + L"\\New Markdown document.md").c_str(), nullptr));
    CreateTemplateFile(state_, L"New Markdown document", L".md", L"", {'#', ' '});
    CreateTemplateFile(state_, L"Report", L".docx", L"C:\\templates\\report.docx", {});
    const std::vector<ops::QueueEntry> queued = Queued();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].request.type, ops::OpType::NewTextDocument);
    EXPECT_EQ(queued[0].request.sources, std::vector<std::wstring>{pane.path + L"\\New Markdown document (2).md"});
    EXPECT_EQ(queued[0].request.content, (std::vector<uint8_t>{'#', ' '}));
    EXPECT_EQ(queued[1].request.sources, std::vector<std::wstring>{pane.path + L"\\Report.docx"});
    EXPECT_EQ(queued[1].request.templatePath, L"C:\\templates\\report.docx");
    EXPECT_EQ(pane.pending_selections.records.size(), 2u);
}

TEST_F(NewItemCommandsTest, NoNewItemOutsideAnOrdinaryFolder) {
    for (const wchar_t* location : {L"quorl:recycle", L"", L"\\\\srv"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(location)));
        PaneAt(location);
        CreateNewItem(state_, true);
        CreateTemplateFile(state_, L"x", L".md", L"", {});
        EXPECT_TRUE(Queued().empty());
    }
    app::Pane& pane = PaneAt(folder_);
    pane.offline = true;
    CreateNewItem(state_, true);
    EXPECT_TRUE(Queued().empty()) << "an offline folder";
}

}  // namespace
}  // namespace quorl
