/*
 * Checks how typed address text becomes a location, and how a path gives the root of its volume.
 * Each test runs a table of inputs and expected results through one function and names the failing
 * row. The tests share no state; the one for typed locations sets up COM and two environment
 * variables for itself.
 */
#include "app/input/typed_paths.h"

#include <windows.h>

#include <objbase.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scoped_environment.h"

namespace quorl {
namespace {

TEST(TrimTypedPathTest, CleansTypedText) {
    const struct {
        const char* name;
        const wchar_t* text;
        const wchar_t* path;
    } cases[] = {
        {"nothing typed", L"", L"C:\\"},
        {"quoted with spaces around", L"  \"C:\\Data\\Reports\"  ", L"C:\\Data\\Reports"},
        {"only spaces and quotes", L" \" \"\" ", L"C:\\"},
        {"a bare drive", L"D:", L"D:\\"},
        {"a quoted bare drive", L"\"e:\" ", L"e:\\"},
        {"tabs are kept", L"\tC:\\x\t", L"\tC:\\x\t"},
        {"spaces inside are kept", L"C:\\My Files", L"C:\\My Files"},
        {"a relative name", L"notes", L"notes"},
        {"two characters without a colon", L"ab", L"ab"},
    };
    for (const auto& c : cases) EXPECT_EQ(TrimTypedPath(c.text), c.path) << c.name;
}

TEST(NormalizeTypedLocationTest, KeepsWhatTheRulesGiveAndTrimsTheRest) {
    // The result is kept because CoUninitialize may only balance a call that succeeded, S_FALSE
    // included.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // Expanding this variable gives D:, which must still gain its backslash and come out as D:\.
    const test::ScopedEnvironment folder(L"QUORL_TYPED_PATHS_FOLDER", L"D:");
    const test::ScopedEnvironment place(L"QUORL_TYPED_PATHS_PLACE", L"quorl:tag:1");
    const struct {
        const char* name;
        const wchar_t* text;
        bool recognised;
        const wchar_t* location;
    } cases[] = {
        {"This PC", L"shell:MyComputerFolder", true, L""},
        {"the Recycle Bin", L"shell:RecycleBinFolder", true, L"quorl:recycle"},
        {"a variable giving a bare drive", L"%QUORL_TYPED_PATHS_FOLDER%", true, L"D:\\"},
        {"a variable giving a program location", L"%QUORL_TYPED_PATHS_PLACE%", true, L"quorl:tag:1"},
        {"a quoted path", L" \"C:\\Data\" ", false, L"C:\\Data"},
        {"blanks only", L"   ", false, L"C:\\"},
        {"a program location typed as it is", L"quorl:tag:2", false, L"quorl:tag:2"},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected value, so a call that never writes the flag fails
        // the row.
        bool recognised = !c.recognised;
        EXPECT_EQ(NormalizeTypedLocation(c.text, &recognised), c.location) << c.name;
        EXPECT_EQ(recognised, c.recognised) << c.name;
    }
    EXPECT_EQ(NormalizeTypedLocation(L"X:"), L"X:\\") << "the flag is optional";
    if (SUCCEEDED(com)) CoUninitialize();
}

// A drive root keeps its backslash and the case of its letter, while a share root has no closing
// separator. Long forms give the same root as short ones, and anything without a full root gives
// an empty text.
TEST(VolumeRootOfTest, DrivesAndShares) {
    const struct {
        const char* name;
        const wchar_t* path;
        const wchar_t* root;
    } cases[] = {
        {"a drive path", L"C:\\Users\\a.txt", L"C:\\"},
        {"a drive root", L"d:\\", L"d:\\"},
        {"a long drive path", L"\\\\?\\C:\\Users\\a.txt", L"C:\\"},
        {"forward slashes on a drive", L"C:/Users/a.txt", L"C:\\"},
        {"a bare drive", L"C:", L""},
        {"a drive-relative path", L"C:foo", L""},
        {"a long drive-relative path", L"\\\\?\\C:foo\\bar", L""},
        {"a share path", L"\\\\server\\share\\folder\\a.txt", L"\\\\server\\share"},
        {"the same share in its long form", L"\\\\?\\UNC\\server\\share\\folder\\a.txt", L"\\\\server\\share"},
        {"a share root", L"\\\\server\\share", L"\\\\server\\share"},
        {"a share root with its separator", L"\\\\server\\share\\", L"\\\\server\\share"},
        {"a server only", L"\\\\server", L""},
        {"a server and its separator", L"\\\\server\\", L""},
        {"a relative path", L"folder\\a.txt", L""},
        {"a program location", L"quorl:recycle", L""},
        {"nothing", L"", L""},
        {"a digit is no drive", L"1:\\x", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(VolumeRootOf(c.path), c.root) << c.name;
    EXPECT_NE(VolumeRootOf(L"C:\\a"), VolumeRootOf(L"D:\\a")) << "two drives, two volumes";
}

}  // namespace
}  // namespace quorl
