/*
 * Checks the text helpers that compare programs by path, the cache that says whether a program
 * opens a file type, and the resolution of a program or shortcut to its name, target and icon. A
 * cached query answers at once, provisionally if need be, and hands the lookup to a launcher. Most
 * cache tests pass a launcher that holds its tasks, so that they can compare the answers before
 * and after RunAll. ToolbarAppOpens gives -1 while the answer is unknown, 0 for no and 1 for yes.
 * The tests share one cache, so those that count queued lookups use made-up types or paths that no
 * earlier test has stored.
 */
#include "ui/popups/toolbar_app_cache.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <wrl/client.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "common/app_shell_info.h"

namespace quorl {
namespace {

using Microsoft::WRL::ComPtr;

// The extension starts at the last dot of the last path part, with either slash as separator. A
// dot that opens or ends the name gives none, yet "..b" gives ".b" because its last dot is not the
// first character.
TEST(ToolbarAppText, LowerExtension) {
    const struct {
        const wchar_t* path;
        const wchar_t* expected;
    } cases[] = {
        {L"X.TXT", L".txt"},         {L".exe", L""},         {L"name.", L""},
        {L"a.b.EXE", L".exe"},       {L"C:\\dir.d\\name", L""}, {L"C:\\dir/notes.Md", L".md"},
        {L"", L""},                  {L"C:\\a\\..b", L".b"},
    };
    for (const auto& c : cases) EXPECT_EQ(LowerExtension(c.path), c.expected) << c.path;
}

// The stem ends before the last dot unless that dot opens the name, so ".exe" stays whole while
// "name." loses its dot. A path that ends in a separator has neither stem nor name.
TEST(ToolbarAppText, FileStemAndFileNamePart) {
    const struct {
        const wchar_t* path;
        const wchar_t* stem;
        const wchar_t* name;
    } cases[] = {
        {L"a.b.exe", L"a.b", L"a.b.exe"},
        {L".exe", L".exe", L".exe"},
        {L"C:\\x\\name.", L"name", L"name."},
        {L"D:/Tools/Code.lnk", L"Code", L"Code.lnk"},
        {L"plain", L"plain", L"plain"},
        {L"C:\\x\\", L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileStem(c.path), c.stem) << c.path;
        EXPECT_EQ(FileNamePart(c.path), c.name) << c.path;
    }
}

TEST(ToolbarAppText, SameAppByPathOrFileName) {
    EXPECT_TRUE(PathListHasSameApp({L"D:\\Other\\code.exe"}, L"C:\\Tools\\Code.exe"));
    EXPECT_TRUE(PathListHasSameApp({L"x.exe", L"\\\\?\\C:\\Tools\\Code.exe"}, L"c:\\tools\\code.exe"));
    EXPECT_TRUE(PathListHasSameApp({L"\\\\?\\UNC\\srv\\share\\a.exe"}, L"\\\\SRV\\share\\a.exe"));
    EXPECT_FALSE(PathListHasSameApp({L"D:\\Other\\codex.exe", L"D:\\code.exe\\x.exe"}, L"C:\\Tools\\Code.exe"));
    EXPECT_FALSE(PathListHasSameApp({}, L"C:\\Tools\\Code.exe"));
    // A path that ends in a separator has no file name to match by.
    EXPECT_FALSE(PathListHasSameApp({L"D:\\y\\"}, L"C:\\x\\"));
}

// A launcher that keeps the tasks until the test runs them.
struct HeldTasks {
    std::vector<std::function<void()>> tasks;
    // The launcher captures this, so the HeldTasks object must outlive every copy of it.
    app::Launcher Launcher() {
        return [this](std::function<void()> task) { tasks.push_back(std::move(task)); };
    }
    void RunAll() {
        // The tasks are moved out before they run. One that launches another then appends to the
        // emptied member instead of the vector being walked, and the new task waits for the next
        // RunAll.
        std::vector<std::function<void()>> now;
        now.swap(tasks);
        for (auto& task : now) task();
    }
};

// An empty program stands for one not known yet and gives -1; an empty type or .lnk is a definite
// 0. Neither needs a task. ToolbarAppOpensNow has no third answer, so all three cases are false
// there.
TEST(ToolbarAppCache, VerdictRulesBeforeAnyLookup) {
    HeldTasks held;
    EXPECT_EQ(app::ToolbarAppOpens(L"", L".txt", nullptr, held.Launcher()), -1);
    EXPECT_EQ(app::ToolbarAppOpens(L"C:\\a.exe", L"", nullptr, held.Launcher()), 0);
    EXPECT_EQ(app::ToolbarAppOpens(L"C:\\a.exe", L".lnk", nullptr, held.Launcher()), 0);
    EXPECT_TRUE(held.tasks.empty());
    EXPECT_FALSE(app::ToolbarAppOpensNow(L"", L".txt"));
    EXPECT_FALSE(app::ToolbarAppOpensNow(L"C:\\a.exe", L""));
    EXPECT_FALSE(app::ToolbarAppOpensNow(L"C:\\a.exe", L".lnk"));
}

TEST(ToolbarAppCache, UnhandledTypeIsLookedUpOnceAndCachedEmpty) {
    HeldTasks held;
    const std::wstring type = L".quorlnohandler1";
    EXPECT_EQ(app::ToolbarAppOpens(L"C:\\a.exe", type, nullptr, held.Launcher()), -1);
    // Another program but the same type: lookups are kept by type, so the one already pending
    // serves both queries.
    EXPECT_EQ(app::ToolbarAppOpens(L"C:\\b.exe", type, nullptr, held.Launcher()), -1);
    ASSERT_EQ(held.tasks.size(), 1u);
    held.RunAll();
    EXPECT_EQ(app::ToolbarAppOpens(L"C:\\a.exe", type, nullptr, held.Launcher()), 0);
    EXPECT_TRUE(held.tasks.empty());
    app::ToolbarAppCache& cache = app::TheToolbarAppCache();
    // Held to the end of the test, so the queries come before it: a std::mutex cannot be locked
    // twice by the same thread.
    const std::lock_guard<std::mutex> lock(cache.mutex);
    // The count is checked before operator[] is used, which would itself insert a missing type. An
    // entry with an empty list means the lookup finished and found no program, unlike a type
    // without an entry.
    ASSERT_EQ(cache.openers.count(type), 1u);
    EXPECT_TRUE(cache.openers[type].empty());
    EXPECT_EQ(cache.pending_types.count(type), 0u);
}

TEST(ToolbarAppCache, DroppedTaskLeavesTheAnswerProvisional) {
    // Destroys each task without running it. Asking a second time must neither wait for the lost
    // task nor take its absence for a no.
    const app::Launcher drops = [](std::function<void()>) {};
    EXPECT_EQ(app::ToolbarAppOpens(L"C:\\a.exe", L".quorldropped", nullptr, drops), -1);
    EXPECT_EQ(app::ToolbarAppOpens(L"C:\\a.exe", L".quorldropped", nullptr, drops), -1);
    const app::ToolbarAppInfo info = app::ToolbarApp(L"C:\\Dropped\\Tool.exe", nullptr, drops);
    EXPECT_FALSE(info.resolved);
    EXPECT_FALSE(app::ToolbarApp(L"C:\\Dropped\\Tool.exe", nullptr, drops).resolved);
}

// The test prefix associates ".ini" (not ".txt") with its Notepad.
TEST(ToolbarAppCache, ATypeOpensWithItsAssociatedProgramByFileName) {
    const std::vector<std::wstring> openers = app::OpenWithHandlers(L".ini");
    ASSERT_FALSE(openers.empty()) << "the prefix associates no program with .ini";
    const std::wstring program = FileNamePart(openers.back());
    ASSERT_EQ(LowerExtension(program), L".exe");
    // Another folder, another case: still the same application.
    std::wstring upper = program;
    // Upper case in the program here and in ".INI" below shows that the query folds both before it
    // compares them.
    for (wchar_t& c : upper) c = static_cast<wchar_t>(towupper(c));
    EXPECT_TRUE(app::ToolbarAppOpensNow(L"C:\\Tools\\" + upper, L".INI"));
    EXPECT_FALSE(app::ToolbarAppOpensNow(L"C:\\Tools\\quorl-not-an-editor.exe", L".ini"));
    // The synchronous answer was stored: the asynchronous query finds it without a task.
    HeldTasks held;
    EXPECT_EQ(app::ToolbarAppOpens(L"D:\\Other\\" + program, L".ini", nullptr, held.Launcher()), 1);
    EXPECT_EQ(app::ToolbarAppOpens(L"D:\\Other\\quorl-not-an-editor.exe", L".ini", nullptr, held.Launcher()), 0);
    EXPECT_TRUE(held.tasks.empty());
}

TEST(ToolbarAppCache, ProvisionalRecordThenResolutionAndRepaint) {
    const HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // Empties the update region, so that the one found after RunAll can be put down to the
    // finished task.
    ValidateRect(window, nullptr);
    HeldTasks held;
    const std::wstring path = L"C:\\Quorl Missing\\Missing Tool.exe";
    const app::ToolbarAppInfo first = app::ToolbarApp(path, window, held.Launcher());
    EXPECT_FALSE(first.resolved);
    EXPECT_EQ(first.path, path);
    // A program that is no shortcut serves as its own target from the start, and its name is the
    // file stem until it is resolved.
    EXPECT_EQ(first.target, path);
    EXPECT_EQ(first.name, L"Missing Tool");
    EXPECT_EQ(first.icon, nullptr);
    // Asking again while the first lookup is pending must not queue a second task.
    EXPECT_FALSE(app::ToolbarApp(path, window, held.Launcher()).resolved);
    ASSERT_EQ(held.tasks.size(), 1u);
    RECT update{};
    EXPECT_FALSE(GetUpdateRect(window, &update, FALSE));
    held.RunAll();
    EXPECT_TRUE(GetUpdateRect(window, &update, FALSE));
    // Another spelling of the same path finds the stored record.
    const app::ToolbarAppInfo done = app::ToolbarApp(L"\\\\?\\c:\\quorl missing\\MISSING TOOL.EXE", window, held.Launcher());
    EXPECT_TRUE(done.resolved);
    // The record keeps the spelling of the first request, not the one used to find it. With no
    // program at that path the name stays the stem, and the record still counts as resolved.
    EXPECT_EQ(done.path, path);
    EXPECT_EQ(done.name, L"Missing Tool");
    EXPECT_TRUE(held.tasks.empty());
    DestroyWindow(window);
}

TEST(ToolbarAppCache, RepaintSkipsAWindowThatIsGone) {
    const HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    HeldTasks held;
    bool ran = false;
    // The window is the one to repaint after the task. It is destroyed before the task runs, yet
    // the task's own work must still be done.
    app::RunOnWorker(held.Launcher(), [&] { ran = true; }, window);
    DestroyWindow(window);
    held.RunAll();
    EXPECT_TRUE(ran);
}

bool SaveShortcut(const std::wstring& lnk, const std::wstring& target) {
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    bool saved = false;
    {
        // The inner block releases both pointers before CoUninitialize, since COM objects must not
        // outlive the apartment they were made in. The && chain stops at the first failing step,
        // so saved is true only once the file is written.
        ComPtr<IShellLinkW> link;
        ComPtr<IPersistFile> file;
        saved = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link))) &&
                SUCCEEDED(link->SetPath(target.c_str())) && SUCCEEDED(link.As(&file)) &&
                SUCCEEDED(file->Save(lnk.c_str(), TRUE));
    }
    // S_FALSE, for a thread already initialised, also counts as success and needs its own
    // CoUninitialize. A failure such as RPC_E_CHANGED_MODE must not be balanced, or it would undo
    // the initialisation of someone else.
    if (SUCCEEDED(init)) CoUninitialize();
    return saved;
}

