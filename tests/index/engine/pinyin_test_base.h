#pragma once

// An engine whose base is node tables made with the node store's AddNode, bound to a real file
// that stands for the base file (the side file is named after it and bound to its identity), and
// a message-only window that the engine's progress posts wake the test through.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "index/engine/engine.h"
#include "index/engine/pinyin_bigrams.h"
#include "index/engine/pinyin_side_file.h"
#include "tests/index/engine/pinyin_side_encoding.h"
#include "tests/support/message_pump.h"
#include "tests/support/temp_dir.h"

namespace quorl::index::test {

struct PinyinLists {
    std::vector<int32_t> candidates;
    PinyinBucketLists buckets;

    bool operator==(const PinyinLists&) const = default;
};

// The lists a base of these tables must give, name by name.
inline PinyinLists ExpectedPinyinLists(const NodeTables& tables) {
    PinyinLists lists;
    for (int32_t id = 0; id < tables.Count(); ++id) {
        const NodeRecord& record = tables.nodes[static_cast<size_t>(id)];
        const std::wstring_view name(tables.names.data() + record.name_offset, record.name_length);
        if (!HasPinyinReading(name)) continue;
        lists.candidates.push_back(id);
        const PinyinBigramSet pairs = PinyinBigrams(name);
        for (size_t bucket = 0; bucket < kPinyinBucketCount; ++bucket) {
            if (pairs.test(bucket)) lists.buckets[bucket].push_back(id);
        }
    }
    return lists;
}

class PinyinBaseFixture : public testing::Test {
protected:
    static constexpr UINT kProgressMessage = WM_APP + 1;

    void SetUp() override {
        window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        engine_.notify_window = window_;
        engine_.notify_message = kProgressMessage;
        base_path_ = temp_.Child(L"index.bin");
        ASSERT_TRUE(quorl::test::WriteBytes(base_path_, "a snapshot stands here"));
        OpenBaseFile();
    }

    void TearDown() override {
        engine_.StopPinyinBuild();
        if (window_ != nullptr) DestroyWindow(window_);
    }

    void OpenBaseFile() {
        engine_.base.file.Reset(CreateFileW(base_path_.c_str(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(engine_.base.file.IsValid());
    }

    // Top node "C:" and the names below it.
    void MakeTables(NodeTables& tables, const std::vector<std::wstring>& names) {
        engine_.AddNode(tables, kNoNode, L"C:", NodeFlags::Directory, 0, 0, 0, false, nullptr);
        for (const auto& name : names) engine_.AddNode(tables, 0, name, 0, 0, 1, 0, false, nullptr);
    }

    // What installing a base does for the side index: forget the lists, point the base at the
    // tables, ask for a build. The caller holds index_lock exclusive.
    void InstallLocked(const NodeTables& tables) {
        engine_.pinyin_base = nullptr;
        engine_.pinyin_state = 0;
        engine_.pinyin_candidates.clear();
        for (auto& bucket : engine_.pinyin_buckets) bucket.clear();
        engine_.base.nodes = tables.nodes.data();
        engine_.base.details = tables.details.data();
        engine_.base.names = tables.names.data();
        engine_.base.name_units = tables.names.size();
        engine_.base.node_count = tables.Count();
        engine_.StartPinyinBuild();
    }

    void Install(const NodeTables& tables) {
        std::lock_guard exclusive(engine_.index_lock);
        InstallLocked(tables);
    }

    bool WaitForPublication() {
        return quorl::test::PumpMessagesUntil([&] { return engine_.pinyin_available.load(); }, 20000);
    }

    PinyinLists Published() {
        std::lock_guard exclusive(engine_.index_lock);
        return {engine_.pinyin_candidates, engine_.pinyin_buckets};
    }

    std::wstring SidePath() const { return PinyinSidePath(engine_.base.file.Get()); }

    PinyinSideHeader ExpectedHeader(const NodeTables& tables) const {
        return ComputePinyinSideHeader(engine_.base.file.Get(), 0, static_cast<uint64_t>(tables.Count()),
                                       tables.names.size());
    }

    quorl::test::TempDir temp_;
    std::wstring base_path_;
    HWND window_ = nullptr;
    NodeTables tables_;
    NodeTables other_tables_;
    Engine engine_;
};

}  // namespace quorl::index::test
