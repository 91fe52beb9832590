/*
 * Reads everyday words in a search text as filters and moves them into the search form.
 * ApplyPlainWords splits the text, offers each folded word to TakeFilterWord, and gathers the
 * words that name no filter, in their order and original spelling, as the rest. Kind, date and
 * size are each filled only while still open, so an earlier word or a value already in the form
 * wins. Extensions are collected along the way and turned into a kind only after the last word.
 */
#include "app/search/plain_words.h"

#include <algorithm>
#include <vector>

#include "app/search/search_text.h"
#include "index/query/query.h"

namespace quorl::app {

namespace {

// Words are matched by plain equality after index::FoldCase, so an entry here must be written in
// folded form and without a dot.
constexpr std::wstring_view kExtensionWords[] = {
    L"pdf", L"doc",  L"docx", L"xls", L"xlsx", L"ppt", L"pptx", L"txt",  L"md",  L"csv", L"rtf", L"jpg",
    L"jpeg", L"png", L"gif",  L"bmp", L"webp", L"heic", L"svg", L"mp4",  L"mkv", L"avi", L"mov", L"mp3",
    L"wav", L"flac", L"m4a",  L"zip", L"rar",  L"7z",  L"iso",  L"exe",  L"msi", L"dwg", L"psd",
};

struct KindWord {
    std::wstring_view word;
    index::SearchKind kind;
};

// A hex escape takes in every hex digit that follows it, so a letter from a to f or a digit
// directly after one would change the character.
constexpr KindWord kKindWords[] = {
    {L"\x6587\x4EF6\x5939", index::SearchKind::Folder},  // 文件夹
    {L"folder", index::SearchKind::Folder},
    {L"folders", index::SearchKind::Folder},
    {L"\x6587\x6863", index::SearchKind::Document},  // 文档
    {L"document", index::SearchKind::Document},
    {L"documents", index::SearchKind::Document},
    {L"docs", index::SearchKind::Document},
    {L"\x56FE\x7247", index::SearchKind::Image},  // 图片
    {L"\x7167\x7247", index::SearchKind::Image},  // 照片
    {L"image", index::SearchKind::Image},
    {L"images", index::SearchKind::Image},
    {L"photo", index::SearchKind::Image},
    {L"photos", index::SearchKind::Image},
    {L"pictures", index::SearchKind::Image},
    {L"\x89C6\x9891", index::SearchKind::Video},  // 视频
    {L"video", index::SearchKind::Video},
    {L"videos", index::SearchKind::Video},
    {L"\x97F3\x4E50", index::SearchKind::Audio},  // 音乐
    {L"\x97F3\x9891", index::SearchKind::Audio},  // 音频
    {L"music", index::SearchKind::Audio},
    {L"audio", index::SearchKind::Audio},
    {L"\x538B\x7F29\x5305", index::SearchKind::Archive},  // 压缩包
    {L"archive", index::SearchKind::Archive},
    {L"archives", index::SearchKind::Archive},
    {L"\x4EE3\x7801", index::SearchKind::Code},  // 代码
};

struct DateWord {
    std::wstring_view word;
    SearchDatePreset preset;
};

// The English week, month and year come only from "this" and the period.
constexpr DateWord kDateWords[] = {
    {L"\x4ECA\x5929", SearchDatePreset::Today},  // 今天
    {L"today", SearchDatePreset::Today},
    {L"\x6628\x5929", SearchDatePreset::Yesterday},  // 昨天
    {L"yesterday", SearchDatePreset::Yesterday},
    {L"\x672C\x5468", SearchDatePreset::ThisWeek},  // 本周
    {L"\x8FD9\x5468", SearchDatePreset::ThisWeek},  // 这周
    {L"\x672C\x6708", SearchDatePreset::ThisMonth},  // 本月
    {L"\x8FD9\x4E2A\x6708", SearchDatePreset::ThisMonth},  // 这个月
    {L"\x4ECA\x5E74", SearchDatePreset::ThisYear},  // 今年
};

// Covers only the English pairs; the caller has already seen "this" and passes the word after it.
SearchDatePreset PeriodAfterThis(std::wstring_view folded) {
    if (folded == L"week") return SearchDatePreset::ThisWeek;
    if (folded == L"month") return SearchDatePreset::ThisMonth;
    if (folded == L"year") return SearchDatePreset::ThisYear;
    return SearchDatePreset::None;
}

bool IsExtensionWord(std::wstring_view word) {
    return std::find(std::begin(kExtensionWords), std::end(kExtensionWords), word) != std::end(kExtensionWords);
}

// Takes one plain word that names a filter; false leaves the word to the rest.
bool TakeFilterWord(const std::wstring& word, SearchForm& form, std::vector<std::wstring>& extensions) {
    std::wstring_view extension = word;
    // One leading dot is dropped for the extension test only, so ".pdf" matches "pdf". The checks
    // further down still see the whole word.
    if (!extension.empty() && extension.front() == L'.') extension.remove_prefix(1);
    if ((form.kind == index::SearchKind::Any || form.kind == index::SearchKind::Custom) &&
        IsExtensionWord(extension)) {
        // A repeated extension is taken as well, so that it does not end up in the rest, but it is
        // listed once.
        if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end()) {
            extensions.emplace_back(extension);
        }
        return true;
    }
    // Extensions and a kind word exclude each other, and the first one decides. After "pdf", the
    // word "photos" no longer sets a kind; after "photos", the kind is Image and "pdf" is no
    // longer collected.
    if (form.kind == index::SearchKind::Any && extensions.empty()) {
        for (const KindWord& entry : kKindWords) {
            if (word != entry.word) continue;
            form.kind = entry.kind;
            return true;
        }
    }
    if (form.date_preset == SearchDatePreset::None) {
        for (const DateWord& entry : kDateWords) {
            if (word != entry.word) continue;
            form.date_preset = entry.preset;
            return true;
        }
    }
    // The size comes last and only while none is set, so a second size word is not applied.
    return form.size_preset == SearchSizePreset::None && ApplySizeWord(word, form);
}

}  // namespace

