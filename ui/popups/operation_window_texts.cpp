// The words of the progress window: remaining time, rates, the title, subtitle, status line, badge,
// the three figures and the footer's buttons, each built from the displayed status.

#include "ui/popups/operation_window.h"

#include "common/size_and_date_text.h"
#include "core/chinese_text.h"
#include "core/ui_language.h"
#include "ui/view_model/view_model_texts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quorl::ui {
namespace {

using ops::OpType;

const std::wstring& Text(int32_t id) { return LocalizedString(id); }

bool IsDeleteKind(uint32_t type) { return type == OpType::Delete || type == OpType::PermanentDelete; }

// Any nonzero authorization state counts as a prompt, not just the states 1 and 2 that are tested
// by value further down. While it holds, the percentage, the details button and the pause button
// are withheld.
bool HasPrompt(const ops::OpStatus& status) { return status.authorizationState != 0; }

// One of four texts by operation kind: deletion, restoration, move, and copy for every other type.
const std::wstring& ByKind(uint32_t type, int32_t deletion, int32_t restoration, int32_t move, int32_t copy) {
    // Emptying the recycle bin borrows the deletion wording here, although IsDeleteKind does not
    // count it as a deletion.
    if (IsDeleteKind(type) || type == OpType::EmptyRecycleBin) return Text(deletion);
    if (type == OpType::Restore) return Text(restoration);
    if (type == OpType::Move) return Text(move);
    return Text(copy);
}

std::wstring Decimal(uint64_t value) { return std::to_wstring(value); }

// The comparison comes before the subtraction because both counts are unsigned: 5 in total with 7
// done gives 0 rather than a huge wrapped number.
uint64_t Remaining(uint64_t total, uint64_t done) { return done < total ? total - done : 0; }

std::wstring Title(const ops::OpStatus& s) {
    if (s.operationType == OpType::EmptyRecycleBin) {
        if (s.phase == ops::kPhaseFailed) return Text(1423);
        if (s.phase == ops::kPhaseFinished) return Text(1422);
        return Text(1421);
    }
    // The recycle bin has been dealt with above, so the deletion texts below serve the two delete
    // types. Phases without a case of their own, conflict and cancelling among them, get the
    // running title from the default branch.
    switch (s.phase) {
        case ops::kPhaseFailed: return ByKind(s.operationType, 1621, 1622, 1623, 1624);
        case ops::kPhaseFinished:
            // A finished operation reports the items done, whereas a running one reports the total
            // it is heading for.
            return ByKind(s.operationType, 1625, 1626, 1627, 1628) + Decimal(s.itemsDone) + Text(1629);
        case ops::kPhasePaused: return ByKind(s.operationType, 1630, 1631, 1632, 1633);
        case ops::kPhasePreparing: return Text(1634);
        default: {
            // The total may still be unknown, so the count falls back to the items done and then
            // to 1. A running title therefore never speaks of zero items: a total of 0 with 3 done
            // reads 3, and 0 with 0 reads 1.
            const uint64_t count = s.itemsTotal != 0 ? s.itemsTotal : (s.itemsDone != 0 ? s.itemsDone : 1);
            return ByKind(s.operationType, 1635, 1636, 1637, 1638) + Decimal(count) + Text(1629);
        }
    }
}

// Takes the finished title because an emptied or failed recycle bin repeats it as its subtitle.
std::wstring Subtitle(const ops::OpStatus& s, const std::wstring& title) {
    const std::wstring source = s.sourceText.empty() ? Text(1639) : s.sourceText;
    const std::wstring destination = s.destinationText.empty() ? Text(1640) : s.destinationText;
    if (s.phase == ops::kPhaseFinished || s.phase == ops::kPhaseFailed) {
        if (s.operationType == OpType::EmptyRecycleBin) return title;
        return s.destinationText.empty() ? source : source + L" \u2192 " + s.destinationText;
    }
    if (s.operationType == OpType::EmptyRecycleBin) return Text(1424);
    if (IsDeleteKind(s.operationType)) return Text(1635) + source;
    if (s.operationType == OpType::Restore) return Text(1636) + source;
    if (s.operationType == OpType::Move) return Text(1641) + source + Text(1642) + destination;
    return Text(1641) + source + Text(1643) + destination;
}

std::wstring ErrorText(const ops::OpStatus& s, int32_t fallback) {
    return s.message.empty() ? Text(fallback) : TranslateMessageHead(s.message);
}

// Fills the status line, the badge and the badge's kind together. A prompt is tested before the
// phase and returns at once, so it overrides whatever the phase would have shown.
void StatusLine(const ops::OpStatus& s, const std::wstring& title, OperationTexts& texts) {
    // Before the first item is reported, the source text takes the place of the item's name.
    const std::wstring item = Text(1646) + (s.currentItem.empty() ? s.sourceText : s.currentItem);
    if (HasPrompt(s)) {
        texts.statusLine = item;
        texts.badge = Text(s.authorizationState == 1 ? 2527 : 2528);
        texts.badgeKind = fluent::kBadgeWarning;
        return;
    }
    switch (s.phase) {
        case ops::kPhasePreparing:
            texts.statusLine = Text(1651);
            texts.badge = Text(1652);
            texts.badgeKind = fluent::kBadgePlain;
            return;
        case ops::kPhaseConflict:
            texts.statusLine = item;
            texts.badge = Text(1648);
            texts.badgeKind = fluent::kBadgeWarning;
            return;
        case ops::kPhasePaused:
            texts.statusLine = item;
            texts.badge = Text(1647);
            texts.badgeKind = fluent::kBadgeWarning;
            return;
        case ops::kPhaseFinished:
            texts.statusLine = title;
            texts.badge = Text(1650);
            texts.badgeKind = fluent::kBadgeSuccess;
            return;
        case ops::kPhaseFailed:
            texts.statusLine = ErrorText(s, 1644);
            texts.badge = Text(1645);
            texts.badgeKind = fluent::kBadgeError;
            return;
        default: break;
    }
    // Reached only by phases without a case above, so a paused, failed or finished recycle bin has
    // already been given its general wording.
    if (s.operationType == OpType::EmptyRecycleBin) {
        texts.statusLine = Text(1424);
        texts.badge = Text(1421);
        texts.badgeKind = fluent::kBadgeWarning;
        return;
    }
    texts.statusLine = item;
    texts.badge = IsDeleteKind(s.operationType) ? Text(1653) : Text(s.operationType == OpType::Move ? 1654 : 1655);
    texts.badgeKind = fluent::kBadgeSuccess;
}

// The phase is judged before the unit and the estimate, because a halted operation can still carry
// a seconds value from when it was running.
std::wstring TimeRemaining(const ops::OpStatus& s) {
    switch (s.phase) {
        case ops::kPhaseFailed: return Text(1656);
        case ops::kPhaseFinished: return Text(1650);
        case ops::kPhasePaused: return Text(1647);
        case ops::kPhaseConflict: return Text(1657);
        default: break;
    }
    if (s.operationType == OpType::EmptyRecycleBin) return Text(1421);
    if (s.progressUnit == ops::kUnitNone) return Text(1658);
    // Zero seconds means there is no estimate here, so the text stands alone, without the lead-in
    // that goes before a formatted time.
    if (s.secondsRemaining == 0) return Text(1600);
    return Text(1659) + FormatRemainingTime(s.secondsRemaining);
}

std::wstring ItemsRemaining(const ops::OpStatus& s) {
    if (s.phase == ops::kPhaseFinished) return Text(1660);
    // An unknown total gives nothing to subtract from. A failed operation shows a dash, since no
    // total is going to arrive, and the others show a text. The finished phase has been answered
    // above, whatever its total.
    if (s.itemsTotal == 0) return s.phase == ops::kPhaseFailed ? std::wstring(L"\u2014") : Text(1661);
    const std::wstring count = Decimal(Remaining(s.itemsTotal, s.itemsDone));
    // Sizes are added only when progress runs in bytes and the byte total is known. With 10 items
    // in total and 4 done the count is 6, followed by the bytes still to go.
    if (s.progressUnit == ops::kUnitBytes && s.bytesTotal != 0) {
        return count + Text(1662) + FormatByteSize(Remaining(s.bytesTotal, s.bytesDone), false, kByteSizeSpaced) + L")";
    }
    return count + Text(1663);
}

std::wstring CurrentSpeed(const ops::OpStatus& s) {
    if (s.progressUnit == ops::kUnitNone) return Text(1658);
    // In a halted phase the rate fields are ignored and a zero is formatted in the current unit,
    // so that a last measured rate does not look like ongoing work.
    if (s.phase == ops::kPhaseConflict || s.phase == ops::kPhasePaused || s.phase == ops::kPhaseFinished ||
        s.phase == ops::kPhaseFailed) {
        return FormatTransferRate(s.progressUnit, 0);
    }
    const double rate = s.progressUnit == ops::kUnitItems ? s.itemRate : s.byteRate;
    // Written as a negation so that a not-a-number rate takes this branch along with zero and
    // negative ones.
    if (!(rate > 0)) return Text(1600);
    return FormatTransferRate(s.progressUnit, rate);
}

// "%.1f" or "%.2f" without the zeros after the point that say nothing, and without the point when
// nothing follows it.
std::wstring ShortDecimal(double value, int digits) {
    wchar_t buffer[64];
    std::swprintf(buffer, 64, digits == 1 ? L"%.1f" : L"%.2f", value);
    std::wstring text = buffer;
    // Zeros are stripped only when there is a point, and the loop stops at that point. So 2.50
    // becomes 2.5, and 9.97 with one digit goes from 10.0 to 10 without losing the zero of the
    // ten.
    if (text.find(L'.') != std::wstring::npos) {
        while (!text.empty() && text.back() == L'0') text.pop_back();
        if (!text.empty() && text.back() == L'.') text.pop_back();
    }
    return text;
}

}  // namespace

