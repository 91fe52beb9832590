// The New menus without a window: where the New submenu goes into a background menu and what it
// holds, the process's template list loaded on the worker pool while a menu does not wait, and what
// choosing a template starts in a real folder, with the process starter replaced by a recorder (and
// once the real one). Requests for files stay in the queue of a manager that never starts.

#include "app/commands/new_menu.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/commands/menu_builders.h"
#include "app/panes/pane_layout.h"
#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "common/command_line.h"
#include "common/unique_handle.h"
#include "fs/path_forms.h"
#include "ops/transfer_utilities.h"
#include "tests/app/pane_test_support.h"
#include "tests/ops/ops_manager_seam.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"
#include "tests/support/wine.h"

namespace quorl {
namespace {

using app::sysctx::NewTemplate;

// Lets common::UniqueHandle own a change notification, which must be closed with
// FindCloseChangeNotification and not with CloseHandle.
struct ChangeNotificationTraits {
    using Type = HANDLE;
    static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    // FindFirstChangeNotificationW reports failure as INVALID_HANDLE_VALUE, so a test for null
    // alone would take a failed call for a handle.
    static bool IsValid(Type h) noexcept { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    static void Close(Type h) noexcept { FindCloseChangeNotification(h); }
};

// A template for an empty file: no source path, no bytes and no command. Tests that need another
// kind change the fields afterwards.
NewTemplate MenuTemplate(const wchar_t* extension, const wchar_t* name) {
    NewTemplate made;
    made.extension = extension;
    made.displayName = name;
    made.nullFile = true;
    return made;
}

ui::FluentMenuItem Entry(uint32_t id, const wchar_t* label, bool separatorAfter = false) {
    ui::FluentMenuItem entry;
    entry.id = id;
    entry.label = label;
    entry.separatorAfter = separatorAfter;
    return entry;
}

// One line per entry: id, label, "|" for a separator after it, and the children in brackets.
std::string Outline(const std::vector<ui::FluentMenuItem>& entries) {
    std::string text;
    for (const ui::FluentMenuItem& entry : entries) {
        if (!text.empty()) text += " ";
        text += std::to_string(entry.id) + ":" + test::EscapedNarrow(entry.label);
        if (!entry.submenu.empty()) text += "[" + Outline(entry.submenu) + "]";
        if (entry.separatorAfter) text += " |";
    }
    return text;
}

TEST(AddNewSubmenu, GoesAfterTheMenusOwnNewEntriesAndTakesTheirSeparator) {
    test::UseTestStrings();
    // A template's id is 4000 plus its index in this list, counted before any is left out or
    // moved: .qtest is 4001 and .lnk 4002. The .TXT one gets no entry because the fixed text
    // document entry covers it, whatever the case of its extension.
    const std::vector<NewTemplate> templates = {MenuTemplate(L".TXT", L"Text Document"),
                                                MenuTemplate(L".qtest", L"Quorl test"),
                                                MenuTemplate(L".lnk", L"Shortcut")};
    struct Case {
        const char* name;
        std::vector<ui::FluentMenuItem> menu;
        std::vector<NewTemplate> templates;
        std::string expected;
    };
    // A kind the menu already shows (11 or 12) is left out of the submenu, while 198 is in it in
    // each case. The submenu goes right after the last of these entries and takes over its
    // separator; in the first case the one after 12 moves behind the submenu. The shortcut joins
    // the fixed entries, and the separator inside the submenu appears only when other templates
    // follow.
    const Case cases[] = {
        {"both_shown_the_submenu_starts_with_markdown",
         {Entry(19, L"Refresh", true), Entry(11, L"New folder"), Entry(12, L"New text document", true),
          Entry(4, L"Paste")},
         templates,
         "19:Refresh | 11:New folder 12:New text document "
         "0:New[198:Markdown document 4002:Shortcut\\u2026 | 4001:Quorl test] | 4:Paste"},
        {"only_the_folder_shown",
         {Entry(11, L"New folder"), Entry(9, L"Copy path")},
         {},
         "11:New folder 0:New[12:Text document 198:Markdown document] 9:Copy path"},
        {"neither_shown_goes_to_the_top",
         {Entry(9, L"Copy path", true)},
         {templates[1]},
         "0:New[11:Folder 12:Text document 198:Markdown document | 4000:Quorl test] 9:Copy path |"},
        {"the_document_entry_without_a_separator_leaves_none",
         {Entry(12, L"New text document"), Entry(4, L"Paste")},
         {},
         "12:New text document 0:New[11:Folder 198:Markdown document] 4:Paste"},
        {"at_the_end_of_the_menu",
         {Entry(16, L"Select all"), Entry(11, L"New folder"), Entry(12, L"New text document", true)},
         {templates[0]},
         "16:Select all 11:New folder 12:New text document 0:New[198:Markdown document] |"},
    };
    for (const Case& c : cases) {
        // AddNewSubmenu changes the list in place, so each case works on a copy of its constant
        // menu.
        std::vector<ui::FluentMenuItem> entries = c.menu;
        AddNewSubmenu(entries, c.templates);
        EXPECT_EQ(Outline(entries), c.expected) << c.name;
    }
    std::vector<ui::FluentMenuItem> entries = {Entry(11, L"New folder"), Entry(12, L"New text document")};
    AddNewSubmenu(entries, templates);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].icon, L"\uE710") << "the New glyph";
    for (const ui::FluentMenuItem& child : entries[2].submenu) EXPECT_TRUE(child.enabled) << child.id;
}

// The cache is the process's one; each test starts from a list never loaded and puts the loader back.
class NewTemplateListTest : public ::testing::Test {
protected:
    // The event resets itself, so each successful wait uses up one finished load and a test can
    // wait for several in turn.
    void SetUp() override {
        loaded_.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
        ASSERT_TRUE(loaded_);
        ForgetNewTemplatesForTesting();
        // The hook holds the bare handle and does not own it, so it has to be taken out before
        // loaded_ closes the event.
        ReplaceNewTemplatesLoadedHook([event = loaded_.Get()] { SetEvent(event); });
    }
    void TearDown() override {
        // The pool stops before the hook and the loader are put back, because a load running on it
        // uses both.
        state_.workerPool.Stop();
        ReplaceNewTemplatesLoadedHook({});
        ReplaceNewTemplateLoader({});
        ForgetNewTemplatesForTesting();
    }

