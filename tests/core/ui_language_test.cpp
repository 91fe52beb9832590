/*
 * Checks how the program picks and converts its user interface texts for English, Simplified
 * Chinese and Traditional Chinese. A setting is parsed and resolved to an effective language,
 * which then steers three routes: string resources looked up by id, Chinese and English pairs
 * given inline, and composed Chinese messages translated part by part. Traditional text comes from
 * a phrase table with a character table behind it, and the later tests check the order, grouping
 * and index of those tables. Language and resource module are state of the whole process, so tests
 * that switch them use the fixture, which sets both again afterwards.
 */
#include "core/ui_language.h"

#include "core/chinese_phrases.h"
#include "core/chinese_text.h"
#include "tests/support/text.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <set>
#include <string>
#include <vector>

namespace {

using quorl::test::EscapedNarrow;
using quorl::ui::UiLanguage;

// Strings of the test program's own table (ui_language_test.rc).
constexpr int32_t kOnlyEnglish = 30000;
constexpr int32_t kSimplifiedAndEnglish = 30001;
constexpr int32_t kAllThree = 30002;
// The neighbouring ids make its block exist, but its own slot is empty.
constexpr int32_t kMissingInBlock = 30003;
// String resources are stored in blocks of 16 ids. 30000 is 1875 times 16, so 30000 to 30015 share
// one block and this id takes its last slot.
constexpr int32_t kLastOfBlock = 30015;
// No block covers this id, so the look-up already fails at finding the resource, one step earlier
// than for an empty slot.
constexpr int32_t kMissingBlock = 40000;

// The module of the running test program, whose resources hold the string tables. The handle is
// not reference-counted for the caller and must not be freed.
HMODULE Self() { return GetModuleHandleW(nullptr); }

// Every test picks its language explicitly and leaves the process in English, its start state.
class UiLanguageTest : public testing::Test {
protected:
    void Use(const wchar_t* setting) { quorl::ui::InitUiLanguage(Self(), setting); }
    // Sets the module again as well as the language, because one test puts a null module in place,
    // and later tests would then find only empty strings.
    void TearDown() override { quorl::ui::InitUiLanguage(Self(), L"en-US"); }
};

// The comparison is exact: other case, a leading space or an underscore makes a text invalid, and
// an invalid text parses as kSystem.
TEST(UiLanguageSetting, ParsesExactlyTheFourValues) {
    struct Case {
        const char* name;
        const wchar_t* setting;
        bool is_setting;
        UiLanguage parsed;
    };
    const Case cases[] = {
        {"system", L"system", true, UiLanguage::kSystem},
        {"zh-CN", L"zh-CN", true, UiLanguage::kZhCn},
        {"en-US", L"en-US", true, UiLanguage::kEnUs},
        {"zh-TW", L"zh-TW", true, UiLanguage::kZhTw},
        {"lower-case zh-tw", L"zh-tw", false, UiLanguage::kSystem},
        {"upper-case EN-US", L"EN-US", false, UiLanguage::kSystem},
        {"leading space", L" zh-CN", false, UiLanguage::kSystem},
        {"empty", L"", false, UiLanguage::kSystem},
        {"other language", L"de-DE", false, UiLanguage::kSystem},
        {"underscore form", L"zh_TW", false, UiLanguage::kSystem},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A rejected text and a true "system" parse to the same value, so only IsUiLanguageSetting
        // can tell them apart.
        EXPECT_EQ(quorl::ui::IsUiLanguageSetting(c.setting), c.is_setting);
        EXPECT_EQ(quorl::ui::ParseUiLanguage(c.setting), c.parsed);
    }
}

TEST(UiLanguageSetting, SystemFollowsTheWindowsDisplayLanguage) {
    struct Case {
        const char* name;
        UiLanguage configured;
        LANGID windows;
        UiLanguage effective;
    };
    // The low 10 bits of a LANGID are the primary language, 0x04 for Chinese, and the bits above
    // are the region. Both parts matter: 0x0404 for Taiwan and 0x0407 for German share region 1,
    // yet only the first gives zh-TW. An explicit setting wins over the Windows language, as the
    // last three cases show.
    const Case cases[] = {
        {"Chinese (Hong Kong SAR)", UiLanguage::kSystem, 0x0C04, UiLanguage::kZhTw},
        {"Chinese (Taiwan)", UiLanguage::kSystem, 0x0404, UiLanguage::kZhTw},
        {"Chinese (Macao SAR)", UiLanguage::kSystem, 0x1404, UiLanguage::kZhTw},
        {"neutral Traditional Chinese", UiLanguage::kSystem, 0x7C04, UiLanguage::kZhTw},
        {"Chinese (Singapore)", UiLanguage::kSystem, 0x1004, UiLanguage::kZhCn},
        {"Chinese (PRC)", UiLanguage::kSystem, 0x0804, UiLanguage::kZhCn},
        {"neutral Simplified Chinese", UiLanguage::kSystem, 0x0004, UiLanguage::kZhCn},
        {"German", UiLanguage::kSystem, 0x0407, UiLanguage::kEnUs},
        {"English (US)", UiLanguage::kSystem, 0x0409, UiLanguage::kEnUs},
        {"Japanese", UiLanguage::kSystem, 0x0411, UiLanguage::kEnUs},
        {"explicit zh-CN on German Windows", UiLanguage::kZhCn, 0x0407, UiLanguage::kZhCn},
        {"explicit en-US on Taiwan Windows", UiLanguage::kEnUs, 0x0404, UiLanguage::kEnUs},
        {"explicit zh-TW on PRC Windows", UiLanguage::kZhTw, 0x0804, UiLanguage::kZhTw},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quorl::ui::ResolveUiLanguage(c.configured, c.windows), c.effective);
    }
}

