/*
 * Checks the texts the program shows about itself: Windows version, build time, About rows, copied
 * info text, release notes and the version resource. Pure formatters and parsers are fed from
 * tables, while functions that ask the live system are compared with a second source such as the
 * kernel or a file on disk. AboutText, ReleaseNotes and their like take no language argument but
 * read the UI language last set, so the tests that depend on it go through a fixture that sets it
 * and puts en-US back. Several expectations pin the current version and build ID as literals and
 * have to change with them.
 */
#include "core/about.h"

#include "core/chinese_text.h"
#include "core/ui_language.h"
#include "core/version.h"
#include "tests/support/text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

namespace {

using quorl::test::EscapedNarrow;

// A null name gives the handle of the running executable without adding a reference, so there is
// nothing to release.
HMODULE Self() { return GetModuleHandleW(nullptr); }

// The UI language outlives a test, so TearDown restores en-US even when an assertion ended the
// test early. Without it the outcome of a later test could depend on the order of the run.
class AboutTest : public testing::Test {
protected:
    void Use(const wchar_t* setting) { quorl::ui::InitUiLanguage(Self(), setting); }
    void TearDown() override { quorl::ui::InitUiLanguage(Self(), L"en-US"); }
};

// The product name keeps its "Windows 10" up to build 19045 in this table and reads "Windows 11"
// from build 22000 on, since the registry goes on naming Windows 10 there. The build decides, not
// the display version.
TEST(WindowsVersion, FormatsTheRegistryValues) {
    struct Case {
        const char* name;
        // In order: product name, display version, build number as text, and the revision as a
        // number. A revision of 0 is left out with its dot: 22631 and 2861 give "(22631.2861)",
        // while 22000 and 0 give "(22000)".
        quorl::WindowsVersionValues values;
        const wchar_t* expected;
    };
    // The rows cover each part being absent: an empty display version leaves no double space, an
    // empty product name falls back to "Windows", and with no values at all that word stands alone
    // without brackets. Build 22621 turns "Windows 10 on Windows 10" into "Windows 11 on Windows
    // 10", so the replacement stops after the first match.
    const Case cases[] = {
        {"Windows 11 build", {L"Windows 10 Pro", L"23H2", L"22631", 2861}, L"Windows 11 Pro 23H2 (22631.2861)"},
        {"first Windows 11 build", {L"Windows 10 Home", L"21H2", L"22000", 0}, L"Windows 11 Home 21H2 (22000)"},
        {"Windows 10 build", {L"Windows 10 Pro", L"22H2", L"19045", 3803}, L"Windows 10 Pro 22H2 (19045.3803)"},
        {"release id in place of the display version", {L"Windows 10 Pro", L"2009", L"19042", 0},
         L"Windows 10 Pro 2009 (19042)"},
        {"no version and UBR 0", {L"Windows 10 Enterprise", L"", L"17763", 0}, L"Windows 10 Enterprise (17763)"},
        {"only the first Windows 10 changes", {L"Windows 10 on Windows 10", L"", L"22621", 1}, 
         L"Windows 11 on Windows 10 (22621.1)"},
        {"Windows 11 build without Windows 10 in the name", {L"Server 2022", L"", L"22000", 0}, L"Server 2022 (22000)"},
        {"no product name", {L"", L"23H2", L"22631", 0}, L"Windows 23H2 (22631)"},
        {"unreadable key", {}, L"Windows"},
        {"prefix like Wine's", {L"Microsoft Windows 10", L"", L"18362", 0}, L"Microsoft Windows 10 (18362)"},
    };
    for (const Case& c : cases) {
        // Puts the row's name into any failure below; as the check is an EXPECT, the remaining
        // rows still run.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quorl::FormatWindowsVersion(c.values), c.expected)
            << EscapedNarrow(quorl::FormatWindowsVersion(c.values));
    }
}

TEST(WindowsVersion, LiveTextNamesTheRunningBuild) {
    const std::wstring text = quorl::WindowsVersionText();
    // The live text has to equal a fresh read put through the formatter, and a second call has to
    // give the same text again.
    EXPECT_EQ(text, quorl::FormatWindowsVersion(quorl::ReadWindowsVersionValues()));
    EXPECT_EQ(quorl::WindowsVersionText(), text);
    ASSERT_FALSE(text.empty());

    // The kernel's own answer, independent of the registry values the text is made of.
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    // RtlGetVersion is looked up at run time and reports the real version, without the
    // manifest-dependent answer GetVersionEx gives. The step through void* avoids compiler
    // warnings about casts between unlike function types.
    auto rtl_get_version = reinterpret_cast<RtlGetVersionFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    ASSERT_NE(rtl_get_version, nullptr);
    OSVERSIONINFOW info = {};
    // The caller has to fill in the structure size before the call.
    info.dwOSVersionInfoSize = sizeof(info);
    // Zero is STATUS_SUCCESS.
    ASSERT_EQ(rtl_get_version(&info), 0);
    // The test prefix reports Windows 10, as supported systems do.
    EXPECT_GE(info.dwMajorVersion, 10u);
    // The closing bracket is left out on purpose: "(22631" is found both in "(22631)" and in
    // "(22631.2861)", so the check holds with or without a revision.
    const std::wstring build = L"(" + std::to_wstring(info.dwBuildNumber);
    EXPECT_NE(text.find(build), std::wstring::npos) << EscapedNarrow(text) << " lacks build " << info.dwBuildNumber;
    EXPECT_NE(text.find(L"Windows"), std::wstring::npos) << EscapedNarrow(text);
}

// The shown text depends on the machine's time zone, so it can't be compared with a literal. The
// test reads it back, converts it to UTC and compares that instead.
TEST(BuildTime, ComesFromTheBuildIdInLocalTime) {
    const std::wstring text = quorl::BuildTimeText();
    // The form is "YYYY-MM-DD hh:mm", which is 10 characters, a space and 5 more.
    ASSERT_EQ(text.size(), 16u) << EscapedNarrow(text);
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0;
    // The return value counts the fields converted, so 5 means the whole pattern was read.
    ASSERT_EQ(swscanf(text.c_str(), L"%4u-%2u-%2u %2u:%2u", &year, &month, &day, &hour, &minute), 5)
        << EscapedNarrow(text);
    // Converting the shown local time back must give the build's UTC time (20261016T005022Z).
    SYSTEMTIME local = {};
    local.wYear = static_cast<WORD>(year);
    local.wMonth = static_cast<WORD>(month);
    local.wDay = static_cast<WORD>(day);
    local.wHour = static_cast<WORD>(hour);
    local.wMinute = static_cast<WORD>(minute);
    SYSTEMTIME utc = {};
    // A null zone means the one currently set. Eight hours ahead of UTC the text reads 2026-10-16
    // 08:50, which converts back to 00:50. The seconds of the build ID are not shown, so the
    // comparison ends at the minute.
    ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc));
    EXPECT_EQ(utc.wYear, 2026);
    EXPECT_EQ(utc.wMonth, 10);
    EXPECT_EQ(utc.wDay, 16);
    EXPECT_EQ(utc.wHour, 0);
    EXPECT_EQ(utc.wMinute, 50);
    EXPECT_EQ(quorl::BuildTimeTextFor(quorl::kBuildId), text);
}

