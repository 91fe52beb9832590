// Size conditions: the six size words, the comparison prefixes, and numbers with a binary unit.

#include "index/query/query.h"

#include "index/query/query_keywords.h"

namespace quorl::index {

namespace {

// The factor of a unit written after the digits; 0 when the text is no unit.
uint64_t SizeUnitFactor(std::wstring_view unit) {
    static constexpr struct {
        std::wstring_view unit;
        uint64_t factor;
    } kUnits[] = {
        {L"", 1},
        {L"b", 1},
        {L"k", uint64_t{1} << 10},
        {L"kb", uint64_t{1} << 10},
        {L"m", uint64_t{1} << 20},
        {L"mb", uint64_t{1} << 20},
        {L"g", uint64_t{1} << 30},
        {L"gb", uint64_t{1} << 30},
        {L"t", uint64_t{1} << 40},
        {L"tb", uint64_t{1} << 40},
    };
    for (const auto& entry : kUnits) {
        if (EqualsFoldedWord(unit, entry.unit)) return entry.factor;
    }
    return 0;
}

}  // namespace

bool ParseSizeWord(std::wstring_view value, uint64_t& from, uint64_t& to) {
    static constexpr struct {
        std::wstring_view word;
        uint64_t from;
        uint64_t to;  // 0 leaves the range open
    } kWords[] = {
        {L"tiny", 0, 10 * 1024},
        {L"small", 10 * 1024, 100 * 1024},
        {L"medium", 100 * 1024, 1024 * 1024},
        {L"large", 1024 * 1024, 16 * 1024 * 1024},
        {L"huge", 16 * 1024 * 1024, 128 * 1024 * 1024},
        {L"gigantic", 128 * 1024 * 1024, 0},
    };
    for (const auto& entry : kWords) {
        if (EqualsFoldedWord(value, entry.word)) {
            from = entry.from;
            to = entry.to;
            return true;
        }
    }
    return false;
}

bool ParseSizeValue(std::wstring_view value, uint64_t& bytes) {
    while (!value.empty() && value.back() == L' ') value.remove_suffix(1);
    if (EqualsFoldedWord(value, L"empty")) {
        bytes = 0;
        return true;
    }
    size_t digits = 0;
    uint64_t number = 0;
    for (; digits < value.size() && value[digits] >= L'0' && value[digits] <= L'9'; ++digits) {
        // Every user's text reaches the index host: a number past 64 bits must not wrap around
        // into a small size that the condition would then quietly use.
        if (__builtin_mul_overflow(number, uint64_t{10}, &number) ||
            __builtin_add_overflow(number, static_cast<uint64_t>(value[digits] - L'0'), &number)) {
            return false;
        }
    }
    if (digits == 0) return false;
    const uint64_t factor = SizeUnitFactor(value.substr(digits));
    uint64_t total = 0;
    if (factor == 0 || __builtin_mul_overflow(number, factor, &total)) return false;
    bytes = total;
    return true;
}

// The words and units compare folded, so the value is not folded as a whole first.
void ParseSizeTerm(QueryTerm& term, std::wstring_view value) {
    uint64_t from = 0;
    uint64_t to = 0;
    if (ParseSizeWord(value, from, to)) {
        term.size_op = SizeOp::Range;
        term.size_value = from;
        term.size_max = to;
        return;
    }
    static constexpr struct {
        std::wstring_view prefix;
        SizeOp op;
    } kPrefixes[] = {
        {L">=", SizeOp::AtLeast},
        {L"<=", SizeOp::AtMost},
        {L">", SizeOp::Greater},
        {L"<", SizeOp::Less},
    };
    std::wstring_view rest = value;
    SizeOp op = SizeOp::Equal;
    for (const auto& entry : kPrefixes) {
        if (rest.starts_with(entry.prefix)) {
            op = entry.op;
            rest.remove_prefix(entry.prefix.size());
            break;
        }
    }
    uint64_t bytes = 0;
    if (!ParseSizeValue(rest, bytes)) return;
    term.size_op = op;
    term.size_value = bytes;
}

}  // namespace quorl::index