TEST(ToolbarAppCache, ShortcutsResolveToTheirProgramButNotToAFolder) {
    test::TempDir dir;
    const std::wstring folder = dir.Child(L"Some Folder");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring program = dir.Child(L"tool.exe");
    ASSERT_TRUE(test::WriteBytes(program, "MZ"));
    const std::wstring to_folder = dir.Child(L"Folder Link.lnk");
    const std::wstring to_program = dir.Child(L"Code.lnk");
    ASSERT_TRUE(SaveShortcut(to_folder, folder));
    ASSERT_TRUE(SaveShortcut(to_program, program));

    const app::ToolbarAppInfo folder_app = app::ResolveToolbarApp(to_folder);
    EXPECT_TRUE(folder_app.resolved);
    // A shortcut to a folder ends up resolved but without a target. The query below treats that
    // empty target like an unknown program and answers -1.
    EXPECT_TRUE(folder_app.target.empty());
    EXPECT_EQ(folder_app.name, L"Folder Link");
    HeldTasks held;
    EXPECT_EQ(app::ToolbarAppOpens(folder_app.target, L".txt", nullptr, held.Launcher()), -1);

    const app::ToolbarAppInfo program_app = app::ResolveToolbarApp(to_program);
    EXPECT_EQ(program_app.target, program);
    // A shortcut keeps its own name.
    EXPECT_EQ(program_app.name, L"Code");
    // Its provisional record has no target yet.
    const app::ToolbarAppInfo provisional = app::ToolbarApp(to_program, nullptr, held.Launcher());
    EXPECT_FALSE(provisional.resolved);
    EXPECT_TRUE(provisional.target.empty());
    EXPECT_EQ(provisional.name, L"Code");
}

