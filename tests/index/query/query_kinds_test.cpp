// The kind words, their extension lists and names, and the default filter of content searches.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/query/query.h"
#include "tests/index/query/query_term_expect.h"
#include "tests/support/text.h"

namespace quorl::index {
namespace {

// Checks the path from a kind word to the condition it stands for. Words match whole, with case
// folded but blanks and full-width letters left as they are, and a text that matches no word is
// Custom. A second table goes from each of its kinds to the name and list, then back through
// ParseSearchKind and KindExtensions, so the two directions must change together. The last test
// runs the default content filter through ParseQuery, which holds that filter to being valid query
// text.
TEST(QueryKindsTest, EveryWordNamesItsKind) {
    struct Case {
        SearchKind kind;
        std::vector<std::wstring_view> words;
    };
    // Custom is the fallback, not an error: "docs" and " doc" land there because neither is
    // exactly a document word, and "mp3;wav" because it is read later as an extension list.
    const std::vector<Case> cases = {
        {SearchKind::Any, {L"", L"any", L"ALL", L"\x4EFB\x610F"}},
        {SearchKind::Folder, {L"folder", L"Folders", L"dir", L"\x6587\x4EF6\x5939", L"\x8CC7\x6599\x593E"}},
        {SearchKind::Document, {L"document", L"documents", L"DOC", L"\x6587\x6863", L"\x6587\x4EF6"}},
        {SearchKind::Image, {L"image", L"images", L"picture", L"pic", L"\x56FE\x7247", L"\x5716\x7247"}},
        {SearchKind::Video, {L"video", L"videos", L"movie", L"\x89C6\x9891", L"\x5F71\x7247"}},
        {SearchKind::Audio, {L"audio", L"music", L"\x97F3\x9891", L"\x97F3\x8A0A"}},
        {SearchKind::Archive,
         {L"archive", L"archives", L"zip", L"\x538B\x7F29", L"\x538B\x7F29\x5305", L"\x58D3\x7E2E",
          L"\x58D3\x7E2E\x6A94"}},
        {SearchKind::Code, {L"code", L"source", L"\x4EE3\x7801", L"\x7A0B\x5F0F\x78BC"}},
        {SearchKind::Custom,
         {L"custom", L"\x81EA\x5B9A\x4E49", L"\x81EA\x8A02", L"mp3;wav", L"docs", L" doc", L"\xFF24OC"}},
    };
    for (const Case& c : cases) {
        for (const std::wstring_view word : c.words) {
            // Inside quorl::index a plain test:: finds quorl::index::test, so the text helpers
            // need the full quorl::test:: name.
            SCOPED_TRACE(quorl::test::EscapedNarrow(word));
            EXPECT_EQ(ParseSearchKind(word), c.kind);
        }
    }
}

TEST(QueryKindsTest, ExtensionListsAndNames) {
    struct Case {
        SearchKind kind;
        const wchar_t* name;
        std::wstring_view list;
        // Not read for Custom, whose name KindExtensions takes as a list of its own.
        size_t count;
    };
    const Case cases[] = {
        {SearchKind::Any, L"", L"", 0},
        {SearchKind::Folder, L"folder", L"", 0},
        {SearchKind::Document, L"document", L"pdf;doc;docx;xls;xlsx;ppt;pptx;txt;md;rtf;odt;ods;odp;csv", 14},
        {SearchKind::Image, L"image", L"jpg;jpeg;png;gif;webp;bmp;svg;heic;tif;tiff;ico;raw", 12},
        {SearchKind::Video, L"video", L"mp4;mkv;avi;mov;wmv;webm;flv;m4v;mpeg;mpg", 10},
        {SearchKind::Audio, L"audio", L"mp3;wav;flac;aac;ogg;m4a;wma;aiff;opus", 9},
        {SearchKind::Archive, L"archive", L"zip;7z;rar;tar;gz;tgz;iso;cab;xz;bz2", 10},
        {SearchKind::Code, L"code",
         L"cpp;c;h;hpp;cc;cxx;cs;java;js;jsx;ts;tsx;py;rs;go;php;html;htm;css;scss;sql;ps1;json;xml;yml;yaml;cmake;"
         L"toml;qml",
         29},
        {SearchKind::Custom, L"custom", L"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(quorl::test::Narrow(c.name));
        // Wrapping one side in std::wstring compares characters; two bare wchar_t pointers would
        // be compared by address.
        EXPECT_EQ(std::wstring(SearchKindName(c.kind)), c.name);
        EXPECT_EQ(SearchKindExtensionText(c.kind), c.list);
        // The name reads back as the kind, and a kind's list selects as many extensions as it names.
        if (c.kind != SearchKind::Any) {
            EXPECT_EQ(ParseSearchKind(SearchKindName(c.kind)), c.kind);
        }
        // Both outputs start wrong on purpose. If KindExtensions appended, Document would give 15
        // entries instead of 14, and if it left the flag alone, the kinds other than Folder would
        // report a folder.
        std::vector<std::wstring> extensions = {L"stale"};
        bool isFolder = true;
        EXPECT_TRUE(KindExtensions(c.name, extensions, isFolder));
        EXPECT_EQ(isFolder, c.kind == SearchKind::Folder);
        // The word "custom" has no list behind it, so it falls through to being a list with one
        // extension, "custom".
        if (c.kind == SearchKind::Custom) {
            EXPECT_EQ(test::EscapedList(extensions), test::EscapedList({L"custom"}));
        } else {
            EXPECT_EQ(extensions.size(), c.count);
        }
    }

    std::vector<std::wstring> extensions;
    bool isFolder = true;
    EXPECT_TRUE(KindExtensions(L"MP3;.Wav", extensions, isFolder));
    EXPECT_FALSE(isFolder);
    EXPECT_EQ(test::EscapedList(extensions), test::EscapedList({L"mp3", L"wav"}));
    // The vector still holds mp3 and wav from the call above, so finding it empty shows that a
    // failed call clears it too.
    EXPECT_FALSE(KindExtensions(L";.;", extensions, isFolder)) << "a custom list of nothing selects nothing";
    EXPECT_TRUE(extensions.empty());
}

TEST(QueryKindsTest, DefaultContentFilterIsAnExtensionQuery) {
    const std::wstring filter = DefaultContentExtensionFilter();
    // The 41 extensions below have 126 characters; with 40 separators and the four of "ext:" that
    // makes 170. Adding an extension changes this number and the list.
    EXPECT_EQ(filter.size(), 170u);
    const Query query = ParseQuery(filter);
    ASSERT_EQ(query.groups.size(), 1u);
    ASSERT_EQ(query.groups[0].size(), 1u);
    const std::vector<std::wstring> expected = {
        L"txt", L"md",  L"log",  L"json", L"xml", L"yaml", L"yml", L"ini",  L"cfg",  L"conf", L"csv",
        L"tsv", L"cpp", L"c",    L"h",    L"hpp", L"cc",   L"cxx", L"cs",   L"java", L"js",   L"jsx",
        L"ts",  L"tsx", L"py",   L"rs",   L"go",  L"php",  L"html", L"htm", L"css",  L"scss", L"sql",
        L"ps1", L"bat", L"cmd",  L"sh",   L"qml", L"cmake", L"toml", L"properties"};
    EXPECT_EQ(test::EscapedList(query.groups[0][0].extensions), test::EscapedList(expected));
    // The filter must not leave a name condition behind, or a file would also have to match by
    // name.
    EXPECT_EQ(query.groups[0][0].name_match, NameMatch::None);
}

}  // namespace
}  // namespace quorl::index
