// The pinned toolbar applications of a window: the pinned list's rules, unique names, the verdicts
// of the buttons, tooltips and menu entries for the selection, the commands, opening through the
// shell-open thread, the drag hints and the customise window's application section.

#include "ui/popups/window_ops/toolbar_apps.h"

#include <windows.h>
#include <oleidl.h>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/commands/command_availability.h"
#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "fs/path_forms.h"
#include "ops/ops_manager.h"
#include "tests/app/program_start_recorder.h"
#include "tests/app/pane_test_support.h"
#include "tests/support/temp_dir.h"
#include "ui/view_model/hit_result.h"
#include "ui/picker/folder_picker.h"
#include "ui/popups/toolbar_customize.h"
#include "ui/view_model/window_view_model.h"

namespace quorl {
namespace {

using StartRecorder = test::ProgramStartRecorder;

// Stores a resolved record and an opener list in the process-wide cache, as the workers would.
void CacheApp(const std::wstring& path, const std::wstring& target, const std::wstring& name) {
    // Callers of the cache share its mutex, so the entry and the generation count change together
    // under one lock; a reader that holds the lock cannot see one without the other.
    app::ToolbarAppCache& cache = app::TheToolbarAppCache();
    const std::lock_guard<std::mutex> lock(cache.mutex);
    // The entry is filed under the key made from the path, not under the raw spelling. Storing a
    // path a second time overwrites its record, so a test can replace what an earlier one left.
    cache.apps[app::ToolbarAppPathKey(path)] = app::ToolbarAppInfo{path, target, name, nullptr, true};
    ++cache.generation;
}

// Replaces the whole opener list of a type. An empty list differs from a missing one: it says that
// the type is known and no program opens it, while a type that was not stored is still undecided.
void CacheOpeners(const std::wstring& type, std::vector<std::wstring> programs) {
    app::ToolbarAppCache& cache = app::TheToolbarAppCache();
    const std::lock_guard<std::mutex> lock(cache.mutex);
    cache.openers[type] = std::move(programs);
    ++cache.generation;
}

// The program most tests pin. The stored opener lists spell it code.exe, once in another folder,
// so the tests that use them rely on openers being matched by file name without regard to case or
// folder.
const std::wstring kCode = L"C:\\Tools\\Code.exe";

// The cache outlives each test because it belongs to the process, while state_ and recorder_ are
// made anew. A test that needs an unknown type or program must therefore use names that no other
// test stores, as .quorllater does.
class ToolbarAppsTest : public ::testing::Test {
protected:
    // Runs once for each suite, so again for ToolbarDragTest, which inherits it; the second run
    // writes the same records over the first. Code opens .txt and .md, and .png belongs to the
    // viewer alone, which is what makes a selection openable, mixed or unopenable below.
    static void SetUpTestSuite() {
        test::UseTestStrings();
        CacheApp(kCode, kCode, L"Code");
        CacheOpeners(L".txt", {L"D:\\Other\\code.exe"});
        CacheOpeners(L".png", {L"C:\\Viewer\\viewer.exe"});
        CacheOpeners(L".md", {L"C:\\Tools\\code.exe"});
    }

    void SetUp() override {
        state_ = std::make_unique<AppState>();
        state_->testInstance = true;
        recorder_ = std::make_unique<StartRecorder>();
        // The recorder is installed before the operations start, so that a program start requested
        // by a test is recorded from the first one on.
        recorder_->Install(state_->ops);
        state_->ops.Start();
    }

    // Stopping has to happen here and not be left to the destructors: members are destroyed in
    // reverse order, so recorder_ goes before state_, whose operations were given the recorder.
    void TearDown() override { state_->ops.Stop(); }

    // The active pane lists the entries of the temporary folder (files, and folders for names
    // ending in '\'), every one selected.
    app::Pane& ShowSelected(const std::vector<std::wstring>& names) {
        // Each call appends a tab with one pane and makes it the active one. A second call in the
        // same test thus leaves the first tab in place and moves the active selection to a new
        // pane. The entries exist in the listing alone; nothing is created on disk.
        std::vector<app::Pane*> panes = test::AddLayoutTab(*state_, {fs::ToExtendedPath(dir_.Path())});
        state_->tabs.active_tab = state_->tabs.tabs.size() - 1;
        SyncActiveTab(*state_);
        auto entries = std::make_shared<std::vector<fs::DirEntry>>();
        // The name is taken by value because the trailing backslash that marks a folder is cut off
        // before it becomes the entry's name: "sub\" gives a folder called "sub".
        for (std::wstring name : names) {
            fs::DirEntry entry;
            entry.is_directory = !name.empty() && name.back() == L'\\';
            if (entry.is_directory) name.pop_back();
            entry.name = name;
            entries->push_back(std::move(entry));
        }
        app::Pane& pane = *panes[0];
        pane.SetListing(std::move(entries));
        // Rows are indexes into the listing, so they are selected after SetListing. Four names
        // select rows 0 to 3.
        std::vector<int32_t> rows;
        for (int32_t i = 0; i < static_cast<int32_t>(names.size()); ++i) rows.push_back(i);
        pane.SetSelectedRows(rows);
        return pane;
    }

