#include "app/settings/app_settings_members.h"

#include "common/json.h"

namespace quorl::app {

namespace {

bool IsDigit(wchar_t unit) { return unit >= L'0' && unit <= L'9'; }

void SkipSpace(std::wstring_view text, JsonCursor& cursor) {
    size_t position = static_cast<size_t>(cursor.position);
    JsonSkipSpace(text, position);
    cursor.position = position;
}

}  // namespace

SettingsMembers::SettingsMembers(std::wstring_view text, std::span<const std::wstring_view> wanted) : text_(text) {
    offsets_.reserve(wanted.size());
    for (std::wstring_view key : wanted) offsets_.emplace(key, -1);
    Walk();
}

void SettingsMembers::Walk() {
    JsonCursor cursor(text_, true);
    if (!JsonExpect(cursor, L'{')) return;
    bool names_decode = true;
    if (!JsonExpect(cursor, L'}')) {
        std::wstring name;
        for (;;) {
            const uint64_t name_start = cursor.position;
            if (!JsonReadString(cursor, &name)) {
                // A name holding an unpaired surrogate is still well formed, so the object is
                // accepted, but every member lookup refuses it; the getters must do the same.
                cursor.position = name_start;
                if (!JsonReadString(cursor, nullptr)) return;
                names_decode = false;
            }
            if (!JsonExpect(cursor, L':')) return;
            SkipSpace(text_, cursor);
            if (names_decode) {
                const auto wanted = offsets_.find(std::wstring_view(name));
                // The first of duplicate members wins, as in a member lookup.
                if (wanted != offsets_.end() && wanted->second < 0) {
                    wanted->second = static_cast<int64_t>(cursor.position);
                }
            }
            if (!JsonSkipValue(cursor, 1)) return;
            if (JsonExpect(cursor, L'}')) break;
            if (!JsonExpect(cursor, L',')) return;
        }
    }
    SkipSpace(text_, cursor);
    if (cursor.position != text_.size()) return;
    whole_object_ = true;
    lookups_work_ = names_decode;
}

int64_t SettingsMembers::Find(std::wstring_view key) const {
    if (!lookups_work_) return -1;
    const auto found = offsets_.find(key);
    if (found != offsets_.end()) return found->second;
    return JsonFindMemberIn(text_, key);
}

bool SettingsMembers::GetBool(std::wstring_view key, bool default_value) const {
    const int64_t found = Find(key);
    if (found < 0) return default_value;
    const std::wstring_view value = text_.substr(static_cast<size_t>(found));
    if (value.starts_with(L"true")) return true;
    if (value.starts_with(L"false")) return false;
    return default_value;
}

int32_t SettingsMembers::GetInt(std::wstring_view key, int32_t default_value) const {
    const int64_t found = Find(key);
    if (found < 0) return default_value;
    size_t position = static_cast<size_t>(found);
    bool negative = false;
    if (position < text_.size() && text_[position] == L'-') {
        negative = true;
        ++position;
    }
    if (position >= text_.size() || !IsDigit(text_[position])) return default_value;
    uint32_t value = 0;
    while (position < text_.size() && IsDigit(text_[position])) {
        value = value * 10u + static_cast<uint32_t>(text_[position] - L'0');
        ++position;
    }
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

uint32_t SettingsMembers::GetUnsigned(std::wstring_view key, uint32_t default_value) const {
    const int64_t found = Find(key);
    if (found < 0) return default_value;
    size_t position = static_cast<size_t>(found);
    const bool negative = position < text_.size() && text_[position] == L'-';
    if (negative) ++position;
    if (position >= text_.size() || !IsDigit(text_[position])) return default_value;
    if (negative) return 0;
    uint32_t value = 0;
    while (position < text_.size() && IsDigit(text_[position])) {
        value = value * 10u + static_cast<uint32_t>(text_[position] - L'0');
        ++position;
    }
    return value;
}

std::wstring SettingsMembers::GetString(std::wstring_view key, std::wstring_view default_value) const {
    const int64_t found = Find(key);
    if (found < 0 || text_[static_cast<size_t>(found)] != L'"') return std::wstring(default_value);
    size_t position = static_cast<size_t>(found) + 1;
    std::wstring value;
    if (!JsonReadStringBody(text_, position, value)) return std::wstring(default_value);
    return value;
}

void SettingsMembers::ForEachArrayString(std::wstring_view key,
                                         const std::function<bool(std::wstring&&)>& visit) const {
    const int64_t found = Find(key);
    if (found < 0 || text_[static_cast<size_t>(found)] != L'[') return;
    size_t position = static_cast<size_t>(found) + 1;
    for (;;) {
        JsonSkipSpace(text_, position);
        while (position < text_.size() && text_[position] == L',') {
            ++position;
            JsonSkipSpace(text_, position);
        }
        // The walk ends at the first closing bracket it meets, which may close a nested array; the
        // strings of nested arrays and objects before it are handed on like the others.
        if (position >= text_.size() || text_[position] == L']') return;
        if (text_[position] != L'"') {
            ++position;
            continue;
        }
        ++position;
        // A string that does not decode comes back empty with the position at the end of the text,
        // which ends the walk after it, as the array getter does.
        std::wstring value = JsonReadStringAt(text_, position);
        if (!visit(std::move(value))) return;
    }
}

void SettingsMembers::ForEachArrayElementString(std::wstring_view key,
                                                const std::function<void(std::wstring&&)>& visit) const {
    const int64_t found = Find(key);
    if (found < 0 || text_[static_cast<size_t>(found)] != L'[') return;
    // The walk above validated the array, so the failures below cannot happen; they only keep a
    // misuse from reading past the value.
    JsonCursor cursor(text_, true);
    cursor.position = static_cast<uint64_t>(found) + 1;
    if (JsonExpect(cursor, L']')) return;
    for (;;) {
        SkipSpace(text_, cursor);
        if (cursor.position < text_.size() && text_[static_cast<size_t>(cursor.position)] == L'"') {
            size_t body = static_cast<size_t>(cursor.position) + 1;
            std::wstring value;
            if (!JsonReadStringBody(text_, body, value)) return;
            cursor.position = body;
            visit(std::move(value));
        } else if (!JsonSkipValue(cursor, 2)) {
            return;
        }
        if (JsonExpect(cursor, L']')) return;
        if (!JsonExpect(cursor, L',')) return;
    }
}

}  // namespace quorl::app