TEST(BuildTime, UnusableBuildIdsGiveNoText) {
    struct Case {
        const char* name;
        const wchar_t* build_id;
    };
    // A usable ID has eight digits, T at index 8, six digits and Z at index 15. The third row has
    // a Z, but one place too late, and the last row has both letters in place and fails on its
    // digits alone.
    const Case cases[] = {
        {"empty", L""},
        {"too short", L"20261016T005022"},
        {"Z missing at 15", L"20261016T0050220Z-C715C169"},
        {"no T", L"20261016X005022Z-C715C169"},
        {"no Z", L"20261016T005022X-C715C169"},
        {"letter in the date", L"2026101xT005022Z-C715C169"},
        {"letters in the time", L"20261016T0050xxZ-C715C169"},
        {"words", L"yyyyMMddTHHmmssZ-00000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An unusable ID gives an empty string, not a partly filled date.
        EXPECT_EQ(quorl::BuildTimeTextFor(c.build_id), L"");
    }
    // Sixteen characters are enough.
    EXPECT_EQ(quorl::BuildTimeTextFor(L"20261016T005022Z").size(), 16u);
}

// The folder comes without a trailing separator, so a caller adds a backslash before a file name,
// as the probe below does.
TEST(ProgramFolder, IsTheFolderOfThisProgram) {
    const std::wstring folder = quorl::ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), L'\\');
    EXPECT_NE(folder.back(), L'/');
    // Proves that the folder is the right one by finding this test program in it. The name is
    // fixed here, so renaming the executable breaks the check.
    const DWORD attributes = GetFileAttributesW((folder + L"\\core_tests.exe").c_str());
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES) << EscapedNarrow(folder);
}