    test::TempDir dir_;
    std::unique_ptr<AppState> state_;
    std::unique_ptr<StartRecorder> recorder_;
};

// The verdicts are 0 for nothing to judge, 1 for openable, 2 for partly openable and 3 for not
// openable. Undecided files alone give 0, and beside openable ones they do not spoil a 1. Next to
// a file that cannot be opened they count as a chance, so one of each gives 2 and not 3.
TEST(ToolbarAppVerdict, FromTheCounts) {
    const struct {
        uint64_t opens, cannot, undecided;
        int32_t verdict;
    } cases[] = {
        {0, 0, 0, 0}, {0, 0, 5, 0}, {3, 0, 2, 1}, {3, 1, 0, 2}, {0, 1, 1, 2}, {0, 4, 0, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToolbarVerdict(ToolbarVerdictCounts{c.opens, c.cannot, c.undecided}), c.verdict)
            << c.opens << " " << c.cannot << " " << c.undecided;
    }
}

TEST(ToolbarAppList, AddingKeepsEightDistinctPaths) {
    std::vector<std::wstring> list;
    EXPECT_FALSE(AddToolbarAppPath(list, L""));
    // Ten paths are offered, app0 to app9. The list fills with app0 to app7 and the last two are
    // turned away; a full list does not push out its oldest entry.
    for (int i = 0; i < 10; ++i) AddToolbarAppPath(list, L"C:\\Apps\\app" + std::to_wstring(i) + L".exe");
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list.back(), L"C:\\Apps\\app7.exe");
    // Cut to two entries so that the limit of eight cannot be the reason for the refusals that
    // follow. They come from the path being there already, in other letter case or with the
    // extended-length prefix. The same file name in another folder is a different path and is
    // accepted.
    list.resize(2);
    EXPECT_FALSE(AddToolbarAppPath(list, L"c:\\apps\\APP0.EXE"));
    EXPECT_FALSE(AddToolbarAppPath(list, L"\\\\?\\C:\\Apps\\app1.exe"));
    EXPECT_TRUE(AddToolbarAppPath(list, L"D:\\Apps\\app0.exe"));
    EXPECT_EQ(list.size(), 3u);
}

TEST_F(ToolbarAppsTest, PinningStopsAtEight) {
    for (int i = 0; i < 10; ++i) PinToolbarApp(*state_, L"C:\\Apps\\tool" + std::to_wstring(i) + L".exe");
    EXPECT_EQ(state_->settings.toolbar_apps.size(), 8u);
    EXPECT_FALSE(PinToolbarApp(*state_, L"C:\\Apps\\more.exe"));
}

TEST_F(ToolbarAppsTest, EqualNamesGetTheirFileNames) {
    // Both records carry the name Code, so each button needs an addition to tell them apart. It
    // comes from the pinned path, not from the target: the program adds code.exe, and the shortcut
    // adds Code, without .lnk, although it leads to code-insiders.exe.
    CacheApp(L"C:\\A\\code.exe", L"C:\\A\\code.exe", L"Code");
    CacheApp(L"C:\\Links\\Code.lnk", L"C:\\B\\code-insiders.exe", L"Code");
    state_->settings.toolbar_apps = {L"C:\\A\\code.exe", L"C:\\Links\\Code.lnk"};
    EXPECT_EQ(PinnedToolbarApp(*state_, 0).name, L"Code (code.exe)");
    EXPECT_EQ(PinnedToolbarApp(*state_, 1).name, L"Code (Code)");
    // An index past the end yields an empty record instead of a failure, so a caller can recognise
    // it by the empty path.
    EXPECT_EQ(PinnedToolbarApp(*state_, 2).path, L"");
    const std::vector<ui::ToolbarAppButton> buttons = BuildToolbarAppButtons(*state_);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[1].name, L"Code (Code)");
}

TEST_F(ToolbarAppsTest, NothingSelectedStartsTheAppAlone) {
    state_->settings.toolbar_apps = {kCode};
    const std::vector<ui::ToolbarAppButton> buttons = BuildToolbarAppButtons(*state_);
    ASSERT_EQ(buttons.size(), 1u);
    // Without a listing all three counts are zero, which is verdict 0. The button stays usable: a
    // click starts the program with no arguments, in the folder that holds it.
    EXPECT_EQ(buttons[0].open_verdict, 0);
    EXPECT_EQ(ToolbarAppTooltip(*state_, 0), L"Code: click to start it, drop files here to open them");
    EXPECT_EQ(ToolbarAppTooltip(*state_, 1), L"");
    OpenSelectionWithToolbarApp(*state_, 0);
    ops::ProgramStart start;
    ASSERT_TRUE(recorder_->Next(start));
    EXPECT_EQ(start.program, kCode);
    EXPECT_EQ(start.folder, L"C:\\Tools");
    EXPECT_EQ(start.arguments, L"");
}

