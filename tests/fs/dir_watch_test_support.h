#pragma once

// What the watch tests share: a log of delivered batches, a recorder of the pauses a watch asks for,
// bounded waiting, and change records laid out as the system writes them.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "common/utf8.h"
#include "fs/dir_notify_event.h"
#include "fs/dir_watch.h"
#include "fs/dir_watch_set.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl::test::watch {

using quorl::test::Narrow;

}  // namespace quorl::test::watch

namespace quorl::fs {

inline bool operator==(const DirNotifyEvent& a, const DirNotifyEvent& b) {
    return a.action == b.action && a.name == b.name && a.old_name == b.old_name;
}

inline void PrintTo(const DirNotifyEvent& e, std::ostream* os) {
    *os << "{" << e.action << ", \"" << quorl::test::watch::Narrow(e.name) << "\", \""
        << quorl::test::watch::Narrow(e.old_name) << "\"}";
}

}  // namespace quorl::fs

namespace quorl::test::watch {

using namespace std::chrono_literals;
using quorl::fs::DirNotifyEvent;
using quorl::fs::DirWatch;
using quorl::fs::DirWatchEnvironment;
using quorl::fs::DirWatchSet;

inline DirNotifyEvent Ev(uint32_t action, const wchar_t* name, const wchar_t* old_name = nullptr) {
    return DirNotifyEvent{action, name, old_name != nullptr ? std::wstring(old_name) : std::wstring()};
}

// Generous: a loaded machine running Wine may take a while to deliver a change.
inline constexpr auto kTimeout = 20s;

template <typename Predicate>
bool WaitUntil(Predicate predicate, std::chrono::milliseconds timeout = kTimeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline) return predicate();
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

struct Batch {
    std::wstring folder;
    bool reset = false;
    std::vector<DirNotifyEvent> events;
};

// What a watch's callback received, in order; shared with the callback so that a thread winding
// down can never reach a destroyed log.
class BatchLog {
public:
    DirWatch::Callback WatchCallback(const std::shared_ptr<BatchLog>& self) {
        return [self](bool reset, std::vector<DirNotifyEvent> events) {
            self->Push({std::wstring(), reset, std::move(events)});
        };
    }
    static DirWatchSet::Callback SetCallback(const std::shared_ptr<BatchLog>& self) {
        return [self](const std::wstring& folder, bool reset, std::vector<DirNotifyEvent> events) {
            self->Push({folder, reset, std::move(events)});
        };
    }

    void Push(Batch batch) {
        std::function<void()> hook;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            batches_.push_back(std::move(batch));
            hook = on_batch_;
        }
        if (hook) hook();
    }
    // Runs on the watch thread after every batch, inside the callback.
    void SetHook(std::function<void()> hook) {
        std::lock_guard<std::mutex> lock(mutex_);
        on_batch_ = std::move(hook);
    }

    std::vector<Batch> Batches() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return batches_;
    }
    size_t Size() const { return Batches().size(); }
    size_t Resets() const {
        const auto all = Batches();
        return static_cast<size_t>(std::count_if(all.begin(), all.end(), [](const Batch& b) { return b.reset; }));
    }
    // The events of the plain batches, in delivery order.
    std::vector<DirNotifyEvent> Events() const {
        std::vector<DirNotifyEvent> all;
        for (const Batch& b : Batches()) {
            if (!b.reset) all.insert(all.end(), b.events.begin(), b.events.end());
        }
        return all;
    }
    bool HasEvent(const DirNotifyEvent& wanted) const {
        const auto all = Events();
        return std::find(all.begin(), all.end(), wanted) != all.end();
    }
    // True when `wanted` appears in the delivered events in this order, other events between.
    bool HasSubsequence(const std::vector<DirNotifyEvent>& wanted) const {
        size_t next = 0;
        for (const DirNotifyEvent& e : Events()) {
            if (next < wanted.size() && e == wanted[next]) ++next;
        }
        return next == wanted.size();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Batch> batches_;
    std::function<void()> on_batch_;
};

// Records every pause the watch asks for and waits only briefly, so the retry rules can be checked
// against the delays they are meant to use without waiting seconds.
struct WaitRecorder {
    std::mutex mutex;
    std::vector<DWORD> waits;

    static std::function<DWORD(HANDLE, DWORD)> Hook(const std::shared_ptr<WaitRecorder>& self) {
        return [self](HANDLE stop, DWORD ms) {
            {
                std::lock_guard<std::mutex> lock(self->mutex);
                self->waits.push_back(ms);
            }
            return WaitForSingleObject(stop, std::min<DWORD>(ms, 20));
        };
    }
    std::vector<DWORD> Waits() {
        std::lock_guard<std::mutex> lock(mutex);
        return waits;
    }
};

// Every test starts with no watch of an earlier test still alive, because the limit is process-wide.
class DirWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WaitUntil([] { return DirWatch::LiveStateCount() == 0; }))
            << DirWatch::LiveStateCount() << " watches of an earlier test are still alive";
    }
};

inline bool Touch(const std::wstring& path) { return quorl::test::WriteBytes(path, "x"); }

struct Record {
    uint32_t action;
    std::wstring name;
};

// Lays records out as the system does: DWORD-aligned, each pointing at the next, the last at 0.
inline std::string PackRecords(const std::vector<Record>& records) {
    std::string out;
    for (size_t i = 0; i < records.size(); ++i) {
        const uint32_t name_bytes = static_cast<uint32_t>(records[i].name.size() * sizeof(wchar_t));
        const uint32_t size = (12 + name_bytes + 3) & ~3u;
        const uint32_t next = i + 1 < records.size() ? size : 0;
        std::string record(size, '\0');
        std::memcpy(&record[0], &next, 4);
        std::memcpy(&record[4], &records[i].action, 4);
        std::memcpy(&record[8], &name_bytes, 4);
        if (name_bytes != 0) std::memcpy(&record[12], records[i].name.data(), name_bytes);
        out += record;
    }
    return out;
}

}  // namespace quorl::test::watch
