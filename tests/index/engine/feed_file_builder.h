#pragma once

// Builds the bytes of change-feed files field by field, so tests can write valid files and damage
// them one field at a time.

#include <cstdint>
#include <string>

#include "index/engine/change_record.h"

namespace quorl::index::test {

class FeedFileBuilder {
public:
    // The header of the current layout; `count` is written as given.
    static FeedFileBuilder Current(uint32_t count, uint64_t feed_start, uint64_t unsubscribed_at, uint64_t gap_at,
                                   uint64_t gap_until, uint32_t subscribed) {
        FeedFileBuilder b;
        b.bytes_ = "QCH3";
        b.U32(count).U64(feed_start).U64(unsubscribed_at).U64(gap_at).U64(gap_until).U32(subscribed);
        return b;
    }
    // The older layout: magic and count only.
    static FeedFileBuilder Old(uint32_t count) {
        FeedFileBuilder b;
        b.bytes_ = "QCH2";
        b.U32(count);
        return b;
    }

    FeedFileBuilder& U32(uint32_t v) { return Raw(&v, sizeof(v)); }
    FeedFileBuilder& U64(uint64_t v) { return Raw(&v, sizeof(v)); }
    FeedFileBuilder& Text(const std::wstring& text) {
        U32(static_cast<uint32_t>(text.size()));
        return Raw(text.data(), text.size() * sizeof(wchar_t));
    }
    FeedFileBuilder& Entry(uint64_t seq, uint64_t time, uint64_t identity, uint32_t kind, uint32_t directory,
                           uint32_t marker, const std::wstring& path, const std::wstring& old_path = {}) {
        U64(seq).U64(time).U64(identity).U32(kind).U32(directory).U32(marker);
        return Text(path).Text(old_path);
    }
    FeedFileBuilder& Raw(const void* data, size_t size) {
        bytes_.append(static_cast<const char*>(data), size);
        return *this;
    }

    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

}  // namespace quorl::index::test
