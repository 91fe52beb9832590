#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/index/engine/pinyin_test_base.h"

namespace quorl::index::test {
namespace {

// Names of Chinese characters, letters and digits drawn from a seed, so that most lists are
// filled.
std::vector<std::wstring> SeededNames(uint32_t seed, size_t count) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> length(1, 6);
    std::uniform_int_distribution<int> kind(0, 3);
    std::uniform_int_distribution<int> han(0x4E00, 0x9FA5);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::vector<std::wstring> names;
    for (size_t i = 0; i < count; ++i) {
        std::wstring name;
        for (int n = length(random); n > 0; --n) {
            const int k = kind(random);
            name.push_back(static_cast<wchar_t>(k < 2 ? han(random) : k == 2 ? letter(random) : L'0' + n));
        }
        names.push_back(name);
    }
    return names;
}

class PinyinSideMutation : public PinyinBaseFixture {};

// Every mutation of a good side file either loads lists that keep the file's rules or fails;
// neither crashes, and no load makes room for more ids than the file holds.
TEST_F(PinyinSideMutation, SeededMutationsReadOrFailWithinTheFileSize) {
    MakeTables(tables_, SeededNames(56, 400));
    const PinyinLists good = ExpectedPinyinLists(tables_);
    ASSERT_GT(good.candidates.size(), 300u);
    const PinyinSideHeader header = ExpectedHeader(tables_);
    const std::string good_bytes = EncodePinyinSideFile(header, good.candidates, good.buckets);
    const std::wstring path = temp_.Child(L"mutated.pinyin-v2");

    std::mt19937 random(0x5EED);
    size_t loaded_count = 0;
    const uint64_t node_count = static_cast<uint64_t>(tables_.Count());
    for (int round = 0; round < 300; ++round) {
        std::string bytes = good_bytes;
        std::uniform_int_distribution<size_t> position(0, bytes.size() - 1);
        switch (round % 5) {
            case 0:  // a few bytes flipped
                for (int n = 1 + round % 4; n > 0; --n) bytes[position(random)] ^= static_cast<char>(1 + random() % 255);
                break;
            case 1:  // cut short
                bytes.resize(position(random));
                break;
            case 2:  // bytes put in
                bytes.insert(position(random), std::string(1 + random() % 8, static_cast<char>(random())));
                break;
            case 3: {  // a word past the header made large, as a count might be
                const size_t at = 80 + (position(random) % (bytes.size() - 88)) / 4 * 4;
                const uint32_t value = static_cast<uint32_t>(random()) | 0x01000000u;
                std::memcpy(bytes.data() + at, &value, sizeof value);
                break;
            }
            default:  // a word past the header made small
                {
                    const size_t at = 80 + (position(random) % (bytes.size() - 88)) / 4 * 4;
                    const uint32_t value = static_cast<uint32_t>(random() % (node_count + 2));
                    std::memcpy(bytes.data() + at, &value, sizeof value);
                }
                break;
        }
        ASSERT_TRUE(quorl::test::WriteBytes(path, bytes));
        PinyinLists lists;
        const bool loaded = LoadPinyinSideFile(path, header, lists.candidates, lists.buckets);
        size_t room = lists.candidates.capacity();
        for (const auto& bucket : lists.buckets) room += bucket.capacity();
        EXPECT_LE(room * sizeof(int32_t), bytes.size()) << "round " << round;
        if (bytes == good_bytes) {
            EXPECT_TRUE(loaded) << "round " << round << " left the file as it was";
            continue;
        }
        if (!loaded) continue;
        ++loaded_count;
        // Whatever loaded keeps the rules: ascending ids of nodes, no bucket above the candidates.
        for (size_t i = 0; i < lists.candidates.size(); ++i) {
            EXPECT_LT(static_cast<uint64_t>(lists.candidates[i]), node_count);
            if (i > 0) {
                EXPECT_LT(lists.candidates[i - 1], lists.candidates[i]);
            }
        }
        for (const auto& bucket : lists.buckets) EXPECT_LE(bucket.size(), lists.candidates.size());
    }
    // The header is compared whole and the checksum sees every change of a list.
    EXPECT_EQ(loaded_count, 0u);
}

}  // namespace
}  // namespace quorl::index::test
