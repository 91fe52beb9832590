#include "app/search/search_form.h"

#include "common/path_text.h"
#include "index/query/query.h"

#include <algorithm>
#include <cwctype>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace quorl::app {

namespace {

struct QueryToken {
    std::wstring text;
    bool quoted = false;
    bool negated = false;
    // Where the token stands in the query text, its '!' marks included.
    size_t begin = 0;
    size_t end = 0;
};

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

bool IsValueColon(wchar_t c) { return c == L':' || c == L'\xFF1A'; }

// The query language folds only A to Z, as towlower does in the "C" locale.
wchar_t Fold(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// The tokens of a query text. The OR-groups that '|' separates do not matter for the content
// switches, which apply to the whole query, so '|' only ends a token here.
std::vector<QueryToken> TokenizeQuery(std::wstring_view text) {
    std::vector<QueryToken> tokens;
    size_t i = 0;
    const size_t n = text.size();
    while (true) {
        while (i < n && IsBlank(text[i])) ++i;
        if (i >= n) break;
        if (text[i] == L'|') {
            ++i;
            continue;
        }
        QueryToken token;
        token.begin = i;
        while (i < n && text[i] == L'!') {
            token.negated = !token.negated;
            ++i;
        }
        if (i >= n) break;
        while (i < n && IsBlank(text[i])) ++i;
        if (i >= n) break;
        if (text[i] == L'"') {
            const size_t close = text.find(L'"', i + 1);
            const size_t end = close == std::wstring_view::npos ? n : close;
            token.text.assign(text.substr(i + 1, end - i - 1));
            token.quoted = true;
            i = close == std::wstring_view::npos ? n : close + 1;
        } else {
            const size_t start = i;
            while (i < n && !IsBlank(text[i]) && text[i] != L'|') {
                const wchar_t c = text[i++];
                if (!IsValueColon(c) || i >= n || text[i] != L'"') continue;
                // A quoted value right after a keyword's colon belongs to the token, blanks and
                // all, and the token ends with its closing quote.
                const size_t close = text.find(L'"', i + 1);
                i = close == std::wstring_view::npos ? n : close + 1;
                break;
            }
            token.text.assign(text.substr(start, i - start));
        }
        token.end = i;
        // A '!' right before '|' leaves an empty unquoted token, which is dropped.
        if (!token.text.empty() || token.quoted) tokens.push_back(std::move(token));
    }
    return tokens;
}

// The keyword test: the token starts with the keyword (folded), and either is exactly the
// keyword (an empty value) or continues with a colon; one pair of quotes around the value goes.
bool MatchKeyword(std::wstring_view token, std::wstring_view keyword, std::wstring& value) {
    if (token.size() < keyword.size()) return false;
    for (size_t k = 0; k < keyword.size(); ++k) {
        if (Fold(token[k]) != Fold(keyword[k])) return false;
    }
    if (token.size() == keyword.size()) {
        value.clear();
        return true;
    }
    if (!IsValueColon(token[keyword.size()])) return false;
    std::wstring_view rest = token.substr(keyword.size() + 1);
    if (rest.size() >= 2 && rest.front() == L'"' && rest.back() == L'"') rest = rest.substr(1, rest.size() - 2);
    value.assign(rest);
    return true;
}

bool MatchContentKeyword(std::wstring_view token, std::wstring& value) {
    static constexpr std::wstring_view kKeywords[] = {L"content", L"\x5185\x5BB9", L"\x5305\x542B"};
    for (std::wstring_view keyword : kKeywords) {
        if (MatchKeyword(token, keyword, value)) return true;
    }
    return false;
}

bool MatchAnyKeyword(std::wstring_view token, std::initializer_list<std::wstring_view> keywords, std::wstring& value) {
    for (std::wstring_view keyword : keywords) {
        if (MatchKeyword(token, keyword, value)) return true;
    }
    return false;
}

// What a token of a query is, as far as the suggestions rewrite it.
enum class TokenKind {
    kName,          // a name term of the item's own name
    kFilter,        // an extension, type, date or size condition
    kFolderOrFile,  // a folder-only or file-only condition, with a name when it has a value
    kScope,         // the query's path scope
    kOther,         // content and option switches, path terms and everything else
};

bool IsAbsoluteFolder(std::wstring_view value) {
    if (value.size() < 2) return false;
    const wchar_t first = value[0];
    const bool letter = (first >= L'A' && first <= L'Z') || (first >= L'a' && first <= L'z');
    return (letter && value[1] == L':') || (value[0] == L'\\' && value[1] == L'\\');
}

TokenKind ClassifyToken(const QueryToken& token, bool& scope_seen, std::wstring& value) {
    value.clear();
    if (token.quoted) return TokenKind::kName;
    const std::wstring_view text = token.text;
    if (MatchContentKeyword(text, value)) return TokenKind::kOther;
    if (MatchAnyKeyword(text, {L"ext", L"type", L"kind", L"\x7C7B\x578B", L"\x79CD\x7C7B", L"size", L"\x5927\x5C0F", L"dm",
                               L"datemodified", L"\x4FEE\x6539", L"\x65E5\x671F"},
                        value)) {
        return TokenKind::kFilter;
    }
    if (MatchAnyKeyword(text, {L"folder", L"\x6587\x4EF6\x5939", L"file", L"\x6587\x4EF6"}, value)) {
        return TokenKind::kFolderOrFile;
    }
    if (MatchAnyKeyword(text, {L"path", L"\x8DEF\x5F84"}, value)) {
        if (!token.negated && !scope_seen && IsAbsoluteFolder(value)) {
            scope_seen = true;
            return TokenKind::kScope;
        }
        return TokenKind::kOther;
    }
    // The switches: a keyword with its colon.
    for (const std::wstring_view keyword : {L"nopinyin", L"ww", L"wholeword", L"\x5168\x8BCD", L"case", L"casesensitive",
                                            L"\x533A\x5206\x5927\x5C0F\x5199", L"contentmode", L"\x5185\x5BB9\x5339\x914D"}) {
        if (text.size() > keyword.size() && MatchKeyword(text, keyword, value)) return TokenKind::kOther;
    }
    value.clear();
    if (text.find_first_of(L"\\/") != std::wstring_view::npos) return TokenKind::kOther;
    return TokenKind::kName;
}

// A value written as one token of a query.
std::wstring QuotedIfNeeded(std::wstring_view value) {
    if (value.find_first_of(L" \t|") == std::wstring_view::npos) return std::wstring(value);
    return L"\"" + std::wstring(value) + L"\"";
}

// The text with runs of blanks made one and none at either end.
std::wstring CollapseBlanks(std::wstring_view text) {
    std::wstring out;
    for (const wchar_t c : text) {
        if (IsBlank(c)) {
            if (!out.empty() && out.back() != L' ') out.push_back(L' ');
        } else {
            out.push_back(c);
        }
    }
    while (!out.empty() && out.back() == L' ') out.pop_back();
    return out;
}


// ---- The form's reading of one term ----------------------------------------------------------------

constexpr uint64_t kMegabyte = 1048576;

enum class SizeOp : uint8_t { None, Equal, Greater, AtLeast, Less, AtMost, Range };

// What one token of a query contributes to the form: a name condition, a folder or file condition,
// an extension list and a size condition, as the query parser reads them.
struct FormTerm {
    std::wstring text;
    index::NameMatch name_match = index::NameMatch::None;
    bool on_path = false;
    bool negated = false;
    bool folders_only = false;
    std::vector<std::wstring> extensions;
    SizeOp size_op = SizeOp::None;
    uint64_t size_value = 0;
};

bool EqualsFolded(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (index::FoldUnit(a[i]) != index::FoldUnit(b[i])) return false;
    }
    return true;
}

std::wstring JoinItems(const std::vector<std::wstring>& items, std::wstring_view separator) {
    std::wstring joined;
    for (const std::wstring& item : items) {
        if (item.empty()) continue;
        if (!joined.empty()) joined += separator;
        joined += item;
    }
    return joined;
}

void SetName(FormTerm& term, std::wstring_view value, bool quoted) {
    if (value.empty()) return;
    term.text = index::FoldCase(value);
    if (term.text.find_first_of(L"*?") != std::wstring::npos) {
        term.name_match = index::NameMatch::Wildcard;
    } else {
        term.name_match = quoted ? index::NameMatch::Exact : index::NameMatch::Contains;
    }
}

// Folded, split at ';' and ',', one leading '.' off each piece, empty pieces skipped.
std::vector<std::wstring> ParseExtensionList(std::wstring_view text) {
    std::vector<std::wstring> items;
    const std::wstring folded = index::FoldCase(text);
    size_t start = 0;
    while (start <= folded.size()) {
        const size_t end = std::min(folded.find_first_of(L";,", start), folded.size());
        std::wstring_view piece(folded.data() + start, end - start);
        if (!piece.empty() && piece.front() == L'.') piece.remove_prefix(1);
        if (!piece.empty()) items.emplace_back(piece);
        start = end + 1;
    }
    return items;
}

struct KindEntry {
    index::SearchKind kind;
    std::initializer_list<std::wstring_view> words;
    std::wstring_view extensions;
};

const KindEntry kKinds[] = {
    {index::SearchKind::Any, {L"", L"any", L"all", L"\x4EFB\x610F"}, L""},
    {index::SearchKind::Folder, {L"folder", L"folders", L"dir", L"\x6587\x4EF6\x5939", L"\x8CC7\x6599\x593E"}, L""},
    {index::SearchKind::Document,
     {L"document", L"documents", L"doc", L"\x6587\x6863", L"\x6587\x4EF6"},
     L"pdf;doc;docx;xls;xlsx;ppt;pptx;txt;md;rtf;odt;ods;odp;csv"},
    {index::SearchKind::Image,
     {L"image", L"images", L"picture", L"pic", L"\x56FE\x7247", L"\x5716\x7247"},
     L"jpg;jpeg;png;gif;webp;bmp;svg;heic;tif;tiff;ico;raw"},
    {index::SearchKind::Video,
     {L"video", L"videos", L"movie", L"\x89C6\x9891", L"\x5F71\x7247"},
     L"mp4;mkv;avi;mov;wmv;webm;flv;m4v;mpeg;mpg"},
    {index::SearchKind::Audio, {L"audio", L"music", L"\x97F3\x9891", L"\x97F3\x8A0A"}, L"mp3;wav;flac;aac;ogg;m4a;wma;aiff;opus"},
    {index::SearchKind::Archive,
     {L"archive", L"archives", L"zip", L"\x538B\x7F29", L"\x538B\x7F29\x5305", L"\x58D3\x7E2E", L"\x58D3\x7E2E\x6A94"},
     L"zip;7z;rar;tar;gz;tgz;iso;cab;xz;bz2"},
    {index::SearchKind::Code,
     {L"code", L"source", L"\x4EE3\x7801", L"\x7A0B\x5F0F\x78BC"},
     L"cpp;c;h;hpp;cc;cxx;cs;java;js;jsx;ts;tsx;py;rs;go;php;html;htm;css;scss;sql;ps1;json;xml;yml;yaml;cmake;toml;qml"},
};

// A type word's kind: every word that names none is a Custom extension list.
index::SearchKind ParseSearchKind(std::wstring_view word) {
    const std::wstring folded = index::FoldCase(word);
    for (const KindEntry& entry : kKinds) {
        for (const std::wstring_view candidate : entry.words) {
            if (folded == candidate) return entry.kind;
        }
    }
    return index::SearchKind::Custom;
}

// Only a kind's own list, in its order, is that kind.
index::SearchKind KindOfExtensionList(const std::vector<std::wstring>& items) {
    if (items.empty()) return index::SearchKind::Any;
    const std::wstring joined = JoinItems(items, L";");
    for (const KindEntry& entry : kKinds) {
        if (!entry.extensions.empty() && EqualsFolded(joined, entry.extensions)) return entry.kind;
    }
    return index::SearchKind::Custom;
}

// One or more digits with a unit of bytes, kilo-, mega-, giga- or terabytes; "empty" and "0" are 0.
bool ParseSizeValue(std::wstring_view value, uint64_t& bytes) {
    while (!value.empty() && IsBlank(value.back())) value.remove_suffix(1);
    if (value == L"empty" || value == L"0") {
        bytes = 0;
        return true;
    }
    size_t digits = 0;
    uint64_t number = 0;
    while (digits < value.size() && value[digits] >= L'0' && value[digits] <= L'9') {
        number = number * 10 + static_cast<uint64_t>(value[digits] - L'0');
        ++digits;
    }
    if (digits == 0) return false;
    const std::wstring_view unit = value.substr(digits);
    uint64_t factor = 0;
    if (unit.empty() || unit == L"b") {
        factor = 1;
    } else if (unit == L"k" || unit == L"kb") {
        factor = 1024;
    } else if (unit == L"m" || unit == L"mb") {
        factor = kMegabyte;
    } else if (unit == L"g" || unit == L"gb") {
        factor = 1024 * kMegabyte;
    } else if (unit == L"t" || unit == L"tb") {
        factor = 1024 * 1024 * kMegabyte;
    } else {
        return false;
    }
    bytes = number * factor;
    return true;
}

void ParseSizeTerm(FormTerm& term, std::wstring_view raw) {
    const std::wstring value = index::FoldCase(raw);
    static constexpr std::wstring_view kWords[] = {L"tiny", L"small", L"medium", L"large", L"huge", L"gigantic"};
    static constexpr uint64_t kFrom[] = {0, 10240, 102400, kMegabyte, 16 * kMegabyte, 128 * kMegabyte};
    for (size_t i = 0; i < std::size(kWords); ++i) {
        if (value == kWords[i]) {
            term.size_op = SizeOp::Range;
            term.size_value = kFrom[i];
            return;
        }
    }
    std::wstring_view rest = value;
    SizeOp op = SizeOp::Equal;
    if (rest.starts_with(L">=")) {
        op = SizeOp::AtLeast;
        rest.remove_prefix(2);
    } else if (rest.starts_with(L"<=")) {
        op = SizeOp::AtMost;
        rest.remove_prefix(2);
    } else if (rest.starts_with(L">")) {
        op = SizeOp::Greater;
        rest.remove_prefix(1);
    } else if (rest.starts_with(L"<")) {
        op = SizeOp::Less;
        rest.remove_prefix(1);
    }
    uint64_t bytes = 0;
    if (!ParseSizeValue(rest, bytes)) return;
    term.size_op = op;
    term.size_value = bytes;
}

// A name pattern whose only wildcard is one trailing star.
bool IsPrefixPattern(const std::wstring& text) {
    return !text.empty() && text.find(L'?') == std::wstring::npos && text.find(L'*') == text.size() - 1;
}

// What the query-wide switches of a query set: its content words with their mode, the words the
// content must not hold, and the whole-word and case switches.
struct FormSwitches {
    std::vector<std::wstring> content;
    std::vector<std::wstring> excluded_content;
    index::ContentMode content_mode = index::ContentMode::All;
    bool whole_word = false;
    bool match_case = false;
};

// The switch keywords: the token must be longer than the keyword, so that the bare words stay
// names and "ww:" alone is a switch. A leading '!' does not change them.
bool ReadOptionSwitch(std::wstring_view text, FormSwitches& switches) {
    std::wstring value;
    for (const std::wstring_view keyword : {L"ww", L"wholeword", L"\x5168\x8BCD"}) {
        if (text.size() > keyword.size() && MatchKeyword(text, keyword, value)) {
            switches.whole_word = true;
            return true;
        }
    }
    for (const std::wstring_view keyword : {L"case", L"casesensitive", L"\x533A\x5206\x5927\x5C0F\x5199"}) {
        if (text.size() > keyword.size() && MatchKeyword(text, keyword, value)) {
            switches.match_case = true;
            return true;
        }
    }
    for (const std::wstring_view keyword : {L"contentmode", L"\x5185\x5BB9\x5339\x914D"}) {
        if (text.size() > keyword.size() && MatchKeyword(text, keyword, value)) {
            const std::wstring mode = index::FoldCase(value);
            if (mode == L"any" || mode == L"or" || mode == L"\x4EFB\x4E00") {
                switches.content_mode = index::ContentMode::Any;
            } else if (mode == L"phrase" || mode == L"\x77ED\x8BED") {
                switches.content_mode = index::ContentMode::Phrase;
            } else {
                switches.content_mode = index::ContentMode::All;
            }
            return true;
        }
    }
    return false;
}

// Reads one token as the query parser does: the switches, content values and the path scope are
// consumed (into `switches`); any other token is a term. False for a consumed token.
bool ReadFormTerm(const QueryToken& token, bool& scope_seen, FormSwitches& switches, FormTerm& term) {
    term.negated = token.negated;
    if (token.quoted) {
        SetName(term, token.text, true);
        return true;
    }
    const std::wstring_view text = token.text;
    std::wstring value;
    if (!token.negated && index::FoldCase(text) == L"nopinyin:") return false;
    if (ReadOptionSwitch(text, switches)) return false;
    if (MatchContentKeyword(text, value)) {
        if (!value.empty()) (token.negated ? switches.excluded_content : switches.content).push_back(value);
        return false;
    }
    if (MatchAnyKeyword(text, {L"path", L"\x8DEF\x5F84"}, value) && !token.negated && !scope_seen &&
        IsAbsoluteFolder(value)) {
        scope_seen = true;
        return false;
    }

    if (MatchKeyword(text, L"ext", value)) {
        term.extensions = ParseExtensionList(value);
    } else if (MatchAnyKeyword(text, {L"size", L"\x5927\x5C0F"}, value)) {
        ParseSizeTerm(term, value);
    } else if (MatchAnyKeyword(text, {L"dm", L"datemodified", L"\x4FEE\x6539", L"\x65E5\x671F"}, value)) {
        // The form reads its date from the text as a whole.
    } else if (MatchAnyKeyword(text, {L"folder", L"\x6587\x4EF6\x5939"}, value)) {
        term.folders_only = !(token.negated && value.empty());
        term.negated = token.negated && !value.empty();
        SetName(term, value, false);
    } else if (MatchAnyKeyword(text, {L"file", L"\x6587\x4EF6"}, value)) {
        term.folders_only = token.negated && value.empty();
        term.negated = false;
        SetName(term, value, false);
    } else if (MatchAnyKeyword(text, {L"path", L"\x8DEF\x5F84"}, value)) {
        SetName(term, value, false);
        term.on_path = true;
    } else if (MatchAnyKeyword(text, {L"type", L"kind", L"\x7C7B\x578B", L"\x79CD\x7C7B"}, value)) {
        const index::SearchKind kind = ParseSearchKind(value);
        if (kind == index::SearchKind::Folder) {
            term.folders_only = true;
        } else if (kind == index::SearchKind::Custom) {
            term.extensions = ParseExtensionList(value);
        } else if (kind != index::SearchKind::Any) {
            for (const KindEntry& entry : kKinds) {
                if (entry.kind == kind) term.extensions = ParseExtensionList(entry.extensions);
            }
        }
    } else {
        SetName(term, text, false);
        if (!term.text.empty() && text.find_first_of(L"\\/") != std::wstring_view::npos) term.on_path = true;
    }
    return true;
}

// The modified-date preset of a query text: its first unquoted token that names one decides.
SearchDatePreset DatePresetOfText(std::wstring_view text) {
    static constexpr std::pair<std::wstring_view, SearchDatePreset> kWords[] = {
        {L"today", SearchDatePreset::Today},         {L"yesterday", SearchDatePreset::Yesterday},
        {L"thisweek", SearchDatePreset::ThisWeek},   {L"thismonth", SearchDatePreset::ThisMonth},
        {L"thisyear", SearchDatePreset::ThisYear},
    };
    static constexpr std::wstring_view kPrefixes[] = {L"dm:", L"datemodified:", L"\x4FEE\x6539:", L"\x65E5\x671F:"};
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const wchar_t c = text[i];
        if (c == L'"') {
            const size_t close = text.find(L'"', i + 1);
            i = close == std::wstring_view::npos ? n : close + 1;
            continue;
        }
        if (IsBlank(c) || c == L'|') {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < n && !IsBlank(text[i]) && text[i] != L'|' && text[i] != L'"') ++i;
        const std::wstring token = index::FoldCase(text.substr(start, i - start));
        if (token.starts_with(L'!')) continue;
        for (const auto& [word, preset] : kWords) {
            if (token == L"dm:" + std::wstring(word) || token == L"datemodified:" + std::wstring(word)) return preset;
        }
        for (const std::wstring_view prefix : kPrefixes) {
            if (token.starts_with(prefix)) return SearchDatePreset::Custom;
        }
    }
    return SearchDatePreset::None;
}

