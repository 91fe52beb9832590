// The template entries of the New menus: ids that lead back to the template's place in the list,
// no entry for ".txt" and ".md" in any case, the shortcut wizard as its name and an ellipsis, the
// others after a separator, at most the first 64 templates.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/commands/new_template_items.h"
#include "tests/support/text.h"

namespace quorl {
namespace {

// Feeds hand-made template lists to AddTemplateItems and compares the menu entries it leaves with
// expected rows. Template builds one list element, ShownOf cuts the resulting items down to the
// compared fields, and PrintTo makes a mismatch readable. The first test is a table of menus with
// and without earlier entries, and the second goes past the limit on the number of templates.
app::sysctx::NewTemplate Template(const wchar_t* extension, const wchar_t* name) {
    app::sysctx::NewTemplate made;
    made.extension = extension;
    made.displayName = name;
    made.nullFile = true;
    return made;
}

struct Shown {
    uint32_t id;
    std::string label;
    bool separatorAfter;
    bool enabled;
    bool operator==(const Shown&) const = default;
};

std::vector<Shown> ShownOf(const std::vector<ui::FluentMenuItem>& entries) {
    std::vector<Shown> shown;
    for (const ui::FluentMenuItem& entry : entries) {
        shown.push_back({entry.id, test::EscapedNarrow(entry.label), entry.separatorAfter, entry.enabled});
    }
    return shown;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Shown;
// without it a failure would print raw bytes.
void PrintTo(const Shown& s, std::ostream* os) {
    *os << "{" << s.id << ", " << s.label << (s.separatorAfter ? ", separator" : "") << (s.enabled ? "" : ", disabled")
        << "}";
}

TEST(NewTemplateItems, EntriesFollowTheRulesOfTheNewMenus) {
    // An entry's id is 4000 plus the template's index here, and skipped templates keep their
    // index: .docx at 1 gives 4001, .lnk at 2 gives 4002, .qtest at 4 gives 4004. Reordering this
    // list changes the expected ids.
    const std::vector<app::sysctx::NewTemplate> list = {
        Template(L".TXT", L"Text Document"),  Template(L".docx", L"Word document"), Template(L".lnk", L"Shortcut"),
        Template(L".Md", L"Markdown"),        Template(L".qtest", L"Quorl test"),
    };
    struct Case {
        const char* name;
        std::vector<ui::FluentMenuItem> before;
        std::vector<app::sysctx::NewTemplate> templates;
        bool enabled;
        std::vector<Shown> expected;
    };
    ui::FluentMenuItem markdown;
    markdown.id = 198;
    markdown.label = L"Markdown document";
    const Case cases[] = {
        {"after_the_base_entries",
         {markdown},
         list,
         true,
         {{198, "Markdown document", false, true},
          {4002, "Shortcut\\u2026", true, true},
          {4001, "Word document", false, true},
          {4004, "Quorl test", false, true}}},
        {"disabled_in_an_empty_menu",
         {},
         list,
         false,
         {{4002, "Shortcut\\u2026", true, false},
          {4001, "Word document", false, false},
          {4004, "Quorl test", false, false}}},
        {"only_text_and_markdown", {markdown}, {list[0], list[3]}, true, {{198, "Markdown document", false, true}}},
        {"only_the_shortcut", {}, {list[2]}, true, {{4000, "Shortcut\\u2026", false, true}}},
    };
    for (const Case& c : cases) {
        // Works on a copy because AddTemplateItems appends to the vector it is given.
        std::vector<ui::FluentMenuItem> entries = c.before;
        AddTemplateItems(entries, c.templates, c.enabled);
        EXPECT_EQ(ShownOf(entries), c.expected) << c.name;
    }
}

TEST(NewTemplateItems, OnlyTheFirst64TemplatesGetEntries) {
    std::vector<app::sysctx::NewTemplate> list;
    for (int i = 0; i < 70; ++i) {
        const std::wstring extension = L".q" + std::to_wstring(i);
        const std::wstring name = L"Item " + std::to_wstring(i);
        list.push_back(Template(extension.c_str(), name.c_str()));
    }
    std::vector<ui::FluentMenuItem> entries;
    AddTemplateItems(entries, list, true);
    ASSERT_EQ(entries.size(), 64u);
    EXPECT_EQ(entries.front().id, 4000u);
    // Index 63 is the last one taken, so the ids end at 4000 + 63 and the remaining six templates
    // are left out.
    EXPECT_EQ(entries.back().id, 4063u);
    EXPECT_EQ(entries.back().label, L"Item 63");
    EXPECT_EQ(entries.back().icon, L"\uE8A5") << "the text-document glyph";
}

}  // namespace
}  // namespace quorl
