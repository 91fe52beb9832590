#include "ui/view_model/window_ops/tag_discovery.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/panes/window_ops/row_presentation.h"
#include "app/places/tag_stream.h"
#include "common/owned_payload.h"
#include "fs/drive_type.h"
#include "fs/work_result_sink.h"
#include "tests/app/pane_test_support.h"
#include "ui/view_model/window_ops/active_pane_queries.h"
#include "ui/view_model/pane_view.h"

namespace {

// Records which paths the task read, answering with one stream record for "tagged" files.
struct StreamReaderFixture {
    // The parse callback runs on a pool thread while the test reads the list on its own, so both
    // take this lock.
    std::mutex mutex;
    std::vector<std::wstring> read;

    quorl::TagStreamReader Reader() {
        quorl::TagStreamReader reader;
        // The callback keeps a pointer to this fixture, so the fixture must stay alive and in
        // place as long as a task may still call the reader.
        reader.parse = [this](const std::wstring& path) {
            std::lock_guard lock(mutex);
            read.push_back(path);
            std::vector<quorl::app::TagStreamRecord> records;
            if (path.find(L"tagged") != std::wstring::npos) records.push_back({L"id-red", L"Red", 0xFF0000});
            return records;
        };
        // The older form is answered with no names, so whatever tags turn up come from the stream
        // records above.
        reader.read_legacy = [](const std::wstring&) { return std::vector<std::wstring>{}; };
        return reader;
    }
    std::vector<std::wstring> Read() {
        std::lock_guard lock(mutex);
        // A copy is returned under the lock, so the caller can compare it while the pool goes on
        // recording.
        return read;
    }
};

class TagDiscoveryTest : public testing::Test {
protected:
    void SetUp() override {
        window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        state_.hwnd = window_;
        state_.shared.tagStreamReader = reader_.Reader();
        pane_ = quorl::test::AddLayoutTab(state_, {L"C:\\data"})[0];
        auto entries = std::make_shared<std::vector<quorl::fs::DirEntry>>();
        // The tests address these rows by index: 0 is known to the catalog, 1 has a stream record,
        // 2 has neither.
        for (const wchar_t* name : {L"known.txt", L"tagged.txt", L"plain.txt"}) {
            quorl::fs::DirEntry entry;
            entry.name = name;
            entries->push_back(std::move(entry));
        }
        pane_->SetListing(entries);
        // The catalog already knows the tags of "known.txt".
        quorl::app::TagEntry tag;
        tag.id = L"blue";
        tag.name = L"Blue";
        tag.paths.push_back(L"C:\\data\\known.txt");
        state_.places.tags.push_back(std::move(tag));
        // The tag was pushed straight into the list, so the lookup by path has to be rebuilt
        // before it can find "known.txt".
        state_.places.RebuildTagIndex();
    }
    void TearDown() override {
        // The order matters. Once the pool has stopped nothing more is posted, then payloads still
        // in the queue are freed, and then the window goes; destroying it first would drop those
        // messages together with the memory they own.
        state_.workerPool.Stop();
        quorl::DiscardOwnedPayloads(window_);
        state_.hwnd = nullptr;
        DestroyWindow(window_);
    }

    void StartPool() {
        // Not part of SetUp, because one test needs a pool that is not running yet.
        state_.workerPool.Start(
            quorl::WorkResultSink(state_.listingResults, nullptr, nullptr, quorl::AppMessage::ListingResults));
    }

    // Waits for the next ImportedTagsReady payload and applies it as the window would.
    bool ApplyNextAnswer() {
        // One deadline covers the whole wait, so being woken by other messages cannot stretch it
        // beyond ten seconds.
        const ULONGLONG deadline = GetTickCount64() + 10000;
        for (;;) {
            MSG message;
            // The filter takes this one message and leaves others in the queue.
            if (PeekMessageW(&message, window_, quorl::AppMessage::ImportedTagsReady,
                             quorl::AppMessage::ImportedTagsReady, PM_REMOVE)) {
                auto found = quorl::TakeOwnedPayload<std::vector<quorl::DiscoveredTags>>(message.message, message.lParam);
                if (!found) return false;
                // Applied on the test's thread, so the state is not changed from the pool.
                quorl::ApplyDiscoveredTags(state_, *found);
                return true;
            }
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline) return false;
            // The remaining time is positive here because the check above has already returned at
            // or past the deadline.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_POSTMESSAGE);
        }
    }

