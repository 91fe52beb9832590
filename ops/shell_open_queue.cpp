// The shell-open queue and its thread: opens, verbs, program starts, terminals, registry command
// lines, the Open With dialog and property sheets, one after the other away from the windows.

#include "ops/shell_open_queue.h"

#include <shlobj.h>

#include <cstdio>
#include <thread>
#include <utility>

#include "common/path_text.h"
#include "core/runtime_log.h"
#include "core/ui_language.h"
#include "ops/com_apartment.h"
#include "ops/command_text.h"
#include "ops/ops_manager.h"
#include "ops/program_lookup.h"
#include "ops/transfer_utilities.h"

namespace quorl::ops {

namespace {

// Builds the sentence, then the target on a line of its own if there is one, then the system's
// message with the code. Error 2 with a target gives three lines, the last ending in " (2)".
std::wstring FailureBoxText(const wchar_t* chinese, const wchar_t* english, const std::wstring* target,
                            uint32_t error) {
    std::wstring text = ui::PickLocalized(chinese, english);
    text += L'\n';
    if (target != nullptr) text += *target + L'\n';
    return text + SystemMessageText(error) + L" (" + std::to_wstring(error) + L")";
}

// Folds A to Z alone and leaves other letters as they are, so the result doesn't depend on the
// user's locale.
wchar_t FoldAscii(wchar_t ch) { return ch >= L'A' && ch <= L'Z' ? static_cast<wchar_t>(ch - L'A' + L'a') : ch; }

// Only the task's side is folded, so `name` must be passed in lower case; an upper-case letter in
// it could never match.
bool TaskIs(const std::wstring& task, std::wstring_view name) {
    if (task.size() != name.size()) return false;
    for (size_t i = 0; i < task.size(); ++i) {
        if (FoldAscii(task[i]) != name[i]) return false;
    }
    return true;
}

// A tick of 0 means the entry was never stamped; it gives 0 instead of the whole uptime.
uint64_t TicksSince(uint64_t tick) { return tick == 0 ? 0 : GetTickCount64() - tick; }

// The full path of a program named by its file alone, from where the system keeps programs.
std::wstring ProgramFromSystem(const std::wstring& name) {
    std::wstring path;
    return ResolveExecutable(name, path) ? path : std::wstring();
}

// Tries SHOpenWithDialog first and the "openas" verb when that fails. If both fail, the only trace
// is a debugger line; nothing goes to ReportShellFailure. `path` has to stay alive throughout,
// since both structures point into it.
void ShowOpenWithDialog(const QueueEntry& task, HWND owner) {
    const std::wstring path = StripLongPathPrefix(task.path);
    OPENASINFO info{};
    info.pcszFile = path.c_str();
    info.pcszClass = nullptr;
    info.oaifInFlags = OAIF_ALLOW_REGISTRATION | OAIF_REGISTER_EXT | OAIF_EXEC;
    const uint64_t shown = GetTickCount64();
    const HRESULT result = SHOpenWithDialog(owner, &info);
    if (task.queuedTick != 0) {
        char text[128];
        std::snprintf(text, sizeof(text), "Quorl: open-with queued %llu ms, dialog %llu ms\n",
                      static_cast<unsigned long long>(shown - task.queuedTick),
                      static_cast<unsigned long long>(GetTickCount64() - shown));
        OutputDebugStringA(text);
    }
    // A user who closes the dialog has answered it; without this test the fallback would ask a
    // second time.
    if (SUCCEEDED(result) || result == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return;
    SHELLEXECUTEINFOW fallback{};
    fallback.cbSize = sizeof(fallback);
    fallback.fMask = SEE_MASK_INVOKEIDLIST;
    fallback.hwnd = owner;
    fallback.lpVerb = L"openas";
    fallback.lpFile = path.c_str();
    fallback.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&fallback)) return;
    wchar_t text[1200];
    std::swprintf(text, sizeof(text) / sizeof(text[0]),
                  L"Quorl: open-with failed for %ls (SHOpenWithDialog 0x%08lX, shell error %lu)\n", path.c_str(),
                  static_cast<unsigned long>(result), static_cast<unsigned long>(GetLastError()));
    OutputDebugStringW(text);
}

// Asks for the property sheet directly, then through the "properties" verb. As with the Open With
// dialog, a double failure is written to the debugger output only.
void ShowItemProperties(const std::wstring& item, HWND owner) {
    const std::wstring path = StripLongPathPrefix(item);
    if (SHObjectProperties(owner, SHOP_FILEPATH, path.c_str(), nullptr)) return;
    SHELLEXECUTEINFOW fallback{};
    fallback.cbSize = sizeof(fallback);
    // The queue thread that calls this has no message loop of its own; SEE_MASK_NOASYNC keeps the
    // shell from leaving part of the launch for after the return.
    fallback.fMask = SEE_MASK_INVOKEIDLIST | SEE_MASK_NOASYNC;
    fallback.lpVerb = L"properties";
    fallback.lpFile = path.c_str();
    fallback.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&fallback)) return;
    wchar_t text[1200];
    std::swprintf(text, sizeof(text) / sizeof(text[0]), L"Quorl: SHObjectProperties failed for %ls (error %lu)\n",
                  path.c_str(), static_cast<unsigned long>(GetLastError()));
    OutputDebugStringW(text);
}

}  // namespace