    // The limit of ten seconds turns a load that never ends into a failed test instead of a hang.
    bool WaitLoaded() { return WaitForSingleObject(loaded_.Get(), 10000) == WAIT_OBJECT_0; }

    static std::vector<std::wstring> Names(const std::vector<NewTemplate>& list) {
        std::vector<std::wstring> names;
        for (const NewTemplate& item : list) names.push_back(item.displayName);
        return names;
    }

    common::UniqueKernelHandle loaded_;
    AppState state_;
};

TEST_F(NewTemplateListTest, AMenuThatDoesNotWaitGetsTheListOnceTheBackgroundLoadEnded) {
    state_.workerPool.Start([](app::WorkResult) {});
    const DWORD ui = GetCurrentThreadId();
    // Written by the loader on a worker thread and read here, hence atomic.
    std::atomic<DWORD> loader_thread{0};
    std::atomic<int> loads{0};
    ReplaceNewTemplateLoader([&] {
        loader_thread = GetCurrentThreadId();
        ++loads;
        return std::vector<NewTemplate>{MenuTemplate(L".qtest", L"Quorl test")};
    });
    // The list was never loaded, so this call returns an empty one at once and leaves a load
    // running behind it.
    EXPECT_TRUE(NewTemplatesForMenu(state_, false).empty()) << "the first menu does not wait";
    ASSERT_TRUE(WaitLoaded());
    EXPECT_NE(loader_thread.load(), ui) << "loaded on the worker pool";

    // The registry changed: the next menu still shows the old list and starts a load, the one after
    // shows the new list. A menu that waits waits only for a list never loaded.
    ReplaceNewTemplateLoader([&] {
        ++loads;
        return std::vector<NewTemplate>{MenuTemplate(L".qtest", L"Quorl test"), MenuTemplate(L".q2", L"Second")};
    });
    // Still the list of the first load: the call returns what is cached and only then can the load
    // it starts replace it.
    EXPECT_EQ(Names(NewTemplatesForMenu(state_, false)), std::vector<std::wstring>{L"Quorl test"});
    // Without this wait the next menu could be asked before the second load has put its list in
    // place.
    ASSERT_TRUE(WaitLoaded()) << "the menu started a load";
    EXPECT_EQ(Names(NewTemplatesForMenu(state_, true)), (std::vector<std::wstring>{L"Quorl test", L"Second"}));
    ASSERT_TRUE(WaitLoaded()) << "a waiting menu of a loaded list also starts a load";
    // One load from each of the three menus: the first with nothing cached, the second showing the
    // old list, and the waiting one.
    EXPECT_EQ(loads.load(), 3);
}

// The pool is never started here, so the list can only come from a load on the calling thread.
// That is also why a plain DWORD is enough for the thread id.
TEST_F(NewTemplateListTest, AMenuThatWaitsLoadsAListNeverLoadedOnItsOwnThread) {
    const DWORD ui = GetCurrentThreadId();
    DWORD loader_thread = 0;
    ReplaceNewTemplateLoader([&] {
        loader_thread = GetCurrentThreadId();
        return std::vector<NewTemplate>{MenuTemplate(L".qtest", L"Quorl test")};
    });
    EXPECT_EQ(Names(NewTemplatesForMenu(state_, true)), std::vector<std::wstring>{L"Quorl test"});
    EXPECT_EQ(loader_thread, ui);
    // The loading flag stands for a background load; a list loaded while the menu waits must not
    // leave it set.
    EXPECT_FALSE(NewTemplateCache::Instance().loading.load()) << "no background load for it";
}

TEST_F(NewTemplateListTest, ALoadThePoolDropsCanBeStartedAgain) {
    // A pool that does not run drops the task unrun; the load counts as ended.
    int loads = 0;
    ReplaceNewTemplateLoader([&] {
        ++loads;
        return std::vector<NewTemplate>{MenuTemplate(L".qtest", L"Quorl test")};
    });
    // The pool has not been started, so the load is dropped and the loader does not run.
    EXPECT_TRUE(NewTemplatesForMenu(state_, false).empty());
    // If the flag stayed set after a dropped load, later menus would take a load to be under way
    // and the list would never arrive.
    EXPECT_FALSE(NewTemplateCache::Instance().loading.load());
    state_.workerPool.Start([](app::WorkResult) {});
    // Empty again, since nothing has been loaded yet, but this time the pool runs the load.
    EXPECT_TRUE(NewTemplatesForMenu(state_, false).empty());
    ASSERT_TRUE(WaitLoaded());
    // The dropped load never reached the loader, so only the second one counts.
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(Names(NewTemplatesForMenu(state_, false)), std::vector<std::wstring>{L"Quorl test"});
}

// What a chosen template starts, in a real folder, with the starter recording each start.
class CreateFromTemplateTest : public ::testing::Test {
protected:
    struct Start {
        std::wstring line;
        std::wstring folder;
        // The new shortcut as it was when the wizard started: -1 when absent, else its size.
        int64_t shortcut_size = -1;
    };