    quorl::AppState state_;
    StreamReaderFixture reader_;
    HWND window_ = nullptr;
    quorl::app::Pane* pane_ = nullptr;
};

TEST_F(TagDiscoveryTest, KnownTagsAreNeverReadAndARowSeenTwiceIsReadOnce) {
    StartPool();
    // Row 0 is dropped because the catalog knows its tags, so the task is asked for rows 1 and 2.
    ASSERT_TRUE(quorl::QueueTagDiscoveryForRows(state_, *pane_, {0, 1, 2}));
    // Scrolled into view again while the first answer is still on its way: nothing new to ask.
    EXPECT_FALSE(quorl::QueueTagDiscoveryForRows(state_, *pane_, {1, 2}));
    ASSERT_TRUE(ApplyNextAnswer());
    // And again after the answer was applied.
    EXPECT_FALSE(quorl::QueueTagDiscoveryForRows(state_, *pane_, {0, 1, 2}));

    EXPECT_EQ(reader_.Read(), (std::vector<std::wstring>{L"C:\\data\\tagged.txt", L"C:\\data\\plain.txt"}));
    const quorl::TagDiscoverySets& sets = *state_.shared.tagDiscovery;
    EXPECT_TRUE(sets.pending.empty());
    // Two keys, not three: "known.txt" was skipped before it became a key. "plain.txt" counts as
    // done although nothing was found in it, which is what keeps it from being read on every
    // scroll.
    EXPECT_EQ(sets.done.size(), 2u);
    EXPECT_EQ(sets.done.count(quorl::NormalizedPathKey(L"C:\\data\\plain.txt")), 1u);
    // The stream's tag reached the catalog.
    const std::vector<int32_t>* tags = state_.places.FindPathTags(L"C:\\data\\tagged.txt");
    ASSERT_NE(tags, nullptr);
    ASSERT_EQ(tags->size(), 1u);
    // The lookup gives indexes into the catalog's tag list, not tags, so the name is fetched
    // through the list.
    EXPECT_EQ(state_.places.tags[static_cast<size_t>((*tags)[0])].name, L"Red");
}

TEST_F(TagDiscoveryTest, ATaskThePoolDroppedGivesItsKeysBack) {
    // The pool is not running, so it drops the task.
    ASSERT_TRUE(quorl::QueueTagDiscoveryForRows(state_, *pane_, {1, 2}));
    EXPECT_TRUE(state_.shared.tagDiscovery->pending.empty()) << "the rows are asked for again later";
    StartPool();
    ASSERT_TRUE(quorl::QueueTagDiscoveryForRows(state_, *pane_, {1, 2}));
    ASSERT_TRUE(ApplyNextAnswer());
    EXPECT_EQ(reader_.Read().size(), 2u);
}

