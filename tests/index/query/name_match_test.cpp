#include "index/query/name_match.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorl::index {
namespace {

// A term as the engine receives it: the text already folded, the comparison given.
QueryTerm TextTerm(std::wstring_view folded, NameMatch match) {
    QueryTerm term;
    term.text = folded;
    term.name_match = match;
    return term;
}

struct NameCase {
    const char* name;
    std::wstring_view text;  // folded term text
    std::wstring_view itemName;
    bool holds;
};

TEST(TermTestsTest, ContainsFolded) {
    const std::vector<NameCase> cases = {
        {"empty text holds for any name", L"", L"anything", true},
        {"empty text holds for an empty name", L"", L"", true},
        {"name shorter than the text", L"report", L"repor", false},
        {"equal length", L"report", L"REPORT", true},
        {"at the start, folded", L"ann", L"Annual Report.pdf", true},
        {"at the end", L"pdf", L"Annual Report.PDF", true},
        {"in the middle across a blank", L"l r", L"Annual Report.pdf", true},
        {"absent", L"draft", L"Annual Report.pdf", false},
        {"a false start before the match", L"aab", L"aaab", true},
        {"the text's last unit would lie past the name", L"pdfx", L"a.pdf", false},
        {"cjk", L"\x62A5\x544A", L"2024\x5E74\x62A5\x544A\x5355.docx", true},
        {"non-ascii capitals are not folded", L"\x00E4", L"\x00C4rger", false},
        {"a folded text never matches a capital in the text", L"Report", L"report", false},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ContainsFolded(c.itemName, TextTerm(c.text, NameMatch::Contains)), c.holds);
    }
}

TEST(TermTestsTest, EqualsFolded) {
    const std::vector<NameCase> cases = {
        {"whole name folded", L"report.pdf", L"Report.PDF", true},
        {"a part is not the name", L"report", L"Report.pdf", false},
        {"longer text", L"report.pdfx", L"Report.pdf", false},
        {"empty text and empty name", L"", L"", true},
        {"empty text and a name", L"", L"a", false},
        {"one unit differs", L"report.pdf", L"Report.pdg", false},
        {"non-ascii capital stays", L"\x00E4", L"\x00C4", false},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EqualsFolded(c.itemName, TextTerm(c.text, NameMatch::Exact)), c.holds);
    }
}

TEST(TermTestsTest, MatchWildcard) {
    const std::vector<NameCase> cases = {
        {"star and question mark", L"re*r?.pdf", L"Report.pdf", true},
        {"anchored at the end", L"re*rt", L"Report.pdf", false},
        {"anchored at the start", L"port*", L"Report", false},
        {"star matches nothing", L"report*", L"Report", true},
        {"only stars match an empty name", L"**", L"", true},
        {"question mark needs a unit", L"report?", L"Report", false},
        {"question mark matches any unit", L"?", L"\x62A5", true},
        {"backtracks to the last star", L"*ab*abc", L"xabyabxabc", true},
        {"no star to return to", L"abc", L"abd", false},
        {"rest of the pattern must be stars", L"a*b*", L"axxb", true},
        {"name used up before a letter", L"a*b*c", L"axxb", false},
        {"a star in the name is matched by the pattern's star", L"a*", L"a*b", true},
        {"path pattern over a full path", L"*\\docs\\*.txt", L"C:\\work\\docs\\a.txt", true},
        {"path pattern needs the folder", L"*\\docs\\*.txt", L"C:\\docs.txt", false},
        {"empty pattern and empty name", L"", L"", true},
        {"empty pattern and a name", L"", L"a", false},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MatchWildcard(c.itemName, TextTerm(c.text, NameMatch::Wildcard)), c.holds);
    }
}