TEST_F(UiLanguageTest, InitAndSetChangeTheEffectiveLanguage) {
    struct Case {
        const wchar_t* setting;
        UiLanguage effective;
        const wchar_t* tag;
        bool chinese;
    };
    // The expectation for the system setting is worked out from the language of the machine, so
    // the test does not depend on where it runs.
    const UiLanguage system = quorl::ui::ResolveUiLanguage(UiLanguage::kSystem, GetUserDefaultUILanguage());
    const wchar_t* system_tag = system == UiLanguage::kZhCn ? L"zh-CN" : system == UiLanguage::kZhTw ? L"zh-TW" : L"en-US";
    const Case cases[] = {
        {L"zh-CN", UiLanguage::kZhCn, L"zh-CN", true},
        {L"zh-TW", UiLanguage::kZhTw, L"zh-TW", true},
        {L"en-US", UiLanguage::kEnUs, L"en-US", false},
        {L"system", system, system_tag, system != UiLanguage::kEnUs},
        {L"zh-tw", system, system_tag, system != UiLanguage::kEnUs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(EscapedNarrow(c.setting));
        Use(c.setting);
        EXPECT_EQ(quorl::ui::CurrentUiLanguage(), c.effective);
        EXPECT_STREQ(quorl::ui::UiLanguageTag(), c.tag);
        EXPECT_EQ(quorl::ui::IsChineseUi(), c.chinese);
        // The configured value stays kSystem while the effective one is already resolved; the
        // invalid zh-tw ends there too.
        EXPECT_EQ(quorl::ui::ConfiguredUiLanguage(), quorl::ui::ParseUiLanguage(c.setting));
    }

    Use(L"zh-CN");
    // A change at run time needs no module, as the one from the last initialization stays in use.
    quorl::ui::SetUiLanguage(L"zh-TW");
    EXPECT_EQ(quorl::ui::CurrentUiLanguage(), UiLanguage::kZhTw);
    quorl::ui::SetUiLanguage(L"en-US");
    EXPECT_EQ(quorl::ui::CurrentUiLanguage(), UiLanguage::kEnUs);
    // An unknown setting does not keep the language chosen before; it replaces it with the system
    // choice.
    quorl::ui::SetUiLanguage(L"bogus");
    EXPECT_EQ(quorl::ui::ConfiguredUiLanguage(), UiLanguage::kSystem);
    EXPECT_EQ(quorl::ui::CurrentUiLanguage(), system);
}

// The ids cross a block border: 2046 and 2047 are the last two slots of one block of 16, and 2048
// opens the next, since 2048 is 128 times 16. An error in the slot arithmetic would shift texts on
// one side of it.
TEST_F(UiLanguageTest, AboutStringsComeFromEachLanguagesTable) {
    struct Case {
        int32_t id;
        const wchar_t* en_us;
        const wchar_t* zh_cn;
        const wchar_t* zh_tw;
    };
    const Case cases[] = {
        {2046, L"Version", L"版本", L"版本"},
        {2047, L"Built", L"构建时间", L"組建時間"},
        {2048, L"Build ID", L"构建 ID", L"組建 ID"},
        {2049, L"Windows", L"操作系统", L"作業系統"},
        {2050, L"Location", L"安装位置", L"安裝位置"},
        {2051, L"Index service", L"索引服务", L"索引服務"},
        {2052, L"Display", L"显示", L"顯示"},
        {2053, L"%d%% scale \u00B7 Direct2D", L"%d%% 缩放 \u00B7 Direct2D", L"%d%% 縮放 \u00B7 Direct2D"},
        {2054, L"Running (all local drives)", L"运行中（全盘索引）", L"執行中（全磁碟索引）"},
        {2055, L"Installed, waiting to connect", L"已安装，等待连接", L"已安裝，等待連線"},
        {2056, L"Not installed (per-user index)", L"未安装（使用用户索引）", L"未安裝（使用使用者索引）"},
    };
    // All three languages in one process: the table is read by explicit LANGID, not by the
    // thread's or the user's UI language.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Use(L"en-US");
        EXPECT_EQ(quorl::ui::LocalizedString(c.id), c.en_us);
        Use(L"zh-CN");
        EXPECT_EQ(quorl::ui::LocalizedString(c.id), c.zh_cn);
        Use(L"zh-TW");
        EXPECT_EQ(quorl::ui::LocalizedString(c.id), c.zh_tw);
        // These calls name the language themselves while the process is still set to zh-TW, so
        // they must give the three texts whatever the current setting is.
        EXPECT_EQ(quorl::ui::LoadResourceString(c.id, quorl::ui::kLangIdEnUs), c.en_us);
        EXPECT_EQ(quorl::ui::LoadResourceString(c.id, quorl::ui::kLangIdZhCn), c.zh_cn);
        EXPECT_EQ(quorl::ui::LoadResourceString(c.id, quorl::ui::kLangIdZhTw), c.zh_tw);
    }
}

