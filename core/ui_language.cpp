#include "core/ui_language.h"

#include "core/chinese_text.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace quorl::ui {
namespace {

constexpr WORD kPrimaryChinese = 4;  // LANG_CHINESE

// 64-bit FNV-1a over the four bytes of the id.
struct StringIdHash {
    size_t operator()(int32_t id) const noexcept {
        uint64_t hash = 14695981039346656037ull;
        const auto value = static_cast<uint32_t>(id);
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= (value >> shift) & 0xFF;
            hash *= 1099511628211ull;
        }
        return static_cast<size_t>(hash);
    }
};

using StringCache = std::unordered_map<int32_t, std::wstring, StringIdHash>;

// The configured language starts as "system" and the effective one as en-US, so texts asked for
// before the settings are read come out in English.
std::atomic<int> g_configured{static_cast<int>(UiLanguage::kSystem)};
std::atomic<int> g_effective{static_cast<int>(UiLanguage::kEnUs)};

// Guards the module and the caches. Cached entries are never removed, and unordered_map never
// moves its elements, so references handed out stay valid until exit.
struct StringTableState {
    std::mutex mutex;
    HMODULE module = nullptr;
    StringCache zh_cn;
    StringCache zh_tw;
    StringCache en_us;
};

StringTableState& State() {
    static StringTableState state;
    return state;
}

const std::wstring& EmptyText() {
    static const std::wstring empty;
    return empty;
}

}  // namespace

UiLanguage ResolveUiLanguage(UiLanguage configured, LANGID user_ui_language) {
    if (configured != UiLanguage::kSystem) return configured;
    const WORD primary = user_ui_language & 0x3FF;
    const WORD sub = user_ui_language >> 10;
    if (primary != kPrimaryChinese) return UiLanguage::kEnUs;
    // Taiwan, Hong Kong SAR, Macao SAR and the neutral Traditional Chinese LANGID 0x7C04.
    if (sub == 1 || sub == 3 || sub == 5 || sub == 31) return UiLanguage::kZhTw;
    return UiLanguage::kZhCn;
}

void ApplyUiLanguage() {
    const auto configured = static_cast<UiLanguage>(g_configured.load());
    const UiLanguage effective = ResolveUiLanguage(configured, GetUserDefaultUILanguage());
    g_effective.store(static_cast<int>(effective));
    SetThreadUILanguage(UiLanguageLangId(effective));
}

void InitUiLanguage(HMODULE module, std::wstring_view setting) {
    StringTableState& state = State();
    std::lock_guard lock(state.mutex);
    state.module = module;
    g_configured.store(static_cast<int>(ParseUiLanguage(setting)));
    ApplyUiLanguage();
}

void SetUiLanguage(std::wstring_view setting) {
    const UiLanguage parsed = ParseUiLanguage(setting);
    if (static_cast<int>(parsed) == g_configured.load()) return;
    g_configured.store(static_cast<int>(parsed));
    ApplyUiLanguage();
}

UiLanguage CurrentUiLanguage() { return static_cast<UiLanguage>(g_effective.load()); }
UiLanguage ConfiguredUiLanguage() { return static_cast<UiLanguage>(g_configured.load()); }

bool IsChineseUi() {
    const UiLanguage language = CurrentUiLanguage();
    return language == UiLanguage::kZhCn || language == UiLanguage::kZhTw;
}

const wchar_t* UiLanguageTag() {
    switch (CurrentUiLanguage()) {
        case UiLanguage::kZhCn: return L"zh-CN";
        case UiLanguage::kZhTw: return L"zh-TW";
        default: return L"en-US";
    }
}

LANGID UiLanguageLangId(UiLanguage language) {
    switch (language) {
        case UiLanguage::kZhCn: return kLangIdZhCn;
        case UiLanguage::kZhTw: return kLangIdZhTw;
        default: return kLangIdEnUs;
    }
}

