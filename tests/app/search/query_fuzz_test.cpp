// Seeded random query texts through every reader of the query language: the parser, the name text
// rebuild, both tokenizers, the search form's parse, edit and format, and the matchers. The index
// host parses every user's text on its one worker, so none of them may crash, throw or hang on any
// text. Each round is made from the run's seed (QUORL_QUERY_FUZZ_SEED, a fixed one by default) and
// its own number, so the seed and round printed with a failure (QUORL_QUERY_FUZZ_SEED and
// QUORL_QUERY_FUZZ_ROUND) replay it exactly; a text that ever failed becomes a row of the tables of
// the parser's or the form's own tests.

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/search/search_form.h"
#include "app/search/search_origin.h"
#include "index/query/name_match.h"
#include "index/query/query.h"

namespace quorl::app {
namespace {

// The pieces texts are made of: keywords of both languages with both colons, the switches, quotes,
// bars, marks, blanks, values of every shape the keywords read, CJK text with readings and lone
// surrogates.
const std::vector<std::wstring>& Pieces() {
    static const std::vector<std::wstring> pieces = {
        L"ext", L"size", L"\x5927\x5C0F", L"dm", L"datemodified", L"\x4FEE\x6539", L"\x65E5\x671F", L"folder",
        L"\x6587\x4EF6\x5939", L"file", L"\x6587\x4EF6", L"path", L"\x8DEF\x5F84", L"type", L"kind", L"\x7C7B\x578B",
        L"\x79CD\x7C7B", L"content", L"\x5185\x5BB9", L"\x5305\x542B", L"contentmode", L"\x5185\x5BB9\x5339\x914D",
        L"ww", L"wholeword", L"\x5168\x8BCD", L"case", L"casesensitive", L"\x533A\x5206\x5927\x5C0F\x5199",
        L"nopinyin:", L":", L"\xFF1A", L"\"", L"|", L"!", L" ", L"\t", L"..", L"*", L"?", L";", L",", L".", L"\\",
        L"/", L"\\\\?\\", L"\\\\?\\UNC\\", L"\\\\srv\\share", L"C:\\", L"c:", L">", L"<", L">=", L"<=", L"=",
        L"1", L"10", L"1.5", L"99999999999999999999", L"18446744073709551615", L"kb", L"mb", L"gb", L"tb", L"k",
        L"empty", L"tiny", L"gigantic", L"today", L"yesterday", L"thisweek", L"thismonth", L"thisyear", L"2024",
        L"2024-03", L"2024-3", L"2024-02-30", L"0000-00-00", L"2024-13-01", L"document", L"image", L"folders",
        L"custom", L"any", L"\x6587\x6863", L"report", L"zhongguo", L"zg", L"rep", L"a", L"Z", L"pdf", L"this",
        L"week", L"\x4E2D\x56FD", L"\x5730\x56FE", L"\x62A5\x544A", L"\x884C", L"\x3007", L"\xD840\xDC00",
        L"\xD800", L"\xDC00", L"\xFFFF", L"\x0000",
    };
    return pieces;
}

// A text of pieces and single random units, up to 4096 units.
std::wstring MakeText(std::mt19937_64& random) {
    const std::vector<std::wstring>& pieces = Pieces();
    std::uniform_int_distribution<int> lengthShape(0, 9);
    const int shape = lengthShape(random);
    const size_t limit = shape < 6 ? 40 : shape < 9 ? 300 : 4096;
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> unit(1, 0xFFFF);
    std::wstring text;
    while (text.size() < limit) {
        const int k = kind(random);
        if (k == 0) {
            text.push_back(static_cast<wchar_t>(unit(random)));
        } else if (k == 1 && shape == 9) {
            // Long runs, which cost most in the matchers.
            text.append(std::uniform_int_distribution<size_t>(1, 600)(random), k % 2 ? L'*' : L'a');
        } else {
            text += pieces[pick(random)];
        }
        if (std::uniform_int_distribution<int>(0, 15)(random) == 0) break;
    }
    if (text.size() > 4096) text.resize(4096);
    return text;
}

std::string Escaped(std::wstring_view text) {
    std::string out;
    char buffer[8];
    for (const wchar_t unit : text) {
        if (unit >= 0x20 && unit < 0x7F && unit != L'\\') {
            out.push_back(static_cast<char>(unit));
        } else {
            std::snprintf(buffer, sizeof(buffer), "\\u%04X", static_cast<unsigned>(unit));
            out += buffer;
        }
    }
    return out;
}

uint64_t EnvironmentNumber(const char* name, uint64_t fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::strtoull(value, nullptr, 10) : fallback;
}

// Ends the process with the seed, round and text when one text takes longer than a reader could
// ever need: a hang shows as a failure that names its input instead of a timeout that names none.
class HangWatch {
public:
    HangWatch(uint64_t seed) : seed_(seed), thread_([this] { Watch(); }) {}
    ~HangWatch() {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    void Begin(uint64_t round, const std::wstring& text) {
        std::lock_guard<std::mutex> hold(mutex_);
        round_ = round;
        text_ = text;
        started_ = std::chrono::steady_clock::now();
        busy_ = true;
    }
    void End() {
        std::lock_guard<std::mutex> hold(mutex_);
        busy_ = false;
    }

private:
    void Watch() {
        std::unique_lock<std::mutex> hold(mutex_);
        while (!stop_) {
            wake_.wait_for(hold, std::chrono::milliseconds(200));
            if (busy_ && std::chrono::steady_clock::now() - started_ > kLimit) {
                std::fprintf(stderr, "[query fuzz] seed %llu round %llu hangs on: %s\n",
                             static_cast<unsigned long long>(seed_), static_cast<unsigned long long>(round_),
                             Escaped(text_).c_str());
                std::fflush(stderr);
                ExitProcess(3);
            }
        }
    }

    static constexpr std::chrono::seconds kLimit{10};
    const uint64_t seed_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool busy_ = false;
    uint64_t round_ = 0;
    std::wstring text_;
    std::chrono::steady_clock::time_point started_;
    std::thread thread_;
};

// One category of the form set to a value the text need not have had, and whether the form parsed
// from the written text holds that value.
struct Edit {
    const char* name;
    void (*apply)(SearchForm&);
    bool (*holds)(const SearchForm&);
};

const Edit kEdits[] = {
    {"size over 100 MB", [](SearchForm& f) { f.size_preset = SearchSizePreset::Over100MB; },
     [](const SearchForm& f) { return f.size_preset == SearchSizePreset::Over100MB; }},
    {"no size", [](SearchForm& f) { f.size_preset = SearchSizePreset::None; f.size_text.clear(); },
     [](const SearchForm& f) { return f.size_preset == SearchSizePreset::None; }},
    {"date yesterday", [](SearchForm& f) { f.date_preset = SearchDatePreset::Yesterday; },
     [](const SearchForm& f) { return f.date_preset == SearchDatePreset::Yesterday; }},
    {"kind image", [](SearchForm& f) { f.kind = index::SearchKind::Image; f.extensions.clear(); },
     [](const SearchForm& f) { return f.kind == index::SearchKind::Image; }},
    {"whole word", [](SearchForm& f) { f.whole_word = true; }, [](const SearchForm& f) { return f.whole_word; }},
    {"match case", [](SearchForm& f) { f.match_case = true; }, [](const SearchForm& f) { return f.match_case; }},
    {"pinyin off", [](SearchForm& f) { f.pinyin = false; }, [](const SearchForm& f) { return !f.pinyin; }},
    {"scope", [](SearchForm& f) { f.path_mode = SearchPathMode::ChosenPath; f.scope_path = L"D:\\Fuzz Folder"; },
     [](const SearchForm& f) { return f.scope_path == L"D:\\Fuzz Folder"; }},
};

// Every reader on one text; an empty result when each kept its rules, else what went wrong.
std::string RunReaders(const std::wstring& text, std::mt19937_64& random) {
    const index::Query query = index::ParseQuery(text);
    (void)index::NameQueryText(text);
    std::vector<size_t> starts;
    (void)index::TokenizeQuery(text, &starts);
    const std::vector<std::vector<QueryTextToken>> groups = SplitQueryTextTokens(text);

    const SearchForm form = ParseSearchForm(text, L"C:\\Work");
    const std::wstring written = FormatSearchForm(form);
    if (written != text) return "an unchanged form wrote back " + Escaped(written);
    (void)SplitSearchText(text);
    (void)SearchNameText(text);
    (void)QueryWithScopePath(text, L"E:\\Other");
    (void)QueryWithoutScopePath(text);

    // Alternatives may be given up by an edit; a text of one alternative keeps every edit.
    if (groups.size() <= 1) {
        const Edit& edit = kEdits[std::uniform_int_distribution<size_t>(0, std::size(kEdits) - 1)(random)];
        SearchForm edited = form;
        edit.apply(edited);
        const std::wstring rewritten = FormatSearchForm(edited);
        if (!edit.holds(ParseSearchForm(rewritten, L"C:\\Work"))) {
            return std::string("the edit \"") + edit.name + "\" did not parse back from " + Escaped(rewritten);
        }
    }

    // The matchers on names made like the texts, long ones included.
    const std::wstring name = MakeText(random);
    const std::wstring path = L"C:\\Work\\" + name;
    for (const auto& group : query.groups) {
        for (const index::QueryTerm& term : group) {
            (void)index::MatchTerm(path, name, false, 1024, 133000000000000000ull, term);
            (void)index::MatchNameText(name, term);
            (void)index::FuzzyNameMatch(name, term.text);
        }
    }
    (void)index::RankName(name, true, query);
    return {};
}

TEST(QueryFuzz, EveryReaderKeepsItsRulesOnSeededTexts) {
    // The suite's runs are the same texts every time, as many rounds as the budget gives; a run by
    // hand with a seed of its own looks further.
    const uint64_t seed = EnvironmentNumber("QUORL_QUERY_FUZZ_SEED", 20261221);
    const uint64_t only = EnvironmentNumber("QUORL_QUERY_FUZZ_ROUND", 0);
    // A budget, not a measurement: the suite gives the search a fixed slice of its time.
    const auto budget = std::chrono::seconds(EnvironmentNumber("QUORL_QUERY_FUZZ_SECONDS", 20));
    std::printf("[query fuzz] seed %llu\n", static_cast<unsigned long long>(seed));
    HangWatch watch(seed);
    const auto end = std::chrono::steady_clock::now() + budget;
    uint64_t round = only != 0 ? only : 1;
    for (; only != 0 ? round == only : std::chrono::steady_clock::now() < end; ++round) {
        std::mt19937_64 random(seed ^ (round * 0x9E3779B97F4A7C15ull));
        const std::wstring text = MakeText(random);
        watch.Begin(round, text);
        std::string failure;
        try {
            failure = RunReaders(text, random);
        } catch (const std::exception& error) {
            failure = std::string("threw ") + error.what();
        }
        watch.End();
        if (!failure.empty()) {
            ADD_FAILURE() << "seed " << seed << " round " << round << ": " << failure << "\n  text: " << Escaped(text);
            break;
        }
    }
    std::printf("[query fuzz] %llu rounds\n", static_cast<unsigned long long>(round - 1));
}

}  // namespace
}  // namespace quorl::app