// The order of fallback is zh-TW, then zh-CN, then en-US, and an empty text when none of them has
// the id. An empty slot and an absent block therefore look the same to the caller.
TEST_F(UiLanguageTest, MissingTranslationsFallBack) {
    struct Case {
        const char* name;
        const wchar_t* setting;
        int32_t id;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"English-only id under zh-TW", L"zh-TW", kOnlyEnglish, L"Only in English"},
        {"English-only id under zh-CN", L"zh-CN", kOnlyEnglish, L"Only in English"},
        {"English-only id under en-US", L"en-US", kOnlyEnglish, L"Only in English"},
        {"zh-TW falls back to zh-CN first", L"zh-TW", kSimplifiedAndEnglish, L"只有简体和英文"},
        {"zh-CN has its own text", L"zh-CN", kSimplifiedAndEnglish, L"只有简体和英文"},
        {"en-US has its own text", L"en-US", kSimplifiedAndEnglish, L"Simplified and English"},
        {"zh-TW has its own text", L"zh-TW", kAllThree, L"三種語言都有"},
        {"last string of a block under zh-TW", L"zh-TW", kLastOfBlock, L"區塊中最後一個"},
        {"last string of a block under zh-CN", L"zh-CN", kLastOfBlock, L"块中最后一个"},
        {"last string of a block under en-US", L"en-US", kLastOfBlock, L"Last of its block"},
        {"gap in an existing block", L"zh-TW", kMissingInBlock, L""},
        {"block that does not exist", L"zh-CN", kMissingBlock, L""},
        {"id 0", L"en-US", 0, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.setting);
        EXPECT_EQ(quorl::ui::LocalizedString(c.id), c.expected);
    }
    // Loading one language never falls back.
    EXPECT_EQ(quorl::ui::LoadResourceString(kOnlyEnglish, quorl::ui::kLangIdZhTw), L"");
    EXPECT_EQ(quorl::ui::LoadResourceString(kSimplifiedAndEnglish, quorl::ui::kLangIdZhTw), L"");
    // A negative id must be turned away before it is used to compute a block and a slot.
    EXPECT_EQ(quorl::ui::LoadResourceString(-1, quorl::ui::kLangIdEnUs), L"");
}

TEST_F(UiLanguageTest, CachedTextsStayPutAndMissingIdsAreCachedToo) {
    Use(L"zh-CN");
    // Held by reference on purpose: a copy would not show whether the cached text stays where it
    // is.
    const std::wstring& version = quorl::ui::LocalizedString(2046);
    const std::wstring* missing = &quorl::ui::LocalizedString(kMissingInBlock);
    // Switching languages fills the other caches; the texts handed out before must stay valid.
    for (const wchar_t* setting : {L"zh-TW", L"en-US", L"zh-CN"}) {
        Use(setting);
        // Adding 11 and then 16 ids per language makes the caches grow. A container that moves its
        // elements when it grows would leave the two addresses taken above dangling.
        for (int32_t id = 2046; id <= 2056; ++id) quorl::ui::LocalizedString(id);
        for (int32_t id = 30000; id < 30016; ++id) quorl::ui::LocalizedString(id);
    }
    EXPECT_EQ(version, L"版本");
    // The loop ends on zh-CN, the language in which the address was taken. Each language has its
    // own cache, so under another setting the entry would be a different one.
    EXPECT_EQ(&quorl::ui::LocalizedString(2046), &version);
    // A missing id gets its own cache entry rather than a fresh look-up that yields the shared empty text.
    EXPECT_EQ(&quorl::ui::LocalizedString(kMissingInBlock), missing);
    // Id 0 yields the shared empty text, whose address has to differ from that of the cached empty
    // entry.
    EXPECT_NE(missing, &quorl::ui::LocalizedString(0));
}

TEST_F(UiLanguageTest, WithoutAModuleEveryLookUpIsEmpty) {
    quorl::ui::InitUiLanguage(nullptr, L"en-US");
    EXPECT_EQ(quorl::ui::LocalizedString(2046), L"");
    EXPECT_EQ(quorl::ui::LoadResourceString(2046, quorl::ui::kLangIdEnUs), L"");
    // The inline and conversion functions keep working.
    EXPECT_STREQ(quorl::ui::PickLocalized(L"回收站", L"Recycle Bin"), L"Recycle Bin");
    // Supplying the module again brings the text back, so the empty answers given without a module
    // do not stick in the cache.
    Use(L"en-US");
    EXPECT_EQ(quorl::ui::LocalizedString(2046), L"Version");
}

