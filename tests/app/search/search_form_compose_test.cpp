/*
 * Pins down how FormatSearchForm turns a SearchForm into one line of query text. Forms built by
 * hand fix the composed text part by part, and a list of query strings must come through
 * ParseSearchForm and FormatSearchForm unchanged. The origin that the parser attaches links the
 * two: with it in place a parsed form gives back the typed text, and after origin.reset() the text
 * is composed from the members instead. Raw text kept through keep_raw_text takes precedence over
 * both and is merged with the other members.
 */
#include "app/search/search_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using quorl::app::FormatSearchForm;
using quorl::app::ParseSearchForm;
using quorl::app::SearchDatePreset;
using quorl::app::SearchForm;
using quorl::app::SearchNameMode;
using quorl::app::SearchPathMode;
using quorl::app::SearchSizePreset;
using quorl::index::ContentMode;
using quorl::index::SearchKind;

// Sets only the two name members, so whatever else the composed text contained would have to come
// from a default, and defaults are expected to write nothing.
SearchForm Named(std::wstring text, SearchNameMode mode) {
    SearchForm form;
    form.name_text = std::move(text);
    form.name_mode = mode;
    return form;
}

// Within a block one form is edited between cases and copied into the table by push_back. Later
// edits leave earlier cases alone, but members set earlier carry over into later ones, so the
// order of the statements matters.
TEST(FormatSearchForm, ComposesAFormMemberByMember) {
    struct Case {
        const char* name;
        SearchForm form;
        std::wstring expected;
    };
    std::vector<Case> cases;
    cases.push_back({"a default form", SearchForm{}, L""});
    cases.push_back({"name words", Named(L"  quarterly   report ", SearchNameMode::Words), L"quarterly report"});
    // Quoting is decided per word: a:b would otherwise read as keyword and value, while c stays
    // bare.
    cases.push_back({"a word with a colon is quoted", Named(L"a:b c", SearchNameMode::Words), L"\"a:b\" c"});
    cases.push_back({"a word that would negate is quoted", Named(L"!x", SearchNameMode::Words), L"\"!x\""});
    // The literal is split after \xFF1A because a hex escape takes every hex digit that follows,
    // and b is one.
    cases.push_back({"a full-width colon is quoted", Named(L"a\xFF1A" L"b", SearchNameMode::Words), L"\"a\xFF1A" L"b\""});
    cases.push_back({"an exact name", Named(L"budget 2024", SearchNameMode::Exact), L"\"budget 2024\""});
    cases.push_back({"a prefix gets its star", Named(L"rep", SearchNameMode::Wildcard), L"rep*"});
    cases.push_back({"a pattern keeps its own wildcard", Named(L"re?p", SearchNameMode::Wildcard), L"re?p"});
    // The star goes inside the quotes, so the blank does not cut the prefix into two terms.
    cases.push_back({"a prefix with a blank is quoted whole", Named(L"my rep", SearchNameMode::Wildcard), L"\"my rep*\""});
    {
        SearchForm form;
        // Both words are quoted together because the negation mark has to cover the whole name;
        // !old draft would leave draft as a wanted word.
        form.excluded_name = L" old draft ";
        cases.push_back({"an excluded name is one part", form, L"!\"old draft\""});
    }
    {
        SearchForm form;
        form.kind = SearchKind::Folder;
        cases.push_back({"folders", form, L"folder:"});
        form.kind = SearchKind::Image;
        cases.push_back({"a kind", form, L"type:image"});
        form.kind = SearchKind::Custom;
        // The list is cut at commas and semicolons, and stars, dots and blanks around an entry are
        // dropped: *.JPG becomes JPG and .png.. becomes png. Letter case is kept here, unlike in a
        // list that went through ParseSearchForm.
        form.extensions = L"*.JPG, .png..;";
        cases.push_back({"an extension list is normalised", form, L"ext:JPG;png"});
        // No entry survives the stripping, so the part is left out rather than written as a bare
        // ext: keyword.
        form.extensions = L" ;, *";
        cases.push_back({"an empty extension list writes nothing", form, L""});
    }
    {
        SearchForm form;
        form.path_mode = SearchPathMode::CurrentFolder;
        form.current_folder = L"\\\\?\\C:\\My Docs";
        // Differs from current_folder on purpose: with both set, the result shows that path_mode
        // alone picks the one that is written.
        form.scope_path = L"D:\\Other";
        cases.push_back({"the current folder, quoted for its blank", form, L"path:\"C:\\My Docs\""});
        form.path_mode = SearchPathMode::ChosenPath;
        cases.push_back({"the chosen folder", form, L"path:D:\\Other"});
        form.scope_path = L"\\\\?\\UNC\\srv\\share";
        cases.push_back({"a network folder in plain form", form, L"path:\\\\srv\\share"});
        form.path_mode = SearchPathMode::None;
        cases.push_back({"no scope without its mode", form, L""});
    }
    {
        SearchForm form;
        form.date_preset = SearchDatePreset::ThisWeek;
        cases.push_back({"a date preset", form, L"dm:thisweek"});
        form.date_preset = SearchDatePreset::Custom;
        form.date_from = L" 2024-01 ";
        form.date_to = L"2024-03";
        cases.push_back({"a date range", form, L"dm:2024-01..2024-03"});
        // A lone end is written without the dots. Parsing that text again would put the date in
        // date_from, as a single date fills the start.
        form.date_from.clear();
        cases.push_back({"a date range with only an end", form, L"dm:2024-03"});
        form.date_to.clear();
        cases.push_back({"a custom date without ends", form, L""});
    }
    {
        SearchForm form;
        form.size_preset = SearchSizePreset::From1To10MB;
        cases.push_back({"1 to 10 MB is two parts", form, L"size:>=1mb size:<=10mb"});
        form.size_preset = SearchSizePreset::Over1GB;
        cases.push_back({"over a gigabyte", form, L"size:>1gb"});
        form.size_preset = SearchSizePreset::Custom;
        // Text that already carries size keywords, in either language, is copied as it stands;
        // adding another size: in front would break the first token.
        form.size_text = L"SIZE:>5mb \x5927\x5C0F:<9mb";
        cases.push_back({"size tokens as typed", form, L"SIZE:>5mb \x5927\x5C0F:<9mb"});
        form.size_text = L" >5mb ";
        cases.push_back({"a bare size gets its keyword", form, L"size:>5mb"});
    }
    {
        SearchForm form;
        form.content_text = L"hello  world";
        cases.push_back({"content words, one part each", form, L"content:hello content:world"});
        // A phrase stays one quoted value with its double blank intact, whereas the word modes
        // split at blanks and write one content: term per word.
        form.content_mode = ContentMode::Phrase;
        cases.push_back({"a phrase", form, L"content:\"hello  world\" contentmode:phrase"});
        form.content_mode = ContentMode::Any;
        cases.push_back({"any of the words", form, L"contentmode:any content:hello content:world"});
    }
    {
        SearchForm form;
        form.excluded_content = L"draft old";
        form.whole_word = true;
        form.match_case = true;
        form.pinyin = false;
        cases.push_back({"excluded content and the switches", form, L"!content:draft !content:old ww: case: nopinyin:"});
    }
    {
        SearchForm form = Named(L"report", SearchNameMode::Words);
        form.kind = SearchKind::Code;
        form.path_mode = SearchPathMode::ChosenPath;
        form.scope_path = L"C:\\x";
        form.date_preset = SearchDatePreset::Today;
        form.size_preset = SearchSizePreset::Empty;
        form.content_text = L"q";
        form.whole_word = true;
        form.excluded_name = L"tmp";
        cases.push_back({"the order of the parts", form, L"report !tmp type:code path:C:\\x dm:today size:empty content:q ww:"});
    }
    {
        SearchForm form;
        // With no other member set the raw text is only trimmed, so a|b does not gain blanks
        // around its bar.
        form.keep_raw_text = true;
        form.name_text = L"  a|b  ";
        cases.push_back({"a raw text alone", form, L"a|b"});
        // A bar separates whole alternatives, so folder: has to be repeated in both; added once at
        // the end it would restrict only b.
        form.kind = SearchKind::Folder;
        cases.push_back({"a raw text's alternatives each get the other members", form, L"a folder: | b folder:"});
        form.name_text = L"x content:y";
        form.kind = SearchKind::Any;
        form.whole_word = true;
        cases.push_back({"query-wide parts stand first", form, L"content:y ww: x"});
        // The raw text already supplies the scope, C:\a. The composed D:\b therefore follows as a
        // further path term in both alternatives; placed first, it would take over as the scope.
        form.name_text = L"path:C:\\a x | y";
        form.whole_word = false;
        form.path_mode = SearchPathMode::ChosenPath;
        form.scope_path = L"D:\\b";
        cases.push_back({"a raw scope stays the scope, the composed one is a path term", form,
                         L"path:C:\\a x path:D:\\b | y path:D:\\b"});
        form.name_text = L"x";
        cases.push_back({"a composed scope without a raw one is the scope", form, L"path:D:\\b x"});
    }
    {
        // From here on the forms come from the parser, and the origin must be reset before each
        // case, or the typed text would come back and nothing would be composed.
        SearchForm form = ParseSearchForm(L"rep*", L"");
        form.origin.reset();
        cases.push_back({"a prefix composes back with its star", form, L"rep*"});
        form = ParseSearchForm(L"ext:MP3;wav;flac;aac;ogg;m4a;wma;aiff;opus", L"");
        form.origin.reset();
        cases.push_back({"a kind's own list is written as the kind", form, L"type:audio"});
        form = ParseSearchForm(L"ext:wav;MP3", L"");
        form.origin.reset();
        cases.push_back({"another order stays a folded list", form, L"ext:wav;mp3"});
        // The form has no member for alternatives, so without its origin the bar is lost.
        form = ParseSearchForm(L"alpha | beta", L"");
        form.origin.reset();
        cases.push_back({"two alternatives compose without the bar", form, L"alpha beta"});
        // content_text joins the values with blanks, which loses the limits of the quoted one.
        // With a second value the mode is All, so three single words are written; alone, the
        // quoted value sets the phrase mode and survives whole.
        form = ParseSearchForm(L"content:\"hello world\" content:x", L"");
        form.origin.reset();
        cases.push_back({"a quoted content value is one entry, written per word", form,
                         L"content:hello content:world content:x"});
        form = ParseSearchForm(L"content:\"hello world\"", L"");
        form.origin.reset();
        cases.push_back({"as a phrase it stays one value", form, L"content:\"hello world\" contentmode:phrase"});
    }
    for (const Case& c : cases) EXPECT_EQ(FormatSearchForm(c.form), c.expected) << c.name;
}

