/*
 * Calls the callbacks of DeleteSink and RecycleSink by hand, with no shell operation running, and
 * checks both the HRESULT they answer and what they record. The fixtures own the cancel flag and
 * the progress callback, and for DeleteSink the result too, and pass their addresses to the sink.
 * A test therefore steers a sink through cancel_ or throw_ and reads the outcome from reports_,
 * percents_, result_ or FirstFailure. The DeleteSink tests need a real folder with a file in it,
 * because a top folder counts as completed only once it is gone from disk.
 */
#include "ops/delete_progress_sinks.h"

#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/ops/delete_test_tree.h"
#include "tests/support/temp_dir.h"

namespace quorl::ops {
namespace {

using Microsoft::WRL::ComPtr;

// The failure bit is clear, so SUCCEEDED holds for this code. A success check alone would take it
// for a finished delete, which is why a test below feeds it to PostDeleteItem for the top folder.
constexpr HRESULT kNotHandled = static_cast<HRESULT>(0x00270003L);
constexpr HRESULT kCancelled = HRESULT_FROM_WIN32(ERROR_CANCELLED);

// The HRESULT is dropped and a failure shows as a null pointer, which SetUp asserts on. Parsing a
// file system path needs the item to exist, so the folder and file must be created first.
ComPtr<IShellItem> SinkTestItem(const std::wstring& path) {
    ComPtr<IShellItem> item;
    SHCreateItemFromParsingName(path.c_str(), nullptr, IID_PPV_ARGS(&item));
    return item;
}

class DeleteSinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = dir_.Child(L"doomed");
        ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
        inner_ = folder_ + L"\\inner.txt";
        ASSERT_TRUE(test::WriteBytes(inner_, "x"));
        folder_item_ = SinkTestItem(folder_);
        inner_item_ = SinkTestItem(inner_);
        ASSERT_TRUE(folder_item_ && inner_item_);
        progress_ = [this](const std::wstring& item, float percent) {
            // Thrown before anything is recorded, so a throwing call leaves reports_ and percents_
            // as they were.
            if (throw_) throw std::runtime_error("progress");
            reports_.push_back(item);
            percents_.push_back(percent);
        };
        // The sink works through these addresses, so setting cancel_ or throw_ after this point
        // still affects it, and result_ can be read while the sink is alive.
        sink_ = DeleteSink::Make(&folder_, true, &cancel_, &result_, &progress_);
        ASSERT_TRUE(sink_);
    }
    void RemoveTree() {
        DeleteFileW(inner_.c_str());
        RemoveDirectoryW(folder_.c_str());
    }

    // Declared first so that COM is initialised before the shell items exist and is uninitialised
    // after they and the sink are released, members being destroyed in reverse order.
    test::DeleteTestApartment apartment_;
    test::TempDir dir_;
    std::wstring folder_;
    std::wstring inner_;
    ComPtr<IShellItem> folder_item_;
    ComPtr<IShellItem> inner_item_;
    std::atomic<bool> cancel_{false};
    bool throw_ = false;
    ShellTransferResult result_;
    DeleteProgress progress_;
    std::vector<std::wstring> reports_;
    std::vector<float> percents_;
    // Declared last and so released first, while the path, flag, result and callback it was given
    // are still alive.
    ComPtr<DeleteSink> sink_;
};

// The Post callbacks are refused even when they report S_OK for the step, so a rename, move, copy
// or new item is answered as an error both before and after it happens. The timer calls carry no
// file step and succeed.
TEST_F(DeleteSinkTest, EveryStepThatIsNotADeleteIsRefused) {
    EXPECT_EQ(sink_->PreRenameItem(0, inner_item_.Get(), L"n"), E_ACCESSDENIED);
    EXPECT_EQ(sink_->PostRenameItem(0, inner_item_.Get(), L"n", S_OK, nullptr), E_ACCESSDENIED);
    EXPECT_EQ(sink_->PreMoveItem(0, inner_item_.Get(), folder_item_.Get(), L"n"), E_ACCESSDENIED);
    EXPECT_EQ(sink_->PostMoveItem(0, inner_item_.Get(), folder_item_.Get(), L"n", S_OK, nullptr), E_ACCESSDENIED);
    EXPECT_EQ(sink_->PreCopyItem(0, inner_item_.Get(), folder_item_.Get(), L"n"), E_ACCESSDENIED);
    EXPECT_EQ(sink_->PostCopyItem(0, inner_item_.Get(), folder_item_.Get(), L"n", S_OK, nullptr), E_ACCESSDENIED);
    EXPECT_EQ(sink_->PreNewItem(0, folder_item_.Get(), L"n"), E_ACCESSDENIED);
    EXPECT_EQ(sink_->PostNewItem(0, folder_item_.Get(), L"n", nullptr, 0, S_OK, nullptr), E_ACCESSDENIED);
    EXPECT_EQ(sink_->ResetTimer(), S_OK);
    EXPECT_EQ(sink_->PauseTimer(), S_OK);
    EXPECT_EQ(sink_->ResumeTimer(), S_OK);
}

