// The folder-size tooltip of a pane's size cell.

#include "app/index_clients/window_ops/folder_sizes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/window/app_state.h"
#include "tests/app/pane_test_support.h"

namespace {

TEST(FolderSizeStatusText, SaysWhetherTheSizeIsKnownAndWhatAClickDoes) {
    quorl::test::UseTestStrings();
    quorl::AppState state;
    EXPECT_EQ(quorl::FolderSizeStatusText(state, L"\\\\?\\C:\\data"),
              L"Folder size not calculated\nClick to recalculate")
        << "no size service yet";

    state.folderSizes = std::make_unique<quorl::app::FolderSizes>();
    // 1536 bytes are 1.5 * 1024, hence the 1.5 KB in the texts. The key is stored as C:\Data and
    // one case finds it as c:\DATA, while the subfolder sub gets no size from its parent.
    state.folderSizes->known_sizes[L"\\\\?\\C:\\Data"] = 1536;
    struct Case {
        const char* name;
        std::wstring path;
        std::wstring text;
    };
    const Case cases[] = {
        {"a known size", L"\\\\?\\C:\\Data",
         L"Previous calculation \u00B7 awaiting verification\n1.5 KB \u00B7 directory links excluded\nClick to recalculate"},
        {"found ignoring case", L"\\\\?\\c:\\DATA",
         L"Previous calculation \u00B7 awaiting verification\n1.5 KB \u00B7 directory links excluded\nClick to recalculate"},
        {"another folder", L"\\\\?\\C:\\Data\\sub", L"Folder size not calculated\nClick to recalculate"},
        {"no path", std::wstring(), L"Folder size not calculated\nClick to recalculate"},
    };
    for (const Case& c : cases) EXPECT_EQ(quorl::FolderSizeStatusText(state, c.path), c.text) << c.name;

    // Repeats the known-size case in Chinese, where the words change but 1.5 KB stays. The test
    // strings are loaded again afterwards, so that a later test does not start in this language.
    quorl::ui::InitUiLanguage(GetModuleHandleW(nullptr), L"zh-CN");
    EXPECT_EQ(quorl::FolderSizeStatusText(state, L"\\\\?\\C:\\Data"),
              L"\u4E0A\u6B21\u7EDF\u8BA1 \u00B7 \u5F85\u6838\u9A8C\n1.5 KB \u00B7 \u4E0D\u8DDF\u968F\u76EE\u5F55\u94FE\u63A5\n"
              L"\u70B9\u51FB\u91CD\u65B0\u7EDF\u8BA1");
    quorl::test::UseTestStrings();
}

}  // namespace
