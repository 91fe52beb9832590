#pragma once

// The New menus and the items made from the "New" templates that Windows registers: the process's
// one list of templates and its loading, the New submenu of a folder's background menu, the menu of
// the toolbar's New button, and what choosing a template does (a file queued with the operations
// manager, the shortcut wizard, or the template's own command). The menus run on the UI thread; the
// list is shared by every window of the process.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/integration/new_templates.h"
#include "ui/popups/fluent_menu.h"

namespace quorl {

class AppState;

// The template list of the process, made on first use and gone at exit. The list and `loaded` are
// read and written under the mutex only; `loading` is exchanged so that one background load at a
// time runs.
struct NewTemplateCache {
    std::mutex mutex;
    std::vector<app::sysctx::NewTemplate> list;
    // The list has been filled once.
    bool loaded = false;
    // A background load has been started and has not ended.
    std::atomic<bool> loading{false};

    static NewTemplateCache& Instance();
};

// A copy of the template list. With `waitForLoad` a list never loaded is read from the registry on
// the calling thread first. Otherwise the call never waits: it starts a load on the window's worker
// pool unless one runs already, and returns the list as it stands (empty before the first load
// ended), so that a menu shows changes of the registry from the next menu on.
std::vector<app::sysctx::NewTemplate> NewTemplatesForMenu(AppState& state, bool waitForLoad);

// Inserts the New submenu into a folder's background menu, after the menu's own New folder (11) and
// New text document (12) entries (at the top when it has neither): the fixed New entries the menu
// does not show already, then the templates' entries. Nothing when the submenu would be empty. The
// submenu takes the separator after the entry before it.
void AddNewSubmenu(std::vector<ui::FluentMenuItem>& entries, const std::vector<app::sysctx::NewTemplate>& templates);

// The drop-down menu of the toolbar's New button, below the button: the fixed New entries and the
// templates (waiting for the list's first load), usable only in a folder items can be made in, and
// "Customize toolbar…" last.
void ShowNewMenu(AppState& state);

// Makes a new item of the template in the active pane's folder: the shortcut wizard for ".lnk", a
// file queued with the operations manager for a template file, data or an empty file, else the
// template's command with the new item's path. A program that cannot be started is told with an
// error toast. Nothing outside a folder items can be made in.
void CreateFromTemplate(AppState& state, const app::sysctx::NewTemplate& item);

// Starts the command line as it is (nothing expanded), in `workingFolder` when it is not empty,
// without waiting for the program. 0 when it started, else the system's error code.
DWORD RunCommandLine(const std::wstring& commandLine, const std::wstring& workingFolder);

// The handler of AppMessage::TemplateProgramFailed: the error toast of a template's program that
// could not be started from a folder on a share or a removable drive.
struct TemplateProgramFailure {
    DWORD error = 0;
};
void OnTemplateProgramFailed(AppState& state, const TemplateProgramFailure& failure);

// --- Seams for tests ------------------------------------------------------------------------------

// What RunCommandLine starts a program with: the system's CreateProcessW unless replaced. Returns the
// function it replaced; an empty one puts the system's back. Any thread.
using ProcessStarter = std::function<DWORD(const std::wstring& commandLine, const std::wstring& workingFolder)>;
ProcessStarter ReplaceProcessStarter(ProcessStarter starter);

// Where the list is read from (LoadNewTemplates unless replaced), and a call after each background
// load has stored its list. Each returns what it replaced; empty puts the default back.
using NewTemplateLoader = std::function<std::vector<app::sysctx::NewTemplate>()>;
NewTemplateLoader ReplaceNewTemplateLoader(NewTemplateLoader loader);
std::function<void()> ReplaceNewTemplatesLoadedHook(std::function<void()> hook);

// Empties the list and marks it never loaded, as at start. No background load may be running.
void ForgetNewTemplatesForTesting();

}  // namespace quorl