// Under zh-TW the Chinese text has to equal a whole row of the phrase table. There is no piecewise
// conversion here: a text without a row comes back in Simplified Chinese, although
// ToTraditionalChinese could convert it.
TEST_F(UiLanguageTest, InlinePairsPickByLanguage) {
    struct Case {
        const char* name;
        const wchar_t* setting;
        const wchar_t* chinese;
        const wchar_t* english;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"row under zh-TW", L"zh-TW", L"回收站", L"Recycle Bin", L"資源回收筒"},
        {"row under zh-CN", L"zh-CN", L"回收站", L"Recycle Bin", L"回收站"},
        {"row under en-US", L"en-US", L"回收站", L"Recycle Bin", L"Recycle Bin"},
        {"local disk under zh-TW", L"zh-TW", L"本地磁盘", L"Local Disk", L"本機磁碟"},
        {"literal row under zh-TW", L"zh-TW", L"诊断导出目标必须为空目录。", L"x", L"診斷匯出目標必須為空目錄。"},
        {"fragment row under zh-TW", L"zh-TW", L" %zu 项", L" %zu items", L" %zu 項"},
        {"no row stays Simplified under zh-TW", L"zh-TW", L"打开文件夹失败", L"Could not open", L"打开文件夹失败"},
        {"part of a row is no row", L"zh-TW", L"回收", L"Recycle", L"回收"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.setting);
        EXPECT_STREQ(quorl::ui::PickLocalized(c.chinese, c.english), c.expected);
    }

    // The result is always one of the arguments or the phrase table's own text, never a copy.
    const wchar_t* chinese = L"回收站";
    const wchar_t* english = L"Recycle Bin";
    Use(L"en-US");
    // EXPECT_EQ compares the pointers, not the texts, so a returned copy with the same characters
    // would fail. Callers may keep the result as long as the argument or the table lives.
    EXPECT_EQ(quorl::ui::PickLocalized(chinese, english), english);
    Use(L"zh-CN");
    EXPECT_EQ(quorl::ui::PickLocalized(chinese, english), chinese);
    Use(L"zh-TW");
    EXPECT_EQ(quorl::ui::PickLocalized(chinese, english), quorl::ui::FindTraditionalPhrase(chinese)->traditional);
    const wchar_t* unknown = L"面条";
    EXPECT_EQ(quorl::ui::PickLocalized(unknown, english), unknown);
    // The null is tested under zh-TW, the language in which the Chinese text would otherwise be
    // looked up.
    EXPECT_EQ(quorl::ui::PickLocalized(nullptr, english), nullptr);

    // This variant has no English text to offer, so it changes something only under zh-TW and
    // gives back its argument under the other two, even in English.
    EXPECT_STREQ(quorl::ui::LocalizeChineseLiteral(L"新建文件夹"), L"新增資料夾");
    EXPECT_EQ(quorl::ui::LocalizeChineseLiteral(unknown), unknown);
    EXPECT_EQ(quorl::ui::LocalizeChineseLiteral(nullptr), nullptr);
    Use(L"zh-CN");
    EXPECT_EQ(quorl::ui::LocalizeChineseLiteral(chinese), chinese);
    Use(L"en-US");
    EXPECT_EQ(quorl::ui::LocalizeChineseLiteral(chinese), chinese);
}

// At each position the longest matching phrase is taken, and a character that no phrase covers
// goes through the character table. 打开文件夹失败 is thus read as 打开, 文件夹 and 失败 and becomes 開啟, 資料夾 and
// 失敗.
TEST(TraditionalChinese, ConvertsByPhrasesThenCharacters) {
    struct Case {
        const char* name;
        const wchar_t* simplified;
        const wchar_t* traditional;
    };
    // The same character can come out in two ways: 为 alone gives 爲, while the literal row for a
    // whole sentence writes 為. The closing 卷 becomes 磁碟區 in one recycle bin text and stays 卷 in
    // the other, so the result depends on what stands before it.
    const Case cases[] = {
        {"whole row", L"新建文件夹", L"新增資料夾"},
        {"three phrases", L"打开文件夹失败", L"開啟資料夾失敗"},
        {"characters only", L"干净", L"幹淨"},
        {"no context for 干", L"干燥", L"幹燥"},
        {"longest phrase first: 文件夹 before 文件", L"打开文件夹", L"開啟資料夾"},
        {"longest phrase first: 文件名 before 文件", L"复制文件名", L"複製檔名"},
        {"longest row at a position wins", L"打开回收站卷", L"開啟資源回收筒磁碟區"},
        {"a row ends where the next starts", L"清空回收站卷", L"清空資源回收筒卷"},
        {"phrase after characters", L"请重命名", L"請重新命名"},
        {"character table writes 爲", L"目标为空", L"目標爲空"},
        {"character table writes 啓", L"启用", L"啓用"},
        {"term writes 啟", L"启动", L"啟動"},
        {"literal row writes 為", L"诊断导出目标必须为空目录。", L"診斷匯出目標必須為空目錄。"},
        {"里 and 台", L"台里", L"臺裏"},
        {"characters without rows stay", L"面着", L"面着"},
        {"Latin text stays", L"Quorl 1.0.56 (x64)", L"Quorl 1.0.56 (x64)"},
        {"mixed text and numbers", L"已索引 1,234 项", L"已索引 1,234 項"},
        {"single-character row as whole text", L"无", L"無"},
        {"single characters inside a text use the character table", L"红绿蓝", L"紅綠藍"},
        {"empty", L"", L""},
        {"first and last table rows", L"万鿔", L"萬鎶"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quorl::ui::ToTraditionalChinese(c.simplified), c.traditional)
            << EscapedNarrow(quorl::ui::ToTraditionalChinese(c.simplified));
    }
}

// Unlike the pair look-up, this takes any text and converts it piece by piece. Under en-US the
// Chinese text passes through as it is, since this function does not translate.
TEST_F(UiLanguageTest, LocalizeChineseTextConvertsOnlyUnderZhTw) {
    const std::wstring text = L"打开文件夹失败";
    Use(L"zh-TW");
    EXPECT_EQ(quorl::ui::LocalizeChineseText(text), L"開啟資料夾失敗");
    Use(L"zh-CN");
    EXPECT_EQ(quorl::ui::LocalizeChineseText(text), text);
    Use(L"en-US");
    EXPECT_EQ(quorl::ui::LocalizeChineseText(text), text);
}

