#pragma once

// The tray's attribute query answered from a table, with every path it is asked recorded, so that
// tests can name the facts of items that exist nowhere and see which paths the tray asked about,
// and on which thread: workers ask too.

#include <windows.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/panes/tray.h"

namespace quorl::test {

class FakeTrayQuery {
public:
    struct Facts {
        DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
        uint64_t size = 0;
    };

    FakeTrayQuery() {
        const std::lock_guard lock(Mutex());
        Answers().clear();
        Asked().clear();
        Loud().clear();
        Threads().clear();
        FromDisk() = false;
        previous_ = app::ReplaceTrayAttributeQuery(&Query);
    }
    ~FakeTrayQuery() { app::ReplaceTrayAttributeQuery(previous_); }
    FakeTrayQuery(const FakeTrayQuery&) = delete;
    FakeTrayQuery& operator=(const FakeTrayQuery&) = delete;

    // The path exactly as the tray asks it (extended form); every other path is missing.
    void Answer(const std::wstring& path, Facts facts) {
        const std::lock_guard lock(Mutex());
        Answers()[path] = facts;
    }
    // Paths not in the table are then asked of the file system itself, still recorded.
    void AnswerOthersFromDisk() {
        const std::lock_guard lock(Mutex());
        FromDisk() = true;
    }
    // Read these while no worker asks any more.
    static const std::vector<std::wstring>& AskedPaths() { return Asked(); }
    // The paths asked on one thread, in order.
    static std::vector<std::wstring> AskedOn(DWORD thread) {
        const std::lock_guard lock(Mutex());
        std::vector<std::wstring> paths;
        for (size_t i = 0; i < Asked().size(); ++i) {
            if (Threads()[i] == thread) paths.push_back(Asked()[i]);
        }
        return paths;
    }
    // The paths that were asked while the asking thread still let critical-error boxes appear.
    static const std::vector<std::wstring>& AskedLoudly() { return Loud(); }

private:
    static BOOL Query(const wchar_t* path, WIN32_FILE_ATTRIBUTE_DATA* data) {
        const std::lock_guard lock(Mutex());
        Asked().emplace_back(path);
        Threads().push_back(GetCurrentThreadId());
        if ((GetThreadErrorMode() & SEM_FAILCRITICALERRORS) == 0) Loud().emplace_back(path);
        const auto found = Answers().find(path);
        if (found == Answers().end() && FromDisk()) return GetFileAttributesExW(path, GetFileExInfoStandard, data);
        if (found == Answers().end()) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return FALSE;
        }
        *data = {};
        data->dwFileAttributes = found->second.attributes;
        data->nFileSizeHigh = static_cast<DWORD>(found->second.size >> 32);
        data->nFileSizeLow = static_cast<DWORD>(found->second.size);
        return TRUE;
    }
    static std::map<std::wstring, Facts>& Answers() {
        static std::map<std::wstring, Facts> answers;
        return answers;
    }
    static std::vector<std::wstring>& Asked() {
        static std::vector<std::wstring> asked;
        return asked;
    }
    static std::vector<DWORD>& Threads() {
        static std::vector<DWORD> threads;
        return threads;
    }
    static bool& FromDisk() {
        static bool from_disk = false;
        return from_disk;
    }
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<std::wstring>& Loud() {
        static std::vector<std::wstring> loud;
        return loud;
    }

    app::TrayAttributeQuery previous_ = nullptr;
};

}  // namespace quorl::test
