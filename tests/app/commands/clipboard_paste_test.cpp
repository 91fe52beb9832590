// Paste and the tray transfers on a window state without a window, with the real clipboard: which
// of the newest tray group and the clipboard's file list a paste takes, what it hands to a manager
// that never starts, what the tray and the pending cut remember of it, and the error told when
// only the shell could paste what the clipboard holds and its drop target refuses it.

#include "app/commands/file_operation_commands.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>
#include <shlobj.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/tray_destinations.h"
#include "app/panes/pane_layout.h"
#include "app/panes/pending_selections.h"
#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "common/path_text.h"
#include "fs/path_forms.h"
#include "app/commands/clipboard_bookkeeping.h"
#include "app/commands/clipboard_files.h"
#include "tests/app/pane_test_support.h"
#include "tests/ops/ops_manager_seam.h"
#include "tests/support/temp_dir.h"

namespace quorl {
namespace {

// Gives each name an entry with the plain file attribute and nothing else set, in the order
// received. That order is the row numbering, so row 0 of the source pane is a.txt and row 2 is
// c.txt in the selections below.
app::ListingSnapshot NamedRows(const std::vector<std::wstring>& names) {
    auto entries = std::make_shared<std::vector<fs::DirEntry>>();
    for (const std::wstring& name : names) {
        fs::DirEntry entry;
        entry.name = name;
        entry.attributes = FILE_ATTRIBUTE_NORMAL;
        entries->push_back(std::move(entry));
    }
    return entries;
}

// Two panes over two real temporary folders, each pane in a tab of its own, share one application
// state. A test fills the tray or the clipboard from the source pane, pastes with the destination
// pane active, then reads the request from the queue. The files on disk stay where they are,
// because queued requests are inspected and not carried out.
class ClipboardPasteTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseTestStrings();
        state_.testInstance = true;
        // TearDown writes this value back, so a test may leave the remembered destinations
        // changed.
        saved_destinations_ = state_.settings.tray_dests;
        for (const wchar_t* name : {L"a.txt", L"b.txt", L"c.txt"}) ASSERT_TRUE(test::WriteBytes(source_.Child(name), "x"));
        // The names repeat the files just written, in the same order, so a selected row stands for
        // a file that really exists.
        source_pane_ = &Pane(fs::ToExtendedPath(source_.Path()), {L"a.txt", L"b.txt", L"c.txt"});
        dest_pane_ = &Pane(fs::ToExtendedPath(dest_.Path()), {});
    }
    void TearDown() override { state_.settings.tray_dests = saved_destinations_; }

    // Adds a tab with one pane at the location and returns that pane. The new tab is taken from
    // the back of the tab list, so the layout has to be set before another tab is added. The
    // reference points into the tab's state, which owns the pane.
    app::Pane& Pane(const std::wstring& location, const std::vector<std::wstring>& names) {
        const std::vector<app::Pane*> panes = test::AddLayoutTab(state_, {location});
        state_.tabs.tabs.back()->layout_root = app::BuildPresetLayout(0, panes);
        app::Pane& pane = *panes[0];
        pane.SetListing(NamedRows(names));
        // Ties the hand-made listing to the folder the pane shows, as no real directory read
        // happens here.
        pane.listing_path = pane.path;
        return pane;
    }
    // Finds the tab by its active pane. Each tab made by Pane holds a single pane, so at most one
    // index matches and the loop needs no early exit.
    void Activate(app::Pane& pane) {
        for (size_t i = 0; i < state_.tabs.tabs.size(); ++i) {
            if (state_.tabs.tabs[i]->ActivePane() == &pane) state_.tabs.active_tab = i;
        }
        // Has to follow the change of index, as it works from the tab that is active at the time
        // of the call.
        SyncActiveTab(state_);
    }
    // Cut or copy of rows of the source pane, as Ctrl+X or Ctrl+C gives it.
    void Collect(const std::vector<int32_t>& rows, bool cut) {
        // CollectToTray is given no pane, only the state, so the source pane has to be the active
        // one before the rows are collected.
        Activate(*source_pane_);
        source_pane_->SetSelectedRows(rows);
        CollectToTray(state_, cut);
        // Leaves the destination active, so a paste right after Collect goes to the destination
        // folder and not back to the source.
        Activate(*dest_pane_);
    }
    // The extended form of a source path, which is how queued requests and the tray's taken paths
    // are compared. The clipboard helpers are given the plain form from source_.Child instead.
    std::wstring InSource(const wchar_t* name) const { return fs::ToExtendedPath(source_.Child(name)); }
    // Returns a copy, so a test has to call it again to see what a later paste added.
    std::vector<ops::QueueEntry> Queued() const { return state_.ops.QueuedRequests(); }