// The order of the rows is the same in each language, which is why the values can be checked by
// index. Only labels, service state and scale wording are translated; the other values are
// compared with one source for all three languages.
TEST_F(AboutTest, RowsInEveryLanguage) {
    struct Case {
        const wchar_t* setting;
        std::vector<std::wstring> labels;
        const wchar_t* running;
        const wchar_t* display;
    };
    const Case cases[] = {
        {L"en-US",
         {L"Version", L"Built", L"Build ID", L"Windows", L"Location", L"Index service", L"Display"},
         L"Running (all local drives)",
         L"150% scale \u00B7 Direct2D"},
        {L"zh-CN",
         {L"版本", L"构建时间", L"构建 ID", L"操作系统", L"安装位置", L"索引服务", L"显示"},
         L"运行中（全盘索引）",
         L"150% 缩放 \u00B7 Direct2D"},
        {L"zh-TW",
         {L"版本", L"組建時間", L"組建 ID", L"作業系統", L"安裝位置", L"索引服務", L"顯示"},
         L"執行中（全磁碟索引）",
         L"150% 縮放 \u00B7 Direct2D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(EscapedNarrow(c.setting));
        Use(c.setting);
        const auto rows = quorl::AboutText(true, true, 1.5f);
        // Has to be an ASSERT: the loop and the fixed indexes below would read past the end of a
        // shorter list.
        ASSERT_EQ(rows.size(), c.labels.size());
        for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].label, c.labels[i]) << i;
        EXPECT_EQ(rows[0].value, L"1.0.56 \u00B7 x64");
        EXPECT_EQ(rows[1].value, quorl::BuildTimeText());
        EXPECT_EQ(rows[2].value, L"20261016T005022Z-C715C169");
        EXPECT_EQ(rows[3].value, quorl::WindowsVersionText());
        EXPECT_EQ(rows[4].value, quorl::ProgramFolder());
        EXPECT_EQ(rows[5].value, c.running);
        EXPECT_EQ(rows[6].value, c.display) << EscapedNarrow(rows[6].value);
    }
}

TEST_F(AboutTest, IndexServiceStateAndDisplayScale) {
    Use(L"en-US");
    struct ServiceCase {
        bool running;
        bool installed;
        const wchar_t* expected;
    };
    // A running service decides the text by itself, so the installed flag makes no difference in
    // the first two rows. It counts only when the service is not running.
    const ServiceCase services[] = {
        {true, true, L"Running (all local drives)"},
        {true, false, L"Running (all local drives)"},
        {false, true, L"Installed, waiting to connect"},
        {false, false, L"Not installed (per-user index)"},
    };
    for (const ServiceCase& c : services) {
        SCOPED_TRACE(testing::Message() << "running " << c.running << " installed " << c.installed);
        // Row 5 is the index service; at() throws on a short list, which fails the test instead of
        // reading out of bounds.
        EXPECT_EQ(quorl::AboutText(c.running, c.installed, 1.0f).at(5).value, c.expected);
    }

    struct ScaleCase {
        float scale;
        const wchar_t* expected;
    };
    // The scale is rounded to the nearest percent: 0.996 is 99.6 and 1.004 is 100.4, and both show
    // 100%. The float nearest to 1.15 lies slightly below it, so cutting off the fraction could
    // show 114%.
    const ScaleCase scales[] = {
        {1.0f, L"100% scale \u00B7 Direct2D"},  {1.25f, L"125% scale \u00B7 Direct2D"},
        {1.5f, L"150% scale \u00B7 Direct2D"},  {0.996f, L"100% scale \u00B7 Direct2D"},
        {1.004f, L"100% scale \u00B7 Direct2D"}, {1.15f, L"115% scale \u00B7 Direct2D"},
        {2.0f, L"200% scale \u00B7 Direct2D"},  {0.0f, L"0% scale \u00B7 Direct2D"},
    };
    for (const ScaleCase& c : scales) {
        SCOPED_TRACE(c.scale);
        const auto rows = quorl::AboutText(false, false, c.scale);
        EXPECT_EQ(rows.back().value, c.expected) << EscapedNarrow(rows.back().value);
    }
}

