/*
 * Finds the processes that hold files open and uses them to explain a failed operation.
 * ExplainLock works out from the failure message which path is meant, collects the files there and
 * passes them to FindLockHolders, which asks the Restart Manager and turns each process into a
 * LockHolder. EndProcess works later on such a snapshot, so it opens the process again by id and
 * compares its start time before ending it. Failures along the way give empty results, which read
 * the same as finding no holder.
 */
#include "ops/lock_holders.h"

#include <restartmanager.h>

#include <cwctype>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "common/unique_handle.h"

namespace quorl::ops {

namespace {

constexpr DWORD kLongPathChars = 32768;

// The Restart Manager session, ended on every way out.
class RestartSession {
public:
    // RmStartSession writes the session key into this buffer, which needs room for
    // CCH_RM_SESSION_KEY characters and a NUL. Only a session that did start is ended by the
    // destructor.
    RestartSession() {
        WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
        started_ = RmStartSession(&handle_, 0, key) == ERROR_SUCCESS;
    }
    ~RestartSession() {
        if (started_) RmEndSession(handle_);
    }
    RestartSession(const RestartSession&) = delete;
    RestartSession& operator=(const RestartSession&) = delete;

    bool Started() const { return started_; }
    DWORD Handle() const { return handle_; }

private:
    DWORD handle_ = 0;
    bool started_ = false;
};

std::vector<RM_PROCESS_INFO> RestartManagerList(const std::vector<std::wstring>& files) {
    std::vector<RM_PROCESS_INFO> list;
    const RestartSession session;
    if (!session.Started()) return list;
    // These are bare pointers into the caller's strings, which must stay unchanged until the files
    // are registered.
    std::vector<LPCWSTR> names;
    names.reserve(files.size());
    for (const std::wstring& file : files) names.push_back(file.c_str());
    if (RmRegisterResources(session.Handle(), static_cast<UINT>(names.size()), names.data(), 0, nullptr, 0, nullptr) !=
        ERROR_SUCCESS) {
        return list;
    }
    DWORD result = ERROR_MORE_DATA;
    UINT count = 0;
    // The size is learned by asking: count goes in as the room in the list and comes back as the
    // entries filled. With three holders the first call has no room and sets needed to 3, the list
    // grows to 5, and the second call fills 3. The two spare slots allow for processes that appear
    // between calls; a list that still outgrows its room after four calls is given up.
    for (int call = 0; call < 4; ++call) {
        UINT needed = 0;
        count = static_cast<UINT>(list.size());
        DWORD reasons = 0;
        result = RmGetList(session.Handle(), &needed, &count, list.empty() ? nullptr : list.data(), &reasons);
        if (result != ERROR_MORE_DATA) break;
        list.resize(needed + 2);
    }
    if (result != ERROR_SUCCESS) return {};
    // Cuts off the spare slots, which hold no process.
    list.resize(count);
    return list;
}

// The child a test names, in place of the Restart Manager's answer that Wine never gives.
void AddTestHolder(std::vector<RM_PROCESS_INFO>& list) {
    wchar_t text[32] = {};
    // For a value that does not fit, the call returns the size it needs, so a length of 32 or more
    // means that the text was not stored.
    const DWORD length = GetEnvironmentVariableW(L"QUORL_TEST_LOCK_HOLDERS", text, 32);
    if (length == 0 || length >= 32) return;
    wchar_t* end = nullptr;
    const unsigned long id = std::wcstoul(text, &end, 10);
    // The whole text must be one decimal number other than 0; "12x" is ignored.
    if (id == 0 || end == text || *end != L'\0') return;
    RM_PROCESS_INFO info{};
    info.Process.dwProcessId = id;
    info.ApplicationType = RmUnknownApp;
    const common::UniqueKernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    FILETIME exited{}, kernel{}, user{};
    // The real start time is needed for EndProcess to recognise the process later.
    if (process) GetProcessTimes(process.Get(), &info.Process.ProcessStartTime, &exited, &kernel, &user);
    list.push_back(info);
}

std::wstring ImagePath(uint32_t processId) {
    const common::UniqueKernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) return {};
    std::wstring image(kLongPathChars, L'\0');
    // Goes in as the size of the buffer and comes back as the length without the NUL.
    DWORD length = kLongPathChars;
    if (!QueryFullProcessImageNameW(process.Get(), 0, image.data(), &length)) return {};
    image.resize(length);
    return image;
}

std::wstring LastComponent(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

bool SameTextIgnoringCase(const std::wstring& a, const std::wstring& b) {
    // The lengths are passed, and the answer is compared with CSTR_EQUAL because a failed call
    // returns 0.
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

bool SameFolder(std::wstring a, std::wstring b) {
    while (!a.empty() && (a.back() == L'\\' || a.back() == L'/')) a.pop_back();
    while (!b.empty() && (b.back() == L'\\' || b.back() == L'/')) b.pop_back();
    // An empty folder matches nothing, not even another empty one, so an unknown folder is never
    // taken for the same.
    return !a.empty() && !b.empty() && SameTextIgnoringCase(a, b);
}

std::wstring TrimmedText(const std::wstring& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && std::iswspace(text[first])) ++first;
    while (last > first && std::iswspace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// The text after the last " | " of a failure message, trimmed.
std::wstring FailureTail(const std::wstring& message) {
    // "Copy failed | C:\a.txt" gives "C:\a.txt"; a message without the separator is used whole.
    const size_t bar = message.rfind(L" | ");
    return TrimmedText(bar == std::wstring::npos ? message : message.substr(bar + 3));
}

bool LooksLikePath(const std::wstring& text) {
    if (text.size() <= 2) return false;
    if (text.starts_with(L"\\\\")) return true;
    // The separator after the colon is required, so "C:\a" passes and the drive-relative "C:a"
    // does not.
    return std::iswalpha(text[0]) && text[1] == L':' && (text[2] == L'\\' || text[2] == L'/');
}

bool PathExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The files under the path that may be held: the file itself, or a folder's files found by a walk
// that never enters a linked folder.
std::vector<std::wstring> FilesToCheck(const std::wstring& path, size_t limit) {
    std::vector<std::wstring> files;
    if (path.empty() || limit == 0) return files;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return files;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        files.push_back(path);
        return files;
    }
    // A linked folder given as the path itself yields no files, in line with the walk below.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return files;
    std::error_code error;
    std::filesystem::recursive_directory_iterator walk(
        std::filesystem::path(path), std::filesystem::directory_options::skip_permission_denied, error);
    // The error code keeps the walk from throwing: an error ends it, and the files found so far
    // are still returned. The limit counts files only, not the folders passed through.
    for (const std::filesystem::recursive_directory_iterator end; !error && walk != end && files.size() < limit;
         walk.increment(error)) {
        const std::wstring entry = walk->path().wstring();
        const DWORD entryAttributes = GetFileAttributesW(entry.c_str());
        if (entryAttributes == INVALID_FILE_ATTRIBUTES) continue;
        if ((entryAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            // This has to come before the increment, which is the step that would enter the
            // folder.
            if ((entryAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) walk.disable_recursion_pending();
            continue;
        }
        files.push_back(entry);
    }
    return files;
}

bool IsExplainedFailure(HRESULT result) {
    // HRESULT is signed and these codes have the top bit set, so they are compared as unsigned
    // values.
    switch (static_cast<uint32_t>(result)) {
        case 0x80070005u:
        case 0x80070020u:
        case 0x80070021u:
        case 0x80070091u:
        case 0x800704C8u:
        case 0x80270021u:
        case 0x80270022u:
        case 0x80270027u:
        case 0x80270028u:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::wstring ProgramOwnFolder() {
    std::wstring module(kLongPathChars, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, module.data(), kLongPathChars);
    // A path that was cut short returns the full buffer size, so that length counts as a failure
    // too.
    if (length == 0 || length >= kLongPathChars) return {};
    module.resize(length);
    return FolderOf(module);
}

std::vector<LockHolder> FindLockHolders(const std::vector<std::wstring>& files, const std::wstring& ownFolder) {
    std::vector<LockHolder> holders;
    if (files.empty()) return holders;
    std::vector<RM_PROCESS_INFO> list = RestartManagerList(files);
    AddTestHolder(list);
    const DWORD ownId = GetCurrentProcessId();
    std::unordered_set<uint32_t> taken;
    for (const RM_PROCESS_INFO& info : list) {
        const uint32_t id = info.Process.dwProcessId;
        // The same process can be listed more than once; the first entry for an id wins.
        if (id == 0 || !taken.insert(id).second) continue;
        LockHolder holder;
        holder.processId = id;
        holder.startTime = info.Process.ProcessStartTime;
        holder.applicationName = info.strAppName;
        const std::wstring image = ImagePath(id);
        holder.programName = LastComponent(image);
        // These processes are listed so that the user sees them, but are not offered for ending.
        // The same goes for a program that runs from ownFolder; an empty ownFolder rules out none.
        if (id == ownId || id < 5 || info.ApplicationType == RmCritical || info.ApplicationType == RmService ||
            info.ApplicationType == RmExplorer) {
            holder.canEnd = false;
        } else {
            // A process whose image cannot be read cannot be told from a protected one: it is shown,
            // never offered for ending.
            holder.canEnd = !image.empty() && !SameFolder(FolderOf(image), ownFolder);
        }
        holders.push_back(std::move(holder));
    }
    return holders;
}

uint32_t LockHolder::EndProcess(uint32_t timeoutMs, uint32_t* error) const {
    if (error != nullptr) *error = 0;
    // The rule behind canEnd is enforced here again, whatever the caller offered.
    if (!canEnd || processId == 0 || processId == GetCurrentProcessId()) return kProcessNothingToEnd;
    const common::UniqueKernelHandle process(
        OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, processId));
    if (!process) {
        const DWORD failure = GetLastError();
        if (error != nullptr) *error = failure;
        // OpenProcess answers ERROR_INVALID_PARAMETER for an id that no process has, so the holder
        // has exited in the meantime.
        return failure == ERROR_INVALID_PARAMETER ? kProcessAlreadyGone : kProcessNotEnded;
    }
    // An exited process can still be opened while someone keeps a handle to it; a wait of zero
    // tells that case apart.
    if (WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0) return kProcessAlreadyGone;
    FILETIME created{}, exited{}, kernel{}, user{};
    // The id may have passed to a newer process since the holder was found; that one is not touched.
    if (!GetProcessTimes(process.Get(), &created, &exited, &kernel, &user) ||
        CompareFileTime(&created, &startTime) != 0) {
        return kProcessAlreadyGone;
    }
    if (!TerminateProcess(process.Get(), 1)) {
        if (error != nullptr) *error = GetLastError();
        return kProcessNotEnded;
    }
    // TerminateProcess returns before the process has exited, so only this wait shows whether its
    // files are released.
    return WaitForSingleObject(process.Get(), timeoutMs) == WAIT_OBJECT_0 ? kProcessEnded : kProcessDidNotExit;
}

std::wstring DescribeLockHolder(const LockHolder& holder) {
    // Application name "Editor", program "edit.exe" and id 42 give "Editor (edit.exe, PID 42)".
    // Without an application name the program stands in and is not repeated: "edit.exe (PID 42)".
    // With neither, "PID 42" is left.
    const std::wstring& name = holder.applicationName.empty() ? holder.programName : holder.applicationName;
    std::wstring details;
    if (!holder.programName.empty() && !SameTextIgnoringCase(holder.programName, name)) {
        details = holder.programName + L", ";
    }
    details += L"PID " + std::to_wstring(holder.processId);
    return name.empty() ? details : name + L" (" + details + L")";
}

LockReport ExplainLock(HRESULT result, const std::wstring& message, const std::vector<std::wstring>& sources,
                       const std::wstring& ownFolder, size_t fileLimit) {
    LockReport report;
    if (!IsExplainedFailure(result)) return report;
    const std::wstring tail = FailureTail(message);
    std::vector<std::wstring> files;
    // The end of the message is tried in order of certainty: as an existing full path, then as the
    // bare name of a source, then as the name of a file found under the sources.
    if (LooksLikePath(tail) && PathExists(tail)) {
        report.path = tail;
        files = FilesToCheck(tail, fileLimit);
    } else {
        const bool leafName = !tail.empty() && tail.find_first_of(L"\\/") == std::wstring::npos;
        if (leafName) {
            for (const std::wstring& source : sources) {
                if (SameTextIgnoringCase(LastComponent(source), tail)) {
                    report.path = source;
                    break;
                }
            }
        }
        if (!report.path.empty()) {
            files = FilesToCheck(report.path, fileLimit);
        } else {
            for (const std::wstring& source : sources) {
                if (files.size() >= fileLimit) break;
                // All sources share one limit: with a limit of 100 and 60 files found, the next
                // source may add 40.
                for (std::wstring& file : FilesToCheck(source, fileLimit - files.size())) files.push_back(std::move(file));
            }
            // A match here only names the path to report; all the files gathered are still checked
            // for holders.
            if (leafName) {
                for (const std::wstring& file : files) {
                    if (SameTextIgnoringCase(LastComponent(file), tail)) {
                        report.path = file;
                        break;
                    }
                }
            }
            if (report.path.empty() && !sources.empty()) report.path = sources.front();
        }
    }
    if (files.empty()) {
        report.path.clear();
        return report;
    }
    report.holders = FindLockHolders(files, ownFolder);
    // A path is reported only together with holders, so an empty path means that no lock was found
    // to explain the failure.
    if (report.holders.empty()) report.path.clear();
    return report;
}

}  // namespace quorl::ops
