#include "app/commands/new_menu.h"

#include <objbase.h>

#include <cstddef>
#include <memory>
#include <utility>

#include "app/commands/command_availability.h"
#include "app/commands/command_dispatch.h"
#include "app/commands/file_operation_commands.h"
#include "app/commands/menu_builders.h"
#include "app/commands/menu_commands.h"
#include "app/commands/new_template_items.h"
#include "app/commands/selection_commands.h"
#include "app/commands/template_command_line.h"
#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "common/command_line.h"
#include "common/fill_text.h"
#include "common/owned_payload.h"
#include "common/path_text.h"
#include "common/unique_handle.h"
#include "core/ui_language.h"
#include "fs/drive_type.h"
#include "ops/transfer_utilities.h"

namespace quorl {

namespace {

using app::sysctx::NewTemplate;

constexpr uint32_t kNewFolderCommand = 11;
constexpr uint32_t kNewTextDocumentCommand = 12;
constexpr uint32_t kCustomizeToolbarCommand = 197;
constexpr int32_t kNewMenuText = 1101;
constexpr int32_t kNewItemFormatText = 2668;
constexpr int32_t kNewShortcutText = 2670;
constexpr int32_t kCustomizeToolbarText = 2657;
constexpr wchar_t kNewMenuGlyph[] = L"\uE710";

// The seams of the tests; read on the UI thread and on the worker pool alike.
struct NewMenuSeams {
    std::mutex mutex;
    ProcessStarter starter;
    NewTemplateLoader loader;
    std::function<void()> loadedHook;
};

NewMenuSeams& TheNewMenuSeams() {
    static NewMenuSeams seams;
    return seams;
}

std::vector<NewTemplate> LoadTemplatesNow() {
    NewMenuSeams& seams = TheNewMenuSeams();
    NewTemplateLoader loader;
    {
        const std::lock_guard<std::mutex> lock(seams.mutex);
        loader = seams.loader;
    }
    return loader ? loader() : LoadNewTemplates();
}

void NoteTemplatesLoaded() {
    NewMenuSeams& seams = TheNewMenuSeams();
    std::function<void()> hook;
    {
        const std::lock_guard<std::mutex> lock(seams.mutex);
        hook = seams.loadedHook;
    }
    if (hook) hook();
}

// Clears the loading flag when the background load ends, and also when the worker pool drops the
// task unrun (a pool that is stopping), so that a later menu starts the load again.
class TemplateLoadTicket {
public:
    explicit TemplateLoadTicket(NewTemplateCache& owner) : cache(owner) {}
    ~TemplateLoadTicket() { Finish(); }
    TemplateLoadTicket(const TemplateLoadTicket&) = delete;
    TemplateLoadTicket& operator=(const TemplateLoadTicket&) = delete;

    void Finish() {
        if (finished_) return;
        finished_ = true;
        cache.loading.store(false);
    }

    NewTemplateCache& cache;

private:
    bool finished_ = false;
};

void LoadTemplatesInBackground(TemplateLoadTicket& ticket) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    std::vector<NewTemplate> loaded = LoadTemplatesNow();
    {
        const std::lock_guard<std::mutex> lock(ticket.cache.mutex);
        ticket.cache.list = std::move(loaded);
        ticket.cache.loaded = true;
    }
    ticket.Finish();
    if (SUCCEEDED(com)) CoUninitialize();
    NoteTemplatesLoaded();
}

bool IsExtension(const std::wstring& extension, const wchar_t* other) {
    return CompareStringOrdinal(extension.c_str(), static_cast<int>(extension.size()), other, -1, TRUE) == CSTR_EQUAL;
}

std::wstring PathInFolder(const std::wstring& folder, const std::wstring& name) {
    if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) return folder + name;
    return folder + L'\\' + name;
}

// What a template hands to a program: the shortcut wizard, or the template's own command, started
// with the new item's path in the folder.
struct TemplateLaunch {
    bool wizard = false;
    // The folder as the programs get it, without a long-path prefix.
    std::wstring folder;
    std::wstring base;
    std::wstring extension;
    std::wstring command;
};