// ---- The plain composition of a form ----------------------------------------------------------------

bool IsSpace(wchar_t c) { return iswspace(c) != 0; }

void TrimWhitespace(std::wstring& text) {
    size_t end = text.size();
    while (end > 0 && IsSpace(text[end - 1])) --end;
    size_t begin = 0;
    while (begin < end && IsSpace(text[begin])) ++begin;
    text = text.substr(begin, end - begin);
}

std::wstring Trimmed(std::wstring_view text) {
    std::wstring copy(text);
    TrimWhitespace(copy);
    return copy;
}

// The maximal runs of characters that are not white space.
std::vector<std::wstring> SplitWhitespace(std::wstring_view text) {
    std::vector<std::wstring> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsSpace(text[i])) ++i;
        const size_t start = i;
        while (i < text.size() && !IsSpace(text[i])) ++i;
        if (i > start) words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

std::wstring WithoutQuotes(std::wstring_view text) {
    std::wstring out;
    for (const wchar_t c : text) {
        if (c != L'"') out.push_back(c);
    }
    return out;
}

// A value written so that the parser reads it back as one term: quoted when it would otherwise
// negate, split or read as a keyword. Quotes inside cannot be written and are dropped.
std::wstring QuoteTermIfNeeded(std::wstring_view text) {
    if (text.empty()) return {};
    const bool needs = text.front() == L'!' || text.find_first_of(L" \t\":|\xFF1A") != std::wstring_view::npos;
    if (!needs) return std::wstring(text);
    return L"\"" + WithoutQuotes(text) + L"\"";
}