    test::TempDir source_;
    test::TempDir dest_;
    // Declared after the two folders, so it is destroyed before them and the folders outlast the
    // state that refers to them.
    AppState state_;
    // Neither pane pointer owns anything; both point to panes held by the tabs of state_.
    app::Pane* source_pane_ = nullptr;
    app::Pane* dest_pane_ = nullptr;
    std::wstring saved_destinations_;
};

// Follows one cut from the tray to its end: the paste queues a move and fills the pending cut,
// then the moved sources are reported by hand, since no operation runs to report them.
TEST_F(ClipboardPasteTest, PastingTheProgramsOwnCutMovesTheTrayGroupAndRecordsThePendingCut) {
    Collect({0, 2}, true);
    // Establishes that there were marks to lose; without it the later check for empty marks would
    // pass even if the cut had set none.
    ASSERT_EQ(state_.clipboard.cutMarks.size(), 2u);
    PasteFromClipboard(state_);
    const std::vector<ops::QueueEntry> queued = Queued();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].request.type, ops::OpType::Move);
    EXPECT_EQ(queued[0].request.dest, dest_pane_->path);
    // Rows 0 and 2 were cut, so b.txt must be absent and the order of the rows kept.
    EXPECT_EQ(queued[0].request.sources, (std::vector<std::wstring>{InSource(L"a.txt"), InSource(L"c.txt")}));
    EXPECT_TRUE(state_.clipboard.cutMarks.empty()) << "the cut marks go with the paste";
    EXPECT_TRUE(state_.tray.IsPathTaken(InSource(L"a.txt"))) << "the tray items are on their way";
    EXPECT_NE(state_.clipboard.pendingCut.sequence, 0u);
    EXPECT_EQ(state_.clipboard.pendingCut.paths.size(), 2u);
    // Stops the test here if the list is empty, because front() on an empty vector is undefined.
    ASSERT_FALSE(TrayDestinations(state_).empty());
    // Destinations are remembered without the long path prefix that the pane's path carries, so
    // the prefix is stripped before comparing.
    EXPECT_EQ(TrayDestinations(state_).front(), StripLongPathPrefix(dest_pane_->path)) << "remembered first";

    // The move of one path leaves the cut pending; the second completes it, and the pending cut
    // carries what marking the clipboard's cut as performed needs.
    EXPECT_FALSE(RecordMovedSources(state_.clipboard.pendingCut, {InSource(L"a.txt")}));
    // Two paths are pending: a.txt alone gives false, and c.txt, the last one outstanding, gives
    // true.
    EXPECT_TRUE(RecordMovedSources(state_.clipboard.pendingCut, {InSource(L"c.txt")}));
    EXPECT_TRUE(MarkCutPerformed(state_.clipboard.pendingCut.sequence, state_.clipboard.pendingCut.paths));
    ClipboardFileList list;
    EXPECT_FALSE(ReadClipboardFileList(list)) << "the performed cut can be pasted nowhere else";
}

