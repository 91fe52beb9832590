// The text the user reads for one item a delete could not delete, by its failure.

#include "ops/delete_failure_text.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <sherrors.h>

#include <string>

#include "core/ui_language.h"
#include "ops/transfer_utilities.h"

namespace quorl::ops {
namespace {

// The rows pin an order of precedence. Access denied, in-use and missing Recycle Bin codes keep
// their fixed text even when the result carries a message. For the other codes the message wins,
// then the declined-prompt text, then the system's text, and last the bare code in hex.
TEST(DeleteFailureTextTest, EachKindOfFailureHasItsText) {
    ui::SetUiLanguage(L"en-US");
    const std::wstring denied =
        L"Access denied. The item may be protected, its permissions may not allow deletion, or another program may "
        L"be using it.";
    const std::wstring inUse = L"The item is in use by another program. Close it and try again.";
    const std::wstring notGranted = L"Administrator permission was not granted. Retry or skip this item.";
    const struct {
        const char* name;
        HRESULT hr;
        const wchar_t* message;
        // Owned as a string because the ERROR_FILE_NOT_FOUND row computes its expected text at run
        // time.
        std::wstring text;
    } rows[] = {
        {"access denied, its message aside", E_ACCESSDENIED, L"own words", denied},
        {"the source refused by the copy engine", COPYENGINE_E_ACCESS_DENIED_SRC, L"", denied},
        {"the destination refused by the copy engine", COPYENGINE_E_ACCESS_DENIED_DEST, L"", denied},
        {"a sharing violation", HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION), L"own words", inUse},
        {"a lock violation", HRESULT_FROM_WIN32(ERROR_LOCK_VIOLATION), L"", inUse},
        {"the source in use", COPYENGINE_E_SHARING_VIOLATION_SRC, L"", inUse},
        {"the destination in use", COPYENGINE_E_SHARING_VIOLATION_DEST, L"", inUse},
        {"no safe Recycle Bin", COPYENGINE_E_RECYCLE_BIN_NOT_FOUND, L"own words",
         L"This location cannot be safely sent to the Recycle Bin. The item was not deleted."},
        {"another failure with a message", E_FAIL, L"own words", L"own words"},
        {"a declined prompt with a message", HRESULT_FROM_WIN32(ERROR_CANCELLED), L"own words", L"own words"},
        {"a declined prompt", HRESULT_FROM_WIN32(ERROR_CANCELLED), L"", notGranted},
        {"another failure", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), L"",
         SystemMessageText(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))},
        {"a code the system has no text for", static_cast<HRESULT>(0xA0BC0DEFu), L"",
         L"Could not delete this item (error 0xA0BC0DEF)."},
    };
    for (const auto& row : rows) {
        ShellTransferResult result;
        result.hr = row.hr;
        result.message = row.message;
        EXPECT_EQ(DescribeDeleteFailure(result), row.text) << row.name;
    }
    // The ERROR_FILE_NOT_FOUND row takes its expectation from SystemMessageText itself, so an
    // empty system text on both sides would compare equal. This makes sure there was real text to
    // compare.
    ASSERT_FALSE(SystemMessageText(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)).empty());
}

TEST(DeleteFailureTextTest, ChineseTextsFollowTheUiLanguage) {
    ui::SetUiLanguage(L"zh-CN");
    ShellTransferResult result;
    // A fixed text and, further down, the text that embeds the error code are both checked, since
    // the second has to keep its eight hex digits in either language.
    result.hr = HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
    EXPECT_EQ(DescribeDeleteFailure(result), L"该项目正被其他程序使用。关闭相关程序后重试。");
    result.hr = static_cast<HRESULT>(0xA0BC0DEFu);
    EXPECT_EQ(DescribeDeleteFailure(result), L"无法删除当前项（错误 0xA0BC0DEF）。");
    // The language setting outlives the test, so English is put back for tests that run later in
    // the same process. The checks above are EXPECT, which do not return early, so a mismatch
    // there still reaches this line.
    ui::SetUiLanguage(L"en-US");
}

}  // namespace
}  // namespace quorl::ops
