#pragma once

// Reads back the compact JSON objects of the index diagnostics: objects, texts and unsigned
// decimal numbers, written without white space or escapes. Every leaf comes out with its full
// path ("stages.wait.calls"), in text order, so a test compares the members and their order
// against a table. Anything else in the text fails the read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorl::index::test {

struct JsonLeaf {
    std::string path;
    std::string value;  // the digits of a number, or the text between the quotes
    bool text = false;
};

class CompactJsonReader {
public:
    static std::optional<std::vector<JsonLeaf>> Read(std::string_view json) {
        CompactJsonReader reader(json);
        std::vector<JsonLeaf> leaves;
        if (!reader.Object("", leaves) || reader.pos_ != json.size()) return std::nullopt;
        return leaves;
    }

private:
    explicit CompactJsonReader(std::string_view json) : json_(json) {}

    bool Take(char c) {
        if (pos_ >= json_.size() || json_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    bool Text(std::string& out) {
        if (!Take('"')) return false;
        const size_t end = json_.find('"', pos_);
        if (end == std::string_view::npos) return false;
        out.assign(json_.substr(pos_, end - pos_));
        pos_ = end + 1;
        return out.find('\\') == std::string::npos && out.find('\n') == std::string::npos;
    }
    bool Number(std::string& out) {
        const size_t start = pos_;
        while (pos_ < json_.size() && json_[pos_] >= '0' && json_[pos_] <= '9') ++pos_;
        out.assign(json_.substr(start, pos_ - start));
        // One zero, or digits that do not start with one.
        return !out.empty() && (out.size() == 1 || out[0] != '0');
    }
    bool Object(const std::string& prefix, std::vector<JsonLeaf>& leaves) {
        if (!Take('{')) return false;
        if (Take('}')) return true;
        do {
            std::string key;
            if (!Text(key) || key.empty() || !Take(':')) return false;
            const std::string path = prefix.empty() ? key : prefix + "." + key;
            if (pos_ < json_.size() && json_[pos_] == '{') {
                if (!Object(path, leaves)) return false;
                continue;
            }
            JsonLeaf leaf{path, {}, pos_ < json_.size() && json_[pos_] == '"'};
            if (!(leaf.text ? Text(leaf.value) : Number(leaf.value))) return false;
            leaves.push_back(std::move(leaf));
        } while (Take(','));
        return Take('}');
    }

    std::string_view json_;
    size_t pos_ = 0;
};

// The value at the path, or nullopt.
inline std::optional<std::string> LeafValue(const std::vector<JsonLeaf>& leaves, std::string_view path) {
    for (const JsonLeaf& leaf : leaves) {
        if (leaf.path == path) return leaf.value;
    }
    return std::nullopt;
}

}  // namespace quorl::index::test