TEST_F(DeleteSinkTest, ATopFolderNotHandledAndThenGoneIsCompletedOnce) {
    EXPECT_EQ(sink_->StartOperations(), S_OK);
    EXPECT_EQ(sink_->PreDeleteItem(0, folder_item_.Get()), S_OK);
    EXPECT_EQ(sink_->PreDeleteItem(0, inner_item_.Get()), S_OK);
    EXPECT_EQ(sink_->UpdateProgress(4, 1), S_OK);
    // PreDeleteItem reports the item with -1, as no share of the work is known there.
    // UpdateProgress names the item last announced: 1 of 4 done gives 25 percent for inner_.
    EXPECT_EQ(reports_, (std::vector<std::wstring>{folder_, inner_, inner_}));
    EXPECT_EQ(percents_, (std::vector<float>{-1.0f, -1.0f, 25.0f}));

    DeleteFileW(inner_.c_str());
    // Deleting the inner file sets changed, but it is not the requested path, so completed stays
    // empty.
    EXPECT_EQ(sink_->PostDeleteItem(0, inner_item_.Get(), S_OK, nullptr), S_OK);
    EXPECT_TRUE(result_.changed);
    EXPECT_TRUE(result_.completed.empty());
    // The top folder is noted as seen, yet the code means it was not dealt with and it is still on
    // disk, so it is not listed as completed.
    EXPECT_EQ(sink_->PostDeleteItem(0, folder_item_.Get(), kNotHandled, nullptr), S_OK);
    EXPECT_TRUE(sink_->TopSeen());
    EXPECT_TRUE(result_.completed.empty());

    RemoveDirectoryW(folder_.c_str());
    EXPECT_EQ(sink_->PostDeleteItem(0, folder_item_.Get(), S_OK, nullptr), S_OK);
    // The same report a second time must not add the folder to completed again.
    EXPECT_EQ(sink_->PostDeleteItem(0, folder_item_.Get(), S_OK, nullptr), S_OK);
    EXPECT_EQ(result_.completed, std::vector<std::wstring>{folder_});
    EXPECT_EQ(sink_->FinishOperations(S_OK), S_OK);
    EXPECT_EQ(result_.hr, S_OK);
}

// The folder is left on disk on purpose. A success report is enough to set changed, but completed
// also needs the path to be gone.
TEST_F(DeleteSinkTest, ATopFolderReportedDeletedWhileStillThereIsNotCompleted) {
    EXPECT_EQ(sink_->PostDeleteItem(0, folder_item_.Get(), S_OK, nullptr), S_OK);
    EXPECT_TRUE(result_.changed);
    EXPECT_TRUE(result_.completed.empty());
}

TEST_F(DeleteSinkTest, TheFirstFailureIsKept) {
    // The failure goes into result_.hr while the callback itself answers S_OK, so one undeletable
    // item does not by itself stop the operation. The later E_FAIL from FinishOperations must not
    // replace the more exact first code.
    EXPECT_EQ(sink_->PostDeleteItem(0, inner_item_.Get(), E_ACCESSDENIED, nullptr), S_OK);
    EXPECT_EQ(sink_->FinishOperations(E_FAIL), S_OK);
    EXPECT_EQ(result_.hr, E_ACCESSDENIED);
    EXPECT_FALSE(result_.changed);
}

// PreDeleteItem checks the flag before it reports, so reports_ is still empty after it.
// UpdateProgress reports first and then answers the cancel, which leaves a single -1 because a
// total of 0 gives no percentage.
TEST_F(DeleteSinkTest, ACancelIsAnsweredEverywhereAndPreDeleteReportsNothing) {
    cancel_ = true;
    EXPECT_EQ(sink_->StartOperations(), kCancelled);
    EXPECT_EQ(sink_->PreDeleteItem(0, inner_item_.Get()), kCancelled);
    EXPECT_TRUE(reports_.empty());
    EXPECT_EQ(sink_->UpdateProgress(0, 0), kCancelled);
    EXPECT_EQ(percents_, std::vector<float>{-1.0f});
    EXPECT_EQ(sink_->PostDeleteItem(0, inner_item_.Get(), S_OK, nullptr), kCancelled);
}

// An exception must not leave a COM callback, so it is turned into E_FAIL and stored in the
// result. throw_ stays set, so PreDeleteItem goes through the same conversion.
TEST_F(DeleteSinkTest, AThrowingProgressCallbackBecomesEFail) {
    throw_ = true;
    EXPECT_EQ(sink_->UpdateProgress(10, 5), E_FAIL);
    EXPECT_EQ(result_.hr, E_FAIL);
    EXPECT_EQ(sink_->PreDeleteItem(0, inner_item_.Get()), E_FAIL);
}