bool IsUiLanguageSetting(std::wstring_view setting) {
    return setting == L"system" || setting == L"zh-CN" || setting == L"zh-TW" || setting == L"en-US";
}

UiLanguage ParseUiLanguage(std::wstring_view setting) {
    if (setting == L"zh-CN") return UiLanguage::kZhCn;
    if (setting == L"en-US") return UiLanguage::kEnUs;
    if (setting == L"zh-TW") return UiLanguage::kZhTw;
    return UiLanguage::kSystem;
}

std::wstring LoadResourceStringFrom(HMODULE module, int32_t id, LANGID langid) {
    // Block (id / 16) + 1 holds 16 strings; a block number must fit a 16-bit resource name.
    if (!module || id < 0 || id / 16 + 1 > 0xFFFF) return {};
    // LoadStringW would pick the language from the thread and the user settings; the table of one
    // explicit language needs the block itself.
    HRSRC info = FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW(id / 16 + 1), langid);
    if (!info) return {};
    HGLOBAL loaded = LoadResource(module, info);
    if (!loaded) return {};
    const auto* units = static_cast<const wchar_t*>(LockResource(loaded));
    const DWORD bytes = SizeofResource(module, info);
    if (!units) return {};
    const size_t total = bytes / sizeof(wchar_t);
    size_t pos = 0;
    for (int skip = id % 16; skip > 0; --skip) {
        if (pos >= total) return {};
        pos += 1 + static_cast<uint16_t>(units[pos]);
    }
    if (pos >= total) return {};
    const size_t count = static_cast<uint16_t>(units[pos]);
    if (pos + 1 + count > total) return {};
    return std::wstring(units + pos + 1, count);
}

std::wstring LoadResourceString(int32_t id, LANGID langid) {
    StringTableState& state = State();
    HMODULE module;
    {
        std::lock_guard lock(state.mutex);
        module = state.module;
    }
    return LoadResourceStringFrom(module, id, langid);
}

const std::wstring& LocalizedString(int32_t id) {
    if (id == 0) return EmptyText();
    StringTableState& state = State();
    std::lock_guard lock(state.mutex);
    if (!state.module) return EmptyText();

    const UiLanguage language = CurrentUiLanguage();
    StringCache& cache = language == UiLanguage::kZhCn   ? state.zh_cn
                         : language == UiLanguage::kZhTw ? state.zh_tw
                                                         : state.en_us;
    if (auto hit = cache.find(id); hit != cache.end()) return hit->second;

    std::wstring text = LoadResourceStringFrom(state.module, id, UiLanguageLangId(language));
    if (text.empty() && language == UiLanguage::kZhTw) text = LoadResourceStringFrom(state.module, id, kLangIdZhCn);
    if (text.empty() && language != UiLanguage::kEnUs) text = LoadResourceStringFrom(state.module, id, kLangIdEnUs);
    // A missing id is cached as empty too, so it is looked up only once per language.
    return cache.emplace(id, std::move(text)).first->second;
}

const wchar_t* PickLocalized(const wchar_t* chinese, const wchar_t* english) {
    const UiLanguage language = CurrentUiLanguage();
    if (language == UiLanguage::kEnUs) return english;
    if (language == UiLanguage::kZhTw && chinese) {
        if (const TraditionalPhrase* row = FindTraditionalPhrase(chinese)) return row->traditional;
    }
    return chinese;
}

const wchar_t* LocalizeChineseLiteral(const wchar_t* chinese) {
    if (chinese && CurrentUiLanguage() == UiLanguage::kZhTw) {
        if (const TraditionalPhrase* row = FindTraditionalPhrase(chinese)) return row->traditional;
    }
    return chinese;
}

std::wstring LocalizeChineseText(std::wstring_view text) {
    if (CurrentUiLanguage() == UiLanguage::kZhTw) return ToTraditionalChinese(text);
    return std::wstring(text);
}

}  // namespace quorl::ui