// Each row copies a.txt into the tray, then changes the clipboard or leaves it, and pastes. What
// is on the clipboard at the paste decides; the tray group counts only while the clipboard still
// names its items.
TEST_F(ClipboardPasteTest, WhatAPasteTakesDependsOnWhatTheClipboardHoldsNow) {
    const std::wstring foreign = source_.Child(L"b.txt");
    const struct {
        const char* name;
        // After a copy of a.txt into the tray: 0 leaves the clipboard, 1 puts text there, 2 a copy
        // of b.txt from another program, 3 that program's copy of a.txt, 4 empties the clipboard.
        int clipboard;
        std::vector<std::wstring> sources;
        bool tray_taken;
    } rows[] = {
        {"the tray group the clipboard still holds", 0, {L"a.txt"}, true},
        {"text copied since: nothing", 1, {}, false},
        {"another program's copy", 2, {L"b.txt"}, false},
        {"another program's copy of the same items", 3, {L"a.txt"}, true},
        {"an emptied clipboard: nothing", 4, {}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one state, so a request left from the row before would spoil the count of
        // queued requests.
        ops::OpsManagerTestSeam::DropQueuedRequests(state_.ops);
        // A fresh tray: clearing one keeps the paths its operations took.
        state_.tray = app::Tray{};
        Collect({0}, false);
        // Runs after Collect, so that whatever is put here replaces what the copy into the tray
        // had placed on the clipboard.
        switch (row.clipboard) {
            case 1: ASSERT_TRUE(PutTextOnClipboard(L"some text")); break;
            case 2: ASSERT_TRUE(PutFilesOnClipboard({foreign}, false)); break;
            case 3: ASSERT_TRUE(PutFilesOnClipboard({source_.Child(L"a.txt")}, false)); break;
            case 4:
                // The clipboard can be emptied only while it is open, and must be closed again
                // before the paste can open it.
                ASSERT_TRUE(OpenClipboardWithRetry(nullptr));
                EmptyClipboard();
                CloseClipboard();
                break;
            default: break;
        }
        PasteFromClipboard(state_);
        const std::vector<ops::QueueEntry> queued = Queued();
        // Also guards the access to queued[0] below: a row with sources needs exactly one request,
        // a row without needs none.
        ASSERT_EQ(queued.size(), row.sources.empty() ? 0u : 1u);
        if (!row.sources.empty()) {
            EXPECT_EQ(queued[0].request.type, ops::OpType::Copy);
            // Rows 2 and 3 put plain paths on the clipboard, yet the request is expected to hold
            // the extended form.
            EXPECT_EQ(queued[0].request.sources, std::vector<std::wstring>{InSource(row.sources[0].c_str())});
        }
        // Asks about a.txt in every row, also where b.txt is pasted. In row 3 the clipboard was
        // written anew, but it names the same item, so the tray item still counts as taken.
        EXPECT_EQ(state_.tray.IsPathTaken(InSource(L"a.txt")), row.tray_taken);
    }
}

TEST_F(ClipboardPasteTest, ATrayGroupWhoseItemsAreGoneSubmitsNothingAndSaysHowManyWereSkipped) {
    Activate(*dest_pane_);
    // None of the three names was ever created in the source folder. Staging accepts them all the
    // same, and the transfer is what finds them gone.
    StageTrayGroupOnClipboard(state_, {source_.Child(L"x1"), source_.Child(L"x2"), source_.Child(L"x3")}, false);
    ASSERT_EQ(state_.tray.groups.size(), 1u);
    TransferTrayGroupHere(state_, 0);
    EXPECT_TRUE(Queued().empty());
    EXPECT_TRUE(state_.toast.visible);
    // All three staged items are missing, so the count in the message is 3 and no request with an
    // empty source list is queued.
    EXPECT_EQ(state_.toast.message, L"Skipped 3 item(s) that were moved or deleted");
}

TEST_F(ClipboardPasteTest, TheWholeTrayGoesToARememberedDestinationOnlyWhileItExists) {
    // The two groups overlap: the first holds a.txt, the second a.txt and b.txt. The transfer of
    // the whole tray has to merge them.
    Collect({0}, false);
    Collect({1, 0}, false);
    TransferTrayTo(state_, dest_.Child(L"missing"), false);
    EXPECT_TRUE(Queued().empty()) << "a destination that is gone takes nothing";
    // Both groups were collected as copies; the last argument, true, makes the transfer a move
    // regardless.
    TransferTrayTo(state_, dest_.Path(), true);
    const std::vector<ops::QueueEntry> queued = Queued();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].request.type, ops::OpType::Move);
    EXPECT_EQ(queued[0].request.dest, fs::ToExtendedPath(dest_.Path()));
    EXPECT_EQ(queued[0].request.sources, (std::vector<std::wstring>{InSource(L"a.txt"), InSource(L"b.txt")}))
        << "every item once, in tray order";
    // Every item was taken by the move above, so the count stays at 1 although the destination
    // exists.
    TransferTrayTo(state_, dest_.Path(), false);
    EXPECT_EQ(Queued().size(), 1u) << "items on their way are not offered again";
}