    // The recorder takes the place of the process starter: it notes the command line, the folder
    // and the state of the shortcut at that moment, then returns answer_ as the start's result. No
    // program runs in these tests.
    void SetUp() override {
        test::UseTestStrings();
        state_.testInstance = true;
        previous_ = ReplaceProcessStarter([this](const std::wstring& line, const std::wstring& folder) {
            Start start{line, folder, -1};
            // Only the first name is looked at, so shortcut_size says nothing about a shortcut
            // that had to become "(2)".
            const std::wstring shortcut = folder + L"\\New Shortcut.lnk";
            WIN32_FILE_ATTRIBUTE_DATA data{};
            if (GetFileAttributesExW(shortcut.c_str(), GetFileExInfoStandard, &data)) {
                // The size comes in two 32-bit halves; the high one is widened before the shift so
                // that its bits are not lost.
                start.shortcut_size = (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
            }
            starts_.push_back(start);
            return answer_;
        });
    }
    // The recorder points to this fixture, so it must be replaced before the fixture is destroyed.
    void TearDown() override { ReplaceProcessStarter(previous_); }

    app::Pane& PaneAt(const std::wstring& location) {
        const std::vector<app::Pane*> panes = test::AddLayoutTab(state_, {location});
        state_.tabs.tabs.back()->layout_root = app::BuildPresetLayout(0, panes);
        state_.tabs.active_tab = state_.tabs.tabs.size() - 1;
        SyncActiveTab(state_);
        return *state_.activePane;
    }

    // A template that only has a command. The tests add a templatePath to see which of the two
    // wins.
    static NewTemplate Command(const wchar_t* command) {
        NewTemplate made;
        made.extension = L".qtest";
        made.displayName = L"Quorl test";
        made.command = command;
        return made;
    }

    static std::wstring SystemFolder() {
        wchar_t system[MAX_PATH] = {};
        // On success the length does not count the closing null, so it is the length of the string
        // itself.
        const UINT length = GetSystemDirectoryW(system, MAX_PATH);
        return std::wstring(system, length);
    }

    AppState state_;
    test::TempDir dir_;
    std::vector<Start> starts_;
    // The error code the recorder returns: 0 means the program started, anything else is the
    // system error of a failed start.
    DWORD answer_ = 0;
    ProcessStarter previous_;
};

TEST_F(CreateFromTemplateTest, ACommandGetsTheNewPathAsOneQuotedArgumentWithNothingOfItExpanded) {
    // A folder named like a variable, and one with a blank, reached by the pane in the long form.
    const std::wstring percent = dir_.Child(L"%PATH%");
    const std::wstring spaced = dir_.Child(L"My Work");
    ASSERT_TRUE(CreateDirectoryW(percent.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(spaced.c_str(), nullptr));
    // Takes the first name in this folder only, so the last row must get "(2)" while the rows in
    // the other folder keep the plain name.
    ASSERT_TRUE(test::WriteBytes(spaced + L"\\New Quorl test.qtest", "taken"));
    // The new path ends up in exactly one pair of quotes: a quoted %1 keeps its own, a bare %1
    // gets them, and without a placeholder the quoted path is added at the end. %PATH% must come
    // through as written, both as a variable and as text with percent signs.
    const struct {
        const char* name;
        const wchar_t* command;
        std::wstring folder;
        std::wstring line;
    } rows[] = {
        {"quoted placeholder", L"maker.exe \"%1\" /q", percent,
         L"maker.exe \"" + percent + L"\\New Quorl test.qtest\" /q"},
        {"bare placeholder", L"maker.exe %1 /q", percent, L"maker.exe \"" + percent + L"\\New Quorl test.qtest\" /q"},
        {"no placeholder", L"maker.exe /q", percent, L"maker.exe /q \"" + percent + L"\\New Quorl test.qtest\""},
        {"a free name beside a taken one", L"maker.exe \"%1\"", spaced,
         L"maker.exe \"" + spaced + L"\\New Quorl test (2).qtest\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        starts_.clear();
        // The pane holds the extended form, while the expected line and folder have the plain one,
        // so the command has to convert the path before it hands it to a program.
        PaneAt(fs::ToExtendedPath(row.folder));
        CreateFromTemplate(state_, Command(row.command));
        ASSERT_EQ(starts_.size(), 1u);
        EXPECT_EQ(test::Narrow(starts_[0].line), test::Narrow(row.line));
        EXPECT_EQ(starts_[0].folder, row.folder) << "started in the folder, in its plain form";
    }
    EXPECT_TRUE(state_.ops.QueuedRequests().empty()) << "a command makes the item itself";
    EXPECT_FALSE(state_.toast.visible);
}

TEST_F(CreateFromTemplateTest, TheShortcutWizardGetsTheQuotedPathOfTheEmptyShortcut) {
    const std::wstring folder = dir_.Child(L"Link folder");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    PaneAt(fs::ToExtendedPath(folder));
    // The extension is in capitals to show that the shortcut is recognised in any case; the file
    // made still ends in ".lnk".
    CreateFromTemplate(state_, MenuTemplate(L".LNK", L"Shortcut"));
    ASSERT_EQ(starts_.size(), 1u);
    const std::wstring shortcut = folder + L"\\New Shortcut.lnk";
    EXPECT_EQ(test::Narrow(starts_[0].line),
              test::Narrow(L"\"" + SystemFolder() + L"\\rundll32.exe\" appwiz.cpl,NewLinkHere \"" + shortcut + L"\""));
    EXPECT_EQ(starts_[0].folder, folder);
    // The recorder looked while the start was being made, so 0 proves that the file was there
    // before the wizard and not just afterwards.
    EXPECT_EQ(starts_[0].shortcut_size, 0) << "the empty shortcut exists when the wizard starts";
    EXPECT_TRUE(test::FileExists(shortcut)) << "the wizard fills it in";
    EXPECT_TRUE(state_.ops.QueuedRequests().empty());

    // The next one takes a free name; a shortcut that cannot be made starts nothing.
    CreateFromTemplate(state_, MenuTemplate(L".lnk", L"Shortcut"));
    // The recorder leaves the first shortcut empty but in place, so its name is taken and the
    // second becomes "(2)".
    ASSERT_EQ(starts_.size(), 2u);
    EXPECT_NE(starts_[1].line.find(L"\\New Shortcut (2).lnk\""), std::wstring::npos) << test::Narrow(starts_[1].line);
    // This folder is never created, so making the empty shortcut fails and the wizard has nothing
    // to be started for.
    PaneAt(fs::ToExtendedPath(dir_.Child(L"gone")));
    CreateFromTemplate(state_, MenuTemplate(L".lnk", L"Shortcut"));
    EXPECT_EQ(starts_.size(), 2u) << "no folder, no empty shortcut, no wizard";
    EXPECT_FALSE(state_.toast.visible);
}

TEST_F(CreateFromTemplateTest, AProgramThatCannotStartIsToldWithTheSystemsTextAndLeavesNoEmptyShortcut) {
    // Each row gives the error the starter returns and the shortcut size expected at the start: 0
    // for the wizard, whose file is made first, and -1 for a command, which gets none. Both rows
    // use the same folder, so the -1 also needs the wizard's shortcut to be gone by then.
    const struct {
        const char* name;
        NewTemplate item;
        DWORD error;
        int64_t shortcut_size;
    } rows[] = {
        {"the wizard", MenuTemplate(L".lnk", L"Shortcut"), ERROR_FILE_NOT_FOUND, 0},
        {"a command", Command(L"maker.exe %1"), ERROR_ACCESS_DENIED, -1},
    };
    PaneAt(fs::ToExtendedPath(dir_.Path()));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        starts_.clear();
        // The toast of the previous row would still be showing, so it is cleared to prove that
        // this row raises its own.
        state_.toast.visible = false;
        answer_ = row.error;
        CreateFromTemplate(state_, row.item);
        ASSERT_EQ(starts_.size(), 1u);
        EXPECT_EQ(starts_[0].shortcut_size, row.shortcut_size) << "an empty shortcut only for the wizard";
        EXPECT_TRUE(state_.toast.visible);
        EXPECT_EQ(state_.toast.status, 3) << "an error toast";
        const std::wstring text = ops::SystemMessageText(row.error);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(test::Narrow(state_.toast.message), test::Narrow(text));
    }
    EXPECT_FALSE(test::FileExists(dir_.Child(L"New Shortcut.lnk"))) << "the empty shortcut was removed";
}

TEST_F(CreateFromTemplateTest, TemplatesWithContentAreQueuedAndNothingIsMadeOutsideAnOrdinaryFolder) {
    // Has both a command and a template file, to show that the file wins and the command is not
    // run.
    NewTemplate file = Command(L"maker.exe %1");
    file.templatePath = L"C:\\templates\\quorl.qtest";
    NewTemplate data = MenuTemplate(L".qdata", L"Quorl data");
    // MenuTemplate marks its result as an empty file, so the mark is cleared to leave the bytes as
    // the only content.
    data.nullFile = false;
    data.data = {'q', '1'};
    for (const wchar_t* location : {L"quorl:recycle", L"quorl:search:x", L"", L"\\\\srv"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(location)));
        PaneAt(location);
        CreateFromTemplate(state_, file);
        CreateFromTemplate(state_, MenuTemplate(L".lnk", L"Shortcut"));
        CreateFromTemplate(state_, Command(L"maker.exe %1"));
    }
    // Checked once after the loop, since neither the starts nor the queue is cleared between
    // locations: a single slip in one of them would show here.
    EXPECT_TRUE(starts_.empty());
    EXPECT_TRUE(state_.ops.QueuedRequests().empty());

    // The same file template that was refused above is now accepted, so it was the location that
    // made the difference.
    app::Pane& pane = PaneAt(fs::ToExtendedPath(dir_.Path()));
    CreateFromTemplate(state_, file);
    CreateFromTemplate(state_, data);
    CreateFromTemplate(state_, MenuTemplate(L".qempty", L"Quorl empty"));
    EXPECT_TRUE(starts_.empty()) << "a template with a file, data or NullFile runs no command";
    const std::vector<ops::QueueEntry> queued = state_.ops.QueuedRequests();
    // The entries are in the order of the three calls: the file, the data, the empty one.
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_EQ(queued[0].request.type, ops::OpType::NewTextDocument);
    // The name is "New ", the display name and the extension; the name of the template's source
    // file plays no part.
    EXPECT_EQ(queued[0].request.sources, std::vector<std::wstring>{pane.path + L"\\New Quorl test.qtest"});
    EXPECT_EQ(queued[0].request.templatePath, L"C:\\templates\\quorl.qtest");
    EXPECT_EQ(queued[1].request.sources, std::vector<std::wstring>{pane.path + L"\\New Quorl data.qdata"});
    EXPECT_EQ(queued[1].request.content, (std::vector<uint8_t>{'q', '1'}));
    EXPECT_EQ(queued[2].request.sources, std::vector<std::wstring>{pane.path + L"\\New Quorl empty.qempty"});
    EXPECT_TRUE(queued[2].request.content.empty());
    ops::OpsManagerTestSeam::DropQueuedRequests(state_.ops);
}

// The system's starter: a program that is not there gives the system's error, and one that is
// starts in the working folder. The second waits for the file it writes there.
TEST(RunCommandLine, StartsTheProgramInTheWorkingFolderOrGivesTheSystemsError) {
    test::TempDir dir;
    // The path is quoted because the program's name has blanks in it; without quotes Windows would
    // try shorter pieces of it as the program.
    EXPECT_EQ(RunCommandLine(L"\"" + dir.Child(L"no such program.exe") + L"\" /q", dir.Path()),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // The watch is set up before the program starts, so a file written straight away still signals
    // it.
    const common::UniqueHandle<ChangeNotificationTraits> change(
        FindFirstChangeNotificationW(dir.Path().c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME));
    ASSERT_TRUE(change);
    wchar_t system[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring shell = QuoteCommandLineArgument(std::wstring(system, length) + L"\\cmd.exe");
    // The file is given without a folder, so it lands in dir only if the program really started
    // there.
    ASSERT_EQ(RunCommandLine(shell + L" /c echo made>made.txt", dir.Path()), 0u);
    const std::wstring made = dir.Child(L"made.txt");
    // The file is looked for before each wait, so nothing is waited for once it exists. A signal
    // tells only that some name in the folder changed, hence the loop, which ends after 20 of
    // them.
    for (int i = 0; i < 20 && !test::FileExists(made); ++i) {
        ASSERT_EQ(WaitForSingleObject(change.Get(), 10000), WAIT_OBJECT_0) << "the program wrote its file";
        // The handle has to be armed again before it can signal the next change.
        FindNextChangeNotification(change.Get());
    }
    EXPECT_TRUE(test::FileExists(made));
}

// The system's wizard itself: rundll32 runs the entry of appwiz.cpl that the wizard's command line
// names.
TEST(ShortcutWizard, TheSystemHasTheEntryTheWizardsCommandLineNames) {
    QUORL_SKIP_UNDER_WINE(
        "Wine's appwiz.cpl exports only CPlApplet, so rundll32 finds no NewLinkHere; Windows has the wizard");
    wchar_t system[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    // The module is only mapped to look up an export: with this flag its DllMain does not run and
    // the modules it depends on are not loaded.
    const common::UniqueModule module(LoadLibraryExW((std::wstring(system, length) + L"\\appwiz.cpl").c_str(), nullptr,
                                                     DONT_RESOLVE_DLL_REFERENCES));
    ASSERT_TRUE(module);
    // rundll32 takes a module and an entry as "appwiz.cpl,NewLinkHere" and looks the entry up by
    // name, so an export of that name is what the wizard's command line relies on.
    EXPECT_NE(reinterpret_cast<void*>(GetProcAddress(module.Get(), "NewLinkHere")), nullptr);
}

}  // namespace
}  // namespace quorl