// Works on the text alone and asks no file system. The prefix is set aside so that its backslashes
// are not taken for separators, and is put back at the end: "C:\a.txt" gives "C:\", and
// "\\srv\share\a" gives "\\srv\share".
std::wstring ParentFolderPath(const std::wstring& path) {
    std::wstring text = path;
    while (text.size() > 1 && (text.back() == L'\\' || text.back() == L'/')) text.pop_back();
    std::wstring prefix;
    // Longest first, because each prefix begins with the ones after it. Were "\\" tried first,
    // "\\?\UNC\srv\share" would keep "?\UNC\" as part of its path.
    for (const wchar_t* candidate : {L"\\\\?\\UNC\\", L"\\\\?\\", L"\\\\"}) {
        if (text.starts_with(candidate)) {
            prefix = candidate;
            break;
        }
    }
    const std::wstring rest = text.substr(prefix.size());
    const size_t slash = rest.find_last_of(L"\\/");
    // Without a parent the path comes back as it was given, trailing backslash included: "C:\" was
    // trimmed to "C:", holds no separator and returns as "C:\".
    if (slash == std::wstring::npos || slash == 0) return path;
    std::wstring parent = rest.substr(0, slash);
    // A bare "C:" means the current folder of that drive, so the root needs its backslash.
    if (parent.size() == 2 && parent[1] == L':') parent += L'\\';
    return prefix + parent;
}

// The folder a program is started in, or empty when there is none to give: a name under three
// characters, a "::" shell name, a text without a separator, or a folder that can't be found on
// disk. Unlike ParentFolderPath it doesn't trim the end, so "C:\dir\" gives "C:\dir" itself.
std::wstring ShellOpenWorkingFolder(const std::wstring& path) {
    const std::wstring shown = StripLongPathPrefix(path);
    if (shown.size() < 3 || shown.compare(0, 2, L"::") == 0) return {};
    const size_t slash = shown.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return {};
    std::wstring folder = shown.substr(0, slash);
    if (folder.size() == 2 && folder[1] == L':') folder += L'\\';
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return {};
    return folder;
}

// Opens on the calling thread without the queue, through the given function. The empty verb asks
// for the default action; a null function is refused before anything is started.
uint32_t ShellOpenDefault(const std::wstring& path, HWND owner, ShellExecuteCall execute) {
    if (execute == nullptr) return ERROR_INVALID_PARAMETER;
    ProcessLaunchApi api;
    api.shellExecute = execute;
    return ShellExecuteVerb(path, std::wstring(), std::wstring(), ShellOpenWorkingFolder(path), owner, api).error;
}

