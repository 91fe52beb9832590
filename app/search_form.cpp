#include "app/search_form.h"

#include "common/path_text.h"
#include "index/query.h"

#include <algorithm>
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

// Reads one token as the query parser does: the switches, content values and the path scope are
// consumed (content values go to `content`); any other token is a term. False for a consumed token.
bool ReadFormTerm(const QueryToken& token, bool& scope_seen, std::vector<std::wstring>& content, FormTerm& term) {
    term.negated = token.negated;
    if (token.quoted) {
        SetName(term, token.text, true);
        return true;
    }
    const std::wstring_view text = token.text;
    std::wstring value;
    if (!token.negated && index::FoldCase(text) == L"nopinyin:") return false;
    for (const std::wstring_view keyword : {L"ww", L"wholeword", L"\x5168\x8BCD", L"case", L"casesensitive",
                                            L"\x533A\x5206\x5927\x5C0F\x5199", L"contentmode", L"\x5185\x5BB9\x5339\x914D"}) {
        if (text.size() > keyword.size() && MatchKeyword(text, keyword, value)) return false;
    }
    if (MatchContentKeyword(text, value)) {
        if (!value.empty() && !token.negated) content.push_back(value);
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
    form.scope_path = index::ParseQuery(text).path_scope;
    if (!form.scope_path.empty()) {
        form.path_mode = !form.current_folder.empty() && EqualsFolded(form.current_folder, form.scope_path)
                             ? SearchPathMode::CurrentFolder
                             : SearchPathMode::ChosenPath;
    }

    bool scope_seen = false;
    bool first_name = true;
    bool at_least_1mb = false;
    bool at_most_10mb = false;
    std::vector<std::wstring> content;
    for (const QueryToken& token : TokenizeQuery(text)) {
        FormTerm term;
        if (!ReadFormTerm(token, scope_seen, content, term)) continue;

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

        // Name: the first positive name term sets the text and its mode; later plain words join it
        // only while it is made of words.
        if (term.name_match == index::NameMatch::None || term.on_path || term.negated) continue;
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
    form.date_preset = DatePresetOfText(text);
    form.content_text = JoinItems(content, L" ");
    return form;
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
    // The keywords whose tokens are not names: the path scope, the content switches and the
    // pinyin switch.
    static constexpr std::wstring_view kKeywords[] = {L"path", L"\x8DEF\x5F84", L"content", L"\x5185\x5BB9",
                                                      L"\x5305\x542B", L"nopinyin"};
    std::wstring name;
    for (const QueryToken& token : TokenizeQuery(text)) {
        if (token.negated || token.text.empty()) continue;
        bool keyword = false;
        std::wstring value;
        for (std::wstring_view candidate : kKeywords) {
            if (!token.quoted && MatchKeyword(token.text, candidate, value)) {
                keyword = true;
                break;
            }
        }
        if (keyword) continue;
        if (!name.empty()) name.push_back(L' ');
        name += token.text;
    }
    return name;
}

}  // namespace quorl::app
