// The format catalogue of the packs page, what each format needs, the supported-formats layout,
// and the descriptions and presence bits of the codec extensions.

#include <windows.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "core/ui_language.h"
#include "tests/app/pane_test_support.h"
#include "ui/preview/format_catalog.h"
#include "ui/preview/system_extensions.h"

namespace {

using quorl::ui::FormatRequirement;

// Titles, extension descriptions and the catalogue all depend on the current UI language, so each
// test starts from the test strings. A test that switches to zh-CN has to call UseTestStrings
// again before it compares English text.
class FormatCatalogTest : public ::testing::Test {
protected:
    void SetUp() override { quorl::test::UseTestStrings(); }

    // The group and index of an extension, which must be listed.
    static std::pair<uint64_t, uint64_t> Find(const std::wstring& extension) {
        const std::vector<quorl::ui::FormatGroup>& groups = quorl::ui::FormatCatalog();
        for (uint64_t g = 0; g < groups.size(); ++g) {
            for (uint64_t i = 0; i < groups[g].extensions.size(); ++i) {
                if (groups[g].extensions[i] == extension) return {g, i};
            }
        }
        // ADD_FAILURE is used because a fatal ASSERT cannot appear in a function that returns a
        // value. The test carries on with group 99, far beyond the eight real groups, so a
        // comparison of the group fails as well.
        ADD_FAILURE() << "not listed";
        return {99, 0};
    }
};

TEST_F(FormatCatalogTest, EightGroupsOf173Formats) {
    const std::vector<quorl::ui::FormatGroup>& groups = quorl::ui::FormatCatalog();
    // This must be fatal, because groups[7] is read below and would be out of bounds in a shorter
    // catalogue.
    ASSERT_EQ(groups.size(), 8u);
    EXPECT_EQ(groups[0].title, L"Images");
    EXPECT_EQ(groups[1].title, L"Audio & video") << "moved to the second place";
    EXPECT_EQ(groups[7].title, L"Fonts");
    EXPECT_EQ(quorl::ui::FormatCatalogExtensionCount(), 173u);
    // Find returns the first match in group order. A result of 5 therefore also proves that "ts"
    // is absent from group 1, audio and video.
    EXPECT_EQ(Find(L"ts").first, 5u) << "code and text only";
    EXPECT_EQ(Find(L"md").first, 3u);
    EXPECT_EQ(Find(L"heic").first, 0u);
    // After each language change the catalogue is fetched again instead of being read through
    // `groups`, a reference taken before the rebuild.
    quorl::ui::InitUiLanguage(GetModuleHandleW(nullptr), L"zh-CN");
    EXPECT_EQ(quorl::ui::FormatCatalog()[0].title, L"\u56FE\u7247") << "rebuilt in the new language";
    quorl::test::UseTestStrings();
    EXPECT_EQ(quorl::ui::FormatCatalog()[0].title, L"Images");
}

TEST_F(FormatCatalogTest, EachFormatNeedsWhatItsKindNeeds) {
    quorl::ui::FormatProviders providers;
    // The lambda captures `providers` by reference, so each later call sees the fields changed
    // since the previous one.
    const auto state = [&providers](const wchar_t* extension) {
        const auto [group, index] = Find(extension);
        return quorl::ui::FormatSupportState(providers, group, index);
    };
    EXPECT_EQ(state(L"zip").requirement, FormatRequirement::BuiltIn);
    EXPECT_EQ(state(L"7z").requirement, FormatRequirement::PackOrSystemExtension);
    EXPECT_FALSE(state(L"7z").available);
    // The requirement belongs to the single extension: mkv is built in, while flv needs the
    // preview pack.
    EXPECT_EQ(state(L"mkv").requirement, FormatRequirement::BuiltIn);
    EXPECT_EQ(state(L"flv").requirement, FormatRequirement::PreviewPack);
    EXPECT_FALSE(state(L"flv").available);
    EXPECT_EQ(state(L"heic").requirement, FormatRequirement::PackOrSystemExtension);
    EXPECT_EQ(state(L"jxl").requirement, FormatRequirement::PreviewPack);
    EXPECT_FALSE(state(L"heic").available) << "before the first check nothing is present";

    // The system bits count only together with kExtensionsChecked. HEIF alone is not enough for
    // heic, which becomes available once the HEVC bit is added.
    providers.system_extensions = quorl::ui::kExtensionsChecked | quorl::ui::kExtensionHeif;
    EXPECT_FALSE(state(L"heic").available) << "needs HEVC as well";
    providers.system_extensions |= quorl::ui::kExtensionHevc;
    EXPECT_TRUE(state(L"heic").available);
    EXPECT_FALSE(state(L"avif").available);
    providers.system_extensions |= quorl::ui::kExtensionAv1;
    EXPECT_TRUE(state(L"avif").available);
    // A plain assignment, not |=, so kExtensionsChecked is dropped while both bits heic needs stay
    // set.
    providers.system_extensions = quorl::ui::kExtensionHeif | quorl::ui::kExtensionHevc;
    EXPECT_FALSE(state(L"heic").available) << "unchecked bits mean nothing";
    // The image pack satisfies heic by itself, although the system bits are still unchecked at
    // this point. For jxl the pack is the requirement.
    providers.image_pack_present = true;
    EXPECT_TRUE(state(L"heic").available);
    EXPECT_TRUE(state(L"jxl").available);
    providers.media_pack_present = true;
    EXPECT_TRUE(state(L"flv").available);
    // The custom choice outranks the pack: media_pack_present is still true, yet flv becomes
    // unavailable until media_engine_state is 2.
    providers.ffmpeg_use_custom = true;
    EXPECT_FALSE(state(L"flv").available) << "the user's FFmpeg chosen but not usable";
    providers.media_engine_state = 2;
    EXPECT_TRUE(state(L"flv").available);
    providers.archive_pack_present = true;
    EXPECT_TRUE(state(L"7z").available);
    // Group 8 is one past the last group. The expected answer is BuiltIn, not a read outside the
    // catalogue.
    EXPECT_EQ(quorl::ui::FormatSupportState(providers, 8, 0).requirement, FormatRequirement::BuiltIn);
}

TEST_F(FormatCatalogTest, TheLayoutIsTheSameWithOrWithoutOutputs) {
    std::vector<quorl::ui::FormatChip> chips;
    std::vector<quorl::ui::FormatGroupBand> bands;
    // The result is a height measured from the top edge, not a bottom coordinate. With a top of
    // 100 and a height of 700, the last band would end at 100 + 700 - 4 = 796.
    const float with = quorl::ui::LayoutFormatSupport(0.0f, 100.0f, 900.0f, 1.0f, &chips, &bands, nullptr);
    const float without = quorl::ui::LayoutFormatSupport(0.0f, 100.0f, 900.0f, 1.0f, nullptr, nullptr, nullptr);
    EXPECT_EQ(with, without);
    EXPECT_EQ(chips.size(), 173u);
    ASSERT_EQ(bands.size(), 8u);
    EXPECT_EQ(bands[0].band[1], 100.0f);
    EXPECT_EQ(bands[7].band[3], 100.0f + with - 4.0f);
    for (const quorl::ui::FormatChip& chip : chips) {
        EXPECT_LE(chip.right, 900.0f - 24.0f);
        // At this width the chips must lie between x = 288 and x = 876.
        EXPECT_GE(chip.left, 54.0f + 234.0f) << "wide: the chips start beside the titles";
    }
    // Narrow: the chips go below the notes, at the inner left.
    chips.clear();
    // The top is 0 here and 100 above, but heights can still be compared because the top is not
    // part of the result.
    const float narrow = quorl::ui::LayoutFormatSupport(0.0f, 0.0f, 500.0f, 1.0f, &chips, nullptr, nullptr);
    EXPECT_GT(narrow, with);
    EXPECT_EQ(chips.front().left, 24.0f);
    // A measuring callback replaces the estimate of the notes.
    const float measured = quorl::ui::LayoutFormatSupport(0.0f, 0.0f, 500.0f, 1.0f, nullptr, nullptr,
                                                          [](std::wstring_view, float) { return 100.0f; });
    // The callback answers 100 for whatever note it is given. That exceeds the built-in estimate,
    // so a taller layout shows that the callback's answer was used.
    EXPECT_GT(measured, narrow);
}

TEST_F(FormatCatalogTest, TheExtensionsAreDescribedInTheUiLanguage) {
    const quorl::ui::SystemExtensionInfo heif = quorl::ui::DescribeSystemExtension(0);
    EXPECT_EQ(heif.name, L"HEIF Image Extensions");
    EXPECT_STREQ(heif.store_product_id, L"9PMMSR1CGPWG");
    EXPECT_STREQ(quorl::ui::DescribeSystemExtension(2).store_product_id, L"9MVZQVXJBQ9V");
    const quorl::ui::SystemExtensionInfo webp = quorl::ui::DescribeSystemExtension(3);
    EXPECT_EQ(webp.name, L"WebP Image Extensions");
    EXPECT_EQ(webp.store_product_id, nullptr) << "no Get for WebP";
    // An index outside the table falls back to the WebP description, the same as index 3, so -4
    // reads no memory before the table.
    EXPECT_EQ(quorl::ui::DescribeSystemExtension(-4).name, webp.name);
    quorl::ui::InitUiLanguage(GetModuleHandleW(nullptr), L"zh-CN");
    EXPECT_EQ(quorl::ui::DescribeSystemExtension(1).name, L"HEVC \u89C6\u9891\u6269\u5C55");
    quorl::test::UseTestStrings();
}

bool NoPackage(const wchar_t* const*, int) { return false; }
// Answers true only if the HEVC prefix is among those asked for, so a test can tell this package
// apart from the others.
bool HevcPackage(const wchar_t* const* prefixes, int count) {
    for (int i = 0; i < count; ++i) {
        if (wcscmp(prefixes[i], L"Microsoft.HEVCVideoExtensions_") == 0) return true;
    }
    return false;
}

// The first argument carries answers already found, and the callback reports installed packages.
// With 3 and no package both HEVC and AV1 are set; with 0 the HEVC package alone sets HEVC. Either
// source is enough, and the checked bit is expected in each result.
TEST(SystemExtensionBitsTest, AnswersBecomeBitsThatAreAlwaysChecked) {
    EXPECT_EQ(quorl::ui::SystemExtensionBits(0, NoPackage), quorl::ui::kExtensionsChecked);
    EXPECT_EQ(quorl::ui::SystemExtensionBits(3, NoPackage),
              quorl::ui::kExtensionsChecked | quorl::ui::kExtensionHevc | quorl::ui::kExtensionAv1);
    EXPECT_EQ(quorl::ui::SystemExtensionBits(0, HevcPackage), quorl::ui::kExtensionsChecked | quorl::ui::kExtensionHevc);
}

}  // namespace