std::wstring OpenFailureText(uint32_t error) {
    return FailureBoxText(L"无法使用默认应用打开此文件。", L"Could not open this file with its default application.",
                          nullptr, error);
}

std::wstring StartFailureText(const std::wstring& program, uint32_t error) {
    return FailureBoxText(L"无法完成此打开操作。", L"Could not complete this open operation.", &program, error);
}

std::wstring TerminalFailureText(uint32_t error) {
    return FailureBoxText(L"无法打开终端。", L"Could not open the terminal.", nullptr, error);
}

std::wstring CommandFailureText(uint32_t error) {
    return FailureBoxText(L"无法启动此菜单命令。", L"Could not launch this menu command.", nullptr, error);
}

// Compares the file name after the last separator, in any ASCII case. Without a separator the
// whole text is compared, so both "wt.exe" and "C:\Tools\WT.EXE" match, while "wt" does not.
bool IsWindowsTerminal(const std::wstring& program) {
    const size_t slash = program.find_last_of(L"\\/");
    return TaskIs(program.substr(slash == std::wstring::npos ? 0 : slash + 1), L"wt.exe");
}

// Windows Terminal gets the folder through its arguments, with the caller's own arguments after
// it; any other program keeps its arguments unchanged. The separating space is added only if
// TerminalArguments returned something, so a refused folder leaves no leading blank.
ProgramStart ProgramStartFor(const std::wstring& program, const std::wstring& folder, const std::wstring& arguments) {
    ProgramStart start{program, arguments, folder};
    if (!folder.empty() && IsWindowsTerminal(program)) {
        start.arguments = TerminalArguments(folder);
        if (!arguments.empty()) start.arguments += (start.arguments.empty() ? L"" : L" ") + arguments;
    }
    return start;
}

// --- Queueing --------------------------------------------------------------------------------------

void OpsManager::QueueOpen(const std::wstring& path) {
    QueueEntry task;
    task.path = path;
    QueueShellOpen(std::move(task), false);
}

void OpsManager::QueueShellVerb(const std::wstring& path, const std::wstring& verb) {
    QueueEntry task;
    task.path = path;
    task.task = verb;
    // Goes to the front of the queue, ahead of opens that still wait; a task already running is
    // not interrupted.
    QueueShellOpen(std::move(task), true);
}

void OpsManager::QueueOpenWith(const std::wstring& program, const std::wstring& folder, const std::wstring& arguments) {
    if (program.empty()) return;
    const ProgramStart start = ProgramStartFor(program, folder, arguments);
    QueueEntry task;
    task.path = folder;
    task.program = program;
    // The "__terminal" mark chooses the branch of RunShellOpenTask that checks the folder again
    // and words a failure as one of the terminal.
    task.task = IsWindowsTerminal(program) ? L"__terminal" : L"open";
    task.arguments = start.arguments;
    QueueShellOpen(std::move(task), false);
}

void OpsManager::QueueOpenFrom(const std::wstring& program, const std::wstring& path) {
    if (program.empty()) return;
    QueueEntry task;
    // The file itself travels as a quoted argument, so `path` is free to carry the folder the
    // program starts in.
    task.path = ParentFolderPath(path);
    task.program = program;
    task.task = L"open";
    task.arguments = QuoteCommandLineArgument(StripLongPathPrefix(path));
    QueueShellOpen(std::move(task), false);
}

void OpsManager::QueueOpenTerminal(const std::wstring& folder) {
    QueueEntry task;
    task.path = folder;
    // A bare file name, which StartResolvedProgram turns into a full path when the task runs, not
    // now.
    task.program = L"wt.exe";
    task.task = L"__terminal";
    task.arguments = TerminalArguments(folder);
    QueueShellOpen(std::move(task), false);
}