TEST_F(ToolbarAppsTest, TextFilesAndAFolderOpenTogether) {
    state_->settings.toolbar_apps = {kCode};
    // The folder is really created, while the three text files are listing entries alone. The
    // files are accepted by their extension without having to exist.
    ASSERT_TRUE(CreateDirectoryW(dir_.Child(L"sub").c_str(), nullptr));
    ShowSelected({L"a.txt", L"b.TXT", L"c.txt", L"sub\\"});
    const std::vector<ui::ToolbarAppButton> buttons = BuildToolbarAppButtons(*state_);
    ASSERT_EQ(buttons.size(), 1u);
    // The three text files count as openable, .TXT like .txt, and the folder does not count
    // against the program, so the verdict is 1 and not 2.
    EXPECT_EQ(buttons[0].open_verdict, 1);
    EXPECT_EQ(ToolbarAppTooltip(*state_, 0), L"Open with Code");
    // Command 5100 stands for the first pinned application; the second one has 5101.
    ASSERT_TRUE(HandleToolbarAppCommand(*state_, 5100));
    ops::ProgramStart start;
    ASSERT_TRUE(recorder_->Next(start));
    EXPECT_EQ(start.program, kCode);
    const std::wstring d = dir_.Path();
    // Each path is quoted and they follow each other in listing order, with their own letter case.
    // The folder is passed without a trailing backslash, which in front of the closing quote would
    // be read as escaping it. The paths are in plain form, although the pane was opened with the
    // extended one.
    EXPECT_EQ(start.arguments, L"\"" + d + L"\\a.txt\" \"" + d + L"\\b.TXT\" \"" + d + L"\\c.txt\" \"" + d + L"\\sub\"");
}

TEST_F(ToolbarAppsTest, UnopenableSelectionIsFilteredAway) {
    state_->settings.toolbar_apps = {kCode};
    ShowSelected({L"a.png", L"b.png"});
    EXPECT_EQ(BuildToolbarAppButtons(*state_)[0].open_verdict, 3);
    EXPECT_EQ(ToolbarAppTooltip(*state_, 0), L"Code can't open these types");
    // The menu leaves out an application that opens none of the selection.
    for (const ui::FluentMenuItem& item : ToolbarAppMenuItems(*state_)) EXPECT_NE(item.id, 5100u);
    // A click with an unopenable selection still starts the program. Both pictures are filtered
    // out first, so it receives no arguments at all.
    OpenSelectionWithToolbarApp(*state_, 0);
    ops::ProgramStart start;
    ASSERT_TRUE(recorder_->Next(start));
    EXPECT_EQ(start.arguments, L"");
}

TEST_F(ToolbarAppsTest, MixedSelectionCountsWhatItOpens) {
    state_->settings.toolbar_apps = {kCode};
    // The number in the tooltip is the selection less the files known not to open: 4 - 1 = 3. An
    // undecided file is therefore counted in, which is why the text says 3 and not 2.
    ShowSelected({L"a.txt", L"b.png", L"c.md", L"noext"});
    EXPECT_EQ(BuildToolbarAppButtons(*state_)[0].open_verdict, 2);
    // Two typed files open, one does not; the file without extension is undecided.
    EXPECT_EQ(ToolbarAppTooltip(*state_, 0), L"Open 3 of them with Code");
}

TEST_F(ToolbarAppsTest, TheVerdictFollowsSelectionChanges) {
    state_->settings.toolbar_apps = {kCode};
    // The listing stays the same through the next steps and the selected rows alone change, so a
    // count kept from an earlier selection would show up as a wrong verdict.
    app::Pane& pane = ShowSelected({L"a.txt", L"b.png"});
    EXPECT_EQ(BuildToolbarAppButtons(*state_)[0].open_verdict, 2);
    pane.SetSelectedRows({0});
    EXPECT_EQ(BuildToolbarAppButtons(*state_)[0].open_verdict, 1);
    pane.SetSelectedRows({1});
    EXPECT_EQ(BuildToolbarAppButtons(*state_)[0].open_verdict, 3);
    pane.ClearSelection();
    EXPECT_EQ(BuildToolbarAppButtons(*state_)[0].open_verdict, 0);
    // Another listing of the same rows is counted afresh.
    ShowSelected({L"c.md"});
    EXPECT_EQ(BuildToolbarAppButtons(*state_)[0].open_verdict, 1);
}