// A scope folder in plain form; a colon is part of every drive path and needs no quotes here.
std::wstring QuotePathIfNeeded(std::wstring_view path) {
    std::wstring plain = StripLongPathPrefix(path);
    TrimWhitespace(plain);
    if (plain.find_first_of(L"\t \"|") == std::wstring::npos) return plain;
    return L"\"" + WithoutQuotes(plain) + L"\"";
}

// Items separated by white space, commas or semicolons, stars and full stops around them dropped
// (a star inside an item stays), joined by ';'; letter case is kept.
std::wstring NormalizeExtensionList(std::wstring_view text) {
    const auto separates = [](wchar_t c) { return IsSpace(c) || c == L',' || c == L';'; };
    std::vector<std::wstring> items;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (separates(text[i]) || text[i] == L'*')) ++i;
        const size_t start = i;
        while (i < text.size() && !separates(text[i])) ++i;
        std::wstring_view item = text.substr(start, i - start);
        while (!item.empty() && item.front() == L'.') item.remove_prefix(1);
        while (!item.empty() && item.back() == L'.') item.remove_suffix(1);
        if (!item.empty()) items.emplace_back(item);
    }
    return JoinItems(items, L";");
}

std::wstring_view FormKindName(index::SearchKind kind) {
    switch (kind) {
        case index::SearchKind::Document:
            return L"document";
        case index::SearchKind::Image:
            return L"image";
        case index::SearchKind::Video:
            return L"video";
        case index::SearchKind::Audio:
            return L"audio";
        case index::SearchKind::Archive:
            return L"archive";
        case index::SearchKind::Code:
            return L"code";
        default:
            return {};
    }
}

