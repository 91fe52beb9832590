#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace quorl::ui {

// The UI language. kSystem is a setting value only (follow Windows); the effective language is
// always one of the other three.
enum class UiLanguage : int {
    kSystem = 0,
    kZhCn = 1,
    kEnUs = 2,
    kZhTw = 3,
};

// LANGIDs of the three string tables.
inline constexpr LANGID kLangIdZhCn = 2052;
inline constexpr LANGID kLangIdZhTw = 1028;
inline constexpr LANGID kLangIdEnUs = 1033;

// Remembers the module whose string table is used, stores the "language" setting as the configured
// language and applies it.
void InitUiLanguage(HMODULE module, std::wstring_view setting);

// Stores and applies a newly picked setting; a setting equal to the configured one changes nothing.
void SetUiLanguage(std::wstring_view setting);

// Resolves the configured language into the effective one and sets the calling thread's UI language.
void ApplyUiLanguage();

// The effective language that a configured language gives when Windows reports user_ui_language.
UiLanguage ResolveUiLanguage(UiLanguage configured, LANGID user_ui_language);

UiLanguage CurrentUiLanguage();     // the effective language: zh-CN, en-US or zh-TW
UiLanguage ConfiguredUiLanguage();  // the setting in force, possibly kSystem
bool IsChineseUi();

// "zh-CN", "zh-TW" or "en-US"; also the locale name of text formats.
const wchar_t* UiLanguageTag();

// The LANGID of an effective language's string table (en-US for kSystem).
LANGID UiLanguageLangId(UiLanguage language);

// The "language" setting values are exactly "system", "zh-CN", "zh-TW" and "en-US".
bool IsUiLanguageSetting(std::wstring_view setting);
// "zh-CN", "en-US" and "zh-TW" give their language; anything else means system.
UiLanguage ParseUiLanguage(std::wstring_view setting);

// The text of a string-table id in the effective language, with fallbacks (zh-TW: zh-CN, then
// en-US; zh-CN: en-US). The reference stays valid until the process exits.
const std::wstring& LocalizedString(int32_t id);

// One string of one language's table in the remembered module; empty when missing.
std::wstring LoadResourceString(int32_t id, LANGID langid);
// The same from a given module.
std::wstring LoadResourceStringFrom(HMODULE module, int32_t id, LANGID langid);

// Picks an inline pair: english under en-US, the phrase table's Traditional text under zh-TW when
// the whole Chinese literal has a row, else chinese. Returns one of the given pointers or a pointer
// into the phrase table.
const wchar_t* PickLocalized(const wchar_t* chinese, const wchar_t* english);

// The Chinese literal in the UI language: its Traditional row under zh-TW when there is one.
const wchar_t* LocalizeChineseLiteral(const wchar_t* chinese);

// Converts Simplified-Chinese text to Traditional under zh-TW; a copy under the other languages.
std::wstring LocalizeChineseText(std::wstring_view text);

}  // namespace quorl::ui