void OpsManager::QueueCommandLine(const std::wstring& commandTemplate, const std::wstring& path) {
    std::wstring commandLine = ExpandCommandTemplate(commandTemplate, path);
    if (commandLine.empty()) return;
    QueueEntry task;
    task.path = ParentFolderPath(path);
    // For this kind of task `program` holds the whole expanded command line, not a program's path.
    // An expansion that comes out empty queues nothing.
    task.program = std::move(commandLine);
    task.task = L"__cmdline";
    QueueShellOpen(std::move(task), false);
}

void OpsManager::QueueProperties(const std::wstring& path) {
    QueueEntry task;
    task.path = path;
    task.task = L"properties";
    QueueShellOpen(std::move(task), true);
}

// A single path takes the QueueProperties way and so goes to the front; several go to the back as
// one task, whose `pathList` of two or more makes RunShellOpenTask show one combined sheet.
void OpsManager::QueueMultiProperties(const std::vector<std::wstring>& paths) {
    if (paths.empty()) return;
    if (paths.size() == 1) {
        QueueProperties(paths.front());
        return;
    }
    QueueEntry task;
    task.path = paths.front();
    task.pathList = paths;
    task.task = L"properties";
    QueueShellOpen(std::move(task), false);
}

void OpsManager::QueueShellOpen(QueueEntry task, bool atFront) {
    uint64_t sequence = 0;
    size_t queued = 0;
    // These facts are read before the task is moved into the queue, because the log line below is
    // written from them when the task is gone.
    const bool defaultVerb = task.task.empty();
    const bool explicitApp = !task.program.empty();
    const size_t pathChars = task.path.size();
    {
        std::lock_guard lock(shellMutex_);
        // Once accepting has stopped, new tasks are dropped without a report; those already queued
        // are still carried out.
        if (!shellAccepting_) return;
        task.sequence = sequence = NextSequence();
        task.queuedTick = GetTickCount64();
        if (atFront) {
            shellQueue_.push_front(std::move(task));
        } else {
            shellQueue_.push_back(std::move(task));
        }
        queued = shellQueue_.size();
    }
    // Written after the lock is released. The thread may have taken the task by then, so this
    // event can follow the task's own events in the log; the sequence number ties them together.
    diag::RecordEvent("shell_open_queued",
                      {{"task", sequence},
                       {"default_verb", defaultVerb ? 1u : 0u},
                       {"explicit_app", explicitApp ? 1u : 0u},
                       {"path_chars", pathChars},
                       {"queue_size", queued}},
                      0);
    shellWake_.notify_one();
}

std::vector<QueueEntry> OpsManager::QueuedShellOpens() const {
    std::lock_guard lock(shellMutex_);
    return std::vector<QueueEntry>(shellQueue_.begin(), shellQueue_.end());
}

// Takes effect with the next task taken from the queue, since ShellOpenThread copies the functions
// under this lock. An empty function brings back the built-in way, as for the two setters below.
void OpsManager::SetShellOpenFunction(ShellOpenFunction function) {
    std::lock_guard lock(shellMutex_);
    shellOpen_ = std::move(function);
}

void OpsManager::SetProgramStartFunction(ProgramStartFunction function) {
    std::lock_guard lock(shellMutex_);
    programStart_ = std::move(function);
}

void OpsManager::SetProgramLookupFunction(ProgramLookupFunction function) {
    std::lock_guard lock(shellMutex_);
    programLookup_ = std::move(function);
}

// Without a value, the thread uses SystemProcessLaunchApi.
void OpsManager::SetProcessLaunchApi(std::optional<ProcessLaunchApi> api) {
    std::lock_guard lock(shellMutex_);
    launchApi_ = api;
}

// Empties the list while reading it, so each failure is handed out once.
std::vector<std::wstring> OpsManager::TakeShellFailures() {
    std::lock_guard lock(statusMutex_);
    return std::exchange(shellFailures_, {});
}