TEST_F(ToolbarAppsTest, AnAnswerArrivingChangesTheNextFramesButtons) {
    const std::wstring tool = L"C:\\Later\\later.exe";
    state_->settings.toolbar_apps = {tool};
    ShowSelected({L"a.quorllater"});
    // Nothing is known yet (the pool of this window runs no tasks): undecided, so nothing to judge.
    std::vector<ui::ToolbarAppButton> buttons = BuildToolbarAppButtons(*state_);
    // Until the record arrives the button takes its name from the file name without the extension,
    // so it has a label from the first frame.
    EXPECT_EQ(buttons[0].open_verdict, 0);
    EXPECT_EQ(buttons[0].name, L"later");
    CacheOpeners(L".quorllater", {L"D:\\x\\LATER.exe"});
    CacheApp(tool, tool, L"Later Editor");
    buttons = BuildToolbarAppButtons(*state_);
    EXPECT_EQ(buttons[0].open_verdict, 1);
    EXPECT_EQ(buttons[0].name, L"Later Editor");
}

// If it were judged, this selection would give 3 for Code and 1 for the viewer. Both buttons stay
// at 0 because of its size, and the menu keeps both entries, since leaving one out needs a verdict
// of 3.
TEST_F(ToolbarAppsTest, LargeSelectionsAreNotJudgedButStillListed) {
    state_->settings.toolbar_apps = {kCode, L"C:\\Viewer\\viewer.exe"};
    std::vector<std::wstring> names;
    for (int i = 0; i < 2001; ++i) names.push_back(L"f" + std::to_wstring(i) + L".png");
    ShowSelected(names);
    for (const ui::ToolbarAppButton& button : BuildToolbarAppButtons(*state_)) EXPECT_EQ(button.open_verdict, 0);
    const std::vector<ui::FluentMenuItem> items = ToolbarAppMenuItems(*state_);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, 5100u);
    EXPECT_EQ(items[0].label, L"Open with Code");
    EXPECT_EQ(items[1].id, 5101u);
}

TEST_F(ToolbarAppsTest, CommandIdsBelongingToTheToolbar) {
    state_->settings.toolbar_apps = {kCode};
    ShowSelected({L"a.txt"});
    // No suggestions were offered: the pin command is consumed and changes nothing.
    ToolbarAppMenuItems(*state_);
    // The first and the last id of the pin suggestions, 5120 and 5135. Both are reported as
    // handled even with no suggestion behind them, so the caller does not look for another owner
    // of the command.
    EXPECT_TRUE(HandleToolbarAppCommand(*state_, 5120));
    EXPECT_TRUE(HandleToolbarAppCommand(*state_, 5135));
    EXPECT_EQ(state_->settings.toolbar_apps.size(), 1u);
    // An index past the pinned list is consumed without a start.
    EXPECT_TRUE(HandleToolbarAppCommand(*state_, 5107));
    // The ids just outside the two ranges, 5100 to 5107 for the eight application slots and 5120
    // to 5135 for the suggestions, are left to other handlers.
    EXPECT_FALSE(HandleToolbarAppCommand(*state_, 5099));
    EXPECT_FALSE(HandleToolbarAppCommand(*state_, 5108));
    EXPECT_FALSE(HandleToolbarAppCommand(*state_, 5136));
    EXPECT_TRUE(HandleToolbarAppCommand(*state_, 5100));
    ops::ProgramStart start;
    ASSERT_TRUE(recorder_->Next(start));
    // A single start in all: had 5107 or one of the pin commands started something, it would be
    // counted here too.
    EXPECT_EQ(recorder_->Count(), 1u);
}

TEST_F(ToolbarAppsTest, TooLongACommandLineStartsNothing) {
    std::vector<std::wstring> files;
    // Each path has 108 to 110 characters, with quotes and a space about 113, so 400 of them make
    // some 45,000 characters. Windows accepts at most 32,767 in a command line. The ten files kept
    // afterwards need about 1,100.
    for (int i = 0; i < 400; ++i) files.push_back(L"C:\\" + std::wstring(100, L'x') + std::to_wstring(i) + L".txt");
    LaunchToolbarApp(*state_, kCode, files);
    EXPECT_TRUE(state_->toast.visible);
    EXPECT_EQ(state_->toast.title, L"Too many files to open with Code at once");
    files.resize(10);
    LaunchToolbarApp(*state_, kCode, files);
    ops::ProgramStart start;
    ASSERT_TRUE(recorder_->Next(start));
    EXPECT_EQ(start.arguments.substr(0, 4), L"\"C:\\");
    // One recorded start, the second one. The refused call did not start the program with as many
    // files as would have fitted.
    EXPECT_EQ(recorder_->Count(), 1u);
}

