/*
 * Checks the chunked copy that stands in for CopyFile2, on real files in a temporary tree. Each
 * test gives a listener a rule, and the listener passes itself as callback context, records the
 * progress of every finished chunk and returns the rule's answer, which lets the copy continue,
 * pause or cancel. The tests then compare the returned code, the recorded offsets and the bytes on
 * disk. Pause and resume take two calls: the first leaves a partial target, and the second picks
 * it up with the resume flag.
 */
#include "ops/platform/copy_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/ops/transfer_tree.h"

namespace quorl::ops {
namespace {

// The step in which the copy reports progress; the expected offsets below are built from it, so
// they depend on the chunk size of the copy.
constexpr uint64_t kMiB = 1024 * 1024;

// Records each chunk message and answers what the test's rule says.
struct ChunkListener {
    // Left empty, it means that every chunk continues.
    std::function<COPYFILE2_MESSAGE_ACTION(uint64_t done)> answer;
    // Bytes copied so far at each chunk message; `totals` gets its entry in the same call, so
    // equal indexes belong to the same chunk.
    std::vector<uint64_t> done;
    std::vector<uint64_t> totals;

    // Static because the system's callback type is a plain function pointer; the listener comes
    // back through the context pointer.
    static COPYFILE2_MESSAGE_ACTION CALLBACK Routine(const COPYFILE2_MESSAGE* message, PVOID context) {
        auto& self = *static_cast<ChunkListener*>(context);
        // Other message types go on without being recorded, so the lists hold chunk ends and
        // nothing else.
        if (message->Type != COPYFILE2_CALLBACK_CHUNK_FINISHED) return COPYFILE2_PROGRESS_CONTINUE;
        const uint64_t bytes = message->Info.ChunkFinished.uliTotalBytesTransferred.QuadPart;
        self.done.push_back(bytes);
        self.totals.push_back(message->Info.ChunkFinished.uliTotalFileSize.QuadPart);
        return self.answer ? self.answer(bytes) : COPYFILE2_PROGRESS_CONTINUE;
    }