// The folder that the form's path mode selects.
const std::wstring& SelectedScopeFolder(const SearchForm& form) {
    static const std::wstring kNone;
    switch (form.path_mode) {
        case SearchPathMode::CurrentFolder:
            return form.current_folder;
        case SearchPathMode::ChosenPath:
            return form.scope_path;
        default:
            return kNone;
    }
}

// The members of a form written as query text, part by part, in the parser's language.
std::wstring ComposeSearchForm(const SearchForm& form) {
    std::vector<std::wstring> parts;

    const std::wstring name = Trimmed(form.name_text);
    if (!name.empty()) {
        switch (form.name_mode) {
            case SearchNameMode::Exact:
                parts.push_back(L"\"" + name + L"\"");
                break;
            case SearchNameMode::Wildcard:
                parts.push_back(QuoteTermIfNeeded(name.find_first_of(L"*?") == std::wstring::npos ? name + L"*" : name));
                break;
            default:
                for (const std::wstring& word : SplitWhitespace(name)) parts.push_back(QuoteTermIfNeeded(word));
                break;
        }
    }

    const std::wstring excluded_name = Trimmed(form.excluded_name);
    if (!excluded_name.empty()) parts.push_back(L"!" + QuoteTermIfNeeded(excluded_name));

    if (form.kind == index::SearchKind::Folder) {
        parts.push_back(L"folder:");
    } else if (form.kind == index::SearchKind::Custom) {
        const std::wstring list = NormalizeExtensionList(form.extensions);
        if (!list.empty()) parts.push_back(L"ext:" + list);
    } else if (!FormKindName(form.kind).empty()) {
        parts.push_back(L"type:" + std::wstring(FormKindName(form.kind)));
    }

    const std::wstring folder = Trimmed(SelectedScopeFolder(form));
    if (!folder.empty()) parts.push_back(L"path:" + QuotePathIfNeeded(folder));

    switch (form.date_preset) {
        case SearchDatePreset::Today:
            parts.push_back(L"dm:today");
            break;
        case SearchDatePreset::Yesterday:
            parts.push_back(L"dm:yesterday");
            break;
        case SearchDatePreset::ThisWeek:
            parts.push_back(L"dm:thisweek");
            break;
        case SearchDatePreset::ThisMonth:
            parts.push_back(L"dm:thismonth");
            break;
        case SearchDatePreset::ThisYear:
            parts.push_back(L"dm:thisyear");
            break;
        case SearchDatePreset::Custom: {
            const std::wstring from = Trimmed(form.date_from);
            const std::wstring to = Trimmed(form.date_to);
            if (!from.empty() && !to.empty()) {
                parts.push_back(L"dm:" + from + L".." + to);
            } else if (!from.empty() || !to.empty()) {
                parts.push_back(L"dm:" + from + to);
            }
            break;
        }
        default:
            break;
    }

    switch (form.size_preset) {
        case SearchSizePreset::Empty:
            parts.push_back(L"size:empty");
            break;
        case SearchSizePreset::Under1MB:
            parts.push_back(L"size:<1mb");
            break;
        case SearchSizePreset::From1To10MB:
            parts.push_back(L"size:>=1mb");
            parts.push_back(L"size:<=10mb");
            break;
        case SearchSizePreset::Over10MB:
            parts.push_back(L"size:>10mb");
            break;
        case SearchSizePreset::Over100MB:
            parts.push_back(L"size:>100mb");
            break;
        case SearchSizePreset::Over1GB:
            parts.push_back(L"size:>1gb");
            break;
        case SearchSizePreset::Custom: {
            const std::wstring size = Trimmed(form.size_text);
            // Size tokens collected from a query already carry their keyword, in any letter case.
            const std::wstring folded = index::FoldCase(size);
            if (folded.find(L"size:") != std::wstring::npos || folded.find(L"\x5927\x5C0F:") != std::wstring::npos) {
                parts.push_back(size);
            } else if (!size.empty()) {
                parts.push_back(L"size:" + size);
            }
            break;
        }
        default:
            break;
    }

    const std::wstring content = Trimmed(form.content_text);
    if (!content.empty()) {
        if (form.content_mode == index::ContentMode::Phrase) {
            parts.push_back(L"content:" + QuoteTermIfNeeded(content));
            parts.push_back(L"contentmode:phrase");
        } else {
            if (form.content_mode == index::ContentMode::Any) parts.push_back(L"contentmode:any");
            for (const std::wstring& word : SplitWhitespace(content)) parts.push_back(L"content:" + QuoteTermIfNeeded(word));
        }
    }
    for (const std::wstring& word : SplitWhitespace(form.excluded_content)) {
        parts.push_back(L"!content:" + QuoteTermIfNeeded(word));
    }

    if (form.whole_word) parts.push_back(L"ww:");
    if (form.match_case) parts.push_back(L"case:");
    if (!form.pinyin) parts.push_back(L"nopinyin:");
    return JoinItems(parts, L" ");
}