// Covers what composing would alter: runs of blanks, tabs, stray bars, capitals, Chinese keywords
// and an unclosed quote. The folder handed to the parser must not leak into the text either.
TEST(FormatSearchForm, GivesAParsedTextBackByteForByte) {
    const wchar_t* const texts[] = {
        L"",
        L"   ",
        L"  report   final  ",
        L"\tREPORT\t",
        L"a | b",
        L"a|b",
        L"| a || b |",
        L"\x62A5\x544A | notes \x7C7B\x578B:\x6587\x6863",
        L"\x6587\x4EF6\x5939:src \x5927\x5C0F:>1mb \x4FEE\x6539:2024 \x5185\x5BB9:x",
        L"\"Budget 2024\" more words",
        L"docs\\readme !path:C:\\x path:C:\\a path:D:\\b",
        L"file:notes !ext:tmp size:huge !size:>1gb",
        L"content:\"hello world\" ww: CASE:x nopinyin: !! x",
        L"Quarterly  REPORT ext:wav;mp3 dm:2024-01..2024-03",
        L"ext:\"x y\"z \"unclosed",
    };
    for (const wchar_t* text : texts) EXPECT_EQ(FormatSearchForm(ParseSearchForm(text, L"C:\\x")), text);
}

TEST(FormatSearchForm, AFormWithoutOriginIsComposedAndOneWithARawTextIsMerged) {
    SearchForm parsed = ParseSearchForm(L"Report  ext:pdf", L"");
    EXPECT_EQ(FormatSearchForm(parsed), L"Report  ext:pdf");
    // Without the origin only the members are left, which hold the folded name and no record of
    // the double blank.
    parsed.origin.reset();
    EXPECT_EQ(FormatSearchForm(parsed), L"report ext:pdf") << "the plain composition";
    SearchForm raw = ParseSearchForm(L"Report  ext:pdf", L"");
    // The origin is still set here, so the result shows that keep_raw_text is considered first.
    raw.keep_raw_text = true;
    raw.name_text = L" a | b ";
    EXPECT_EQ(FormatSearchForm(raw), L"a ext:pdf | b ext:pdf") << "the raw text wins over the origin";
}

}  // namespace
