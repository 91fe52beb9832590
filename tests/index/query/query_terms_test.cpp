// The keyword terms and the query-wide switches, each row one text and the whole parse it gives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/query/query.h"
#include "tests/index/query/query_term_expect.h"

namespace quorl::index {
namespace {

using test::ExpectOneGroup;

// Parses query texts and compares the outcome in full: what belongs to single terms through
// ExpectOneGroup, what belongs to the whole query through the fields in Switches. A row that sets
// only a switch expects no group at all, while a keyword with an empty value still leaves a term
// without conditions. The last two tests cover the Has... predicates that summarise a parsed query
// and the helper functions called on their own. The short names for NameMatch keep the table rows
// readable.
constexpr NameMatch C = NameMatch::Contains, E = NameMatch::Exact, W = NameMatch::Wildcard;

using Extensions = std::vector<std::wstring>;

// These lists are written out here instead of being taken from SearchKindExtensionText, so a
// change to a kind's list must be made here too. Order counts, because the lists are compared
// element by element. Audio has none, as no row below asks for that kind.
const Extensions kDocumentExtensions = {L"pdf", L"doc", L"docx", L"xls", L"xlsx", L"ppt", L"pptx",
                                        L"txt", L"md",  L"rtf",  L"odt", L"ods",  L"odp", L"csv"};
const Extensions kImageExtensions = {L"jpg", L"jpeg", L"png", L"gif", L"webp", L"bmp",
                                     L"svg", L"heic", L"tif", L"tiff", L"ico", L"raw"};
const Extensions kVideoExtensions = {L"mp4", L"mkv", L"avi", L"mov", L"wmv", L"webm", L"flv", L"m4v", L"mpeg", L"mpg"};
const Extensions kArchiveExtensions = {L"zip", L"7z", L"rar", L"tar", L"gz", L"tgz", L"iso", L"cab", L"xz", L"bz2"};
const Extensions kCodeExtensions = {L"cpp",  L"c",    L"h",   L"hpp", L"cc",   L"cxx",  L"cs",    L"java",
                                    L"js",   L"jsx",  L"ts",  L"tsx", L"py",   L"rs",   L"go",    L"php",
                                    L"html", L"htm",  L"css", L"scss", L"sql", L"ps1",  L"json",  L"xml",
                                    L"yml",  L"yaml", L"cmake", L"toml", L"qml"};

// Fields a row does not name keep their QueryTerm defaults and are compared as well. Designated
// initializers have to follow the order in which QueryTerm declares its fields.
struct TermCase {
    const char* name;
    std::wstring_view query;
    // {{}} is one group holding one term without conditions, while {} means that the query has no
    // group.
    std::vector<QueryTerm> terms;  // the one group; empty for no group
};

TEST(QueryTermsTest, KeywordTerms) {
    // Negation depends on what the keyword carries. "!folder" has no name to negate, so it flips
    // to files_only, but "!folder:docs" keeps folders_only and negates the name, selecting the
    // other folders. "!type:dir" flips to files too, and its exclude_extensions flag stays set
    // beside an empty list. Names are lower-cased, and unquoted names of two or more letters get
    // pinyin matching, while wildcard, quoted and path texts do not. In "path:1:\x" the digit is
    // no drive letter, so the text stays a path term instead of becoming the scope.
    const std::vector<TermCase> cases = {
        // Extensions.
        {"dots and empty pieces", L"ext:.TXT;,md", {{.extensions = {L"txt", L"md"}}}},
        {"full-width colon", L"EXT\xFF1Apdf", {{.extensions = {L"pdf"}}}},
        {"negated list", L"!ext:txt", {{.extensions = {L"txt"}, .exclude_extensions = true}}},
        {"empty list", L"ext:", {{}}},
        {"only separators and a dot", L"ext:;,.", {{}}},
        {"a quoted list keeps its blanks", L"ext:\"a ;b\"", {{.extensions = {L"a ", L"b"}}}},
        {"duplicates and order stay", L"ext:md;txt;md", {{.extensions = {L"md", L"txt", L"md"}}}},
        {"only one leading dot goes", L"ext:..gz", {{.extensions = {L".gz"}}}},
        {"three terms around a quoted list", L"a ext:\"x y\" z",
         {{.text = L"a", .name_match = C}, {.extensions = {L"x y"}}, {.text = L"z", .name_match = C}}},
        {"a longer word is a name", L"extra", {{.text = L"extra", .name_match = C, .pinyin = true}}},
        // Sizes (their values have their own table).
        {"size keyword", L"size:>=1mb", {{.size_op = SizeOp::AtLeast, .size_value = 1048576}}},
        {"chinese size keyword", L"\x5927\x5C0F:large",
         {{.size_op = SizeOp::Range, .size_value = 1048576, .size_max = 16777216}}},
        {"negated size", L"!size:<1k", {{.size_op = SizeOp::Less, .size_value = 1024, .exclude_size = true}}},
        {"negated size that does not parse", L"!size:big", {{.exclude_size = true}}},
        // Folders.
        {"bare folder", L"folder", {{.folders_only = true}}},
        {"bare chinese folder", L"\x6587\x4EF6\x5939", {{.folders_only = true}}},
        {"folder with an empty value", L"folder:", {{.folders_only = true}}},
        {"folder with a name", L"Folder:Docs",
         {{.text = L"docs", .name_match = C, .pinyin = true, .folders_only = true}}},
        {"folder with a wildcard", L"folder:*.git", {{.text = L"*.git", .name_match = W, .folders_only = true}}},
        {"negated folder with a name", L"!folder:docs",
         {{.text = L"docs", .name_match = C, .negated = true, .pinyin = true, .folders_only = true}}},
        {"negated bare folder selects files", L"!folder", {{.files_only = true}}},
        {"negated empty folder selects files", L"!\x6587\x4EF6\x5939:", {{.files_only = true}}},
        // Files.
        {"bare file", L"file", {{.files_only = true}}},
        {"bare chinese file", L"\x6587\x4EF6", {{.files_only = true}}},
        {"file with an empty value", L"file:", {{.files_only = true}}},
        {"file with a name", L"file:report",
         {{.text = L"report", .name_match = C, .pinyin = true, .files_only = true}}},
        {"negated bare file selects folders", L"!file", {{.folders_only = true}}},
        {"negated file with a name is the other files", L"!file:report",
         {{.text = L"report", .name_match = C, .negated = true, .pinyin = true, .files_only = true}}},
        {"a plural is a name", L"files", {{.text = L"files", .name_match = C, .pinyin = true}}},
        // Paths.
        {"path term", L"path:Docs", {{.text = L"docs", .name_match = C, .on_path = true}}},
        {"chinese path term", L"\x8DEF\x5F84:docs", {{.text = L"docs", .name_match = C, .on_path = true}}},
        {"negated path term", L"!path:docs", {{.text = L"docs", .name_match = C, .on_path = true, .negated = true}}},
        {"empty path term", L"path:", {{.on_path = true}}},
        {"a digit before the colon is no drive", L"path:1:\\x",
         {{.text = L"1:\\x", .name_match = C, .on_path = true}}},
        // Kinds.
        {"document kind", L"type:document", {{.extensions = kDocumentExtensions}}},
        {"kind keyword, folded word", L"kind:IMAGES", {{.extensions = kImageExtensions}}},
        {"chinese keyword and word", L"\x7C7B\x578B:\x89C6\x9891", {{.extensions = kVideoExtensions}}},
        {"second chinese keyword", L"\x79CD\x7C7B:\x538B\x7F29\x5305", {{.extensions = kArchiveExtensions}}},
        {"file word is a document", L"type:\x6587\x4EF6", {{.extensions = kDocumentExtensions}}},
        {"negated code kind", L"!type:source", {{.extensions = kCodeExtensions, .exclude_extensions = true}}},
        {"an unknown word is a list", L"type:mp3;wav", {{.extensions = {L"mp3", L"wav"}}}},
        {"custom is a list of itself", L"type:custom", {{.extensions = {L"custom"}}}},
        {"all", L"type:all", {{}}},
        {"any in chinese", L"type:\x4EFB\x610F", {{}}},
        {"empty kind", L"type:", {{}}},
        {"a list of nothing", L"type:;", {{}}},
        {"folder kind", L"type:folder", {{.folders_only = true}}},
        {"traditional folder word", L"type:\x8CC7\x6599\x593E", {{.folders_only = true}}},
        {"negated folder kind selects files", L"!type:dir", {{.exclude_extensions = true, .files_only = true}}},
        // No keyword.
        {"unknown keyword", L"foo:Bar", {{.text = L"foo:bar", .name_match = C, .pinyin = true}}},
        {"quoted keyword is a name", L"\"ext:pdf\"", {{.text = L"ext:pdf", .name_match = E}}},
        {"wildcard name", L"name*.txt", {{.text = L"name*.txt", .name_match = W}}},
        {"path text", L"docs\\readme", {{.text = L"docs\\readme", .name_match = C, .on_path = true}}},
    };
    for (const TermCase& c : cases) {
        // The rows share the same assertion lines, so the label is what tells which one failed.
        SCOPED_TRACE(c.name);
        ExpectOneGroup(ParseQuery(c.query), c.terms);
    }
}

// The query-wide fields a switch sets.
struct Switches {
    // The defaults are what a query without switches parses to, so a row with {} also checks that
    // a text which only looks like a switch changed nothing.
    std::vector<std::wstring> content{};
    std::vector<std::wstring> excluded{};
    // All also stands for an empty or unknown contentmode value. Without a contentmode, a single
    // quoted content term of several words is expected to give Phrase instead.
    ContentMode mode = ContentMode::All;
    bool wholeWord = false;
    bool caseSensitive = false;
    // Separate from the pinyin flag of a term: after "nopinyin:" this is false and the name "ab"
    // loses its own flag as well.
    bool pinyin = true;
    // The scope keeps the case it was typed in, unlike the text of a path term.
    std::wstring_view scope{};
};

struct SwitchCase {
    const char* name;
    std::wstring_view query;
    Switches switches;
    std::vector<QueryTerm> terms;
};

TEST(QueryTermsTest, Switches) {
    constexpr ContentMode Any = ContentMode::Any, Phrase = ContentMode::Phrase;
    // A single letter gets no pinyin flag, so this term can be shared by the rows that only need
    // some name beside the switch.
    const QueryTerm a{.text = L"a", .name_match = C};
    // Switches need their colon: "ww" is a name, "ww:" an option. The whole-word and case options
    // ignore their value, so "WholeWord:no" still turns the option on, and a leading "!" does not
    // turn "ww:" off. "nopinyin:" is stricter and becomes a name once it has a value or a "!".
    // Only the first absolute path becomes the scope, so in "path:C:\a path:D:\b" the second is an
    // ordinary path term with the text "d:\b". Long-path prefixes are removed: "\\?\UNC\srv\share"
    // gives "\\srv\share".
    const std::vector<SwitchCase> cases = {
        {"pinyin off", L"NoPinyin: ab", {.pinyin = false}, {{.text = L"ab", .name_match = C}}},
        {"pinyin off alone gives no group", L"nopinyin:", {.pinyin = false}, {}},
        {"nopinyin with a value is a name", L"nopinyin:x",
         {}, {{.text = L"nopinyin:x", .name_match = C, .pinyin = true}}},
        {"negated nopinyin is a name", L"!nopinyin:",
         {}, {{.text = L"nopinyin:", .name_match = C, .negated = true, .pinyin = true}}},
        {"quoted nopinyin is a name", L"\"nopinyin:\"", {}, {{.text = L"nopinyin:", .name_match = E}}},
        {"whole words", L"ww: a", {.wholeWord = true}, {a}},
        {"whole words, value unread", L"WholeWord:no", {.wholeWord = true}, {}},
        {"whole words in chinese", L"\x5168\x8BCD:", {.wholeWord = true}, {}},
        {"negation does not touch an option", L"!ww:", {.wholeWord = true}, {}},
        {"bare ww is a name", L"ww", {}, {{.text = L"ww", .name_match = C, .pinyin = true}}},
        {"bare wholeword is a name", L"wholeword", {}, {{.text = L"wholeword", .name_match = C, .pinyin = true}}},
        {"quoted option is a name", L"\"ww:\"", {}, {{.text = L"ww:", .name_match = E}}},
        {"case", L"case:", {.caseSensitive = true}, {}},
        {"case with a value", L"casesensitive:yes", {.caseSensitive = true}, {}},
        {"case in chinese", L"\x533A\x5206\x5927\x5C0F\x5199:", {.caseSensitive = true}, {}},
        {"bare case is a name", L"case", {}, {{.text = L"case", .name_match = C, .pinyin = true}}},
        {"content mode any", L"contentmode:any", {.mode = Any}, {}},
        {"content mode or, folded", L"contentmode:OR", {.mode = Any}, {}},
        {"content mode any in chinese", L"\x5185\x5BB9\x5339\x914D:\x4EFB\x4E00", {.mode = Any}, {}},
        {"content mode phrase", L"contentmode:Phrase", {.mode = Phrase}, {}},
        {"content mode phrase in chinese", L"contentmode:\x77ED\x8BED", {.mode = Phrase}, {}},
        {"content mode, empty value", L"contentmode:", {}, {}},
        {"content mode, last one wins", L"contentmode:any contentmode:what", {}, {}},
        {"bare contentmode is a name",
         L"contentmode", {}, {{.text = L"contentmode", .name_match = C, .pinyin = true}}},
        {"one content phrase", L"content:\"hello world\"", {.content = {L"hello world"}, .mode = Phrase}, {}},
        {"content keeps its case", L"content:Hello a", {.content = {L"Hello"}}, {a}},
        {"two content terms keep all", L"content:\"a b\" content:c", {.content = {L"a b", L"c"}}, {}},
        {"content mode before", L"contentmode:any content:a content:b", {.content = {L"a", L"b"}, .mode = Any}, {}},
        {"content mode after", L"content:a content:b contentmode:any", {.content = {L"a", L"b"}, .mode = Any}, {}},
        {"a chosen mode is no phrase", L"content:\"a b\" contentmode:any", {.content = {L"a b"}, .mode = Any}, {}},
        {"negated content", L"!content:\"a b\"", {.excluded = {L"a b"}}, {}},
        {"chinese content keywords", L"\x5185\x5BB9:x \x5305\x542B\xFF1Ay", {.content = {L"x", L"y"}}, {}},
        {"bare or empty content adds nothing", L"content content: a", {}, {a}},
        {"quoted content is a name", L"\"content:x\"", {}, {{.text = L"content:x", .name_match = E}}},
        {"path scope", L"path:C:\\Users a", {.scope = L"C:\\Users"}, {a}},
        {"quoted path scope", L"path:\"C:\\Program Files\" a", {.scope = L"C:\\Program Files"}, {a}},
        {"chinese path scope", L"\x8DEF\x5F84:d:\\x", {.scope = L"d:\\x"}, {}},
        {"long path prefix", L"path:\\\\?\\C:\\x", {.scope = L"C:\\x"}, {}},
        {"unc scope", L"path:\\\\?\\UNC\\srv\\share", {.scope = L"\\\\srv\\share"}, {}},
        {"a drive alone", L"path:c:", {.scope = L"c:"}, {}},
        {"second absolute path is a term", L"path:C:\\a path:D:\\b",
         {.scope = L"C:\\a"}, {{.text = L"d:\\b", .name_match = C, .on_path = true}}},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Query query = ParseQuery(c.query);
        EXPECT_EQ(test::EscapedList(query.content_terms), test::EscapedList(c.switches.content));
        EXPECT_EQ(test::EscapedList(query.excluded_content_terms), test::EscapedList(c.switches.excluded));
        // The order of terms must not matter here: "contentmode:any" gives the same mode before or
        // after the content terms, so the choice between All and Phrase cannot be settled at the
        // first content term.
        EXPECT_EQ(query.content_mode, c.switches.mode);
        EXPECT_EQ(query.whole_word, c.switches.wholeWord);
        EXPECT_EQ(query.case_sensitive, c.switches.caseSensitive);
        EXPECT_EQ(query.pinyin, c.switches.pinyin);
        EXPECT_EQ(query.path_scope, c.switches.scope);
        // Content, option and scope texts must leave no term behind; for a row with no terms this
        // expects zero groups.
        ExpectOneGroup(query, c.terms);
    }
}

TEST(QueryTermsTest, Predicates) {
    struct Case {
        const char* name;
        std::wstring_view query;
        // In the order of the expectations below. Names means terms matched against the name, so
        // "path:ab" and "docs\x" do not count, and an "ext:" without extensions is no extension
        // term.
        bool content, extensions, fileOrFolder, names, pinyin;
    };
    // The last row has its extension and file terms after the "|", so a predicate that looked only
    // at the first group would miss them. The empty query has no group, and each predicate must
    // answer false for it.
    const std::vector<Case> cases = {
        {"empty", L"", false, false, false, false, false},
        {"plain name", L"ab", false, false, false, true, true},
        {"one letter has no pinyin", L"a", false, false, false, true, false},
        {"pinyin off", L"nopinyin: ab", false, false, false, true, false},
        {"quoted name", L"\"ab\"", false, false, false, true, false},
        {"path names are not names", L"path:ab docs\\x", false, false, false, false, false},
        {"content", L"content:x", true, false, false, false, false},
        {"excluded content", L"!content:x", true, false, false, false, false},
        {"extensions", L"ext:txt", false, true, false, false, false},
        {"empty extension list", L"ext:", false, false, false, false, false},
        {"kind", L"type:image", false, true, false, false, false},
        {"folder kind", L"type:folder", false, false, true, false, false},
        {"files", L"!folder", false, false, true, false, false},
        {"folders with a name", L"folder:ab", false, false, true, true, true},
        {"in a later group", L"x | ext:md file", false, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Parsed without checking the group count, since the predicates are also asked about
        // queries that have no group.
        const Query query = ParseQuery(c.query);
        EXPECT_EQ(query.HasContentTerms(), c.content);
        EXPECT_EQ(query.HasExtensionTerms(), c.extensions);
        EXPECT_EQ(query.HasFileOrFolderTerms(), c.fileOrFolder);
        EXPECT_EQ(query.HasNameTerms(), c.names);
        EXPECT_EQ(query.HasPinyinTerms(), c.pinyin);
    }
}

TEST(QueryTermsTest, TermBuildingBlocks) {
    QueryTerm term;
    term.SetExtensions(L"TXT");
    // The second call adds to the first, unlike KindExtensions, which replaces what its vector
    // held. The empty piece between the two semicolons is skipped.
    term.SetExtensions(L".md;;pdf");
    EXPECT_EQ(test::EscapedList(term.extensions), test::EscapedList({L"txt", L"md", L"pdf"})) << "lists append";

    // The two flags say whether the text was quoted and whether it was negated. The caller has
    // already removed those marks, so the "!" left in the text is an ordinary character and is not
    // what sets negated.
    const QueryTerm direct = ParseQueryTerm(L"!x", false, true);
    EXPECT_EQ(direct.text, L"!x") << "the marks are the tokenizer's; a '!' inside is a unit";
    EXPECT_TRUE(direct.negated);
    // The quoted flag switches off keyword reading: "size:1" becomes an exact name and gets no
    // size condition.
    const QueryTerm quoted = ParseQueryTerm(L"size:1", true, false);
    EXPECT_EQ(quoted.size_op, SizeOp::None);
    EXPECT_EQ(quoted.name_match, NameMatch::Exact);

    // Filled beforehand so that the bare keyword has to clear it, not just leave it alone.
    std::wstring value = L"left over";
    EXPECT_TRUE(MatchKeyword(L"EXT", L"ext", &value));
    EXPECT_EQ(value, L"") << "a bare keyword has an empty value";
    // A surrounding pair of quotes is removed but the case of the value stays; lower-casing is
    // left to whoever uses it, as content terms keep "Hello".
    EXPECT_TRUE(MatchKeyword(L"ext:\"A\"", L"ext", &value));
    EXPECT_EQ(value, L"A");
    EXPECT_TRUE(MatchKeyword(L"ext:\"", L"ext", &value));
    EXPECT_EQ(value, L"\"") << "one quote is no pair";
    EXPECT_FALSE(MatchKeyword(L"ex", L"ext", &value));
    // A keyword must end at the text's end or at a colon, so "ext=a" is no match even though it
    // begins with the word.
    EXPECT_FALSE(MatchKeyword(L"ext=a", L"ext", &value));
    EXPECT_TRUE(MatchContentKeyword(L"\x5305\x542B:Q", &value));
    EXPECT_EQ(value, L"Q");
    // The keyword has to match whole, so the plural falls through and can be read as a name.
    EXPECT_FALSE(MatchContentKeyword(L"contents:q", &value));

    // ApplyOptionSwitch returns true when it takes the text as an option and writes the result
    // straight into the query.
    Query query;
    EXPECT_TRUE(ApplyOptionSwitch(L"contentmode:phrase", query));
    EXPECT_EQ(query.content_mode, ContentMode::Phrase);
    // Refused for want of a colon, and a refused text must leave the query as it was, so that it
    // can still be parsed as a name.
    EXPECT_FALSE(ApplyOptionSwitch(L"ww", query));
    EXPECT_FALSE(query.whole_word);
}

}  // namespace
}  // namespace quorl::index