// The size tokens of a query as typed, joined by single blanks. Quotes are not looked at.
std::wstring CollectSizeTokens(std::wstring_view text) {
    std::vector<std::wstring> kept;
    for (std::wstring& token : SplitWhitespace(text)) {
        const std::wstring folded = index::FoldCase(token);
        if (folded.starts_with(L"size:") || folded.starts_with(L"\x5927\x5C0F:")) kept.push_back(std::move(token));
    }
    return JoinItems(kept, L" ");
}

// The range of a Custom date: the value of the first date keyword that has a colon, split at its
// first "..".
void ReadCustomDateRange(std::wstring_view text, SearchForm& form) {
    std::wstring value;
    for (const QueryToken& token : TokenizeQuery(text)) {
        if (token.quoted || token.negated) continue;
        const std::wstring_view body = token.text;
        if (body.find_first_of(L":\xFF1A") == std::wstring_view::npos) continue;
        if (!MatchAnyKeyword(body, {L"dm", L"datemodified", L"\x4FEE\x6539", L"\x65E5\x671F"}, value)) continue;
        const size_t range = value.find(L"..");
        if (range == std::wstring::npos) {
            form.date_from = value;
            form.date_to.clear();
        } else {
            form.date_from = value.substr(0, range);
            form.date_to = value.substr(range + 2);
        }
        return;
    }
}

}  // namespace