TEST(PhraseTable, IsSortedUniqueAndSearchable) {
    const auto table = quorl::ui::PhraseTable();
    const size_t groups = quorl::ui::TaiwanTermPhrases().size() + quorl::ui::CharacterEquivalentPhrases().size() +
                          quorl::ui::LiteralPhrases().size() + quorl::ui::SingleCharacterPhrases().size();
    // The table is the four groups put together, with no row lost or dropped as a duplicate.
    ASSERT_EQ(table.size(), groups);
    EXPECT_EQ(quorl::ui::TaiwanTermPhrases().size(), 237u);
    for (size_t i = 0; i < table.size(); ++i) {
        const std::wstring_view simplified(table[i].simplified);
        SCOPED_TRACE(EscapedNarrow(simplified));
        EXPECT_EQ(table[i].length, simplified.size());
        if (i > 0) {
            // Strictly less, not less or equal, so one check covers both the sort order that a
            // binary search needs and the absence of duplicate keys.
            EXPECT_TRUE(quorl::ui::PhraseTextLess(table[i - 1].simplified, simplified));
        }
        // Comparing addresses shows that the search lands on this very row.
        EXPECT_EQ(quorl::ui::FindTraditionalPhrase(simplified), &table[i]);
    }
    // Prefixes and extensions of rows are not rows.
    EXPECT_EQ(quorl::ui::FindTraditionalPhrase(L"文件夹和"), nullptr);
    // This text is cut off within the row 文件夹和磁盘, which is found in full below, so a match on the
    // beginning alone must not count.
    EXPECT_EQ(quorl::ui::FindTraditionalPhrase(L"文件夹和磁"), nullptr);
    EXPECT_EQ(quorl::ui::FindTraditionalPhrase(L""), nullptr);
    // The empty text sorts before the first row and U+FFFF after the last, which tests both ends
    // of the search.
    EXPECT_EQ(quorl::ui::FindTraditionalPhrase(L"\uFFFF"), nullptr);
    EXPECT_STREQ(quorl::ui::FindTraditionalPhrase(L"文件夹和磁盘")->traditional, L"資料夾和磁碟");
}

TEST(PhraseTable, OrderComparesUnsignedUnitsAndPutsPrefixesFirst) {
    EXPECT_TRUE(quorl::ui::PhraseTextLess(L"文件", L"文件夹"));
    EXPECT_FALSE(quorl::ui::PhraseTextLess(L"文件夹", L"文件"));
    // A space is 0x20 and 一 is 0x4E00, so the format fragments sort ahead of the Chinese rows.
    EXPECT_TRUE(quorl::ui::PhraseTextLess(L" %zu 项", L"一"));
    // A unit above 0x7FFF sorts after one below it, as an unsigned 16-bit value.
    EXPECT_TRUE(quorl::ui::PhraseTextLess(L"\u7FFF", L"\u8000"));
    // An equal pair must give false, as a strict order requires; sorting and searching rely on it.
    EXPECT_FALSE(quorl::ui::PhraseTextLess(L"abc", L"abc"));
}

// Each group of rows keeps its own rule, which catches a row filed in the wrong group or a
// Simplified character left in a Traditional text.
TEST(PhraseTable, GroupsKeepTheirRules) {
    // Converts character by character without the phrases. This is the yardstick that separates
    // the first two groups.
    auto by_characters = [](std::wstring_view text) {
        std::wstring out;
        for (wchar_t c : text) out += quorl::ui::ToTraditionalCharacter(c);
        return out;
    };
    // Holds the characters that the table produces. Some characters are the Simplified form of one
    // character and also a proper Traditional result, and those must not be reported as left over.
    std::set<uint16_t> traditional_units;
    for (const auto& row : quorl::ui::CharacterTable()) traditional_units.insert(row.traditional);
    // Simplified characters that also stand in Taiwan texts (托 in 托盤).
    const std::wstring_view also_traditional = L"托";
    // Collects the characters that the table would still change and that are not known to be
    // Traditional in their own right. An empty result means the text is fully converted.
    auto leftover_simplified = [&](std::wstring_view text) {
        std::wstring left;
        for (wchar_t c : text) {
            if (quorl::ui::ToTraditionalCharacter(c) != c && !traditional_units.count(static_cast<uint16_t>(c)) &&
                also_traditional.find(c) == std::wstring_view::npos) {
                left += c;
            }
        }
        return left;
    };

    for (const auto& row : quorl::ui::TaiwanTermPhrases()) {
        SCOPED_TRACE(EscapedNarrow(row.simplified));
        EXPECT_LE(std::wstring_view(row.simplified).size(), 6u);
        // A term whose text equals the plain character conversion belongs in the next group, where
        // the opposite is required.
        EXPECT_NE(by_characters(row.simplified), row.traditional);
        EXPECT_EQ(leftover_simplified(row.traditional), L"");
    }
    for (const auto& row : quorl::ui::CharacterEquivalentPhrases()) {
        SCOPED_TRACE(EscapedNarrow(row.simplified));
        EXPECT_LE(std::wstring_view(row.simplified).size(), 6u);
        // Such rows change nothing in a piecewise conversion by characters, but the pair look-up
        // finds whole rows only and would leave these texts Simplified without them.
        EXPECT_EQ(by_characters(row.simplified), row.traditional);
    }
    for (const auto& row : quorl::ui::LiteralPhrases()) {
        SCOPED_TRACE(EscapedNarrow(row.simplified));
        const std::wstring_view text(row.simplified);
        // Longer than 6 units, or with a space, a middle dot or a parenthesis in it: that tells a
        // literal from the short phrases of the groups above.
        EXPECT_TRUE(text.size() > 6 || text.find_first_of(L" \u00B7()") != std::wstring_view::npos);
        const std::wstring_view traditional(row.traditional);
        // These two forms come from the character table. In a literal they would mean that its
        // text was converted by machine instead of written with 為 and 啟.
        EXPECT_EQ(traditional.find_first_of(L"爲啓"), std::wstring_view::npos);
        EXPECT_EQ(leftover_simplified(traditional), L"");
    }
    for (const auto& row : quorl::ui::SingleCharacterPhrases()) {
        SCOPED_TRACE(EscapedNarrow(row.simplified));
        EXPECT_EQ(std::wstring_view(row.simplified).size(), 1u);
    }
}