TEST_F(TagDiscoveryTest, TheTimerAsksOnlyForTheRowsOnScreen) {
    StartPool();
    // The size of the window decides how many rows fit the pane, and without it there would be no
    // viewport to measure.
    state_.compositor.width = 1280;
    state_.compositor.height = 800;
    auto entries = std::make_shared<std::vector<quorl::fs::DirEntry>>();
    for (int i = 0; i < 300; ++i) {
        quorl::fs::DirEntry entry;
        // Starting at 1000 gives every name four digits, so their order as text is also their
        // numeric order and a row index maps directly to a name.
        entry.name = L"f" + std::to_wstring(1000 + i) + L".txt";
        entries->push_back(std::move(entry));
    }
    pane_->SetListing(entries);
    EXPECT_FALSE(quorl::QueueVisibleTagDiscovery(state_)) << "a window without an active pane asks nothing";
    state_.activePane = pane_;
    // Scrolled well away from the top, so that asking from row 0 instead of the first visible row
    // would fail.
    pane_->scroll_y = 3000.0f;

    ASSERT_TRUE(quorl::QueueVisibleTagDiscovery(state_));
    ASSERT_TRUE(ApplyNextAnswer());
    const std::vector<std::wstring> read = reader_.Read();
    ASSERT_FALSE(read.empty());
    EXPECT_LT(read.size(), 40u) << "only a window's height of rows";
    // The rows asked for are the consecutive rows on screen, from the row at the top edge of the
    // scrolled viewport to the row at its bottom edge; the margin rows drawn beyond it are not asked for.
    quorl::ui::PaneView view;
    // The expected range is worked out with the renderer's own hit test on a view of the same
    // pane, so the test does not repeat row heights.
    quorl::BuildRowPresentation(view, pane_, &state_.places);
    const D2D1_RECT_F cell = quorl::ActivePaneRect(state_);
    const D2D1_RECT_F area = state_.renderer.PaneContentRect(view, cell);
    const float x = (area.left + area.right) / 2.0f;
    const int32_t first = state_.renderer.PaneItemAt(view, cell, x, area.top);
    // Half a unit above the bottom edge, because a point on the edge itself already lies outside
    // the content.
    const int32_t last = state_.renderer.PaneItemAt(view, cell, x, area.bottom - 0.5f);
    ASSERT_GT(first, 0);
    ASSERT_GT(last, first);
    // Both ends are included, hence the + 1.
    ASSERT_EQ(read.size(), static_cast<size_t>(last - first + 1));
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i], L"C:\\data\\f" + std::to_wstring(1000 + first + static_cast<int>(i)) + L".txt") << i;
    }
    EXPECT_FALSE(quorl::QueueVisibleTagDiscovery(state_)) << "rows already read are not asked for again";

    pane_->placeholder = true;
    pane_->scroll_y = 0.0f;
    EXPECT_FALSE(quorl::QueueVisibleTagDiscovery(state_)) << "a loading placeholder shows no rows";
}

// Plays a machine where N: is a network drive and every other letter a fixed disk.
UINT RemoteDrive(wchar_t letter) { return letter == L'N' ? DRIVE_REMOTE : DRIVE_FIXED; }

TEST_F(TagDiscoveryTest, NetworkRowsAreNeverRead) {
    // The query is replaced for the whole process, so the previous one must be put back. The
    // checks in between are EXPECT and not ASSERT, since an early return would leave the
    // replacement to later tests.
    const quorl::fs::DriveTypeQuery previous = quorl::fs::ReplaceDriveTypeQuery(RemoteDrive);
    StartPool();
    // Two ways to be remote: the first path shows it by its form, the second has an ordinary drive
    // letter and is found out through the drive type.
    quorl::app::Pane* unc = quorl::test::AddLayoutTab(state_, {L"\\\\server\\share"})[0];
    unc->SetListing(quorl::test::ListingOfPaths({L"\\\\server\\share\\a.txt"}));
    quorl::app::Pane* mapped = quorl::test::AddLayoutTab(state_, {L"N:\\work"})[0];
    mapped->SetListing(quorl::test::ListingOfPaths({L"N:\\work\\b.txt"}));
    EXPECT_FALSE(quorl::QueueTagDiscoveryForRows(state_, *unc, {0}));
    EXPECT_FALSE(quorl::QueueTagDiscoveryForRows(state_, *mapped, {0}));
    quorl::fs::ReplaceDriveTypeQuery(previous);
    EXPECT_TRUE(state_.shared.tagDiscovery->pending.empty());
}

TEST(TagDiscoverySets, AFullDoneSetStartsAgainInsteadOfGrowing) {
    quorl::TagDiscoverySets sets;
    for (size_t i = 0; i < quorl::kTagDiscoveryDoneLimit; ++i) sets.MarkDone(std::to_wstring(i));
    EXPECT_EQ(sets.done.size(), quorl::kTagDiscoveryDoneLimit);
    sets.MarkDone(L"0");
    EXPECT_EQ(sets.done.size(), quorl::kTagDiscoveryDoneLimit) << "a key already done changes nothing";
    sets.MarkDone(L"one more");
    // The full set is emptied before the new key goes in, so exactly that key remains. Files
    // forgotten this way may be read once more.
    EXPECT_EQ(sets.done.size(), 1u);
    EXPECT_EQ(sets.done.count(L"one more"), 1u);
}