std::wstring RewriteSearchForKind(std::wstring_view text, int32_t kind) {
    if (kind < 0 || kind > 2) return std::wstring(text);
    const std::vector<QueryToken> tokens = TokenizeQuery(text);
    // Each token is kept as typed, dropped, or replaced by another text.
    std::wstring rewritten;
    std::wstring moved_names;
    size_t at = 0;
    bool scope_seen = false;
    bool changed = false;
    std::wstring value;
    for (const QueryToken& token : tokens) {
        const TokenKind token_kind = ClassifyToken(token, scope_seen, value);
        bool drop = false;
        std::wstring replacement;
        if (kind == 0 && token_kind == TokenKind::kFilter) {
            drop = true;
        } else if (kind == 0 && token_kind == TokenKind::kFolderOrFile) {
            // Without its folder or file condition a named one is left with its name.
            drop = true;
            if (!value.empty()) replacement = (token.negated ? L"!" : L"") + QuotedIfNeeded(value);
        } else if (kind == 1 && token_kind == TokenKind::kName && !token.negated && !token.text.empty()) {
            drop = true;
            if (!moved_names.empty()) moved_names.push_back(L' ');
            moved_names += token.text;
        } else if (kind == 2 && token_kind == TokenKind::kScope) {
            drop = true;
        }
        if (!drop) continue;
        changed = true;
        rewritten.append(text.substr(at, token.begin - at));
        if (!replacement.empty()) rewritten += L' ' + replacement + L' ';
        rewritten.push_back(L' ');
        at = token.end;
    }
    if (!changed) return std::wstring(text);
    rewritten.append(text.substr(at));
    if (!moved_names.empty()) rewritten += L" content:" + QuotedIfNeeded(moved_names);
    return CollapseBlanks(rewritten);
}