// The index spreads the phrases over 256 buckets by the low byte of their first unit. 文 is U+6587,
// so its phrases lie in bucket 0x87, and 文件夹 must come before 文件 there for the first match to be
// the longest.
TEST(PhraseIndex, BucketsHoldRowsByLowByteLongestFirst) {
    const quorl::ui::PhraseIndex& index = quorl::ui::BuildPhraseIndex();
    // A second call returns the same object, so the index is built once and references to it stay
    // good.
    EXPECT_EQ(&index, &quorl::ui::BuildPhraseIndex());
    ASSERT_EQ(index.rows.size(), quorl::ui::PhraseTable().size());
    std::set<const quorl::ui::TraditionalPhrase*> seen;
    size_t covered = 0;
    for (size_t low = 0; low < 256; ++low) {
        const auto bucket = index.buckets[low];
        SCOPED_TRACE(low);
        // A bucket is the half-open range from first to end, and an empty one has both equal. The
        // bounds are fatal checks because the loop below uses them as subscripts.
        ASSERT_LE(bucket.first, bucket.end);
        ASSERT_LE(bucket.end, index.rows.size());
        covered += bucket.end - bucket.first;
        for (uint32_t i = bucket.first; i < bucket.end; ++i) {
            EXPECT_EQ(static_cast<uint16_t>(index.rows[i]->simplified[0]) & 0xFF, low);
            if (i > bucket.first) {
                EXPECT_GE(index.rows[i - 1]->length, index.rows[i]->length);
            }
            seen.insert(index.rows[i]);
        }
    }
    // The bucket sizes add up to the number of rows, and the set holds as many different rows.
    // Together this means that each row stands in exactly one bucket, once.
    EXPECT_EQ(covered, index.rows.size());
    EXPECT_EQ(seen.size(), index.rows.size());
}

TEST(CharacterTable, SpansTheRangeWithOneTraditionalCharacterEach) {
    const auto table = quorl::ui::CharacterTable();
    // Fatal, because the next lines read the first and last rows of the table.
    ASSERT_EQ(table.size(), 2604u);
    EXPECT_EQ(table.front().simplified, 0x4E07);
    EXPECT_EQ(table.front().traditional, 0x842C);  // 万 → 萬
    EXPECT_EQ(table.back().simplified, 0x9FD4);
    for (size_t i = 0; i < table.size(); ++i) {
        // A row that maps a character to itself would be useless, as characters without a row are
        // returned unchanged anyway.
        EXPECT_NE(table[i].simplified, table[i].traditional) << i;
        if (i > 0) {
            // Strictly ascending keys mean that no character has two rows and that a binary search
            // is possible.
            EXPECT_LT(table[i - 1].simplified, table[i].simplified) << i;
        }
    }
    struct Case {
        wchar_t simplified;
        wchar_t traditional;
    };
    // The last four characters have no row and come back as they are, two of them Chinese
    // characters that look as if they might have one.
    const Case cases[] = {
        {L'与', L'與'}, {L'个', L'個'}, {L'们', L'們'}, {L'发', L'發'}, {L'后', L'後'}, {L'里', L'裏'},
        {L'台', L'臺'}, {L'干', L'幹'}, {L'为', L'爲'}, {L'启', L'啓'}, {L'面', L'面'}, {L'着', L'着'},
        {L'A', L'A'},   {L'中', L'中'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quorl::ui::ToTraditionalCharacter(c.simplified), c.traditional)
            << EscapedNarrow(std::wstring(1, c.simplified));
    }
}

TEST(ChineseUnits, CoverTheIdeographRanges) {
    struct Case {
        wchar_t unit;
        bool chinese;
    };
    // Each pair of neighbouring values straddles a border: the ranges are 0x3400 to 0x9FFF and
    // 0xF900 to 0xFAFF, ends included. The middle dot and the full-width parenthesis lie outside,
    // so punctuation alone does not make a text Chinese.
    const Case cases[] = {
        {0x33FF, false}, {0x3400, true}, {0x9FFF, true}, {0xA000, false},
        {0xF8FF, false}, {0xF900, true}, {0xFAFF, true}, {0xFB00, false},
        {L'A', false},   {0x00B7, false}, {0xFF08, false},
    };
    for (const Case& c : cases) EXPECT_EQ(quorl::ui::IsChineseUnit(c.unit), c.chinese) << std::hex << static_cast<unsigned>(c.unit);
    EXPECT_TRUE(quorl::ui::ContainsChinese(L"C: 离线"));
    EXPECT_FALSE(quorl::ui::ContainsChinese(L"Offline \u00B7 C:"));
}

