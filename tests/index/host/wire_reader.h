#pragma once

// Reads index pipe bytes field by field, as a client that knows only the wire tables would, so the
// tests never read a reply with the codec that wrote it. A read past the end marks the reader
// failed and gives zeros.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorl::index::test {

class WireReader {
public:
    explicit WireReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

    uint32_t U32() { return static_cast<uint32_t>(Little(4)); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    uint64_t U64() { return Little(8); }
    std::wstring Str() {
        const uint32_t units = U32();
        std::wstring text;
        for (uint32_t i = 0; i < units && !failed_; ++i) text.push_back(static_cast<wchar_t>(Little(2)));
        return text;
    }
    std::vector<std::wstring> Strings() {
        const uint32_t count = U32();
        std::vector<std::wstring> texts;
        for (uint32_t i = 0; i < count && !failed_; ++i) texts.push_back(Str());
        return texts;
    }

    bool Failed() const { return failed_; }
    // Every byte read and none missing.
    bool AtEnd() const { return !failed_ && at_ == bytes_.size(); }

private:
    uint64_t Little(size_t width) {
        if (failed_ || bytes_.size() - at_ < width) {
            failed_ = true;
            return 0;
        }
        uint64_t value = 0;
        for (size_t i = 0; i < width; ++i) value |= uint64_t{bytes_[at_ + i]} << (8 * i);
        at_ += width;
        return value;
    }

    const std::vector<uint8_t>& bytes_;
    size_t at_ = 0;
    bool failed_ = false;
};

}  // namespace quorl::index::test
