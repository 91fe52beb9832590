#pragma once

// Writes index pipe bytes field by field, as a client that knows only the wire tables would, so
// the tests never build a frame with the codec they check.

#include <cstdint>
#include <string>
#include <vector>

namespace quorl::index::test {

class WireWriter {
public:
    WireWriter& U32(uint32_t value) { return Little(value, 4); }
    WireWriter& I32(int32_t value) { return Little(static_cast<uint32_t>(value), 4); }
    WireWriter& U64(uint64_t value) { return Little(value, 8); }
    WireWriter& I64(int64_t value) { return Little(static_cast<uint64_t>(value), 8); }
    // A string: its unit count, then its UTF-16 units.
    WireWriter& Str(const std::wstring& text) {
        U32(static_cast<uint32_t>(text.size()));
        for (wchar_t unit : text) Little(static_cast<uint16_t>(unit), 2);
        return *this;
    }
    WireWriter& Ascii(const char* text) {
        for (; *text != 0; ++text) bytes_.push_back(static_cast<uint8_t>(*text));
        return *this;
    }
    WireWriter& Zeros(size_t count) {
        bytes_.insert(bytes_.end(), count, 0);
        return *this;
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    WireWriter& Little(uint64_t value, int width) {
        for (int i = 0; i < width; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
        return *this;
    }

    std::vector<uint8_t> bytes_;
};

}  // namespace quorl::index::test