// There is always one piece more than there are placeholders, with empty pieces where placeholders
// touch or stand at an end. Exactly {n} asks for a number, other names in braces accept any text,
// and a brace that is never closed stays part of the last piece.
TEST(MessageTemplate, ParsesPiecesAndPlaceholders) {
    using quorl::ui::PlaceholderKind;
    struct Case {
        const char* name;
        const wchar_t* message_template;
        std::vector<std::wstring> pieces;
        std::vector<PlaceholderKind> placeholders;
    };
    const Case cases[] = {
        {"count first", L"{n} 项", {L"", L" 项"}, {PlaceholderKind::kNumber}},
        {"two kinds", L"a{}b{n}c", {L"a", L"b", L"c"}, {PlaceholderKind::kAny, PlaceholderKind::kNumber}},
        {"named brace other than n", L"x{g}y", {L"x", L"y"}, {PlaceholderKind::kAny}},
        {"adjacent placeholders", L"a{}{}", {L"a", L"", L""}, {PlaceholderKind::kAny, PlaceholderKind::kAny}},
        {"no placeholder", L"abc", {L"abc"}, {}},
        {"unclosed brace ends the parse", L"a{}b{c", {L"a", L"b{c"}, {PlaceholderKind::kAny}},
        {"{nn} is not a count", L"{nn}", {L"", L""}, {PlaceholderKind::kAny}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = quorl::ui::ParseMessageTemplate(c.message_template);
        // Copied into strings so that the pieces can be compared with the expected vector.
        std::vector<std::wstring> pieces(parsed.pieces.begin(), parsed.pieces.end());
        EXPECT_EQ(pieces, c.pieces);
        EXPECT_EQ(parsed.placeholders, c.placeholders);
    }
}

// The first and last pieces must fit the two ends of the message, and the captures are cut from
// what lies between. A capture is never empty, and a template without placeholders matches
// nothing, not even its own text.
TEST(MessageTemplate, MatchesAndCaptures) {
    struct Case {
        const char* name;
        const wchar_t* message_template;
        const wchar_t* message;
        bool matches;
        std::vector<std::wstring> captures;
    };
    // In aXbYbZc the first capture stops at the first b and gives X, while the last one takes the
    // rest up to the final c, YbZ. The template ab{}ba needs at least 4 units for its ends, so aba
    // fails instead of using the b twice. With {}-{}- the only dash of x- belongs to the last
    // piece and is not available for the middle one.
    const Case cases[] = {
        {"count with grouping", L"已索引 {n} 项", L"已索引 1,234 项", true, {L"1,234"}},
        {"letters are no count", L"已索引 {n} 项", L"已索引 abc 项", false, {}},
        {"empty count", L"{n} 项", L" 项", false, {}},
        {"template without placeholder", L"abc", L"abc", false, {}},
        {"wrong prefix", L"a{}b", L"xQb", false, {}},
        {"wrong suffix", L"a{}b", L"aQx", false, {}},
        {"message shorter than both ends", L"ab{}ba", L"aba", false, {}},
        {"empty last capture", L"a{}b", L"ab", false, {}},
        {"first occurrence of the next piece", L"a{}b{}c", L"aXbYbZc", true, {L"X", L"YbZ"}},
        {"empty piece gives a one-unit capture", L"{}{}", L"xyz", true, {L"x", L"yz"}},
        {"next piece beyond the last piece", L"{}-{}-", L"x-", false, {}},
        {"count then text", L"保存索引配置失败（{n}）：{}", L"保存索引配置失败（5）：磁盘已满", true, {L"5", L"磁盘已满"}},
        {"text ending in a colon", L"{}: 的变更跟踪失效，正在重建索引…", L"C: 的变更跟踪失效，正在重建索引…", true, {L"C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto captures = quorl::ui::MatchMessageTemplate(c.message_template, c.message);
        // Fatal, so that a wrong result does not lead on to reading captures that are not there.
        ASSERT_EQ(captures.has_value(), c.matches);
        if (captures) {
            EXPECT_EQ(*captures, c.captures);
        }
    }
}

// Captures are put in by position, whatever kind the placeholder has. Too few or too many do no
// harm: a placeholder without a capture vanishes, and captures left over are dropped.
TEST(MessageTemplate, FillsPlaceholdersInOrder) {
    struct Case {
        const char* name;
        const wchar_t* message_template;
        std::vector<std::wstring> captures;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"one count", L"{n} items indexed", {L"1,234"}, L"1,234 items indexed"},
        {"two placeholders", L"Error {n}: {}", {L"5", L"拒绝访问"}, L"Error 5: 拒绝访问"},
        {"missing capture disappears", L"a{}b{}c", {L"X"}, L"aXbc"},
        {"extra captures are ignored", L"{n}!", {L"1", L"2"}, L"1!"},
        {"unclosed brace is copied", L"x{}y{z", {L"1"}, L"x1y{z"},
        {"no placeholder", L"plain", {L"1"}, L"plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quorl::ui::FillMessageTemplate(c.message_template, c.captures), c.expected);
    }
}

TEST(MessageTables, HaveTheirFullSize) {
    EXPECT_EQ(quorl::ui::MessageTable().size(), 100u);
    EXPECT_EQ(quorl::ui::MessageTemplateTable().size(), 16u);
    // Every known message is matched by itself, so none hides behind an earlier equal key.
    std::set<std::wstring> keys;
    for (const auto& pair : quorl::ui::MessageTable()) {
        // The insertion reports false for a key that is already present, which is how a duplicate
        // shows.
        EXPECT_TRUE(keys.insert(pair.chinese).second) << EscapedNarrow(pair.chinese);
    }
}

// The message is split at the middle dot, and each part is looked up as a known message or through
// a template. A part that is not known stays Chinese in English and is converted piece by piece
// under zh-TW, so a result may mix languages.
TEST_F(UiLanguageTest, ComposedMessagesAreTranslated) {
    struct Case {
        const char* name;
        const wchar_t* setting;
        const wchar_t* message;
        const wchar_t* expected;
    };
    // In the message for error 5 the number and the detail are captures, and they are carried over
    // as they stand. The detail 拒绝访问 therefore remains Chinese in the English text.
    const Case cases[] = {
        {"template count", L"en-US", L"已索引 1,234 项", L"1,234 items indexed"},
        {"longer template first", L"en-US", L"已索引 1,234 项，正在重建…", L"1,234 items indexed, rebuilding…"},
        {"letters match no template", L"en-US", L"已索引 abc 项", L"已索引 abc 项"},
        {"parts", L"en-US", L"离线 · 等待索引", L"Offline · Waiting to index"},
        {"parts under zh-TW", L"zh-TW", L"离线 · 等待索引", L"離線 · 等待索引"},
        {"unknown part stays Chinese", L"en-US", L"离线 · 未知状态 · 已排除", L"Offline · 未知状态 · Excluded"},
        {"unknown part converted under zh-TW", L"zh-TW", L"离线 · 未知状态", L"離線 · 未知狀態"},
        {"Latin part unchanged", L"en-US", L"C: · 离线", L"C: · Offline"},
        {"known message", L"en-US", L"索引连接已断开，正在重新连接…", L"Index connection lost, reconnecting…"},
        {"known message under zh-TW", L"zh-TW", L"索引连接已断开，正在重新连接…", L"索引連線已斷開，正在重新連線…"},
        {"template under zh-TW", L"zh-TW", L"已索引 1,234 项", L"已索引 1,234 項"},
        {"error with detail", L"en-US", L"错误 5：拒绝访问", L"Error 5: 拒绝访问"},
        {"error code", L"en-US", L"错误 1,450", L"Error 1,450"},
        {"drive template", L"en-US", L"C: 的变更跟踪失效，正在重建索引…", L"Change tracking for C: was lost, rebuilding the index…"},
        {"zh-CN leaves messages alone", L"zh-CN", L"离线 · 等待索引", L"离线 · 等待索引"},
        {"no Chinese under en-US", L"en-US", L"Error 5 · x", L"Error 5 · x"},
        {"no Chinese under zh-TW", L"zh-TW", L"Error 5 · x", L"Error 5 · x"},
        {"empty", L"en-US", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.setting);
        EXPECT_EQ(quorl::ui::TranslateChineseMessage(c.message), c.expected)
            << EscapedNarrow(quorl::ui::TranslateChineseMessage(c.message));
    }
}

// The head is the part before the first bar. Unlike TranslateChineseMessage, this is all or
// nothing: one unknown part leaves the whole head as it was, under zh-TW too.
TEST_F(UiLanguageTest, MessageHeadsTranslateOnlyWhenWhollyKnown) {
    struct Case {
        const char* name;
        const wchar_t* setting;
        const wchar_t* message;
        const wchar_t* expected;
    };
    // The detail after the bar is never touched. In the first case it is a path, and translating
    // the folder name in it would make it point somewhere else.
    const Case cases[] = {
        {"known head, detail kept", L"en-US", L"还原失败 | C:\\回收站\\a.txt", L"Restore failed | C:\\回收站\\a.txt"},
        {"known parts", L"en-US", L"离线 · 已排除 | 代码 5", L"Offline · Excluded | 代码 5"},
        {"unknown part keeps the whole head", L"en-US", L"离线 · 未知状态 | x", L"离线 · 未知状态 | x"},
        {"unknown part keeps the head under zh-TW", L"zh-TW", L"离线 · 未知状态 | x", L"离线 · 未知状态 | x"},
        {"known head under zh-TW", L"zh-TW", L"还原失败 | 回收站", L"還原失敗 | 回收站"},
        {"no detail", L"en-US", L"新建失败", L"Could not create the item"},
        {"detail only after the first bar", L"en-US", L"新建失败 | a | b", L"Could not create the item | a | b"},
        {"Latin head", L"en-US", L"copy | 路径", L"copy | 路径"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.setting);
        EXPECT_EQ(quorl::ui::TranslateMessageHead(c.message), c.expected)
            << EscapedNarrow(quorl::ui::TranslateMessageHead(c.message));
    }
    EXPECT_TRUE(quorl::ui::IsTranslatableMessage(L"Offline"));
    // A part without Chinese needs no translation and counts as known, so a drive letter does not
    // spoil the head.
    EXPECT_TRUE(quorl::ui::IsTranslatableMessage(L"离线 · C:"));
    EXPECT_FALSE(quorl::ui::IsTranslatableMessage(L"离线 · 未知状态"));
}

// The flag chooses the target directly, without the process language; false means English. That is
// why these tests need no fixture.
TEST(MessageParts, TranslateWithExplicitTarget) {
    EXPECT_EQ(quorl::ui::TranslateMessagePart(L"离线", false), L"Offline");
    EXPECT_EQ(quorl::ui::TranslateMessagePart(L"C:\\x", false), L"C:\\x");
    EXPECT_EQ(quorl::ui::TranslateMessagePart(L"未知状态", false), L"未知状态");
    // TranslatePhrase reports an unknown text as nullopt, where TranslateMessagePart hands the
    // text back. The caller can thus tell an unknown part from one that needs no change.
    EXPECT_EQ(quorl::ui::TranslatePhrase(L"未知状态", false), std::nullopt);
    EXPECT_EQ(quorl::ui::TranslatePhrase(L"{n} 项", false), std::nullopt);  // a count must be digits
    EXPECT_EQ(quorl::ui::TranslatePhrase(L"12 项", false), std::optional<std::wstring>(L"12 items"));
    // The Chinese text comes first in the pair and the English one second.
    const quorl::ui::MessagePair pair{L"离线", L"Offline"};
    EXPECT_EQ(quorl::ui::PickMessageText(pair, false), L"Offline");
}

}  // namespace