bool ApplyPlainWords(std::wstring_view text, SearchForm& form, std::wstring& rest) {
    const std::vector<std::wstring> words = SplitWhitespace(text);
    std::vector<std::wstring> extensions;
    std::vector<std::wstring> left;
    bool taken = false;
    for (size_t i = 0; i < words.size(); ++i) {
        // The folded copy serves the matching only; what is left over keeps the user's spelling.
        const std::wstring folded = index::FoldCase(words[i]);
        // A keyword term says what it means itself.
        if (folded.find_first_of(L":\xFF1A") != std::wstring::npos) {
            // The fullwidth colon U+FF1A counts like the ASCII one, and the term goes to the rest
            // whole.
            left.push_back(words[i]);
            continue;
        }
        // Looks one word ahead. With "this" as the last word, with another word than a period
        // after it, or with a date already set, "this" is handled like any other word.
        if (folded == L"this" && i + 1 < words.size() && form.date_preset == SearchDatePreset::None) {
            const SearchDatePreset period = PeriodAfterThis(index::FoldCase(words[i + 1]));
            if (period != SearchDatePreset::None) {
                form.date_preset = period;
                taken = true;
                // Skips the period as well: for "this week report" the loop goes on at "report".
                ++i;
                continue;
            }
        }
        if (TakeFilterWord(folded, form, extensions)) {
            taken = true;
        } else {
            left.push_back(words[i]);
        }
    }
    // Without a collected extension, the form's kind and extension text stay as the words above
    // left them. Otherwise both are replaced, so extensions that the form held before are not
    // merged in.
    if (!extensions.empty()) {
        form.kind = KindOfExtensionList(extensions);
        form.extensions.clear();
        // Only a Custom kind needs the list spelt out. With "pdf" and "zip" collected under that
        // kind, the text becomes "pdf;zip".
        if (form.kind == index::SearchKind::Custom) {
            for (const std::wstring& extension : extensions) {
                if (!form.extensions.empty()) form.extensions.push_back(L';');
                form.extensions += extension;
            }
        }
    }
    // The text is not read after the split, so writing the rest here cannot disturb the loop even
    // if both share one string.
    rest = JoinWithBlanks(left);
    return taken;
}

}  // namespace quorl::app
