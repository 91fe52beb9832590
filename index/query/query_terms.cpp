// One term from one token: the keyword terms (extensions, size, date, folders, files, path, kind)
// and the plain name terms, and the extension lists they carry.

#include "index/query/query.h"

#include "index/query/query_keywords.h"

namespace quorl::index {

namespace {

// "folder:" selects folders, and negating it with no name selects the files instead; with a name
// it is the folders whose names lack that text.
void SetFolderTerm(QueryTerm& term, std::wstring_view value, bool negated) {
    if (negated && value.empty()) {
        term.files_only = true;
        return;
    }
    term.folders_only = true;
    term.SetName(value, false);
    term.negated = negated;
}

// "file:" mirrors "folder:": negated with no name it selects the folders, negated with a name it
// is the files whose names lack that text.
void SetFileTerm(QueryTerm& term, std::wstring_view value, bool negated) {
    if (negated && value.empty()) {
        term.folders_only = true;
        return;
    }
    term.files_only = true;
    term.SetName(value, false);
    term.negated = negated;
}

// A kind word's extensions, or the folder selection of the Folder kind; a negated Folder kind
// selects the files, as a negated bare "folder" does. A custom list without one usable extension
// leaves the term without an extension condition.
void SetKindTerm(QueryTerm& term, std::wstring_view value, bool negated) {
    bool isFolder = false;
    std::vector<std::wstring> extensions;
    if (KindExtensions(value, extensions, isFolder)) {
        term.extensions = std::move(extensions);
        if (isFolder) (negated ? term.files_only : term.folders_only) = true;
    } else {
        term.SetExtensions(value);
    }
    term.exclude_extensions = negated;
}

}  // namespace

void ParseExtensionList(std::wstring_view list, std::vector<std::wstring>& extensions) {
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find_first_of(L";,", start);
        if (end == std::wstring_view::npos) end = list.size();
        std::wstring_view piece = list.substr(start, end - start);
        if (!piece.empty() && piece.front() == L'.') piece.remove_prefix(1);
        if (!piece.empty()) FoldCaseInto(piece, extensions.emplace_back(piece.size(), L'\0').data());
        start = end + 1;
    }
}

void QueryTerm::SetExtensions(std::wstring_view list) { ParseExtensionList(list, extensions); }

QueryTerm ParseQueryTerm(std::wstring_view text, bool quoted, bool negated) {
    QueryTerm term;
    if (quoted) {
        term.SetName(text, true);
        term.negated = negated;
        return term;
    }
    std::wstring value;
    if (MatchKeyword(text, L"ext", &value)) {
        term.SetExtensions(value);
        term.exclude_extensions = negated;
    } else if (MatchAnyKeyword(text, {L"size", L"\x5927\x5C0F"}, &value)) {
        ParseSizeTerm(term, value);
        term.exclude_size = negated;
    } else if (MatchAnyKeyword(text, {L"dm", L"datemodified", L"\x4FEE\x6539", L"\x65E5\x671F"}, &value)) {
        ParseDateTerm(term, value);
        term.exclude_date = negated;
    } else if (MatchAnyKeyword(text, {L"folder", L"\x6587\x4EF6\x5939"}, &value)) {
        SetFolderTerm(term, value, negated);
    } else if (MatchAnyKeyword(text, {L"file", L"\x6587\x4EF6"}, &value)) {
        SetFileTerm(term, value, negated);
    } else if (MatchPathKeyword(text, &value)) {
        term.SetName(value, false);
        term.on_path = true;
        term.negated = negated;
    } else if (MatchAnyKeyword(text, {L"type", L"kind", L"\x7C7B\x578B", L"\x79CD\x7C7B"}, &value)) {
        SetKindTerm(term, value, negated);
    } else {
        term.SetName(text, false);
        term.negated = negated;
        if (!term.text.empty() && text.find_first_of(L"\\/") != std::wstring_view::npos) term.on_path = true;
    }
    return term;
}

}  // namespace quorl::index