    // Zero-initialising the structure leaves the fields not set here empty. Passing `this` is fine
    // because the copy has returned before the listener can go away.
    HRESULT Copy(const std::wstring& source, const std::wstring& target, DWORD flags) {
        COPYFILE2_EXTENDED_PARAMETERS parameters{};
        parameters.dwSize = sizeof(parameters);
        parameters.dwCopyFlags = flags;
        parameters.pProgressRoutine = Routine;
        parameters.pvCallbackContext = this;
        return CopyFileFallback(source.c_str(), target.c_str(), &parameters);
    }
};

TEST(CopyFileFallbackTest, CopiesInChunksWithAMessageAfterEach) {
    test::TransferTree tree;
    // Five bytes past two full chunks force a short last one, giving messages at 1 MiB, 2 MiB and
    // 2 MiB + 5.
    const std::string data = test::PatternBytes(2 * kMiB + 5, 1);
    tree.Write(L"source.bin", data);
    SetFileAttributesW(tree.Path(L"source.bin").c_str(), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
    ChunkListener listener;
    ASSERT_EQ(listener.Copy(tree.Path(L"source.bin"), tree.Path(L"copy.bin"), COPY_FILE_FAIL_IF_EXISTS), S_OK);
    EXPECT_EQ(tree.Read(L"copy.bin"), data);
    EXPECT_EQ(listener.done, (std::vector<uint64_t>{kMiB, 2 * kMiB, 2 * kMiB + 5}));
    EXPECT_EQ(listener.totals, std::vector<uint64_t>(3, 2 * kMiB + 5));
    EXPECT_NE(GetFileAttributesW(tree.Path(L"copy.bin").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u)
        << "the copy takes the source's attributes";
}

TEST(CopyFileFallbackTest, AnExistingTargetIsRefusedAndKeptWhole) {
    test::TransferTree tree;
    tree.Write(L"source.bin", "new content");
    // Longer than the new content, so even an overwrite that did not shorten the file would be
    // noticed.
    tree.Write(L"target.bin", "old content that is longer");
    ChunkListener listener;
    EXPECT_EQ(listener.Copy(tree.Path(L"source.bin"), tree.Path(L"target.bin"), COPY_FILE_FAIL_IF_EXISTS),
              static_cast<HRESULT>(0x80070050u));
    EXPECT_EQ(tree.Read(L"target.bin"), "old content that is longer");
    EXPECT_TRUE(listener.done.empty());
}

TEST(CopyFileFallbackTest, CancelDeletesOnlyATargetThisCallMade) {
    test::TransferTree tree;
    const std::string data = test::PatternBytes(3 * kMiB, 2);
    tree.Write(L"source.bin", data);
    ChunkListener cancelFirst;
    // Answers the first message, when 1 of 3 MiB is copied, so the target exists but is incomplete
    // when the cancel comes.
    cancelFirst.answer = [](uint64_t) { return COPYFILE2_PROGRESS_CANCEL; };
    EXPECT_EQ(cancelFirst.Copy(tree.Path(L"source.bin"), tree.Path(L"fresh.bin"), COPY_FILE_FAIL_IF_EXISTS),
              kCopyAbortedResult);
    EXPECT_FALSE(tree.Exists(L"fresh.bin")) << "this call made it";

    ChunkListener pause;
    // Leaves 1 MiB in kept.bin, which gives the next call a file that it did not create.
    pause.answer = [](uint64_t) { return COPYFILE2_PROGRESS_PAUSE; };
    ASSERT_EQ(pause.Copy(tree.Path(L"source.bin"), tree.Path(L"kept.bin"), COPY_FILE_FAIL_IF_EXISTS),
              kCopyPausedResult);
    ChunkListener cancelResumed;
    cancelResumed.answer = [](uint64_t) { return COPYFILE2_PROGRESS_CANCEL; };
    EXPECT_EQ(cancelResumed.Copy(tree.Path(L"source.bin"), tree.Path(L"kept.bin"), COPY_FILE_RESUME_FROM_PAUSE),
              kCopyAbortedResult);
    EXPECT_TRUE(tree.Exists(L"kept.bin")) << "a resumed call did not make the file and leaves it to its caller";
}

TEST(CopyFileFallbackTest, PauseKeepsThePartAndALaterCallResumesAtItsOffset) {
    test::TransferTree tree;
    const std::string data = test::PatternBytes(3 * kMiB + 100, 3);
    tree.Write(L"source.bin", data);
    ChunkListener first;
    // Continues at 1 MiB and pauses at 2 MiB, so the kept part is exactly two chunks long.
    first.answer = [](uint64_t done) { return done == 2 * kMiB ? COPYFILE2_PROGRESS_PAUSE : COPYFILE2_PROGRESS_CONTINUE; };
    ASSERT_EQ(first.Copy(tree.Path(L"source.bin"), tree.Path(L"copy.bin"), COPY_FILE_FAIL_IF_EXISTS),
              kCopyPausedResult);
    EXPECT_EQ(tree.Read(L"copy.bin"), data.substr(0, 2 * kMiB)) << "flushed and kept";

    ChunkListener second;
    ASSERT_EQ(second.Copy(tree.Path(L"source.bin"), tree.Path(L"copy.bin"), COPY_FILE_RESUME_FROM_PAUSE), S_OK);
    // Offsets count from the start of the file, not of the call: resuming at 2 MiB, the first
    // message says 3 MiB and the last adds the remaining 100 bytes.
    EXPECT_EQ(second.done, (std::vector<uint64_t>{3 * kMiB, 3 * kMiB + 100})) << "no byte before the offset again";
    EXPECT_EQ(tree.Read(L"copy.bin"), data);
}

TEST(CopyFileFallbackTest, AMissingSourceFailsWithItsErrorAndMakesNothing) {
    test::TransferTree tree;
    ChunkListener listener;
    EXPECT_EQ(listener.Copy(tree.Path(L"missing.bin"), tree.Path(L"copy.bin"), COPY_FILE_FAIL_IF_EXISTS),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    // A failed call must not leave an empty target behind.
    EXPECT_FALSE(tree.Exists(L"copy.bin"));
}

TEST(CopyFileWithProgressTest, WithoutTheSystemCallTheFallbackCopies) {
    test::TransferTree tree;
    tree.Write(L"source.bin", "content");
    // The fallback is chosen when the system call can't be found, so this path can't be reached on
    // a system that has it.
    if (SystemCopyFile2() != nullptr) GTEST_SKIP() << "this system has CopyFile2; the fallback runs where it has not";
    COPYFILE2_EXTENDED_PARAMETERS parameters{};
    parameters.dwSize = sizeof(parameters);
    parameters.dwCopyFlags = COPY_FILE_FAIL_IF_EXISTS;
    // No progress routine is set here, so the copy also has to work without a callback.
    EXPECT_EQ(CopyFileWithProgress(tree.Path(L"source.bin").c_str(), tree.Path(L"copy.bin").c_str(), &parameters), S_OK);
    EXPECT_EQ(tree.Read(L"copy.bin"), "content");
}

}  // namespace
}  // namespace quorl::ops