TEST_F(ToolbarAppsTest, NoProgramIsStartedWithANameThatWouldNotStayOneArgument) {
    const std::wstring batch = L"C:\\Tools\\build.cmd";
    const std::wstring split = L"A double quote or a control character in a file name would split it into other arguments.";
    const std::wstring cmd =
        L"A batch file gets its files through cmd, which reads percent signs and exclamation marks in a name as its own "
        L"syntax.";
    // One bad name refuses the whole start, even beside a good one, and the toast names the file
    // without its folder. The quote and control character rule holds for any program and is tested
    // first: a"b%.txt breaks both rules for a batch file and gets the message about splitting. The
    // .BAT row shows that letter case does not matter.
    const struct {
        const char* name;
        std::wstring program;
        std::vector<std::wstring> files;
        std::wstring title;
        std::wstring message;
    } refusals[] = {
        {"a percent sign for a batch file", batch, {L"C:\\ok.txt", L"C:\\50%OFF%.txt"},
         L"build was not started: \u201C50%OFF%.txt\u201D cannot be handed to it", cmd},
        {"an exclamation mark for a batch file", L"C:\\Tools\\Run.BAT", {L"D:\\Hi!.txt"},
         L"Run was not started: \u201CHi!.txt\u201D cannot be handed to it", cmd},
        {"a quote for any program", kCode, {L"E:\\stick\\say \"hi\".txt"},
         L"Code was not started: \u201Csay \"hi\".txt\u201D cannot be handed to it", split},
        {"a control character for any program", kCode, {L"C:\\ok.txt", L"C:\\a\tb.txt"},
         L"Code was not started: \u201Ca\tb.txt\u201D cannot be handed to it", split},
        {"a quote for a batch file says why it splits", batch, {L"C:\\a\"b%.txt"},
         L"build was not started: \u201Ca\"b%.txt\u201D cannot be handed to it", split},
    };
    for (const auto& row : refusals) {
        // The toast stays visible from the previous row, so it is hidden first; otherwise a
        // refusal without a toast would pass unnoticed.
        state_->toast.visible = false;
        EXPECT_FALSE(LaunchToolbarApp(*state_, row.program, row.files)) << row.name;
        EXPECT_TRUE(state_->toast.visible) << row.name;
        EXPECT_EQ(state_->toast.title, row.title) << row.name;
        EXPECT_EQ(state_->toast.message, row.message) << row.name;
    }
    EXPECT_EQ(recorder_->Count(), 0u) << "no refused start reached the shell-open thread";

    // The expected text is the end of the arguments, because Windows Terminal gets something in
    // front of the files. It reads a semicolon as the start of another command, even inside a
    // path, hence the backslash before each one, in folder names as well.
    const struct {
        const char* name;
        std::wstring program;
        std::vector<std::wstring> files;
        std::wstring arguments_end;
    } starts[] = {
        {"a program gets percent and exclamation marks as they are", kCode, {L"C:\\50%OFF!.txt"},
         L"\"C:\\50%OFF!.txt\""},
        {"inside quotes cmd leaves an & alone", batch, {L"C:\\a & b.txt"}, L"\"C:\\a & b.txt\""},
        {"Windows Terminal gets every semicolon escaped", L"C:\\Apps\\WT.EXE", {L"C:\\a;b\\c;d.txt", L"C:\\e;f"},
         L" \"C:\\a\\;b\\c\\;d.txt\" \"C:\\e\\;f\""},
        {"another program gets its semicolons as they are", kCode, {L"C:\\a;b.txt"}, L"\"C:\\a;b.txt\""},
    };
    for (const auto& row : starts) {
        ASSERT_TRUE(LaunchToolbarApp(*state_, row.program, row.files)) << row.name;
        ops::ProgramStart start;
        ASSERT_TRUE(recorder_->Next(start)) << row.name;
        EXPECT_EQ(start.program, row.program) << row.name;
        // Must hold before the subtraction below: the sizes are unsigned, so a shorter argument
        // string would wrap round to a huge offset and substr would throw.
        ASSERT_GE(start.arguments.size(), row.arguments_end.size()) << row.name;
        EXPECT_EQ(start.arguments.substr(start.arguments.size() - row.arguments_end.size()), row.arguments_end)
            << row.name << ": " << testing::PrintToString(start.arguments);
    }
}

