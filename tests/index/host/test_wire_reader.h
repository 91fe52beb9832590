#pragma once

// Reads index pipe bytes field by field, as a client that knows only the wire tables would. Every
// read checks the bytes that remain; the first failure sticks, so a decoder reads its whole table
// and asks once at the end whether all of it was there and nothing more.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorl::index::test {

class WireReader {
public:
    explicit WireReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

    uint32_t U32() { return static_cast<uint32_t>(Little(4)); }
    uint64_t U64() { return Little(8); }
    // A flag: a u32 the host writes as 0 or 1 only.
    uint32_t Flag() {
        const uint32_t value = U32();
        if (value > 1) failed_ = true;
        return value;
    }
    std::wstring Str() {
        const uint32_t units = U32();
        if (failed_ || units > Left() / 2) {
            failed_ = true;
            return {};
        }
        std::wstring text(units, L'\0');
        for (wchar_t& unit : text) unit = static_cast<wchar_t>(Little(2));
        return text;
    }
    // A count of entries of at least `minBytes` each, refused when that many cannot fit in the
    // bytes left, so a forged count never reserves anything.
    uint32_t Count(size_t minBytes) {
        const uint32_t count = U32();
        if (failed_ || count > Left() / minBytes) {
            failed_ = true;
            return 0;
        }
        return count;
    }
    // Whether every read found its bytes and the payload ended with the last one.
    bool Complete() const { return !failed_ && at_ == bytes_.size(); }
    bool Failed() const { return failed_; }

private:
    size_t Left() const { return bytes_.size() - at_; }
    uint64_t Little(int width) {
        if (failed_ || Left() < static_cast<size_t>(width)) {
            failed_ = true;
            return 0;
        }
        uint64_t value = 0;
        for (int i = 0; i < width; ++i) value |= static_cast<uint64_t>(bytes_[at_ + i]) << (8 * i);
        at_ += width;
        return value;
    }

    const std::vector<uint8_t>& bytes_;
    size_t at_ = 0;
    bool failed_ = false;
};

}  // namespace quorl::index::test