// With a notify function set, the text is stored for TakeShellFailures and the window is told.
// Without one, the message box holds up the calling thread, and so the queue, until it is closed.
void OpsManager::ReportShellFailure(const std::wstring& text) {
    bool queued = false;
    {
        std::lock_guard lock(statusMutex_);
        if (notify_) {
            shellFailures_.push_back(text);
            queued = true;
        }
    }
    if (queued) {
        // Called after the lock is released, because the receiver fetches the text with
        // TakeShellFailures, which takes statusMutex_ too.
        Notify();
        return;
    }
    // No window takes reports: the box stands alone, so that it belongs to no other thread's window.
    MessageBoxW(nullptr, text.c_str(), L"Quorl", MB_OK | MB_ICONERROR);
}

// --- The thread ----------------------------------------------------------------------------------------

void OpsManager::ShellOpenThread() {
    const ComApartment apartment;
    for (;;) {
        QueueEntry task;
        ShellOpenTools tools;
        {
            std::unique_lock lock(shellMutex_);
            shellWake_.wait(lock, [this] { return !shellQueue_.empty() || !shellAccepting_; });
            // What was queued before the stop is still carried out; the user asked for it.
            if (shellQueue_.empty()) return;
            task = std::move(shellQueue_.front());
            shellQueue_.pop_front();
            // Copied under the lock, so a setter called during a task changes the next one and not
            // the one running.
            tools.open = shellOpen_;
            tools.start = programStart_;
            tools.lookup = programLookup_;
            tools.launch = launchApi_ ? *launchApi_ : SystemProcessLaunchApi();
        }
        HWND owner = ownerWindow.load();
        // A window that was closed since the task was queued can't own a dialog, so the foreground
        // window takes its place; that may be null as well.
        if (owner == nullptr || !IsWindow(owner)) owner = GetForegroundWindow();
        // Runs without the lock, so windows can go on queueing while a dialog or a slow start
        // holds this thread.
        RunShellOpenTask(task, owner, tools, apartment.Result());
    }
}

// Changes `start`: a bare program name is replaced by the full path found for it. A failed lookup
// ends here with ERROR_FILE_NOT_FOUND and starts nothing.
LaunchResult OpsManager::StartResolvedProgram(ProgramStart& start, HWND owner, const ShellOpenTools& tools) {
    if (IsBareProgramName(start.program)) {
        // A program named by its file name alone is looked for only where the system keeps it,
        // never in the working folder.
        start.program = tools.lookup ? tools.lookup(start.program) : ProgramFromSystem(start.program);
        if (start.program.empty()) return LaunchResult{ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND, false};
    }
    if (tools.start) {
        const uint32_t error = tools.start(start, owner);
        return LaunchResult{error, error, false};
    }
    return LaunchProgram(start.program, start.arguments, start.folder, owner, tools.launch);
}