TEST(TagDiscoverySets, KeysHashWithFnv1aOverLittleEndianUnits) {
    // FNV-1a 64 of the bytes 'a', 0: the published offset basis and prime.
    uint64_t expected = 14695981039346656037ull;
    // A wide character is two bytes on Windows, low byte first, so L"a" is hashed as 0x61 and then
    // 0.
    for (const uint8_t byte : {uint8_t{'a'}, uint8_t{0}}) expected = (expected ^ byte) * 1099511628211ull;
    EXPECT_EQ(quorl::PathKeyFnv1a(L"a"), expected);
    EXPECT_EQ(quorl::PathKeyFnv1a(L""), 14695981039346656037ull);
    // The two strings hold the same bytes in opposite order, 00 01 and 01 00. Hashing the low byte
    // alone would not tell U+0100 from a null character, and swapping the bytes would give other
    // keys.
    EXPECT_NE(quorl::PathKeyFnv1a(L"\u0100"), quorl::PathKeyFnv1a(L"\u0001"));
}

TEST(TagStream, ParsesTheCurrentFormAndTheOlderNames) {
    const std::wstring current = std::wstring(quorl::app::kTagStreamHeader) +
                                 L"id1\tFF0000\tRed\r\n\tABCDEF\tno id\r\nid2\tzz\tName\twith tab\r\nbad line\r\nid3\t00FF00\tGreen";
    const auto records = quorl::app::ParseTagStreamText(current);
    // Five lines, three records: the line with an empty id and the one without tabs are skipped,
    // and the last counts although it has no line end.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].id, L"id1");
    EXPECT_EQ(records[0].rgb, 0xFF0000u);
    EXPECT_EQ(records[0].name, L"Red");
    EXPECT_EQ(records[1].rgb, 0u) << "a colour that is not hexadecimal reads as 0";
    // The first two tabs separate the fields and later ones belong to the name.
    EXPECT_EQ(records[1].name, L"Name\twith tab");
    EXPECT_EQ(records[2].name, L"Green");
    EXPECT_EQ(quorl::app::TagNamesOfStreamText(current), (std::vector<std::wstring>{L"Red", L"Name\twith tab", L"Green"}));

    // The explicit length of 17 keeps the null character inside the text; without it the string
    // would end at "Home".
    const std::wstring older(L"Work,,Home\0,Later", 17);
    EXPECT_TRUE(quorl::app::ParseTagStreamText(older).empty());
    // Without the header the text is a list of names split at commas. The empty one between two
    // commas is dropped and the null after "Home" is not part of the name.
    EXPECT_EQ(quorl::app::TagNamesOfStreamText(older), (std::vector<std::wstring>{L"Work", L"Home", L"Later"}));
}

// Wine keeps no named streams: "file:Quorl.Tag" would be a file of that literal name beside it,
// and the volume says so. Such a file is never read as the stream.
TEST(TagStream, AVolumeWithoutNamedStreamsIsNotReadForStreams) {
    wchar_t folder[MAX_PATH] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
    // The process id keeps test runs that share the temp folder from using the same file.
    const std::wstring file = std::wstring(folder) + L"quorl_stream_" + std::to_wstring(GetCurrentProcessId());
    {
        quorl::common::UniqueFile handle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(handle.IsValid());
    }
    const bool named_streams = quorl::app::VolumeHasNamedStreams(file);
    const std::wstring stream = file + quorl::app::kTagStreamSuffix;
    const std::wstring text = std::wstring(quorl::app::kTagStreamHeader) + L"id\t112233\tName\r\n";
    bool written = false;
    {
        quorl::common::UniqueFile handle(CreateFileW(stream.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        DWORD bytes = 0;
        written = handle.IsValid() &&
                  WriteFile(handle.Get(), text.data(), static_cast<DWORD>(text.size() * 2), &bytes, nullptr);
    }
    const auto records = quorl::app::ParseTagStream(file);
    // Without named streams this is an ordinary second file that has to be deleted by itself; a
    // real stream goes away with its file.
    if (!named_streams) DeleteFileW(stream.c_str());
    DeleteFileW(file.c_str());
    // Checked after both deletions, because a failed ASSERT returns at once and would leave the
    // files behind.
    ASSERT_TRUE(written);
    if (named_streams) {
        ASSERT_EQ(records.size(), 1u) << "a volume with named streams gives the stream back";
        EXPECT_EQ(records[0].rgb, 0x112233u);
    } else {
        EXPECT_TRUE(records.empty()) << "without named streams nothing is read";
    }
}

}  // namespace