TEST_F(ToolbarAppsTest, ShortcutsInTheSelectionGiveWayToTheirTargets) {
    const std::vector<std::wstring> kept =
        FilterPathsForToolbarApp(kCode, {dir_.Child(L"x.txt"), dir_.Child(L"y.png"), dir_.Child(L"broken.lnk"),
                                         dir_.Child(L"plain")},
                                 false);
    // One of four paths is left. The picture belongs to the viewer, broken.lnk has no target that
    // could take its place, and plain has no type to go by.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0], dir_.Child(L"x.txt"));
    const std::vector<std::wstring> all = {L"a.png", L"b.lnk"};
    // With the last argument true the list passes through untouched, shortcuts included. An empty
    // program path has the same effect, as there is nothing to judge the files against.
    EXPECT_EQ(FilterPathsForToolbarApp(kCode, all, true), all);
    EXPECT_EQ(FilterPathsForToolbarApp(L"", all, false), all);
}

class ToolbarDragTest : public ToolbarAppsTest {
protected:
    // Plays one drag movement. The order matters: TrackToolbarDrag sets the drag state that the
    // view model copies, and ToolbarDropHint then works from that model, the hit and the same
    // paths.
    DWORD Hint(ui::ElementId element, int32_t index, const std::vector<std::wstring>& paths, DWORD keys,
               bool* handled = nullptr) {
        TrackToolbarDrag(*state_, paths);
        ui::WindowViewModel vm;
        vm.app_drop_active = state_->toolbarDragActive;
        vm.toolbar_apps = BuildToolbarAppButtons(*state_);
        ui::HitResult hit;
        hit.element = element;
        hit.index = index;
        // A starting value that no test expects, so an effect that was not written cannot pass for
        // a real answer.
        DWORD effect = 99;
        const bool result = ToolbarDropHint(*state_, vm, hit, paths, POINTL{40, 12}, keys,
                                            DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, &effect);
        if (handled != nullptr) *handled = result;
        return effect;
    }
};