// Sorts a task by its name. The internal marks and the dialogs come first and return on their own,
// so "__terminal" or "__cmdline" is never handed to the shell as a verb; what is left is a program
// start, a default open or a plain verb.
void OpsManager::RunShellOpenTask(const QueueEntry& task, HWND owner, const ShellOpenTools& tools, HRESULT comResult) {
    const uint64_t begun = GetTickCount64();
    const uint64_t seq = task.sequence;
    if (TaskIs(task.task, L"__terminal")) {
        ProgramStart start{task.program, task.arguments, StripLongPathPrefix(task.path)};
        // The folder went into the terminal's arguments when the task was queued; one it refuses
        // there must not open the terminal somewhere else.
        const LaunchResult launch = !task.path.empty() && TerminalArguments(task.path).empty()
                                        ? LaunchResult{ERROR_INVALID_NAME, ERROR_INVALID_NAME, false}
                                        : StartResolvedProgram(start, owner, tools);
        diag::RecordEvent("terminal_launch_result",
                          {{"task", seq},
                           {"open_error", launch.firstError},
                           {"error", launch.error},
                           {"cancelled", launch.error == ERROR_CANCELLED ? 1u : 0u},
                           {"elevation_requested", launch.elevationRequested ? 1u : 0u},
                           {"elapsed_ms", GetTickCount64() - begun}},
                          0);
        // ERROR_CANCELLED is the user's own refusal, for example of an elevation prompt, so it is
        // recorded but not shown.
        if (launch.error != 0 && launch.error != ERROR_CANCELLED) ReportShellFailure(TerminalFailureText(launch.error));
        return;
    }
    if (TaskIs(task.task, L"__cmdline")) {
        const LaunchResult launch = LaunchCommandLine(task.program, task.path, owner, tools.launch);
        diag::RecordEvent("shell_command_result",
                          {{"task", seq},
                           {"create_error", launch.firstError},
                           {"error", launch.error},
                           {"elevation_requested", launch.elevationRequested ? 1u : 0u},
                           {"elapsed_ms", GetTickCount64() - begun}},
                          0);
        if (launch.error != 0 && launch.error != ERROR_CANCELLED) ReportShellFailure(CommandFailureText(launch.error));
        return;
    }
    if (TaskIs(task.task, L"openas") || TaskIs(task.task, L"openwith")) {
        ShowOpenWithDialog(task, owner);
        return;
    }
    if (TaskIs(task.task, L"properties")) {
        if (task.pathList.size() >= 2) {
            // The thread gets its own copy of the list, since the task ends with this turn of the
            // loop. It is detached, so the queue moves on while the sheet is open and a stop
            // doesn't wait for it.
            std::thread(ShowMultiFileProperties, task.pathList).detach();
        } else {
            ShowItemProperties(task.path, owner);
        }
        return;
    }
    const bool defaultVerb = task.task.empty();
    const bool explicitApp = !task.program.empty();
    diag::RecordEvent("shell_open_begin",
                      {{"task", seq},
                       {"default_verb", defaultVerb ? 1u : 0u},
                       {"explicit_app", explicitApp ? 1u : 0u},
                       {"queue_ms", TicksSince(task.queuedTick)},
                       {"com_hresult", static_cast<uint32_t>(comResult)}},
                      0);
    uint32_t error = 0;
    uint32_t processId = 0;
    uint32_t mask = 0;
    // A named program wins over everything else, and a replaced open function serves the default
    // verb alone. Only the last way fills in the process id and the mask; otherwise both are
    // recorded as 0.
    if (explicitApp) {
        ProgramStart start{task.program, task.arguments, StripLongPathPrefix(task.path)};
        error = StartResolvedProgram(start, owner, tools).error;
    } else if (defaultVerb && tools.open) {
        error = tools.open(task.path, owner);
    } else {
        const ShellExecuteResult launch =
            ShellExecuteVerb(task.path, task.task, task.arguments, ShellOpenWorkingFolder(task.path), owner, tools.launch);
        error = launch.error;
        processId = launch.processId;
        mask = launch.mask;
    }
    diag::RecordEvent("shell_open_result",
                      {{"task", seq},
                       {"default_verb", defaultVerb ? 1u : 0u},
                       {"explicit_app", explicitApp ? 1u : 0u},
                       {"error", error},
                       {"cancelled", error == ERROR_CANCELLED ? 1u : 0u},
                       {"process_id", processId},
                       {"shell_mask", mask},
                       {"elapsed_ms", GetTickCount64() - begun}},
                      0);
    if (error == 0 || error == ERROR_CANCELLED) return;
    // A default open gets the text about the default application, even if a program was named. The
    // other text shows the program, or the path when only a verb was given.
    ReportShellFailure(defaultVerb ? OpenFailureText(error)
                                   : StartFailureText(explicitApp ? task.program : StripLongPathPrefix(task.path),
                                                      error));
}

}  // namespace quorl::ops
