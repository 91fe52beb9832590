// The keystroke trace of the rename EDIT (QUORL_EDIT_TRACE): one line per message with the
// selection before and after, appended to the file the variable names, and the files it refuses:
// devices, streams, and a file that holds its limit. The trace is switched on for the whole process
// before its first window, which is why these tests are a program of their own.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/app/input/rename_edit_fixture.h"

namespace quorl {
namespace {

class RenameTraceTest : public test::RenameWindowTest {
protected:
    static void SetUpTestSuite() { SetUpWindow(true); }
    static void TearDownTestSuite() { TearDownWindow(); }
};

TEST_F(RenameTraceTest, TheTraceWritesEachMessageWithTheSelectionBeforeAndAfter) {
    const std::wstring trace = TracePath();
    DeleteFileW(trace.c_str());
    RenameRow(L"a.b.txt");
    ASSERT_TRUE(EditShown());
    SetEnvironmentVariableW(test::kTraceVariable, trace.c_str());
    Key(Edit(), 'W');
    SendMessageW(Edit(), WM_CHAR, L'w', 1);
    SetEnvironmentVariableW(test::kTraceVariable, traceFolder_->Path().c_str());
    EXPECT_EQ(EditText(Edit()), L"w.txt");

    const std::string text = test::ReadText(trace);
    const size_t down = text.find("0100 w=57 l=1 sel 0,3 -> 0,3 len=7 r=");
    const size_t typed = text.find("0102 w=77 l=1 sel 0,3 -> 1,1 len=5 r=");
    ASSERT_NE(down, std::string::npos) << text;
    ASSERT_NE(typed, std::string::npos) << text;
    EXPECT_LT(down, typed) << "in the order of the messages";
    EXPECT_NE(text.find(" caret=", typed), std::string::npos);
    // One line per traced message; the trace's own questions to the EDIT are not traced.
    EXPECT_EQ(text.find("00B0 "), std::string::npos) << "EM_GETSEL is never traced";
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
        EXPECT_LE(end + 2 - start, 240u);
        start = end + 2;
    }
}

TEST_F(RenameTraceTest, TheTraceRefusesDevicesStreamsAndAFullFile) {
    RenameRow(L"a.b.txt");
    ASSERT_TRUE(EditShown());
    const std::wstring plain = traceFolder_->Child(L"plain.txt");
    const std::wstring stream = traceFolder_->Child(L"host.txt:trace");
    const std::wstring device = L"\\\\.\\" + traceFolder_->Child(L"device.txt");
    const std::wstring full = traceFolder_->Child(L"full.txt");
    const std::wstring nearly = traceFolder_->Child(L"nearly.txt");
    ASSERT_TRUE(test::MakeFileOfSize(full, kEditTraceLimitBytes));
    ASSERT_TRUE(test::MakeFileOfSize(nearly, kEditTraceLimitBytes - 16));
    for (const std::wstring* path : {&stream, &device, &full, &nearly, &plain}) {
        SetEnvironmentVariableW(test::kTraceVariable, path->c_str());
        Key(Edit(), VK_RIGHT);
    }
    SetEnvironmentVariableW(test::kTraceVariable, traceFolder_->Path().c_str());

    EXPECT_FALSE(test::FileExists(stream)) << "a stream name is refused, not made into a file";
    EXPECT_FALSE(test::FileExists(traceFolder_->Child(L"host.txt")));
    EXPECT_FALSE(test::FileExists(traceFolder_->Child(L"device.txt"))) << "a device path is refused";
    EXPECT_EQ(test::FileSize(full), kEditTraceLimitBytes) << "a full file takes no more";
    EXPECT_EQ(test::FileSize(nearly), kEditTraceLimitBytes - 16) << "a line that would pass the limit is not written";
    EXPECT_NE(test::ReadText(plain).find("0100 w=27 "), std::string::npos) << "an ordinary file is written";
}

}  // namespace
}  // namespace quorl