TEST(TermTestsTest, MatchExtensionTerm) {
    struct Case {
        const char* name;
        std::vector<std::wstring> extensions;
        std::wstring_view itemName;
        bool holds;
    };
    const std::vector<Case> cases = {
        {"no list holds for any name", {}, L"a.exe", true},
        {"no list holds for a name without a dot", {}, L"README", true},
        {"folded extension", {L"txt"}, L"Notes.TXT", true},
        {"one of several", {L"doc", L"pdf"}, L"a.pdf", true},
        {"only the last dot counts", {L"txt"}, L"a.txt.bak", false},
        {"the last dot's part", {L"bak"}, L"a.txt.bak", true},
        {"no dot has an empty extension", {L""}, L"README", true},
        {"no dot and a real entry", {L"txt"}, L"README", false},
        {"a final dot has an empty extension", {L""}, L"name.", true},
        {"a final dot against an entry", {L"txt"}, L"name.", false},
        {"a backslash before any dot", {L"d"}, L"dir.d\\file", false},
        {"a backslash before any dot has an empty extension", {L""}, L"dir.d\\file", true},
        {"a slash before any dot", {L"d"}, L"dir.d/file", false},
        {"a slash before any dot has an empty extension", {L""}, L"dir.d/file", true},
        {"dot file", {L"gitignore"}, L".gitignore", true},
        {"shorter extension", {L"txt"}, L"a.tx", false},
        {"longer extension", {L"tx"}, L"a.txt", false},
        {"cjk extension", {L"\x6587"}, L"a.\x6587", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueryTerm term;
        term.extensions = c.extensions;
        EXPECT_EQ(MatchExtensionTerm(c.itemName, term), c.holds);
    }
}

TEST(TermTestsTest, MatchSizeTerm) {
    using S = SizeOp;
    struct Case {
        const char* name;
        SizeOp op;
        uint64_t value;
        uint64_t upper;
        uint64_t size;
        bool holds;
    };
    const std::vector<Case> cases = {
        {"none", S::None, 5, 0, 0, true},
        {"equal", S::Equal, 5, 0, 5, true},
        {"equal, one less", S::Equal, 5, 0, 4, false},
        {"equal, one more", S::Equal, 5, 0, 6, false},
        {"greater", S::Greater, 5, 0, 6, true},
        {"greater, equal", S::Greater, 5, 0, 5, false},
        {"greater or equal, equal", S::AtLeast, 5, 0, 5, true},
        {"greater or equal, one less", S::AtLeast, 5, 0, 4, false},
        {"less", S::Less, 5, 0, 4, true},
        {"less, equal", S::Less, 5, 0, 5, false},
        {"less or equal, equal", S::AtMost, 5, 0, 5, true},
        {"less or equal, one more", S::AtMost, 5, 0, 6, false},
        {"range, at the value", S::Range, 10, 20, 10, true},
        {"range, below the value", S::Range, 10, 20, 9, false},
        {"range, just below the bound", S::Range, 10, 20, 19, true},
        {"range, at the bound", S::Range, 10, 20, 20, false},
        {"range without a bound", S::Range, 10, 0, UINT64_MAX, true},
        {"range without a bound, below", S::Range, 10, 0, 9, false},
        {"largest size", S::AtLeast, UINT64_MAX, 0, UINT64_MAX, true},
        {"unknown operator", static_cast<SizeOp>(7), 5, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueryTerm term;
        term.size_op = c.op;
        term.size_value = c.value;
        term.size_max = c.upper;
        term.exclude_size = true;  // the caller's to apply
        EXPECT_EQ(MatchSizeTerm(c.size, term), c.holds);
    }
}

TEST(TermTestsTest, MatchDateTerm) {
    struct Case {
        const char* name;
        bool hasDate;
        uint64_t from;
        uint64_t to;
        uint64_t time;
        bool holds;
    };
    const std::vector<Case> cases = {
        {"no date", false, 100, 200, 0, true},
        {"at the start", true, 100, 200, 100, true},
        {"before the start", true, 100, 200, 99, false},
        {"just before the end", true, 100, 200, 199, true},
        {"at the end", true, 100, 200, 200, false},
        {"open end", true, 100, 0, UINT64_MAX, true},
        {"open end, before the start", true, 100, 0, 99, false},
        {"from zero", true, 0, 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueryTerm term;
        term.has_date = c.hasDate;
        term.date_from = c.from;
        term.date_to = c.to;
        term.exclude_date = true;  // the caller's to apply
        EXPECT_EQ(MatchDateTerm(c.time, term), c.holds);
    }
}

// Items as the folder search hands them over; the path is the folder, a backslash and the name.
struct Item {
    std::wstring_view path;
    std::wstring_view name;
    bool folder = false;
    uint64_t size = 0;
    uint64_t modified = 0;
};

QueryTerm ExtensionTerm(std::vector<std::wstring> extensions, bool exclude) {
    QueryTerm term;
    term.extensions = std::move(extensions);
    term.exclude_extensions = exclude;
    return term;
}

QueryTerm SizeTerm(SizeOp op, uint64_t value, bool exclude) {
    QueryTerm term;
    term.size_op = op;
    term.size_value = value;
    term.exclude_size = exclude;
    return term;
}

QueryTerm DateTerm(uint64_t from, uint64_t to, bool exclude) {
    QueryTerm term;
    term.has_date = true;
    term.date_from = from;
    term.date_to = to;
    term.exclude_date = exclude;
    return term;
}

QueryTerm NameTerm(std::wstring_view folded, NameMatch match, bool onPath = false, bool negated = false) {
    QueryTerm term = TextTerm(folded, match);
    term.on_path = onPath;
    term.negated = negated;
    return term;
}

TEST(MatchTermTest, EachStep) {
    QueryTerm folders;
    folders.folders_only = true;
    QueryTerm files;
    files.files_only = true;
    constexpr uint64_t kMb = 1024 * 1024;
    QueryTerm folderNamed = NameTerm(L"report", NameMatch::Contains);
    folderNamed.folders_only = true;
    struct Case {
        const char* name;
        QueryTerm term;
        Item item;
        bool holds;
    };
    const std::vector<Case> cases = {
        {"a term without conditions takes a file", {}, {L"C:\\d\\a.txt", L"a.txt"}, true},
        {"a term without conditions takes a folder", {}, {L"C:\\d", L"d", true}, true},
        {"folders only takes a folder", folders, {L"C:\\d", L"d", true}, true},
        {"folders only refuses a file", folders, {L"C:\\d\\a.txt", L"a.txt"}, false},
        {"files only refuses a folder", files, {L"C:\\d", L"d", true}, false},
        {"files only takes a file", files, {L"C:\\d\\a.txt", L"a.txt"}, true},
        {"the kind fails although the name holds", folderNamed, {L"C:\\report", L"report"}, false},
        {"ext txt takes a.TXT", ExtensionTerm({L"txt"}, false), {L"C:\\a.TXT", L"a.TXT"}, true},
        {"ext txt takes .txt", ExtensionTerm({L"txt"}, false), {L"C:\\.txt", L".txt"}, true},
        {"ext txt refuses a.txt.", ExtensionTerm({L"txt"}, false), {L"C:\\a.txt.", L"a.txt."}, false},
        {"ext txt refuses a.txt\\b", ExtensionTerm({L"txt"}, false), {L"C:\\a.txt\\b", L"a.txt\\b"}, false},
        {"ext txt refuses txt", ExtensionTerm({L"txt"}, false), {L"C:\\txt", L"txt"}, false},
        {"!ext txt takes a.md", ExtensionTerm({L"txt"}, true), {L"C:\\a.md", L"a.md"}, true},
        {"!ext txt refuses a.txt", ExtensionTerm({L"txt"}, true), {L"C:\\a.txt", L"a.txt"}, false},
        {"size:>1mb never takes a folder", SizeTerm(SizeOp::Greater, kMb, false), {L"C:\\d", L"d", true}, false},
        {"!size:>1mb takes every folder", SizeTerm(SizeOp::Greater, kMb, true), {L"C:\\d", L"d", true}, true},
        {"size:>1mb takes a larger file", SizeTerm(SizeOp::Greater, kMb, false),
         {L"C:\\a.iso", L"a.iso", false, kMb + 1}, true},
        {"!size:>1mb refuses a larger file", SizeTerm(SizeOp::Greater, kMb, true),
         {L"C:\\a.iso", L"a.iso", false, kMb + 1}, false},
        {"a date term refuses an unknown time", DateTerm(0, 200, false), {L"C:\\a", L"a"}, false},
        {"its negation takes an unknown time", DateTerm(0, 200, true), {L"C:\\a", L"a"}, true},
        {"a time inside the range", DateTerm(100, 200, false), {L"C:\\a", L"a", false, 0, 150}, true},
        {"a time at the open end", DateTerm(100, 0, false), {L"C:\\a", L"a", false, 0, UINT64_MAX}, true},
        {"a time at the exclusive end", DateTerm(100, 200, false), {L"C:\\a", L"a", false, 0, 200}, false},
        {"the negation refuses a time inside", DateTerm(100, 200, true), {L"C:\\a", L"a", false, 0, 150}, false},
        {"exact readme.md takes README.MD", NameTerm(L"readme.md", NameMatch::Exact),
         {L"C:\\README.MD", L"README.MD"}, true},
        {"exact readme.md refuses readme.md.bak", NameTerm(L"readme.md", NameMatch::Exact),
         {L"C:\\readme.md.bak", L"readme.md.bak"}, false},
        {"*.m? takes notes.md", NameTerm(L"*.m?", NameMatch::Wildcard), {L"C:\\notes.md", L"notes.md"}, true},
        {"*.m? takes x.mp", NameTerm(L"*.m?", NameMatch::Wildcard), {L"C:\\x.mp", L"x.mp"}, true},
        {"*.m? refuses notes.mdx", NameTerm(L"*.m?", NameMatch::Wildcard), {L"C:\\notes.mdx", L"notes.mdx"}, false},
        {"the name, not the path", NameTerm(L"work", NameMatch::Contains), {L"C:\\work\\a.txt", L"a.txt"}, false},
        {"a negated name that is absent", NameTerm(L"draft", NameMatch::Contains, false, true),
         {L"C:\\report", L"report"}, true},
        {"a negated name that is there", NameTerm(L"port", NameMatch::Contains, false, true),
         {L"C:\\report", L"report"}, false},
        {"path: a folder component", NameTerm(L"work", NameMatch::Contains, true),
         {L"C:\\work\\a.txt", L"a.txt"}, true},
        {"path: the drive is a component", NameTerm(L"c:", NameMatch::Exact, true), {L"C:\\work\\a.txt", L"a.txt"},
         true},
        {"path: the name is a component", NameTerm(L"a.txt", NameMatch::Exact, true), {L"C:\\work\\a.txt", L"a.txt"},
         true},
        {"path: cut at slashes too", NameTerm(L"work", NameMatch::Exact, true), {L"C:/work/a.txt", L"a.txt"}, true},
        {"path: a component, not a run of them", NameTerm(L"work\\a", NameMatch::Contains, true),
         {L"C:\\work\\a.txt", L"a.txt"}, false},
        {"path: absent", NameTerm(L"docs", NameMatch::Contains, true), {L"C:\\work\\a.txt", L"a.txt"}, false},
        {"path: negated, absent", NameTerm(L"docs", NameMatch::Contains, true, true),
         {L"C:\\work\\a.txt", L"a.txt"}, true},
        {"path: negated, there", NameTerm(L"work", NameMatch::Contains, true, true),
         {L"C:\\work\\a.txt", L"a.txt"}, false},
        {"path wildcard over the whole path", NameTerm(L"*\\work\\*.txt", NameMatch::Wildcard, true),
         {L"C:\\Work\\a.txt", L"a.txt"}, true},
        {"path wildcard covers the whole path", NameTerm(L"work\\*.txt", NameMatch::Wildcard, true),
         {L"C:\\work\\a.txt", L"a.txt"}, false},
        {"path wildcard, negated", NameTerm(L"*\\work\\*", NameMatch::Wildcard, true, true),
         {L"C:\\work\\a.txt", L"a.txt"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MatchTerm(c.item.path, c.item.name, c.item.folder, c.item.size, c.item.modified, c.term), c.holds);
    }
}

TEST(RankNameTest, Ladder) {
    const Query report = ParseQuery(L"report");
    Query negatedOnly = ParseQuery(L"!report");
    Query noName;
    noName.groups.push_back({QueryTerm{}});
    Query wildcardPinyin = ParseQuery(L"rep*");
    wildcardPinyin.groups[0][0].pinyin = true;  // the fuzzy match answers no, so the wildcard decides
    struct Case {
        const char* name;
        const Query* query;
        std::wstring_view itemName;
        bool directory;
        int score;
    };
    const Query exact = ParseQuery(L"\"report\"");
    const Query twoGroups = ParseQuery(L"zzz | port");
    const Query twoTerms = ParseQuery(L"port report");
    const std::wstring longName(30, L'x');
    const std::wstring longReport = L"report" + std::wstring(24, L'x');
    Query rep;
    rep.groups.push_back({NameTerm(L"rep", NameMatch::Contains)});
    const std::vector<Case> cases = {
        {"rep: the whole name", &rep, L"rep", false, 621},
        {"rep: the start", &rep, L"report", false, 518},
        {"rep: a word start", &rep, L"my-report", false, 415},
        {"rep: anywhere", &rep, L"myreport", false, 316},
        {"rep: a folder named report", &rep, L"report", true, 558},
        {"whole name", &report, L"Report", false, 618},
        {"start of the name", &report, L"Report.txt", false, 514},
        {"after an underscore", &report, L"my_report.docx", false, 410},
        {"anywhere", &report, L"myreport", false, 316},
        {"a folder gains 40", &report, L"report", true, 658},
        {"no bonus at 24 units", &report, longReport, false, 500},
        {"a bonus of one at 23 units", &report, std::wstring_view(longReport).substr(0, 23), false, 501},
        {"after a hyphen following digits", &report, L"2024-report.pdf", false, 409},
        {"after a digit is not a word start", &report, L"1report", false, 317},
        {"after a cjk unit is not a word start", &report, L"\x5E74report", false, 317},
        {"after a blank", &report, L"My Report", false, 415},
        {"the start beats a later word start", &report, L"report-report", false, 511},
        {"no match scores 1", &report, L"draft", false, 20},
        {"no match on a long folder name", &report, longName, true, 41},
        {"negated terms do not score", &negatedOnly, L"report", false, 19},
        {"a term without a name condition does not score", &noName, L"report", false, 19},
        {"a query without groups", nullptr, L"report", false, 19},
        {"quoted whole name", &exact, L"REPORT", false, 618},
        {"quoted text inside a name", &exact, L"report.txt", false, 514},
        {"wildcard", &wildcardPinyin, L"Report.txt", false, 164},
        {"wildcard miss without a fuzzy match", &wildcardPinyin, L"draft", false, 20},
        {"the best group", &twoGroups, L"Report", false, 318},
        {"the best term", &twoTerms, L"Report", false, 618},
    };
    const Query empty;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Query& query = c.query ? *c.query : empty;
        EXPECT_EQ(RankName(c.itemName, c.directory, query), c.score);
    }
    EXPECT_EQ(RankName({}, false, report), 25);
}

}  // namespace
}  // namespace quorl::index