std::wstring ShortcutWizardCommandLine(const std::wstring& shortcutPath) {
    wchar_t system[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring folder = length > 0 && length < MAX_PATH ? std::wstring(system, length) : std::wstring();
    return QuoteCommandLineArgument(PathInFolder(folder, L"rundll32.exe")) + L" appwiz.cpl,NewLinkHere " +
           QuoteCommandLineArgument(shortcutPath);
}

// Names the new item, makes the empty shortcut the wizard fills in, and starts the program. 0 when
// it started or when the empty shortcut could not be made (then nothing is started); else the
// error of the start, after which no empty shortcut is left behind. Touches the folder, so it runs
// on the worker pool when the folder may be on a share or a removable drive.
DWORD LaunchTemplateProgram(const TemplateLaunch& launch) {
    const std::wstring path = PathInFolder(launch.folder, UniqueNewItemName(launch.folder, launch.base, launch.extension));
    if (!launch.wizard) return RunCommandLine(TemplateCommandLine(launch.command, path), launch.folder);
    {
        const common::UniqueFile created(
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!created) return 0;
    }
    const DWORD error = RunCommandLine(ShortcutWizardCommandLine(path), launch.folder);
    if (error != 0) DeleteFileW(path.c_str());
    return error;
}

void ShowTemplateProgramFailure(AppState& state, DWORD error) {
    state.toast.ShowError(state.hwnd, ui::PickLocalized(L"无法启动程序", L"The program could not be started"),
                          ops::SystemErrorText(static_cast<int32_t>(error)));
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

DWORD StartWithCreateProcess(const std::wstring& commandLine, const std::wstring& workingFolder) {
    // CreateProcessW may write into the line it is given.
    std::wstring line = commandLine;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &started)) {
        const DWORD error = GetLastError();
        return error != 0 ? error : ERROR_GEN_FAILURE;
    }
    const common::UniqueKernelHandle process(started.hProcess);
    const common::UniqueKernelHandle thread(started.hThread);
    return 0;
}

}  // namespace

NewTemplateCache& NewTemplateCache::Instance() {
    static NewTemplateCache cache;
    return cache;
}

std::vector<NewTemplate> NewTemplatesForMenu(AppState& state, bool waitForLoad) {
    NewTemplateCache& cache = NewTemplateCache::Instance();
    std::unique_lock<std::mutex> lock(cache.mutex);
    if (!cache.loaded && waitForLoad) {
        lock.unlock();
        std::vector<NewTemplate> loaded = LoadTemplatesNow();
        lock.lock();
        cache.list = loaded;
        cache.loaded = true;
        return loaded;
    }
    if (!cache.loading.exchange(true)) {
        // The copy below is taken before the load can store its list: the lock is held until then.
        auto ticket = std::make_shared<TemplateLoadTicket>(cache);
        state.workerPool.Post([ticket] { LoadTemplatesInBackground(*ticket); });
    }
    return cache.list;
}

void AddNewSubmenu(std::vector<ui::FluentMenuItem>& entries, const std::vector<NewTemplate>& templates) {
    size_t position = 0;
    bool hasFolder = false;
    bool hasDocument = false;
    for (size_t i = 0; i < entries.size(); ++i) {
        const uint32_t id = entries[i].id;
        if (id != kNewFolderCommand && id != kNewTextDocumentCommand) continue;
        position = i + 1;
        hasFolder = hasFolder || id == kNewFolderCommand;
        hasDocument = hasDocument || id == kNewTextDocumentCommand;
    }
    ui::FluentMenuItem submenu = MakeMenuItem(0, ui::LocalizedString(kNewMenuText), kNewMenuGlyph);
    for (ui::FluentMenuItem& entry : NewSubmenuEntries()) {
        if ((entry.id == kNewFolderCommand && hasFolder) || (entry.id == kNewTextDocumentCommand && hasDocument)) {
            continue;
        }
        submenu.submenu.push_back(std::move(entry));
    }
    AddTemplateItems(submenu.submenu, templates, true);
    if (submenu.submenu.empty()) return;
    submenu.submenu.back().separatorAfter = false;
    if (position > 0) {
        submenu.separatorAfter = entries[position - 1].separatorAfter;
        entries[position - 1].separatorAfter = false;
    }
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(position), std::move(submenu));
}