// Checks that the pane showing the destination gets a pending selection tied to the queued
// request, by whichever of the routes the items arrive, and gets none when they go to another
// folder.
TEST_F(ClipboardPasteTest, APasteOrTrayTransferIntoTheShownFolderSelectsWhatItPutsThere) {
    const struct {
        const char* name;
        // 0 pastes another program's copy, 1 pastes the program's own tray group, 2 drops the tray
        // group by its entry, 3 sends the tray to the shown folder, 4 sends it to another folder.
        int how;
        bool registered;
    } rows[] = {
        {"a paste of another program's copy", 0, true},
        {"a paste of the tray group", 1, true},
        {"the tray group dropped here", 2, true},
        {"the tray sent to the shown folder", 3, true},
        {"the tray sent to another folder", 4, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ops::OpsManagerTestSeam::DropQueuedRequests(state_.ops);
        state_.tray = app::Tray{};
        // The destination pane lives through all rows, so a record from an earlier row would be
        // counted again.
        dest_pane_->pending_selections.records.clear();
        // A folder shown by no pane.
        test::TempDir elsewhere;
        // The tray is empty in this case, so the sources can come only from the clipboard's file
        // list. The other cases collect rows 1 and 2, the same b.txt and c.txt, which lets one
        // expectation on the sources serve every row.
        if (row.how == 0) {
            ASSERT_TRUE(PutFilesOnClipboard({source_.Child(L"b.txt"), source_.Child(L"c.txt")}, false));
        } else {
            Collect({1, 2}, false);
        }
        // Collect already leaves this pane active, but the row that fills the clipboard directly
        // does not call it.
        Activate(*dest_pane_);
        switch (row.how) {
            case 0:
            case 1: PasteFromClipboard(state_); break;
            case 2: TransferTrayGroupHere(state_, 0); break;
            case 3: TransferTrayTo(state_, dest_.Path(), false); break;
            default: TransferTrayTo(state_, elsewhere.Path(), false); break;
        }
        const std::vector<ops::QueueEntry> queued = Queued();
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued[0].request.sources, (std::vector<std::wstring>{InSource(L"b.txt"), InSource(L"c.txt")}));
        if (!row.registered) {
            EXPECT_TRUE(dest_pane_->pending_selections.records.empty());
            continue;
        }
        // Records a failure and goes on, so the remaining rows still run, and avoids reading
        // records[0] when there is none.
        if (dest_pane_->pending_selections.records.size() != 1u) {
            ADD_FAILURE() << "the shown folder waits for " << dest_pane_->pending_selections.records.size()
                          << " operations, not for the one queued";
            continue;
        }
        const app::PendingSelection& record = dest_pane_->pending_selections.records[0];
        // The queue's sequence number is the link between a pending selection and the operation it
        // waits for.
        EXPECT_EQ(record.op_id, queued[0].sequence) << "the request that was queued";
        EXPECT_TRUE(app::SameLocationPath(record.folder, dest_pane_->path));
        // The record carries the serial of the view it was made for; the pane has not navigated
        // since, so the two are equal.
        EXPECT_EQ(record.view_serial, dest_pane_->view_serial);
        EXPECT_TRUE(source_pane_->pending_selections.records.empty()) << "the folder the items came from waits for nothing";
    }
}

