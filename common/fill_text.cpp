#include "common/fill_text.h"

namespace quorl {

// Done by hand because wide printf reads "%s" as a narrow string in one C runtime and as a wide
// one in another; the tables are written for the Windows reading, where "%s" is wide text.
std::wstring FillText(std::wstring_view format, std::initializer_list<std::wstring_view> values, size_t capacity) {
    std::wstring text;
    auto value = values.begin();
    size_t i = 0;
    while (i < format.size()) {
        if (format[i] != L'%' || i + 1 >= format.size()) {
            text += format[i++];
            continue;
        }
        if (format[i + 1] == L'%') {
            text += L'%';
            i += 2;
            continue;
        }
        // A place: flags, width and precision, a length ("l", "ll", "z", "I64" ...) and the
        // conversion letter. The values come formatted, so only the letter ends the place.
        size_t end = i + 1;
        while (end < format.size() && std::wstring_view(L"-+ #0123456789.*hlLzjtIqw").find(format[end]) !=
                                          std::wstring_view::npos) {
            ++end;
        }
        if (end < format.size() && std::wstring_view(L"diouxXsScCfFeEgGaAp").find(format[end]) != std::wstring_view::npos) {
            if (value != values.end()) text += *value++;
            i = end + 1;
            continue;
        }
        text += format[i++];
    }
    if (capacity > 0 && text.size() >= capacity) {
        size_t length = capacity - 1;
        // Never keep half of a surrogate pair.
        if (length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) --length;
        text.resize(length);
    }
    return text;
}

}  // namespace quorl