SearchTextParts SplitSearchText(std::wstring_view text) {
    SearchTextParts parts;
    std::wstring value;
    for (const QueryToken& token : TokenizeQuery(text)) {
        // The option switches that come before the content switch ("ww:", "case:",
        // "contentmode:" and their aliases) can never also read as a content keyword, so they need
        // no test of their own here.
        if (token.quoted || !MatchContentKeyword(token.text, value) || value.empty()) continue;
        (token.negated ? parts.excluded_content_terms : parts.content_terms).push_back(value);
    }
    return parts;
}

SearchForm ParseSearchForm(std::wstring_view text, std::wstring_view folder) {
    SearchForm form;
    form.current_folder = StripLongPathPrefix(folder);
    const index::Query query = index::ParseQuery(text);
    form.pinyin = query.pinyin;
    form.scope_path = query.path_scope;
    if (!form.scope_path.empty()) {
        form.path_mode = !form.current_folder.empty() && EqualsFolded(form.current_folder, form.scope_path)
                             ? SearchPathMode::CurrentFolder
                             : SearchPathMode::ChosenPath;
    }

    bool scope_seen = false;
    bool first_name = true;
    bool at_least_1mb = false;
    bool at_most_10mb = false;
    FormSwitches switches;
    for (const QueryToken& token : TokenizeQuery(text)) {
        FormTerm term;
        if (!ReadFormTerm(token, scope_seen, switches, term)) continue;

        // Kind: a folder condition alone, or an extension list while the kind is not Folder.
        if (term.folders_only && term.name_match == index::NameMatch::None && term.extensions.empty()) {
            form.kind = index::SearchKind::Folder;
        } else if (!term.extensions.empty() && form.kind != index::SearchKind::Folder) {
            form.kind = KindOfExtensionList(term.extensions);
            form.extensions.clear();
            if (form.kind == index::SearchKind::Custom) form.extensions = JoinItems(term.extensions, L";");
        }

        // Size: the presets replace one another; anything else is Custom unless a preset is set.
        const auto custom = [&form] {
            if (form.size_preset == SearchSizePreset::None) form.size_preset = SearchSizePreset::Custom;
        };
        switch (term.size_op) {
            case SizeOp::None:
                break;
            case SizeOp::Equal:
                if (term.size_value == 0) {
                    form.size_preset = SearchSizePreset::Empty;
                } else {
                    custom();
                }
                break;
            case SizeOp::Less:
                if (term.size_value == kMegabyte) {
                    form.size_preset = SearchSizePreset::Under1MB;
                } else {
                    custom();
                }
                break;
            case SizeOp::Greater:
                if (term.size_value == 10 * kMegabyte) {
                    form.size_preset = SearchSizePreset::Over10MB;
                } else if (term.size_value == 100 * kMegabyte) {
                    form.size_preset = SearchSizePreset::Over100MB;
                } else if (term.size_value == 1024 * kMegabyte) {
                    form.size_preset = SearchSizePreset::Over1GB;
                } else {
                    custom();
                }
                break;
            case SizeOp::AtLeast:
                if (term.size_value == kMegabyte) at_least_1mb = true;
                custom();
                break;
            case SizeOp::AtMost:
                if (term.size_value == 10 * kMegabyte) at_most_10mb = true;
                custom();
                break;
            case SizeOp::Range:
                custom();
                break;
        }

        // Name: the last negated name is the excluded one; the first positive name term sets the
        // text and its mode, and later plain words join it only while it is made of words.
        if (term.name_match == index::NameMatch::None || term.on_path) continue;
        if (term.negated) {
            form.excluded_name = term.text;
            continue;
        }
        if (first_name) {
            first_name = false;
            form.name_text = term.text;
            form.name_mode = SearchNameMode::Words;
            if (term.name_match == index::NameMatch::Exact) {
                form.name_mode = SearchNameMode::Exact;
            } else if (term.name_match == index::NameMatch::Wildcard && IsPrefixPattern(term.text)) {
                form.name_mode = SearchNameMode::Wildcard;
                form.name_text.pop_back();
            }
        } else if (form.name_mode == SearchNameMode::Words && term.name_match == index::NameMatch::Contains) {
            form.name_text += L' ';
            form.name_text += term.text;
        }
    }
    if (at_least_1mb && at_most_10mb) form.size_preset = SearchSizePreset::From1To10MB;
    if (form.size_preset == SearchSizePreset::Custom) form.size_text = CollectSizeTokens(text);
    form.date_preset = DatePresetOfText(text);
    if (form.date_preset == SearchDatePreset::Custom) ReadCustomDateRange(text, form);

    // One content value with a blank in it is a phrase unless a mode says otherwise.
    form.content_mode = switches.content_mode;
    if (switches.content.size() == 1 && switches.content.front().find(L' ') != std::wstring::npos &&
        form.content_mode == index::ContentMode::All) {
        form.content_mode = index::ContentMode::Phrase;
    }
    form.content_text = JoinItems(switches.content, L" ");
    form.excluded_content = JoinItems(switches.excluded_content, L" ");
    form.whole_word = switches.whole_word;
    form.match_case = switches.match_case;
    return form;
}