// OLE for the scope, as the program's UI thread has it, so that a paste reaches the shell's drop
// target as it does there.
class OleScope {
public:
    OleScope() : result_(OleInitialize(nullptr)) {}
    // S_FALSE, given when OLE was already initialized on the thread, counts as success and needs
    // its own matching call. A failed initialization must not be balanced.
    ~OleScope() {
        if (SUCCEEDED(result_)) OleUninitialize();
    }
    // A copy would uninitialize OLE a second time for one initialization.
    OleScope(const OleScope&) = delete;
    OleScope& operator=(const OleScope&) = delete;

    HRESULT Result() const { return result_; }

private:
    HRESULT result_;
};

// The shell allocates parsed id lists with the COM task allocator, so they must be released with
// CoTaskMemFree and not with delete.
struct FreeIdList {
    void operator()(ITEMIDLIST* list) const { CoTaskMemFree(list); }
};
using IdList = std::unique_ptr<ITEMIDLIST, FreeIdList>;

// Gives null when the shell cannot parse the path, so callers have to test the result before using
// it.
IdList ParseIdList(const std::wstring& path) {
    PIDLIST_ABSOLUTE parsed = nullptr;
    if (FAILED(SHParseDisplayName(path.c_str(), nullptr, &parsed, 0, nullptr))) return nullptr;
    return IdList(parsed);
}

// A "Shell IDList Array" naming one item of a folder: the folder's absolute list, then the item's
// last id relative to it, each at its offset after the header.
HGLOBAL IdListArrayOf(const std::wstring& folder, const std::wstring& item) {
    const IdList parent = ParseIdList(folder);
    const IdList child = ParseIdList(item);
    if (!parent || !child) return nullptr;
    // Points into the memory of child and owns nothing, so child has to stay alive until the bytes
    // are copied.
    const PCUITEMID_CHILD last = ILFindLastID(child.get());
    // Three UINTs: the item count and two offsets, 12 bytes in all.
    const UINT header = static_cast<UINT>(sizeof(UINT) * 3);
    // ILGetSize includes the terminator of a list, so each copied list is complete by itself.
    const UINT parent_size = ILGetSize(parent.get());
    const UINT child_size = ILGetSize(last);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, header + parent_size + child_size);
    if (memory == nullptr) return nullptr;
    auto* bytes = static_cast<BYTE*>(GlobalLock(memory));
    auto* offsets = reinterpret_cast<UINT*>(bytes);
    // Counts only the items, not the folder. The offsets are measured from the start of the block:
    // with a folder list of 40 bytes the folder is at 12 and the item at 52.
    offsets[0] = 1;
    offsets[1] = header;
    offsets[2] = header + parent_size;
    std::memcpy(bytes + header, parent.get(), parent_size);
    std::memcpy(bytes + header + parent_size, last, child_size);
    GlobalUnlock(memory);
    return memory;
}