std::wstring FormatRemainingTime(uint64_t seconds) {
    if (seconds == 0) return Text(1600);
    if (seconds < 60) return Decimal(seconds) + Text(1601);
    // Two units at most are shown: 125 seconds gives 2 and 5 here, while from an hour on the
    // seconds are dropped, so 3725 gives 1 and 2.
    if (seconds < 3600) return Decimal(seconds / 60) + Text(1602) + Decimal(seconds % 60) + Text(1601);
    return Decimal(seconds / 3600) + Text(1603) + Decimal((seconds % 3600) / 60) + Text(1604);
}

std::wstring FormatTransferRate(uint32_t kind, double value) {
    // Precision grows as the rate shrinks: 12.5 is rounded to 13, 2.46 shows as 2.5 and 0.25 keeps
    // both digits. Below 0.01, and for a negative or not-a-number value, which fails every
    // comparison, the number is 0.
    if (kind == ops::kUnitItems) {
        std::wstring number;
        if (value >= 10) {
            number = FormatCount(static_cast<uint64_t>(value + 0.5));
        } else if (value >= 1) {
            number = ShortDecimal(value, 1);
        } else if (value >= 0.01) {
            number = ShortDecimal(value, 2);
        } else {
            number = L"0";
        }
        return number + L" " + Text(2533);
    }
    // A negative or not-a-number rate reads as nothing moving rather than as a wrapped count.
    const uint64_t bytes = value > 0 && value < 1.8e19 ? static_cast<uint64_t>(value) : 0;
    return FormatByteSize(bytes, false, kByteSizeSpaced) + L"/s";
}