std::wstring FormatSearchForm(const SearchForm& form) {
    if (!form.keep_raw_text) return ComposeSearchForm(form);
    // The raw text stands first and the other members follow it.
    SearchForm members = form;
    members.name_text.clear();
    members.keep_raw_text = false;
    const std::wstring composed = ComposeSearchForm(members);
    const std::wstring raw = Trimmed(form.name_text);
    if (composed.empty()) return raw;
    return raw.empty() ? composed : raw + L" " + composed;
}

std::wstring QueryWithScopePath(std::wstring_view text, std::wstring_view folder) {
    if (folder.empty()) return std::wstring(text);
    SearchForm form = ParseSearchForm(text, std::wstring_view());
    form.path_mode = SearchPathMode::ChosenPath;
    form.scope_path = std::wstring(folder);
    return FormatSearchForm(form);
}

std::wstring QueryWithoutScopePath(std::wstring_view text) {
    SearchForm form = ParseSearchForm(text, std::wstring_view());
    form.path_mode = SearchPathMode::None;
    form.current_folder.clear();
    form.scope_path.clear();
    return FormatSearchForm(form);
}

bool ExtractNaturalFilters(std::wstring_view text, SearchForm& form, std::wstring& rest) {
    // No plain word is read as a filter yet: everything typed stays search text.
    form = SearchForm();
    rest.assign(text);
    return false;
}

int32_t SearchFacetKinds(std::wstring_view text, std::array<uint8_t, 3>& kinds) {
    const SearchForm form = ParseSearchForm(text, std::wstring_view());
    int32_t count = 0;
    if (form.kind != index::SearchKind::Any || form.date_preset != SearchDatePreset::None ||
        form.size_preset != SearchSizePreset::None) {
        kinds[static_cast<size_t>(count++)] = 0;
    }
    if (form.content_text.empty() && !form.name_text.empty()) kinds[static_cast<size_t>(count++)] = 1;
    if (form.path_mode != SearchPathMode::None) kinds[static_cast<size_t>(count++)] = 2;
    return count;
}

std::wstring SearchNameText(std::wstring_view text) {
    SearchForm form = ParseSearchForm(text, std::wstring_view());
    return !form.content_text.empty() ? std::move(form.content_text) : std::move(form.name_text);
}

}  // namespace quorl::app