// A "FileGroupDescriptorW" of one file whose contents only its source could give.
HGLOBAL FileGroupOf(const wchar_t* name) {
    // The structure already has room for one file descriptor, so its plain size is enough for one
    // file. The zeroed memory leaves every field not set below at zero.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(FILEGROUPDESCRIPTORW));
    if (memory == nullptr) return nullptr;
    auto* group = static_cast<FILEGROUPDESCRIPTORW*>(GlobalLock(memory));
    group->cItems = 1;
    // The flag tells a reader that the size fields are valid.
    group->fgd[0].dwFlags = FD_FILESIZE;
    group->fgd[0].nFileSizeLow = 1;
    wcscpy_s(group->fgd[0].cFileName, MAX_PATH, name);
    GlobalUnlock(memory);
    return memory;
}

// Puts `memory` alone on the clipboard in the registered format; the clipboard owns it then.
bool PutAloneOnClipboard(const wchar_t* format, HGLOBAL memory) {
    // Registering a name that is already registered returns the existing id, so this matches the
    // format the shell uses.
    const UINT id = RegisterClipboardFormatW(format);
    // The block is released on each failing path, so a caller gives it up with the call and must
    // not free it, whatever the result.
    if (id == 0 || memory == nullptr || !OpenClipboardWithRetry(nullptr)) {
        if (memory != nullptr) GlobalFree(memory);
        return false;
    }
    EmptyClipboard();
    const bool put = SetClipboardData(id, memory) != nullptr;
    // Ownership passes to the clipboard only when SetClipboardData succeeds; after a failure the
    // block is still ours.
    if (!put) GlobalFree(memory);
    CloseClipboard();
    return put;
}

// Lists files and subfolders alike. A folder that cannot be searched gives an empty list too.
std::vector<std::wstring> NamesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data{};
    const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = data.cFileName;
        // A directory search reports these two entries even for an otherwise empty folder, which
        // would then not look empty.
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

TEST_F(ClipboardPasteTest, WhatOnlyTheShellCanPasteAndItRefusesIsToldAndWritesNothing) {
    // Declared first, so OLE stays initialized for the parsing and pasting in all the rows.
    const OleScope ole;
    ASSERT_TRUE(SUCCEEDED(ole.Result()));
    const struct {
        const char* name;
        const wchar_t* format;
        const wchar_t* language;
        const wchar_t* title;
    } rows[] = {
        {"items of a folder", CFSTR_SHELLIDLIST, L"en-US", L"Could not paste here"},
        {"file contents without a file", CFSTR_FILEDESCRIPTORW, L"en-US", L"Could not paste here"},
        {"items of a folder, in Chinese", CFSTR_SHELLIDLIST, L"zh-CN", L"\u65e0\u6cd5\u7c98\u8d34\u5230\u6b64\u5904"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The language is set outside state_, so each row chooses its own, and the test strings
        // are put back after the loop.
        ui::InitUiLanguage(GetModuleHandleW(nullptr), row.language);
        // Clears the error of the row before, so a visible toast can only come from this paste.
        state_.toast.Hide(nullptr);
        // The wide string on one side makes this a comparison of text and not of pointers.
        const HGLOBAL contents = row.format == std::wstring(CFSTR_SHELLIDLIST)
                                     ? IdListArrayOf(source_.Path(), source_.Child(L"a.txt"))
                                     : FileGroupOf(L"pasted.txt");
        // Fails as well when the block could not be built, since the helper refuses a null one.
        ASSERT_TRUE(PutAloneOnClipboard(row.format, contents));
        ClipboardFileList list;
        // With a file list present the paste would queue a request and never turn to the shell.
        ASSERT_FALSE(ReadClipboardFileList(list)) << "no file list beside it";
        Activate(*dest_pane_);
        PasteFromClipboard(state_);
        EXPECT_TRUE(state_.toast.visible);
        EXPECT_EQ(state_.toast.title, row.title);
        EXPECT_EQ(state_.toast.status, 3) << "shown as an error";
        EXPECT_TRUE(Queued().empty()) << "nothing for the operations manager";
        EXPECT_TRUE(NamesIn(dest_.Path()).empty()) << "nothing written to the folder";
    }
    test::UseTestStrings();
}

}  // namespace
}  // namespace quorl