TEST_F(DeleteSinkTest, AnswersOnlyItsOwnInterface) {
    ComPtr<IFileOperationProgressSink> own;
    EXPECT_EQ(sink_.As(&own), S_OK);
    ComPtr<ITransferAdviseSink> other;
    // As() goes through QueryInterface, which has to clear the out pointer when it refuses; the
    // null check below covers that.
    EXPECT_EQ(sink_.As(&other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
}

class RecycleSinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        progress_ = [this](const std::wstring& item, float percent) {
            if (throw_) throw std::runtime_error("progress");
            reports_.push_back(item);
            percents_.push_back(percent);
        };
        sink_ = RecycleSink::Make(&path_, &cancel_, &progress_);
        ASSERT_TRUE(sink_);
    }

    test::DeleteTestApartment apartment_;
    // Only a string to be handed back in progress reports; no test here opens or creates it.
    std::wstring path_ = L"C:\\data\\report.txt";
    std::atomic<bool> cancel_{false};
    bool throw_ = false;
    DeleteProgress progress_;
    std::vector<std::wstring> reports_;
    std::vector<float> percents_;
    ComPtr<RecycleSink> sink_;
};

TEST_F(RecycleSinkTest, ProgressIsRelayedForTheRequestPathInPercent) {
    // 512 of 2048 is 25 percent. The second call has a total of 0, which must give -1 instead of a
    // division by zero.
    EXPECT_EQ(sink_->UpdateProgress(512, 2048, 0, 1, 0, 0), S_OK);
    EXPECT_EQ(sink_->UpdateProgress(0, 0, 0, 1, 0, 0), S_OK);
    EXPECT_EQ(reports_, (std::vector<std::wstring>{path_, path_}));
    EXPECT_EQ(percents_, (std::vector<float>{25.0f, -1.0f}));
    EXPECT_EQ(sink_->UpdateTransferState(TS_PERFORMING), S_OK);
    EXPECT_EQ(sink_->FirstFailure(), S_OK);
    cancel_ = true;
    EXPECT_EQ(sink_->UpdateProgress(1, 2, 0, 1, 0, 0), kCancelled);
    EXPECT_EQ(sink_->UpdateTransferState(TS_PERFORMING), kCancelled);
}

TEST_F(RecycleSinkTest, OverwritesAndEncryptionLossAreRefusedAndTheFirstFailureKept) {
    EXPECT_EQ(sink_->ConfirmOverwrite(nullptr, nullptr, L"x"), E_ACCESSDENIED);
    EXPECT_EQ(sink_->ConfirmEncryptionLoss(nullptr), E_ACCESSDENIED);
    EXPECT_EQ(sink_->FileFailure(nullptr, L"x", E_OUTOFMEMORY, nullptr, 0), E_OUTOFMEMORY);
    // E_ACCESSDENIED from the refused confirmations came first, so it is kept although FileFailure
    // later answered E_OUTOFMEMORY.
    EXPECT_EQ(sink_->FirstFailure(), E_ACCESSDENIED);
}

TEST_F(RecycleSinkTest, FailureReportsWithoutAFailureCodeBecomeEFail) {
    struct Case {
        const char* name;
        HRESULT reported;
        HRESULT answered;
    };
    for (const Case& c : {Case{"success code", S_OK, E_FAIL}, Case{"failure code", HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION),
                                                               HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION)}}) {
        // A new sink for each case, because the first failure sticks and the E_FAIL of the first
        // case would otherwise hide the code of the second.
        ComPtr<RecycleSink> sink = RecycleSink::Make(&path_, &cancel_, &progress_);
        // A failure callback that carries S_OK is answered with E_FAIL, so a reported failure
        // cannot pass for a success. A real failure code comes back unchanged.
        EXPECT_EQ(sink->FileFailure(nullptr, L"x", c.reported, nullptr, 0), c.answered) << c.name;
        EXPECT_EQ(sink->SubStreamFailure(nullptr, L"s", c.reported), c.answered) << c.name;
        EXPECT_EQ(sink->PropertyFailure(nullptr, nullptr, c.reported), c.answered) << c.name;
        EXPECT_EQ(sink->FirstFailure(), c.answered) << c.name;
    }
}

TEST_F(RecycleSinkTest, AThrowingProgressCallbackBecomesEFail) {
    throw_ = true;
    EXPECT_EQ(sink_->UpdateProgress(1, 2, 0, 1, 0, 0), E_FAIL);
    EXPECT_EQ(sink_->FirstFailure(), E_FAIL);
}

}  // namespace
}  // namespace quorl::ops
