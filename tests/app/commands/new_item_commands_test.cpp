// New folders and documents in a real folder, made through the commands of the New menu: the free
// name, the request handed to a manager that has not started, and the record that selects the item
// once the listing shows it.

#include "app/commands/file_operation_commands.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app/commands/command_dispatch.h"
#include "app/panes/pane_layout.h"
#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "fs/path_forms.h"
#include "tests/app/pane_test_support.h"
#include "tests/ops/ops_manager_seam.h"
#include "tests/support/temp_dir.h"

namespace quorl {
namespace {

// Every test works on a temporary folder of its own and an AppState whose operations manager the
// fixture never starts, so requests stay in the queue to be read.
class NewItemCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseTestStrings();
        state_.testInstance = true;
        folder_ = fs::ToExtendedPath(dir_.Path());
    }

    // Each call adds a tab with one pane and makes it the active one, leaving earlier tabs in
    // place. active_tab has to be set before SyncActiveTab, since state_.activePane is read right
    // after it and is what the commands act on.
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
    // The commands as the New menu and the keys send them: 11 a folder, 12 a text document, 198 a
    // Markdown document, which leaves the kind the toolbar button makes alone.
    const struct {
        const char* name;
        int32_t command;
        std::vector<const wchar_t*> present;
        const wchar_t* created;
        uint32_t type;
        // The expected toolbar_last_new after the command: 0 once a folder was made, 1 once a text
        // document was.
        int32_t last_new;
    } rows[] = {
        {"a first folder", 11, {}, L"New folder", ops::OpType::NewFolder, 0},
        {"beside one", 11, {L"New folder"}, L"New folder (2)", ops::OpType::NewFolder, 0},
        {"beside two", 11, {L"New folder", L"New folder (2)"}, L"New folder (3)", ops::OpType::NewFolder, 0},
        {"a text document", 12, {L"New folder"}, L"New text document.txt", ops::OpType::NewTextDocument, 1},
        {"beside a document", 12, {L"New text document.txt"}, L"New text document (2).txt",
         ops::OpType::NewTextDocument, 1},
        {"a Markdown document", 198, {L"New text document.txt"}, L"New Markdown document.md",
         ops::OpType::NewTextDocument, 1},
        {"a Markdown document beside one", 198, {L"New Markdown document.md"}, L"New Markdown document (2).md",
         ops::OpType::NewTextDocument, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::TempDir folder;
        // The taken names are made as folders even where the new item is a file, so a document
        // must also step aside for a folder of its name.
        for (const wchar_t* name : row.present) ASSERT_TRUE(CreateDirectoryW(folder.Child(name).c_str(), nullptr));
        // state_ outlives a row, so the previous row's request has to go or the count below would
        // be 2.
        ops::OpsManagerTestSeam::DropQueuedRequests(state_.ops);
        app::Pane& pane = PaneAt(fs::ToExtendedPath(folder.Path()));
        // For 11 and 12 the setting starts at the opposite value, so the command must write it: a
        // folder row expects 0 and starts at 1. For 198 it starts at the expected value, and the
        // two Markdown rows, with 1 and 0, show that either one survives.
        state_.settings.toolbar_last_new = row.command == 198 ? row.last_new : 1 - row.last_new;
        DispatchMenuCommand(state_, row.command);
        const std::vector<ops::QueueEntry> queued = Queued();
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued[0].request.type, row.type);
        // The number goes before the extension, as in "New text document (2).txt", and the path
        // keeps the form the pane has.
        EXPECT_EQ(queued[0].request.sources, std::vector<std::wstring>{pane.path + L"\\" + row.created});
        EXPECT_TRUE(queued[0].request.templatePath.empty());
        EXPECT_TRUE(queued[0].request.content.empty()) << "an empty file";
        ASSERT_EQ(pane.pending_selections.records.size(), 1u);
        // The selection record finds its item through the queue entry's sequence number, so the
        // two must agree.
        EXPECT_EQ(pane.pending_selections.records[0].op_id, queued[0].sequence);
        EXPECT_EQ(state_.settings.toolbar_last_new, row.last_new) << "the kind the toolbar button makes";
    }
}

TEST_F(NewItemCommandsTest, TheMarkdownDocumentIsNamedInTheLanguageOfTheWindow) {
    const struct {
        const wchar_t* language;
        const wchar_t* created;
    } rows[] = {
        {L"zh-CN", L"\u65b0\u5efa Markdown \u6587\u6863.md"},
        {L"zh-TW", L"\u65b0\u589e Markdown \u6587\u4ef6.md"},
        {L"en-US", L"New Markdown document.md"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.language)));
        // The language is set outside state_, so it stays in force after the loop until the call
        // at the end restores the test strings.
        ui::InitUiLanguage(GetModuleHandleW(nullptr), row.language);
        ops::OpsManagerTestSeam::DropQueuedRequests(state_.ops);
        app::Pane& pane = PaneAt(folder_);
        // Queued requests are not carried out, so folder_ stays empty and no language's name gets
        // a number.
        NewMarkdownDocument(state_);
        const std::vector<ops::QueueEntry> queued = Queued();
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued[0].request.sources, std::vector<std::wstring>{pane.path + L"\\" + row.created});
    }
    test::UseTestStrings();
}

TEST_F(NewItemCommandsTest, ATemplateFileIsQueuedWithItsSourceAndBytes) {
    app::Pane& pane = PaneAt(folder_);
    // Takes the first name, so the template made next has to become "(2)".
    ASSERT_TRUE(CreateDirectoryW((dir_.Path() + L"\\New Markdown document.md").c_str(), nullptr));
    CreateTemplateFile(state_, L"New Markdown document", L".md", L"", {'#', ' '});
    // A template brings either bytes or a source file; this one has a path and no bytes, and its
    // free name is used unchanged.
    CreateTemplateFile(state_, L"Report", L".docx", L"C:\\templates\\report.docx", {});
    const std::vector<ops::QueueEntry> queued = Queued();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].request.type, ops::OpType::NewTextDocument);
    EXPECT_EQ(queued[0].request.sources, std::vector<std::wstring>{pane.path + L"\\New Markdown document (2).md"});
    EXPECT_EQ(queued[0].request.content, (std::vector<uint8_t>{'#', ' '}));
    EXPECT_EQ(queued[1].request.sources, std::vector<std::wstring>{pane.path + L"\\Report.docx"});
    EXPECT_EQ(queued[1].request.templatePath, L"C:\\templates\\report.docx");
    // Both requests were made in the same pane, and each left its own record there.
    EXPECT_EQ(pane.pending_selections.records.size(), 2u);
}

TEST_F(NewItemCommandsTest, NoNewItemOutsideAnOrdinaryFolder) {
    // A location of the program's own, an empty one, and a server without a share: none is a
    // folder that can hold a new item.
    for (const wchar_t* location : {L"quorl:recycle", L"", L"\\\\srv"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(location)));
        PaneAt(location);
        CreateNewItem(state_, true);
        CreateTemplateFile(state_, L"x", L".md", L"", {});
        EXPECT_TRUE(Queued().empty());
    }
    // The folder is one where the other tests do queue items, so only the offline flag can be what
    // stops this one.
    app::Pane& pane = PaneAt(folder_);
    pane.offline = true;
    CreateNewItem(state_, true);
    EXPECT_TRUE(Queued().empty()) << "an offline folder";
}

}  // namespace
}  // namespace quorl