OperationTexts MakeOperationTexts(const ops::OpStatus& status) {
    OperationTexts texts;
    // The title has to come first, since the subtitle and the status line may repeat it.
    texts.title = Title(status);
    texts.subtitle = Subtitle(status, texts.title);
    // A negative percentage means it is unknown and leaves the text as it was constructed, as a
    // prompt does.
    if (!HasPrompt(status) && status.percent >= 0) {
        wchar_t buffer[16];
        std::swprintf(buffer, 16, L"%.0f%%", static_cast<double>(std::clamp(status.percent, 0.0f, 100.0f)));
        texts.percent = buffer;
    }
    StatusLine(status, texts.title, texts);
    texts.timeRemaining = TimeRemaining(status);
    texts.itemsRemaining = ItemsRemaining(status);
    texts.currentSpeed = CurrentSpeed(status);
    if (status.authorizationState == 1) {
        texts.prompt = Text(2531);
    } else if (status.authorizationState != 0) {
        texts.prompt = ErrorText(status, 2532);
    }
    // Without a unit the peak is shown as a byte rate, so this line still has a figure where
    // CurrentSpeed shows a text.
    const uint32_t kind = status.progressUnit == ops::kUnitNone ? uint32_t{ops::kUnitBytes} : status.progressUnit;
    texts.peak = Text(1668) + FormatTransferRate(kind, kind == ops::kUnitItems ? status.peakItemRate : status.peakByteRate);
    return texts;
}

OperationButtons MakeOperationButtons(const ops::OpStatus& status, bool expanded) {
    OperationButtons buttons;
    const bool retrying = status.runningElevated;
    buttons.expanded = expanded;
    buttons.details = Text(expanded ? 1428 : 1427);
    buttons.pause = Text(status.phase == ops::kPhasePaused ? 1426 : 1425);
    buttons.cancel = Text(status.active && status.operationType != OpType::EmptyRecycleBin ? 1331 : 1047);
    const std::wstring retryingText = PickLocalized(L"\u6B63\u5728\u91CD\u8BD5\u2026", L"Retrying\u2026");
    buttons.retry = retrying ? retryingText : Text(2529);
    buttons.skip = Text(2530);
    // Holds whichever retry label has more characters, so a width taken from it does not change
    // when the button switches between the two.
    buttons.retrySizing = retryingText.size() > Text(2529).size() ? retryingText : Text(2529);
    buttons.detailsShown = !HasPrompt(status);
    buttons.retryShown = status.active && status.authorizationState == 2 && status.phase != ops::kPhaseCancelling;
    // Skip builds on the retry decision and must be computed after it: it needs an active
    // operation in state 2 that is not being cancelled, and a permission prompt that has been
    // shown.
    buttons.skipShown = buttons.retryShown && status.permissionPromptShown;
    buttons.retryEnabled = !retrying;
    buttons.pauseShown = !HasPrompt(status) && status.operationType != OpType::EmptyRecycleBin && status.active &&
                         status.cancellable;
    return buttons;
}

}  // namespace quorl::ui
