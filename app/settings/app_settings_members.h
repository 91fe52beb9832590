#pragma once

// The top-level members of one app.json text, found in a single walk.
//
// The settings reader asks for more than a hundred keys, and a member lookup validates the whole
// object every time, so with a few thousand remembered folders the lookups alone would cost tens of
// milliseconds at start-up. This table walks the object once, validating it exactly as a lookup
// does, and remembers where the first member of each wanted name begins. Its getters then decode
// the value at that offset by the same rules as the JSON member getters, so every answer equals
// what JsonGetBool, JsonGetInt, JsonGetString and JsonGetStringArray give on the same text.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quorl::app {

class SettingsMembers {
public:
    // Walks text once. Only the names in wanted are remembered, so a foreign file with millions of
    // members costs no memory beyond the text itself; the names must outlive the table.
    SettingsMembers(std::wstring_view text, std::span<const std::wstring_view> wanted);

    std::wstring_view Text() const { return text_; }

    // True when the text is one well-formed object (hexadecimal numbers allowed) with only white
    // space around it.
    bool IsWholeObject() const { return whole_object_; }

    // Offset of the value of the first member named key, or -1 when it is missing or the member
    // lookups fail on this text. A key that was not wanted falls back to a full lookup.
    int64_t Find(std::wstring_view key) const;

    bool GetBool(std::wstring_view key, bool default_value) const;
    int32_t GetInt(std::wstring_view key, int32_t default_value) const;
    // The leading decimal digits of the value read as an unsigned 32-bit number (wrapping modulo
    // 2^32 like GetInt); a value with a minus sign before its digits reads as 0. The default when
    // the value does not start with a digit or a minus sign and a digit.
    uint32_t GetUnsigned(std::wstring_view key, uint32_t default_value) const;
    std::wstring GetString(std::wstring_view key, std::wstring_view default_value) const;

    // Hands each string that JsonGetStringArray would return for the key to visit, in order, without
    // collecting them; stops early when visit returns false.
    void ForEachArrayString(std::wstring_view key, const std::function<bool(std::wstring&&)>& visit) const;

    // Hands each element of an array value that is itself a string, decoded, to visit; elements of
    // other kinds are passed over. Nothing when the value is not an array.
    void ForEachArrayElementString(std::wstring_view key, const std::function<void(std::wstring&&)>& visit) const;

private:
    void Walk();

    std::wstring_view text_;
    std::unordered_map<std::wstring_view, int64_t> offsets_;
    bool whole_object_ = false;
    // False when the object is well formed but a member name does not decode (an unpaired
    // surrogate), which makes every member lookup fail.
    bool lookups_work_ = false;
};

}  // namespace quorl::app
