/*
 * Turns the tray's groups into one wrapping sequence of cards, finds the card under the pointer,
 * and advances a card's swap, return and spring-back motions. Hover lookup goes through the same
 * steps as a display list: the rotation counter becomes a front index, and the cards are gathered
 * from there. A motion keeps its state in the card itself, so each step depends on the start
 * values and start time set before it.
 */
#include "ui/view_model/tray_cards.h"

#include <algorithm>

#include "common/path_text.h"
#include "app/panes/tray.h"
#include "ui/view_model/tray_view.h"

namespace quorl {

size_t TrayPathHash::operator()(std::wstring_view path) const noexcept {
    uint64_t hash = 14695981039346656037ull;
    for (const wchar_t unit : path) {
        const uint16_t value = static_cast<uint16_t>(unit);
        // The low byte goes in first, then the high byte.
        for (const uint8_t byte : {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)}) {
            hash ^= byte;
            hash *= 1099511628211ull;
        }
    }
    return static_cast<size_t>(hash);
}

std::vector<TrayCardRef> TrayCardsFrom(const app::Tray& tray, uint64_t start, uint64_t n) {
    std::vector<TrayCardRef> order;
    // Counting down inside the condition keeps the unsigned index from wrapping below zero, also
    // with no groups.
    for (size_t g = tray.groups.size(); g-- > 0;) {
        const app::TrayGroup& group = tray.groups[g];
        for (size_t i = 0; i < group.items.size(); ++i) {
            order.push_back(TrayCardRef{static_cast<int32_t>(g), static_cast<int32_t>(i), &group.items[i]});
        }
    }
    std::vector<TrayCardRef> cards;
    if (order.empty()) return cards;
    const size_t size = order.size();
    const size_t first = static_cast<size_t>(start % size);
    // One lap at most, so duplicates cannot loop forever. With paths A, B, A, C, start 1 and n 4,
    // the result is B, A, C.
    for (size_t i = 0; i < size && cards.size() < n; ++i) {
        const TrayCardRef& candidate = order[(first + i) % size];
        bool shown = false;
        for (const TrayCardRef& card : cards) {
            if (card.entry->path == candidate.entry->path) {
                shown = true;
                break;
            }
        }
        if (!shown) cards.push_back(candidate);
    }
    return cards;
}

int32_t TrayFrontIndex(const app::Tray& tray, int32_t rotation) {
    const int32_t count = tray.ItemCount();
    if (count <= 0) return 0;
    // The remainder of a negative rotation is negative, so the count is added first: count 5 and
    // rotation -7 give 5 - 2 = 3.
    return (count + rotation % count) % count;
}

int32_t HoveredTrayCardIndex(const app::Tray& tray, int32_t rotation, ui::ElementId element, int32_t index,
                             int32_t subIndex) {
    switch (element) {
        case ui::ElementId::TrayCard: return index;
        case ui::ElementId::TrayCardMode: return subIndex;
        case ui::ElementId::TrayCardRemove: {
            const std::vector<TrayCardRef> cards =
                TrayCardsFrom(tray, static_cast<uint64_t>(TrayFrontIndex(tray, rotation)),
                              static_cast<uint64_t>(ui::TrayCardSlots()));
            for (size_t k = 0; k < cards.size(); ++k) {
                if (cards[k].group == index && cards[k].item == subIndex) return static_cast<int32_t>(k);
            }
            return -1;
        }
        default: return -1;
    }
}

bool TrayCardMotion::Step(uint64_t now) {
    if (motion_kind == 0) return false;
    // The signed cast makes a `now` before the start a small negative time, which the curve clamps
    // to its beginning.
    const float t = static_cast<float>(static_cast<int64_t>(now - motion_start));
    if (motion_kind == 1) {
        const float progress = t / 220.0f;
        const float e = ui::CubicBezier(0.3f, 0.6f, 0.4f, 1.0f, progress);
        fly = from_fly + (to_fly - from_fly) * e;
        dx = (1.0f - e) * from_dx;
        dy = from_dy + (to_dy - from_dy) * e;
        tilt = from_tilt + (to_tilt - from_tilt) * e;
        if (progress >= 1.0f) {
            // Out at the side, the card returns behind the stack from where it is.
            from_fly = fly;
            from_dx = dx;
            from_dy = dy;
            from_tilt = tilt;
            motion_kind = 2;
            // Restarting the clock along with the start values lets the return begin exactly where
            // the swap ended, without a jump.
            motion_start = now;
        }
        return true;
    }
    const float duration = motion_kind == 2 ? 460.0f : 420.0f;
    const float progress = t / duration;
    // Both curves overshoot, so the card swings slightly past its resting place before it settles.
    const float f = 1.0f - (motion_kind == 2 ? ui::CubicBezier(0.2f, 0.9f, 0.25f, 1.08f, progress)
                                             : ui::CubicBezier(0.2f, 1.4f, 0.4f, 1.0f, progress));
    // The curve only comes close to its end value, so the offsets are set to exact zero here.
    if (progress >= 1.0f) {
        motion_kind = 0;
        fly = dx = dy = tilt = 0.0f;
        return false;
    }
    fly = from_fly * f;
    dx = from_dx * f;
    dy = from_dy * f;
    tilt = from_tilt * f;
    return true;
}

std::wstring TrayCardNameOf(std::wstring_view path) {
    const size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring_view::npos) return std::wstring(path);
    return std::wstring(path.substr(separator + 1));
}

std::wstring TrayCardFolderOf(std::wstring_view path) {
    const std::wstring plain = PlainPathsInText(path);
    const size_t separator = plain.find_last_of(L"\\/");
    if (separator == std::wstring::npos) return {};
    // A separator at index 2 after a colon is a drive root: "C:\a.txt" gives "C:\", while
    // "C:\docs\a.txt" gives "C:\docs".
    if (separator == 2 && plain[1] == L':') return plain.substr(0, 3);
    return plain.substr(0, separator);
}

namespace ui {

// Halves the parameter interval 24 times to find where x reaches `t`, then returns y there. This
// needs x to rise steadily, so keep x1 and x2 within 0..1; y1 and y2 may lie outside to overshoot.
float CubicBezier(float x1, float y1, float x2, float y2, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    const auto curve = [](float u, float p1, float p2) {
        const float v = 1.0f - u;
        return 3.0f * v * v * u * p1 + 3.0f * v * u * u * p2 + u * u * u;
    };
    float lo = 0.0f;
    float hi = 1.0f;
    float u = 0.5f;
    for (int step = 0; step < 24; ++step) {
        u = (lo + hi) * 0.5f;
        if (t > curve(u, x1, x2)) {
            lo = u;
        } else {
            hi = u;
        }
    }
    return curve(u, y1, y2);
}

}  // namespace ui

}  // namespace quorl
