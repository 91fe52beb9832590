// The registry verbs of a file class, read from a class of the test's own under the user's
// Classes key (which HKEY_CLASSES_ROOT shows); the layout cache's key hash and path.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell_menus/context_layout_cache.h"
#include "app/shell_menus/shell_verbs.h"
#include "common/unique_handle.h"
#include "tests/support/scoped_environment.h"

namespace quorl::app {
namespace {

// Builds a small file class in the registry and compares what EnumerateShellVerbs reads back with
// a fixed list; the layout cache's hash and path are checked without the registry. Writing creates
// missing parent keys on the way, and a null name sets a key's default value. The extension's
// default value names the program id, which links the two trees, so verbs of both can appear in
// one result. The names hold the process id to keep parallel runs apart, and TearDown deletes both
// trees.
bool WriteClassValue(const std::wstring& path, const wchar_t* name, const std::wstring& data) {
    common::UniqueRegKey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, (L"Software\\Classes\\" + path).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, key.Put(), nullptr) != ERROR_SUCCESS) {
        return false;
    }
    return RegSetValueExW(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                          static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

class ShellVerbsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::wstring id = std::to_wstring(GetCurrentProcessId());
        extension_ = L".quorlverbs" + id;
        progId_ = L"QuorlTests.Verbs" + id;
        ASSERT_TRUE(WriteClassValue(extension_, nullptr, progId_));
        // The extension's own verb, and the class's verbs: one with a menu text and one shared.
        ASSERT_TRUE(WriteClassValue(extension_ + L"\\shell\\preview\\command", nullptr, L"viewer.exe \"%1\""));
        ASSERT_TRUE(WriteClassValue(progId_ + L"\\shell\\open", nullptr, L"&Open it"));
        ASSERT_TRUE(WriteClassValue(progId_ + L"\\shell\\open\\command", nullptr, L"notepad.exe \"%1\""));
        ASSERT_TRUE(WriteClassValue(progId_ + L"\\shell\\Edit", L"MUIVerb", L"Edit text"));
        // This preview has a text and no command, the extension's has a command and no text, so
        // the result shows which of the two was kept.
        ASSERT_TRUE(WriteClassValue(progId_ + L"\\shell\\preview", nullptr, L"Class preview"));
        ASSERT_TRUE(WriteClassValue(extension_ + L"\\OpenWithList\\wordpad.exe", nullptr, L""));
        // Here the program id is the name of a value with empty data, while OpenWithList names a
        // program by its subkey.
        ASSERT_TRUE(WriteClassValue(extension_ + L"\\OpenWithProgids", L"Other.Class", L""));
    }

    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Classes\\" + extension_).c_str());
        RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Classes\\" + progId_).c_str());
    }

    std::wstring extension_;
    std::wstring progId_;
};

TEST_F(ShellVerbsTest, AClassKeysVerbsAndOpenWithProgramsAreReadSorted) {
    const std::vector<ShellVerb> verbs = EnumerateShellVerbs(extension_);
    // Verbs come first and open-with programs, marked by true, after them, each group sorted by
    // name; that is why Other.Class follows preview.
    const std::vector<ShellVerb> expected{
        {L"Edit", L"Edit text", L"", false},
        {L"open", L"&Open it", L"notepad.exe \"%1\"", false},
        // The extension's verb of a name its class also has is the one kept.
        {L"preview", L"", L"viewer.exe \"%1\"", false},
        {L"Other.Class", L"", L"", true},
        {L"wordpad.exe", L"", L"", true},
    };
    // An assertion that stops the test, since the loop below would index past the end of a shorter
    // result.
    ASSERT_EQ(verbs.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(verbs[i], expected[i]) << "verb " << i;
}

TEST_F(ShellVerbsTest, KeysWithoutAClassGiveNoVerbs) {
    for (const std::wstring& key : {std::wstring(), std::wstring(L":unknown"), extension_ + L"missing"}) {
        EXPECT_TRUE(EnumerateShellVerbs(key).empty()) << "key " << std::string(key.begin(), key.end());
    }
    // Starts with an entry so that the check below proves the map is emptied even when the read
    // returns false.
    ShellVerbMap cache{{L".txt", {}}};
    EXPECT_FALSE(ReadShellVerbCache(cache)) << "no machine-wide cache in this build";
    EXPECT_TRUE(cache.empty());
}

TEST(ContextLayoutCacheFile, TheKeyHashIsFnv1a64OfTheUtf16TextAndThePathFollowsTheVariable) {
    // Remembered layouts are looked up by this hash, so a change to it would leave layouts saved
    // earlier unfound.
    EXPECT_EQ(ContextLayoutKeyHash(std::wstring()), 0xCBF29CE484222325ull);
    EXPECT_EQ(ContextLayoutKeyHash(L".txt"), 0x2C7EF61BCF33FAF3ull);
    EXPECT_EQ(ContextLayoutKeyHash(L":bg"), 0x6DF1D69794FB8DCAull);
    {
        // The block ends this setting before the variable is unset for the default path.
        const test::ScopedEnvironment chosen(L"QUORL_CTX_LAYOUT_PATH", L"D:\\layouts\\mine.bin");
        EXPECT_EQ(ContextLayoutCachePath(), L"D:\\layouts\\mine.bin");
    }
    const test::ScopedEnvironment unset(L"QUORL_CTX_LAYOUT_PATH", nullptr);
    const std::wstring path = ContextLayoutCachePath();
    EXPECT_TRUE(path.ends_with(L"\\Quorl\\ctx_layout.bin")) << std::string(path.begin(), path.end());
}

}  // namespace
}  // namespace quorl::app
