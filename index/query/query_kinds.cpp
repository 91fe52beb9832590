// The kinds a type filter names, their words in English and Chinese, and their extension lists.

#include "index/query/query.h"

#include "index/query/query_keywords.h"

#include <span>

namespace quorl::index {

namespace {

// The words in these tables must be written folded, because EqualsFoldedWord folds only the text
// it is given; an entry with a capital letter would not match.
constexpr std::wstring_view kAnyWords[] = {L"", L"any", L"all", L"\x4EFB\x610F"};
constexpr std::wstring_view kFolderWords[] = {L"folder", L"folders", L"dir", L"\x6587\x4EF6\x5939",
                                              L"\x8CC7\x6599\x593E"};
constexpr std::wstring_view kDocumentWords[] = {L"document", L"documents", L"doc", L"\x6587\x6863", L"\x6587\x4EF6"};
constexpr std::wstring_view kImageWords[] = {L"image", L"images", L"picture", L"pic", L"\x56FE\x7247", L"\x5716\x7247"};
constexpr std::wstring_view kVideoWords[] = {L"video", L"videos", L"movie", L"\x89C6\x9891", L"\x5F71\x7247"};
constexpr std::wstring_view kAudioWords[] = {L"audio", L"music", L"\x97F3\x9891", L"\x97F3\x8A0A"};
constexpr std::wstring_view kArchiveWords[] = {L"archive", L"archives", L"zip", L"\x538B\x7F29", L"\x538B\x7F29\x5305",
                                               L"\x58D3\x7E2E", L"\x58D3\x7E2E\x6A94"};
constexpr std::wstring_view kCodeWords[] = {L"code", L"source", L"\x4EE3\x7801", L"\x7A0B\x5F0F\x78BC"};
constexpr std::wstring_view kCustomWords[] = {L"custom", L"\x81EA\x5B9A\x4E49", L"\x81EA\x8A02"};

// The words are a view of the arrays above and the name points at a literal, so a row owns
// nothing.
struct KindEntry {
    SearchKind kind;
    std::span<const std::wstring_view> words;
    std::wstring_view extensions;
    const wchar_t* name;
};

// Custom stands last: every word that none of the others names is a custom extension list.
constexpr KindEntry kKinds[] = {
    {SearchKind::Any, kAnyWords, L"", L""},
    {SearchKind::Folder, kFolderWords, L"", L"folder"},
    {SearchKind::Document, kDocumentWords, L"pdf;doc;docx;xls;xlsx;ppt;pptx;txt;md;rtf;odt;ods;odp;csv", L"document"},
    {SearchKind::Image, kImageWords, L"jpg;jpeg;png;gif;webp;bmp;svg;heic;tif;tiff;ico;raw", L"image"},
    {SearchKind::Video, kVideoWords, L"mp4;mkv;avi;mov;wmv;webm;flv;m4v;mpeg;mpg", L"video"},
    {SearchKind::Audio, kAudioWords, L"mp3;wav;flac;aac;ogg;m4a;wma;aiff;opus", L"audio"},
    {SearchKind::Archive, kArchiveWords, L"zip;7z;rar;tar;gz;tgz;iso;cab;xz;bz2", L"archive"},
    {SearchKind::Code, kCodeWords,
     L"cpp;c;h;hpp;cc;cxx;cs;java;js;jsx;ts;tsx;py;rs;go;php;html;htm;css;scss;sql;ps1;json;xml;yml;yaml;cmake;"
     L"toml;qml",
     L"code"},
    {SearchKind::Custom, kCustomWords, L"", L"custom"},
};

// Falls back to the first row for a kind without one, so the reference always points into the
// static table.
const KindEntry& KindEntryOf(SearchKind kind) {
    for (const KindEntry& entry : kKinds) {
        if (entry.kind == kind) return entry;
    }
    return kKinds[0];
}

}  // namespace

// The first row that holds the word wins, so a word listed under two kinds would go to the upper
// one. The whole value must match: "Zip" gives Archive, while "zip;7z" equals no word and comes
// out as Custom.
SearchKind ParseSearchKind(std::wstring_view word) {
    for (const KindEntry& entry : kKinds) {
        for (const std::wstring_view kindWord : entry.words) {
            if (EqualsFoldedWord(word, kindWord)) return entry.kind;
        }
    }
    return SearchKind::Custom;
}

// A custom value is read twice, first as a word that may name a kind and then as the list itself.
// "pdf,.DOCX" gives "pdf" and "docx", while ";" holds no usable piece and returns false.
bool KindExtensions(std::wstring_view value, std::vector<std::wstring>& extensions, bool& isFolder) {
    const SearchKind kind = ParseSearchKind(value);
    // ParseExtensionList appends, so the caller's old entries have to go first.
    extensions.clear();
    isFolder = kind == SearchKind::Folder;
    // Neither kind filters by extension, so an empty vector is a success here, unlike below.
    if (kind == SearchKind::Any || kind == SearchKind::Folder) return true;
    ParseExtensionList(kind == SearchKind::Custom ? value : KindEntryOf(kind).extensions, extensions);
    return !extensions.empty();
}

std::wstring SearchKindExtensionText(SearchKind kind) { return std::wstring(KindEntryOf(kind).extensions); }

const wchar_t* SearchKindName(SearchKind kind) { return KindEntryOf(kind).name; }

// The text has the "ext:" form that ParseQueryTerm turns into an extension condition. It repeats
// the Code row's extensions, so one added to that row does not appear here by itself.
std::wstring DefaultContentExtensionFilter() {
    return L"ext:txt;md;log;json;xml;yaml;yml;ini;cfg;conf;csv;tsv;cpp;c;h;hpp;cc;cxx;cs;java;js;jsx;ts;tsx;py;rs;"
           L"go;php;html;htm;css;scss;sql;ps1;bat;cmd;sh;qml;cmake;toml;properties";
}

}  // namespace quorl::index