// Each row becomes "label: value" with a CRLF, also after the last one. An empty row still gives
// ": ", and an empty list leaves just the product line.
TEST(InfoText, ListsEveryRowAfterTheProductLine) {
    const std::vector<quorl::AboutRow> rows = {{L"Version", L"1.0.56 \u00B7 x64"}, {L"位置", L"C:\\Quorl"}, {L"", L""}};
    EXPECT_EQ(quorl::FormatInfoText(rows), L"Quorl\r\nVersion: 1.0.56 \u00B7 x64\r\n位置: C:\\Quorl\r\n: \r\n");
    EXPECT_EQ(quorl::FormatInfoText({}), L"Quorl\r\n");
}

// Reads the clipboard back through the Windows API, independent of the code under test. A
// clipboard that can't be opened gives a marker text, so the failed comparison shows the cause;
// missing text reads as an empty string.
std::wstring ClipboardText() {
    std::wstring text;
    if (!OpenClipboard(nullptr)) return L"<clipboard unavailable>";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* units = static_cast<const wchar_t*>(GlobalLock(data))) {
            // Copies up to the terminating null while the block is locked. The clipboard owns the
            // handle, so it is unlocked but not freed, and it must not be used after
            // CloseClipboard.
            text = units;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// A message-only window to own or hold the clipboard; destroyed on the thread that made it.
class MessageWindow {
public:
    MessageWindow()
        : hwnd_(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                                nullptr)) {}
    ~MessageWindow() {
        if (hwnd_) DestroyWindow(hwnd_);
    }
    // A copy would destroy the same window a second time.
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;
    // Null if the window could not be created, so callers check it before use.
    HWND Get() const { return hwnd_; }

private:
    HWND hwnd_;
};

TEST(Clipboard, CopiesUnicodeText) {
    MessageWindow owner;
    ASSERT_NE(owner.Get(), nullptr);
    const std::wstring text = L"Quorl\r\n版本: 1.0.56 \u00B7 x64\r\n組建 ID: 20261016T005022Z-C715C169\r\n";
    ASSERT_TRUE(quorl::CopyTextToClipboard(owner.Get(), text));
    EXPECT_EQ(ClipboardText(), text);
    // A second copy replaces the first; the empty text is a valid text.
    ASSERT_TRUE(quorl::CopyTextToClipboard(owner.Get(), L""));
    EXPECT_EQ(ClipboardText(), L"");
    // The clipboard was closed again, so another window can open it.
    MessageWindow other;
    // OpenClipboard fails while another window has the clipboard open, so success here shows that
    // the copy closed it. The matching close below keeps it available to the tests that follow.
    ASSERT_TRUE(OpenClipboard(other.Get()));
    CloseClipboard();
}

// The two threads take turns through stage: 0 while the holder is getting ready, 1 while it holds
// the clipboard, 2 when it may let go, and -1 if it never got hold of it.
TEST(Clipboard, FailsWhileAnotherWindowHoldsIt) {
    MessageWindow owner;
    ASSERT_NE(owner.Get(), nullptr);
    ASSERT_TRUE(quorl::CopyTextToClipboard(owner.Get(), L"before"));
    std::atomic<int> stage{0};
    // The window lives inside the thread's body, so it is created and destroyed on the same
    // thread, after the clipboard is closed.
    std::thread holder([&] {
        MessageWindow window;
        if (!window.Get() || !OpenClipboard(window.Get())) {
            stage = -1;
            return;
        }
        // Set only once the clipboard is open, so the main thread can't try its copy too early.
        stage = 1;
        while (stage == 1) Sleep(1);
        CloseClipboard();
    });
    while (stage == 0) Sleep(1);
    const bool held = stage == 1;
    // No copy is tried if the holder failed; it could succeed and hide the real cause.
    const bool copied = held && quorl::CopyTextToClipboard(owner.Get(), L"after");
    // Has to come before the join, or the holder would wait for it forever. After -1 it does no
    // harm, as the holder is already returning.
    stage = 2;
    // The assertions wait until after the join: a failed ASSERT returns at once, and destroying a
    // joinable std::thread ends the process. The join also ensures that the clipboard is closed
    // before it is read below.
    holder.join();
    ASSERT_TRUE(held);
    EXPECT_FALSE(copied);
    // The failed copy must leave the earlier text in place.
    EXPECT_EQ(ClipboardText(), L"before");
}

