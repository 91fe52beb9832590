#pragma once

// What the tests of the catalog's files and save threads share: a data folder of their own, a
// clock they move by hand, and readers of the files and of the runtime log.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "app/places/places_catalog.h"
#include "tests/app/places/catalog_data_folder.h"
#include "common/text_file.h"
#include "core/runtime_log.h"
#include "tests/support/temp_dir.h"

namespace quorl::test {

// A clock that moves only when the test says so. Every wait of a save thread is recorded with its
// deadline, so that a test can wait for a thread to settle instead of sleeping.
class ManualClock {
public:
    uint64_t Now() {
        std::lock_guard<std::mutex> hold(mutex_);
        return now_;
    }

    // Installs the clock; it must outlive the catalog.
    void Install(app::PlacesCatalog& catalog) {
        catalog.clock.now = [this] { return Now(); };
        catalog.clock.wait_until = [this](std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                                          uint64_t deadline, const std::function<bool()>& predicate) {
            {
                std::lock_guard<std::mutex> hold(mutex_);
                deadlines_.push_back(deadline);
            }
            seen_.notify_all();
            wake.wait(lock, [&] {
                if (!Opened()) return false;
                return predicate() || (deadline != app::CatalogClock::kNoDeadline && Now() >= deadline);
            });
        };
    }

    // Moves the clock, then wakes the thread that waits on `wake` under `mutex`.
    void Advance(uint64_t to, std::mutex& mutex, std::condition_variable& wake) {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            now_ = to;
        }
        { std::lock_guard<std::mutex> hold(mutex); }
        wake.notify_all();
    }

    // While closed, a thread that waits stays waiting whatever it waits for.
    void Close() {
        std::lock_guard<std::mutex> hold(mutex_);
        open_ = false;
    }
    void Open(std::mutex& mutex, std::condition_variable& wake) {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            open_ = true;
        }
        { std::lock_guard<std::mutex> hold(mutex); }
        wake.notify_all();
    }
    bool Opened() {
        std::lock_guard<std::mutex> hold(mutex_);
        return open_;
    }

    // Waits until a wait with a deadline began; false after ten seconds.
    bool WaitForTimedWait() {
        std::unique_lock<std::mutex> hold(mutex_);
        return seen_.wait_for(hold, std::chrono::seconds(10), [&] {
            for (const uint64_t deadline : deadlines_) {
                if (deadline != app::CatalogClock::kNoDeadline) return true;
            }
            return false;
        });
    }

    // Waits until at least `count` waits began; false after ten seconds.
    bool WaitForWaits(size_t count) {
        std::unique_lock<std::mutex> hold(mutex_);
        return seen_.wait_for(hold, std::chrono::seconds(10), [&] { return deadlines_.size() >= count; });
    }

    std::vector<uint64_t> Deadlines() {
        std::lock_guard<std::mutex> hold(mutex_);
        return deadlines_;
    }

private:
    std::mutex mutex_;
    std::condition_variable seen_;
    uint64_t now_ = 10000;
    bool open_ = true;
    std::vector<uint64_t> deadlines_;
};

inline std::wstring ReadWholeText(const std::wstring& path) {
    std::wstring text;
    ReadTextFile(path, text);
    return text;
}

inline bool PathExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The names in the folder, "." and ".." left out.
inline std::vector<std::wstring> FolderNames(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

// The runtime log of this test program, in a folder of its own, and how many of its lines hold
// both texts.
class CatalogEventLog {
public:
    static CatalogEventLog& Instance() {
        static CatalogEventLog log;
        return log;
    }
    size_t Count(const std::string& event, const std::string& field) {
        EXPECT_TRUE(diag::FlushRuntimeLog(10000));
        size_t count = 0;
        const std::wstring runtime = dir_.Child(L"Diagnostics\\Runtime");
        for (const std::wstring& name : FolderNames(runtime)) {
            if (name.find(L".critical.") != std::wstring::npos) continue;
            std::string bytes;
            if (!ReadBytes(runtime + L"\\" + name, bytes)) continue;
            size_t start = 0;
            while (start < bytes.size()) {
                size_t end = bytes.find('\n', start);
                if (end == std::string::npos) end = bytes.size();
                const std::string line = bytes.substr(start, end - start);
                if (line.find("\"" + event + "\"") != std::string::npos && line.find(field) != std::string::npos) ++count;
                start = end + 1;
            }
        }
        return count;
    }

private:
    CatalogEventLog() { EXPECT_TRUE(diag::StartRuntimeLog(dir_.Path(), "places_store_tests")); }
    // The log's files are closed before their folder is removed.
    ~CatalogEventLog() { diag::RuntimeLog::Instance().Stop(); }
    TempDir dir_;
};

}  // namespace quorl::test