TEST_F(ToolbarDragTest, PartlyOpenableDragCountsThePathsBeyondTheFirst256) {
    state_->settings.toolbar_apps = {kCode};
    std::vector<std::wstring> paths;
    for (int i = 0; i < 100; ++i) paths.push_back(L"C:\\d\\t" + std::to_wstring(i) + L".txt");
    for (int i = 0; i < 200; ++i) paths.push_back(L"C:\\d\\p" + std::to_wstring(i) + L".png");
    EXPECT_EQ(Hint(ui::ElementId::ToolbarAppButton, 0, paths, 0), static_cast<DWORD>(DROPEFFECT_COPY));
    // Of the 300 paths the first 256 are judged: 100 text files that open and 156 pictures that do
    // not. The remaining 44 count as undecided, and so as openable, which gives 300 - 156 = 144.
    EXPECT_EQ(state_->toolbarDropHint, L"Open 144 of them with Code");
    EXPECT_EQ(state_->toolbarDropApp, 0);
    EXPECT_FALSE(state_->toolbarDropForce);
    EXPECT_EQ(state_->toolbarDropHintX, 40);
    // Shift skips the judgement: the hint carries no number any more, and the force flag is stored
    // for the drop to use.
    EXPECT_EQ(Hint(ui::ElementId::ToolbarAppButton, 0, paths, MK_SHIFT), static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(state_->toolbarDropHint, L"Open with Code anyway");
    EXPECT_TRUE(state_->toolbarDropForce);
}

TEST_F(ToolbarDragTest, UnopenableDragIsRefusedUnlessShiftIsHeld) {
    state_->settings.toolbar_apps = {kCode};
    const std::vector<std::wstring> paths = {L"C:\\d\\a.png", L"C:\\d\\b.png"};
    bool handled = false;
    // The effect is none and yet the movement is handled: the toolbar keeps the drag to show its
    // reason. The application index of -1 tells that a drop here has no receiver.
    EXPECT_EQ(Hint(ui::ElementId::ToolbarAppButton, 0, paths, 0, &handled), static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_TRUE(handled);
    EXPECT_EQ(state_->toolbarDropHint, L"Code can't open these types \u00B7 Hold Shift to open anyway");
    EXPECT_EQ(state_->toolbarDropApp, -1);
    EXPECT_EQ(Hint(ui::ElementId::ToolbarAppButton, 0, paths, MK_SHIFT), static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(state_->toolbarDropHint, L"Open with Code anyway");
    EXPECT_EQ(state_->toolbarDropApp, 0);
    // Forced, the drop passes every path unfiltered.
    OpenPathsWithToolbarApp(*state_, 0, paths, state_->toolbarDropForce);
    ops::ProgramStart start;
    ASSERT_TRUE(recorder_->Next(start));
    EXPECT_EQ(start.arguments, L"\"C:\\d\\a.png\" \"C:\\d\\b.png\"");
}

TEST_F(ToolbarDragTest, OwnProgramAndOpenableDrags) {
    state_->settings.toolbar_apps = {kCode};
    state_->toolbarDropHint.clear();
    // Dragging a program onto its own button offers nothing and explains nothing, so the hint
    // stays empty, unlike the refusal of unopenable files.
    EXPECT_EQ(Hint(ui::ElementId::ToolbarAppButton, 0, {kCode}, 0), static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(state_->toolbarDropHint, L"");
    EXPECT_EQ(state_->toolbarDropApp, -1);
    EXPECT_EQ(Hint(ui::ElementId::ToolbarAppButton, 0, {L"C:\\d\\a.txt"}, 0), static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(state_->toolbarDropHint, L"Open with Code");
    // Starts as true so that the false below has to come from the call. Index 1 lies past the
    // single pinned application, and a tab is no part of the toolbar.
    bool handled = true;
    Hint(ui::ElementId::ToolbarAppButton, 1, {L"C:\\d\\a.txt"}, 0, &handled);
    EXPECT_FALSE(handled);
    Hint(ui::ElementId::Tab, 0, {L"C:\\d\\a.txt"}, 0, &handled);
    EXPECT_FALSE(handled);
}

TEST_F(ToolbarDragTest, OneProgramOnThePinAreaIsPinnedOnce) {
    const std::wstring tool = L"C:\\New\\Tool.exe";
    EXPECT_EQ(Hint(ui::ElementId::ToolbarPinDropZone, 0, {tool}, 0), static_cast<DWORD>(DROPEFFECT_LINK));
    EXPECT_TRUE(state_->toolbarDragActive);
    EXPECT_TRUE(state_->toolbarPinHover);
    EXPECT_EQ(state_->toolbarDropHint, L"Pin Tool.exe to the toolbar");
    // The pin uses the candidate that TrackToolbarDrag left in the state, so tracking has to run
    // before the drop.
    ASSERT_TRUE(PinToolbarApp(*state_, state_->toolbarPinCandidate));
    EXPECT_EQ(state_->settings.toolbar_apps, std::vector<std::wstring>{tool});
    // Pinned now, the same program (in any folder) is no candidate any more.
    EXPECT_EQ(Hint(ui::ElementId::ToolbarPinDropZone, 0, {L"D:\\Other\\tool.EXE"}, 0),
              static_cast<DWORD>(DROPEFFECT_NONE));
    // The candidate check is stricter than the pinned list, which accepts an equal file name from
    // another folder. Here tool.EXE in D:\Other counts as the pinned Tool.exe.
    EXPECT_TRUE(state_->toolbarPinCandidate.empty());
    EXPECT_FALSE(state_->toolbarPinHover);
    // A text file, or two programs at once, is no candidate either; with nothing pinned the toolbar
    // then takes no part in the drag.
    state_->settings.toolbar_apps.clear();
    TrackToolbarDrag(*state_, {L"C:\\a.txt"});
    EXPECT_FALSE(state_->toolbarDragActive);
    TrackToolbarDrag(*state_, {L"C:\\a.exe", L"C:\\b.exe"});
    EXPECT_FALSE(state_->toolbarDragActive);
    // A shortcut is a candidate as well, in any letter case, and is kept as its own path rather
    // than its target's.
    TrackToolbarDrag(*state_, {L"C:\\x\\Editor.LNK"});
    EXPECT_EQ(state_->toolbarPinCandidate, L"C:\\x\\Editor.LNK");
}

TEST_F(ToolbarAppsTest, CustomiseSectionFillsAndAppliesThePinnedList) {
    state_->settings.toolbar_apps = {kCode, L"C:\\Viewer\\viewer.exe"};
    CacheApp(L"C:\\Viewer\\viewer.exe", L"C:\\Viewer\\viewer.exe", L"Viewer");
    ShowSelected({L"a.txt", L"b.txt", L"c.png", L"d.md", L"e.lnk", L"f.exe", L"dir\\"});
    // Types are ordered by how many files have them and then by name: .txt comes first with two,
    // and .md precedes .png although the picture is listed earlier. Shortcuts, programs and
    // folders are left out. The number is the most types returned, so 1 keeps .txt alone.
    EXPECT_EQ(CommonFolderTypes(*state_, 12), (std::vector<std::wstring>{L".txt", L".md", L".png"}));
    EXPECT_EQ(CommonFolderTypes(*state_, 1), std::vector<std::wstring>{L".txt"});
    ui::ToolbarCustomizeSpec spec;
    FillToolbarAppRows(*state_, spec);
    EXPECT_EQ(spec.app_heading, L"Pinned apps");
    EXPECT_EQ(spec.app_limit, 8u);
    ASSERT_EQ(spec.app_rows.size(), 2u);
    EXPECT_EQ(spec.app_rows[0].path, kCode);
    EXPECT_EQ(spec.app_rows[0].label, L"Code");
    EXPECT_EQ(spec.app_rows[0].detail, L".txt .md");
    EXPECT_TRUE(spec.app_rows[0].checked);
    EXPECT_EQ(spec.app_rows[1].detail, L".png");
    // Choosing a program file runs, so the window offers its add row.
    EXPECT_TRUE(CommandAvailable(CommandKind::PinApp));
    EXPECT_TRUE(static_cast<bool>(spec.add));
    EXPECT_EQ(spec.add_text, L"Add an app\u2026");
    EXPECT_EQ(spec.add_hint, L"Choose an .exe or a shortcut");

    // The return value tells whether the pinned list changed. Rows applied just as they were
    // filled in give false.
    EXPECT_FALSE(ApplyToolbarCustomization(*state_, spec));
    // An unchecked row is dropped from the list, and a second spelling of a path already there is
    // ignored. Code goes, the viewer stays once, with the spelling of its first row.
    spec.app_rows[0].checked = false;
    ui::ToolbarCustomizeRow twice;
    twice.path = L"c:\\viewer\\VIEWER.exe";
    twice.checked = true;
    spec.app_rows.push_back(twice);
    EXPECT_TRUE(ApplyToolbarCustomization(*state_, spec));
    EXPECT_EQ(state_->settings.toolbar_apps, std::vector<std::wstring>{L"C:\\Viewer\\viewer.exe"});
}

TEST(ToolbarAppTypes, AtMostFourWithAnEllipsis) {
    for (const wchar_t* type : {L".qa", L".qb", L".qc", L".qd", L".qe", L".qf"}) CacheOpeners(type, {L"C:\\x\\ed.exe"});
    // A known type without openers is skipped and takes up none of the four places, so .qa .qb .qc
    // appear without an ellipsis. With six matching types four are shown and the ellipsis stands
    // for the rest.
    CacheOpeners(L".qn", {});
    EXPECT_EQ(ToolbarAppTypesText(L"D:\\ed.exe", {L".qa", L".qn", L".qb", L".qc"}), L".qa .qb .qc");
    EXPECT_EQ(ToolbarAppTypesText(L"D:\\ed.exe", {L".qa", L".qb", L".qc", L".qd", L".qe", L".qf"}),
              L".qa .qb .qc .qd \u2026");
    EXPECT_EQ(ToolbarAppTypesText(L"", {L".qa"}), L"");
}

TEST_F(ToolbarAppsTest, TheAddRowPinsAProgramChosenInThePicker) {
    ShowSelected({L"a.txt", L"b.md"});
    ui::ToolbarCustomizeSpec spec;
    FillToolbarAppRows(*state_, spec);
    ASSERT_TRUE(static_cast<bool>(spec.add));
    // A made-up handle with no window behind it. This works because the picker is replaced below
    // and the value is merely passed on and compared.
    const HWND customise = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x4242));
    // Of two chosen programs the first one fills the row. A cancelled picker and a file that is no
    // program both return false and leave the path of the row empty.
    const struct {
        const char* name;
        bool answer;
        std::vector<std::wstring> paths;
        bool added;
        std::wstring path;
    } cases[] = {
        {"a program", true, {kCode, L"C:\\Viewer\\viewer.exe"}, true, kCode},
        {"cancelled", false, {}, false, L""},
        {"not a program", true, {L"C:\\Docs\\notes.txt"}, false, L""},
    };
    for (const auto& c : cases) {
        HWND shownOver = nullptr;
        std::wstring title;
        int calls = 0;
        // The replacement holds references to locals of this pass through the loop, so the
        // previous runner is put back right after the call, before any check and before those
        // locals end.
        ui::FolderPickerRunner previous = ui::SetFolderPickerRunnerForTesting(
            [&](HWND owner, const ui::FolderPickerSpec& picker, bool, const D2D1_COLOR_F&,
                std::vector<std::wstring>& out) {
                ++calls;
                shownOver = owner;
                title = picker.title;
                if (c.answer) out = c.paths;
                return c.answer;
            });
        ui::ToolbarCustomizeRow row;
        const bool added = spec.add(customise, row);
        ui::SetFolderPickerRunnerForTesting(std::move(previous));
        EXPECT_EQ(calls, 1) << c.name;
        EXPECT_EQ(shownOver, customise) << c.name << ": the picker opens over the customise window";
        EXPECT_EQ(title, L"Choose an app to pin") << c.name;
        EXPECT_EQ(added, c.added) << c.name;
        EXPECT_EQ(row.path, c.path) << c.name;
        if (c.added) {
            EXPECT_EQ(row.label, L"Code") << c.name;
            // The types of the selection that the program opens, as the pinned rows show them.
            EXPECT_FALSE(row.detail.empty()) << c.name;
            EXPECT_EQ(row.detail, ToolbarAppTypesText(kCode, CommonFolderTypes(*state_, 12))) << c.name;
        }
    }
}

}  // namespace
}  // namespace quorl