void ShowNewMenu(AppState& state) {
    if (!EnsureFluentMenu(state)) return;
    const D2D1_RECT_F button = state.renderer.NewButtonRect(static_cast<float>(state.compositor.width));
    POINT anchor{static_cast<LONG>(button.left), static_cast<LONG>(button.bottom)};
    if (state.hwnd != nullptr) ClientToScreen(state.hwnd, &anchor);

    const std::vector<NewTemplate> templates = NewTemplatesForMenu(state, true);
    const bool enabled = IsPlainFolderTab(state.activePane);
    std::vector<ui::FluentMenuItem> entries = NewSubmenuEntries();
    for (ui::FluentMenuItem& entry : entries) {
        entry.enabled = enabled && MenuCommandAvailable(static_cast<int32_t>(entry.id));
    }
    AddTemplateItems(entries, templates, enabled);
    entries.back().separatorAfter = true;
    // The customisation belongs to the toolbar, not to the folder: it is offered wherever the menu
    // opens, as long as the program can run it.
    entries.push_back(MakeMenuItem(kCustomizeToolbarCommand, ui::LocalizedString(kCustomizeToolbarText),
                                   std::wstring(), std::wstring(),
                                   MenuCommandAvailable(static_cast<int32_t>(kCustomizeToolbarCommand))));

    const uint32_t id = state.popupMenu->Popup(anchor, std::move(entries));
    if (id >= kFirstNewTemplateCommand && id - kFirstNewTemplateCommand < templates.size()) {
        CreateFromTemplate(state, templates[id - kFirstNewTemplateCommand]);
    } else if (id != 0 && id < kFirstNewTemplateCommand) {
        DispatchMenuCommand(state, static_cast<int32_t>(id));
    }
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

void CreateFromTemplate(AppState& state, const NewTemplate& item) {
    app::Tab* pane = state.activePane;
    if (!IsPlainFolderTab(pane)) return;
    const std::wstring shown = FillText(ui::LocalizedString(kNewItemFormatText), {item.displayName}, 0);
    TemplateLaunch launch;
    launch.wizard = IsExtension(item.extension, L".lnk");
    if (!launch.wizard) {
        if (item.command.empty() || !item.templatePath.empty() || !item.data.empty() || item.nullFile) {
            CreateTemplateFile(state, shown, item.extension, item.templatePath, item.data);
            return;
        }
        launch.base = shown;
        launch.extension = item.extension;
        launch.command = item.command;
    } else {
        launch.base = ui::LocalizedString(kNewShortcutText);
        launch.extension = L".lnk";
    }
    launch.folder = StripLongPathPrefix(pane->path);
    if (!fs::IsRemoteOrRemovablePath(pane->path)) {
        const DWORD error = LaunchTemplateProgram(launch);
        if (error != 0) ShowTemplateProgramFailure(state, error);
        return;
    }
    // A share that does not answer would hold the UI thread in the name check, the creation of the
    // empty shortcut or the start in that folder; a failure comes back as a message.
    const HWND window = state.hwnd;
    state.workerPool.Post([window, launch] {
        const DWORD error = LaunchTemplateProgram(launch);
        if (error == 0 || window == nullptr) return;
        auto failure = std::make_unique<TemplateProgramFailure>();
        failure->error = error;
        PostOwnedPayload(window, AppMessage::TemplateProgramFailed, std::move(failure));
    });
}

void OnTemplateProgramFailed(AppState& state, const TemplateProgramFailure& failure) {
    if (failure.error != 0) ShowTemplateProgramFailure(state, failure.error);
}

DWORD RunCommandLine(const std::wstring& commandLine, const std::wstring& workingFolder) {
    NewMenuSeams& seams = TheNewMenuSeams();
    ProcessStarter starter;
    {
        const std::lock_guard<std::mutex> lock(seams.mutex);
        starter = seams.starter;
    }
    return starter ? starter(commandLine, workingFolder) : StartWithCreateProcess(commandLine, workingFolder);
}

ProcessStarter ReplaceProcessStarter(ProcessStarter starter) {
    NewMenuSeams& seams = TheNewMenuSeams();
    const std::lock_guard<std::mutex> lock(seams.mutex);
    return std::exchange(seams.starter, std::move(starter));
}

NewTemplateLoader ReplaceNewTemplateLoader(NewTemplateLoader loader) {
    NewMenuSeams& seams = TheNewMenuSeams();
    const std::lock_guard<std::mutex> lock(seams.mutex);
    return std::exchange(seams.loader, std::move(loader));
}

std::function<void()> ReplaceNewTemplatesLoadedHook(std::function<void()> hook) {
    NewMenuSeams& seams = TheNewMenuSeams();
    const std::lock_guard<std::mutex> lock(seams.mutex);
    return std::exchange(seams.loadedHook, std::move(hook));
}

void ForgetNewTemplatesForTesting() {
    NewTemplateCache& cache = NewTemplateCache::Instance();
    const std::lock_guard<std::mutex> lock(cache.mutex);
    cache.list.clear();
    cache.loaded = false;
}

}  // namespace quorl