TEST(ToolbarAppCache, ResolvedProgramGetsADisplayFormTargetAndAnIcon) {
    wchar_t system[MAX_PATH] = {};
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    const std::wstring notepad = std::wstring(system) + L"\\notepad.exe";
    // The prefix goes in with the path but must not come out in the target, which is compared with
    // the plain form.
    const app::ToolbarAppInfo info = app::ResolveToolbarApp(L"\\\\?\\" + notepad);
    EXPECT_TRUE(info.resolved);
    EXPECT_EQ(info.target, notepad);
    EXPECT_FALSE(info.name.empty());
    // Asserted, because the lines below read through the pointer.
    ASSERT_NE(info.icon, nullptr);
    EXPECT_GE(info.icon->width, 16);
    EXPECT_LE(info.icon->width, 64);
    EXPECT_EQ(info.icon->pixels.size(), static_cast<size_t>(info.icon->width) * info.icon->height);
    // The icon cache hands out one object per location.
    EXPECT_EQ(app::LoadMenuIcon(notepad), info.icon);
    EXPECT_EQ(app::LoadMenuIcon(L""), nullptr);
    EXPECT_EQ(app::AppDisplayName(L""), L"");
    // Without a file to read a name from, the display name falls back to the stem.
    EXPECT_EQ(app::AppDisplayName(L"C:\\Quorl Missing\\not here.exe"), L"not here");
}

TEST(ToolbarAppCache, SuggestionsNeedTheShellsHandlers) {
    const std::vector<app::ToolbarAppSuggestion> found = app::SuggestToolbarApps({L".txt", L".lnk", L""}, {}, 2);
    // The list depends on the handlers registered on the machine, so an empty one skips the test
    // instead of failing it.
    if (found.empty()) GTEST_SKIP() << "SHAssocEnumHandlers finds no handlers on this system";
    EXPECT_LE(found.size(), 2u);
    for (const app::ToolbarAppSuggestion& s : found) {
        EXPECT_EQ(LowerExtension(s.path), L".exe");
        EXPECT_FALSE(s.name.empty());
    }
    // Excluding a suggestion by its file name leaves it out.
    const std::vector<app::ToolbarAppSuggestion> without =
        app::SuggestToolbarApps({L".txt"}, {L"Z:\\elsewhere\\" + FileNamePart(found[0].path)}, 2);
    for (const app::ToolbarAppSuggestion& s : without) EXPECT_FALSE(PathListHasSameApp({found[0].path}, s.path));
}

}  // namespace
}  // namespace quorl