TEST(ReleaseNoteParsing, KeepsHeadingsParagraphsAndItems) {
    struct Line {
        std::wstring text;
        bool bullet;
    };
    struct Case {
        const char* name;
        const wchar_t* markdown;
        std::vector<Line> lines;
    };
    // A list item needs its mark followed by a space and some text. "- " is trimmed to "-" first
    // and so stays a paragraph, and in "**New**" the first asterisk is followed by another one. A
    // line that starts with an image or a comment is dropped whole, including text after the
    // comment, and so is a line left empty once its formatting is removed.
    const Case cases[] = {
        {"heading, items and paragraph",
         L"### 新功能\n- 第一项\n* 第二项\n+ 第三项\n普通段落\n",
         {{L"新功能", false}, {L"第一项", true}, {L"第二项", true}, {L"第三项", true}, {L"普通段落", false}}},
        {"inline formatting removed",
         L"- Use **bold**, a [link](https://example.invalid/x) and `code` here",
         {{L"Use bold, a link and code here", true}}},
        {"images and comments skipped",
         L"![shot](a.png)\n  <!-- note -->\n### Title\n<!--x-->text after a comment",
         {{L"Title", false}}},
        {"four hashes and a title", L"#### Title", {{L"Title", false}}},
        {"dash without a space is a paragraph", L"-dash", {{L"-dash", false}}},
        {"lone dash", L"-", {{L"-", false}}},
        {"CRLF, tabs and a byte-order mark", L"\uFEFF### A\r\n\t- b \t\r\n", {{L"A", false}, {L"b", true}}},
        {"blank lines and lines that strip to nothing", L"\n\n   \n**\n``\n###\n", {}},
        {"dash and space trim to a lone dash", L"- ", {{L"-", false}}},
        {"bold at the start is no list item", L"**New** things", {{L"New things", false}}},
        {"item whose text is only formatting", L"- **`x`**", {{L"x", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const quorl::ReleaseNote note = quorl::ParseReleaseNote(L"1.0.53", c.markdown);
        EXPECT_EQ(note.version, L"1.0.53");
        EXPECT_FALSE(note.is_current);
        // Lines and bullets run in parallel, one flag for each line; both sizes are asserted
        // before they are indexed together.
        ASSERT_EQ(note.lines.size(), c.lines.size());
        ASSERT_EQ(note.bullets.size(), c.lines.size());
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(note.lines[i], c.lines[i].text) << i << ": " << EscapedNarrow(note.lines[i]);
            EXPECT_EQ(note.bullets[i], c.lines[i].bullet) << i;
        }
    }
    // The current note is found by comparing the whole version text, so the four-part form of the
    // same version doesn't count.
    EXPECT_TRUE(quorl::ParseReleaseNote(L"1.0.56", L"x").is_current);
    EXPECT_FALSE(quorl::ParseReleaseNote(L"1.0.56.0", L"x").is_current);
}

TEST(ReleaseNoteParsing, StripsInlineMarkdown) {
    struct Case {
        const char* name;
        const wchar_t* line;
        const wchar_t* expected;
    };
    // Marks are removed only when complete: "***x" loses one pair and keeps "*x", and a bracket
    // without a closed target stays as written. A byte-order mark is removed at the front but kept
    // at the end.
    const Case cases[] = {
        {"bold", L"**bold** text", L"bold text"},
        {"single asterisk kept", L"a * b", L"a * b"},
        {"three asterisks", L"***x", L"*x"},
        {"back-quotes", L"run `quorl --dark`", L"run quorl --dark"},
        {"link", L"see [the notes](https://example.invalid) now", L"see the notes now"},
        {"bracket without target", L"[x] done", L"[x] done"},
        {"bracket and ]( without )", L"[x](y", L"[x](y"},
        {"two links", L"[a](1) and [b](2)", L"a and b"},
        {"surrounding blanks trimmed", L"\uFEFF \t x \r", L"x"},
        {"trailing byte-order mark kept", L"x\uFEFF", L"x\uFEFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quorl::StripInlineMarkdown(c.line), c.expected)
            << EscapedNarrow(quorl::StripInlineMarkdown(c.line));
    }
    EXPECT_EQ(quorl::TrimBlank(L"\uFEFF\t\r a b \t\r"), L"a b");
    // A line feed is not among the blanks, so it survives while the spaces around it go.
    EXPECT_EQ(quorl::TrimBlank(L" \n "), L"\n");
    EXPECT_EQ(quorl::TrimBlank(L""), L"");
}

// One line with Chinese is enough. A note without lines gives false, so the English notes are also
// checked for not being empty.
bool HasChinese(const quorl::ReleaseNote& note) {
    for (const auto& line : note.lines) {
        if (quorl::ui::ContainsChinese(line)) return true;
    }
    return false;
}

TEST(ReleaseNotes, ResourcesHoldEightVersionsNewestFirst) {
    // This list and the bound of 3 below describe the notes built into the program, so they change
    // along with them.
    const std::vector<std::wstring> versions = {L"1.0.56", L"1.0.55", L"1.0.54", L"1.0.53",
                                                L"1.0.52", L"1.0.51", L"1.0.50", L"1.0.49"};
    const auto chinese = quorl::LoadReleaseNotes(false);
    const auto english = quorl::LoadReleaseNotes(true);
    ASSERT_EQ(chinese.size(), versions.size());
    ASSERT_EQ(english.size(), versions.size());
    for (size_t i = 0; i < versions.size(); ++i) {
        SCOPED_TRACE(EscapedNarrow(versions[i]));
        EXPECT_EQ(chinese[i].version, versions[i]);
        EXPECT_EQ(english[i].version, versions[i]);
        // The newest note belongs to the running version, so index 0 is current and the others are
        // not.
        EXPECT_EQ(chinese[i].is_current, i == 0);
        EXPECT_EQ(english[i].is_current, i == 0);
        EXPECT_TRUE(HasChinese(chinese[i]));
        EXPECT_EQ(chinese[i].lines.size(), chinese[i].bullets.size());
        for (const auto& line : chinese[i].lines) {
            // find_first_of looks for either character, so a single back-quote or hash left by the
            // parser fails here.
            EXPECT_EQ(line.find_first_of(L"`#"), std::wstring::npos) << EscapedNarrow(line);
            EXPECT_EQ(line.find(L"**"), std::wstring::npos) << EscapedNarrow(line);
            EXPECT_EQ(line.find(L"<!--"), std::wstring::npos) << EscapedNarrow(line);
        }
        if (i < 3) {
            // No English notes for the three newest versions: the Chinese ones stand in.
            EXPECT_EQ(english[i].lines, chinese[i].lines);
            EXPECT_EQ(english[i].bullets, chinese[i].bullets);
        } else {
            EXPECT_FALSE(HasChinese(english[i]));
            EXPECT_FALSE(english[i].lines.empty());
        }
    }
    // The comment above the newest notes is not shown; its first shown line is a heading.
    EXPECT_FALSE(chinese[0].bullets.at(0));
    EXPECT_TRUE(chinese[0].bullets.at(1));
}

TEST(ReleaseNotes, TraditionalTableConvertsEveryLine) {
    // The heading reads the same in both scripts, and the second line needs other words as well as
    // other characters: 文件夹 becomes 資料夾. The English line must pass through unchanged, as must
    // versions and flags.
    const std::vector<quorl::ReleaseNote> simplified = {
        {L"1.0.56", true, {L"新功能", L"打开文件夹失败时显示原因"}, {false, true}},
        {L"1.0.55", false, {L"Fixed"}, {true}},
    };
    const auto traditional = quorl::TraditionalReleaseNotes(simplified);
    ASSERT_EQ(traditional.size(), 2u);
    EXPECT_EQ(traditional[0].version, L"1.0.56");
    EXPECT_TRUE(traditional[0].is_current);
    // The outer parentheses keep the macro from taking the comma inside the braces as a separator
    // between its arguments.
    EXPECT_EQ(traditional[0].lines, (std::vector<std::wstring>{L"新功能", L"開啟資料夾失敗時顯示原因"}));
    EXPECT_EQ(traditional[0].bullets, (std::vector<bool>{false, true}));
    EXPECT_EQ(traditional[1].version, L"1.0.55");
    EXPECT_FALSE(traditional[1].is_current);
    EXPECT_EQ(traditional[1].lines, (std::vector<std::wstring>{L"Fixed"}));
    EXPECT_EQ(traditional[1].bullets, (std::vector<bool>{true}));
}

TEST_F(AboutTest, ReleaseNotesFollowTheUiLanguage) {
    const auto chinese = quorl::LoadReleaseNotes(false);
    const auto english = quorl::LoadReleaseNotes(true);
    const auto traditional = quorl::TraditionalReleaseNotes(chinese);
    ASSERT_FALSE(traditional.empty());
    // If the two were equal, the zh-TW row below could not tell the converted notes from the
    // simplified ones.
    EXPECT_NE(traditional[0].lines, chinese[0].lines);

    struct Case {
        const wchar_t* setting;
        const std::vector<quorl::ReleaseNote>* expected;
    };
    // Points at the locals above instead of copying them; they live until the test ends.
    const Case cases[] = {{L"en-US", &english}, {L"zh-CN", &chinese}, {L"zh-TW", &traditional}};
    for (const Case& c : cases) {
        SCOPED_TRACE(EscapedNarrow(c.setting));
        Use(c.setting);
        const auto& notes = quorl::ReleaseNotes();
        // Two calls in the same language return the same object, not a new list each time.
        EXPECT_EQ(&quorl::ReleaseNotes(), &notes);
        ASSERT_EQ(notes.size(), c.expected->size());
        for (size_t i = 0; i < notes.size(); ++i) {
            EXPECT_EQ(notes[i].version, (*c.expected)[i].version);
            EXPECT_EQ(notes[i].lines, (*c.expected)[i].lines);
            EXPECT_EQ(notes[i].bullets, (*c.expected)[i].bullets);
        }
    }
}

// The version is stored twice in the resource, as packed numbers and as text, and both have to
// agree with the version compiled into the program.
TEST(VersionResource, MatchesTheProgramVersion) {
    wchar_t path[MAX_PATH] = {};
    ASSERT_NE(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &handle);
    ASSERT_NE(size, 0u);
    // The queries below return pointers into this buffer, so it has to outlive them and they are
    // not freed.
    std::vector<char> data(size);
    ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, data.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixed_size = 0;
    // The path of a single backslash selects the fixed, language-independent block.
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixed_size));
    ASSERT_GE(fixed_size, sizeof(VS_FIXEDFILEINFO));
    wchar_t fixed_text[32];
    swprintf(fixed_text, 32, L"%u.%u.%u.%u", unsigned{HIWORD(fixed->dwFileVersionMS)},
             unsigned{LOWORD(fixed->dwFileVersionMS)}, unsigned{HIWORD(fixed->dwFileVersionLS)},
             unsigned{LOWORD(fixed->dwFileVersionLS)});
    EXPECT_STREQ(fixed_text, L"1.0.56.0");
    // The program's own version has three parts; the resource adds a fourth, which is 0.
    EXPECT_EQ(std::wstring(fixed_text), std::wstring(quorl::kProgramVersion) + L".0");

    wchar_t* value = nullptr;
    UINT length = 0;
    // The middle of the path names the string table by language and code page in hexadecimal, here
    // US English and Unicode. A table stored under another pair would not be found.
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\StringFileInfo\\040904B0\\FileVersion", reinterpret_cast<void**>(&value),
                               &length));
    EXPECT_STREQ(value, L"1.0.56.0");
}

}  // namespace
