// The progress window's words: remaining time, rates, the texts of a status, the footer's buttons,
// and where the window takes the system's theme from when a source is missing.

#include "ui/popups/operation_window.h"

#include "core/ui_language.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace quorl::ui {
namespace {

using ops::OpStatus;
using ops::OpType;

// The expected strings are English, so the language is fixed before each test. No window is
// created: the functions under test take a plain status and return text.
class OperationTextsTest : public ::testing::Test {
protected:
    void SetUp() override { InitUiLanguage(GetModuleHandleW(nullptr), L"en-US"); }
};

// Baseline with 3 of 12 items done, which leaves 9. The 40 percent is set on its own and does not
// follow from those counts. Unit and rates keep their defaults, so the speed and time columns have
// nothing to show until a test sets them.
OpStatus Running(uint32_t type) {
    OpStatus s;
    s.active = true;
    s.cancellable = true;
    s.operationType = type;
    s.phase = ops::kPhaseRunning;
    s.taskSeq = 5;
    s.percent = 40;
    s.sourceText = L"photos";
    s.destinationText = L"Backup";
    s.currentItem = L"a.jpg";
    s.itemsTotal = 12;
    s.itemsDone = 3;
    return s;
}

TEST_F(OperationTextsTest, RemainingTimeReadsInSecondsMinutesAndHours) {
    // Two units at most are shown. 3725 seconds is 1 hour, 2 minutes and 5 seconds, and the
    // seconds are dropped; 90061 stays at 25 hours and does not turn into days. Zero means the
    // time is not known yet.
    const struct {
        uint64_t seconds;
        const wchar_t* text;
    } cases[] = {
        {0, L"Estimating"},        {1, L"1 sec"},           {45, L"45 sec"},           {59, L"59 sec"},
        {60, L"1 min 0 sec"},      {125, L"2 min 5 sec"},   {3599, L"59 min 59 sec"},  {3600, L"1 hr 0 min"},
        {3725, L"1 hr 2 min"},     {90061, L"25 hr 1 min"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatRemainingTime(c.seconds), c.text) << c.seconds;

    OpStatus s = Running(OpType::Copy);
    // Without a unit the time column reads "Not applicable", whatever secondsRemaining holds.
    s.progressUnit = ops::kUnitBytes;
    // MakeOperationTexts puts "About" in front of the formatted time, except when there is no
    // estimate to qualify.
    for (const auto& [seconds, text] : {std::pair<uint64_t, const wchar_t*>{0, L"Estimating"}, {45, L"About 45 sec"},
                                        {125, L"About 2 min 5 sec"}, {3725, L"About 1 hr 2 min"}}) {
        s.secondsRemaining = seconds;
        EXPECT_EQ(MakeOperationTexts(s).timeRemaining, text) << seconds;
    }
}

TEST_F(OperationTextsTest, ItemRatesAreRoundedFromTenAndShortenedBelow) {
    // No fixed number of decimals fits these rows: 0.25 keeps two, yet 9.96 reads 10. From ten up
    // the rate is a whole number with thousands separators, and 1234567.5 rounds up to 1,234,568.
    // The noun stays plural even for 1.
    const struct {
        double rate;
        const wchar_t* text;
    } cases[] = {
        {2.5, L"2.5 items/s"},   {2.50, L"2.5 items/s"},   {0.004, L"0 items/s"},     {12.6, L"13 items/s"},
        {1234.4, L"1,234 items/s"}, {1.0, L"1 items/s"},   {0.25, L"0.25 items/s"},   {0.5, L"0.5 items/s"},
        {9.96, L"10 items/s"},   {10, L"10 items/s"},      {0, L"0 items/s"},         {1234567.5, L"1,234,568 items/s"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatTransferRate(ops::kUnitItems, c.rate), c.text) << c.rate;
}

TEST_F(OperationTextsTest, ByteRatesAreWholeBytesPerSecondAndNeverWrap) {
    // Negative and NaN rates must read as zero. Neither has a defined conversion from floating
    // point to an unsigned integer, so they have to be caught before the cast.
    EXPECT_EQ(FormatTransferRate(ops::kUnitBytes, 0), FormatTransferRate(ops::kUnitBytes, -5));
    EXPECT_EQ(FormatTransferRate(ops::kUnitBytes, 0), FormatTransferRate(ops::kUnitBytes, std::nan("")));
    const std::wstring mb = FormatTransferRate(ops::kUnitBytes, 1.5 * 1024 * 1024);
    // Only the unit and the suffix are checked; the digits in front are left open.
    EXPECT_TRUE(mb.ends_with(L"/s")) << mb;
    EXPECT_NE(mb.find(L"MB"), std::wstring::npos) << mb;
    // Without a unit the rate is formatted as bytes, and the fraction is cut off: 2048.9 reads the
    // same as 2048.
    EXPECT_EQ(FormatTransferRate(ops::kUnitNone, 2048.9), FormatTransferRate(ops::kUnitBytes, 2048));
}

TEST_F(OperationTextsTest, ACompletedCopyOfTwelveItemsReadsCopiedAndCompletedTwice) {
    OpStatus s = Running(OpType::Copy);
    s.active = false;
    s.phase = ops::kPhaseFinished;
    s.itemsDone = 12;
    // No item rate is set, and a finished operation shows a speed of zero instead of "Estimating".
    s.progressUnit = ops::kUnitItems;
    const OperationTexts texts = MakeOperationTexts(s);
    EXPECT_EQ(texts.title, L"Copied 12 items");
    EXPECT_EQ(texts.badge, L"Completed");
    EXPECT_EQ(texts.badgeKind, fluent::kBadgeSuccess);
    EXPECT_EQ(texts.timeRemaining, L"Completed");
    EXPECT_EQ(texts.itemsRemaining, L"0 items");
    // With no message of its own, a finished operation repeats its title as the status line.
    EXPECT_EQ(texts.statusLine, texts.title);
    EXPECT_EQ(texts.subtitle, L"photos \u2192 Backup");
    EXPECT_EQ(texts.currentSpeed, L"0 items/s");
}

TEST_F(OperationTextsTest, AFailureWithoutTextReadsOperationFailedIncomplete) {
    OpStatus s = Running(OpType::Move);
    s.active = false;
    s.phase = ops::kPhaseFailed;
    // The percentage reached stays visible after a failure instead of being hidden or reset.
    s.percent = 30;
    const OperationTexts failed = MakeOperationTexts(s);
    EXPECT_EQ(failed.title, L"Could not complete move");
    EXPECT_EQ(failed.statusLine, L"Operation failed");
    EXPECT_EQ(failed.badge, L"Failed");
    EXPECT_EQ(failed.badgeKind, fluent::kBadgeError);
    EXPECT_EQ(failed.timeRemaining, L"Incomplete");
    EXPECT_EQ(failed.percent, L"30%");

    // The status's own message replaces the general failure line.
    s.message = L"Access is denied.";
    EXPECT_EQ(MakeOperationTexts(s).statusLine, L"Access is denied.");
    // With no total there is nothing to subtract from, so a failed operation shows a dash. A
    // running one reads "Calculating" in the same case.
    s.itemsTotal = 0;
    EXPECT_EQ(MakeOperationTexts(s).itemsRemaining, L"\u2014");
}

TEST_F(OperationTextsTest, TitlesSubtitlesAndBadgesFollowTheTypeAndPhase) {
    // Only type and phase vary; `active` stays true even in the finished and failed rows, so the
    // phase alone selects these texts. A conflict changes the badge but not the title, and
    // restoring shares the "Copying" badge. Finished and failed rows switch to the arrow subtitle,
    // except for the Recycle Bin, which repeats its title.
    const struct {
        uint32_t type;
        uint32_t phase;
        const wchar_t* title;
        const wchar_t* subtitle;
        const wchar_t* badge;
    } cases[] = {
        {OpType::Copy, ops::kPhaseRunning, L"Copying 12 items", L"From photos copying to Backup", L"Copying"},
        {OpType::Move, ops::kPhaseRunning, L"Moving 12 items", L"From photos moving to Backup", L"Moving"},
        {OpType::Delete, ops::kPhaseRunning, L"Deleting 12 items", L"Deleting photos", L"Deleting"},
        {OpType::PermanentDelete, ops::kPhasePaused, L"Deletion paused", L"Deleting photos", L"Paused"},
        {OpType::Restore, ops::kPhaseRunning, L"Restoring 12 items", L"Restoring photos", L"Copying"},
        {OpType::Copy, ops::kPhasePaused, L"Copy paused", L"From photos copying to Backup", L"Paused"},
        {OpType::Move, ops::kPhasePreparing, L"Preparing file list", L"From photos moving to Backup", L"Preparing"},
        {OpType::Copy, ops::kPhaseConflict, L"Copying 12 items", L"From photos copying to Backup", L"Needs attention"},
        {OpType::EmptyRecycleBin, ops::kPhaseRunning, L"Emptying Recycle Bin",
         L"Permanently deleting items in the Recycle Bin", L"Emptying Recycle Bin"},
        {OpType::EmptyRecycleBin, ops::kPhaseFinished, L"Emptied Recycle Bin", L"Emptied Recycle Bin", L"Completed"},
        {OpType::EmptyRecycleBin, ops::kPhaseFailed, L"Couldn't empty Recycle Bin", L"Couldn't empty Recycle Bin",
         L"Failed"},
        {OpType::Restore, ops::kPhaseFinished, L"Restored 3 items", L"photos \u2192 Backup", L"Completed"},
        {OpType::Delete, ops::kPhaseFailed, L"Could not complete deletion", L"photos \u2192 Backup", L"Failed"},
    };
    // Running titles count the total, 12, while finished ones count what was done, hence "Restored
    // 3 items".
    for (const auto& c : cases) {
        OpStatus s = Running(c.type);
        s.phase = c.phase;
        const OperationTexts texts = MakeOperationTexts(s);
        EXPECT_EQ(texts.title, c.title) << c.type << "/" << c.phase;
        EXPECT_EQ(texts.subtitle, c.subtitle) << c.type << "/" << c.phase;
        EXPECT_EQ(texts.badge, c.badge) << c.type << "/" << c.phase;
    }
    OpStatus unnamed = Running(OpType::Copy);
    // Empty names fall back to "Source" and "Destination". The title's count falls back from the
    // total to the items done, and then to 1, so it never announces zero items.
    unnamed.sourceText.clear();
    unnamed.destinationText.clear();
    unnamed.currentItem.clear();
    unnamed.itemsTotal = 0;
    unnamed.itemsDone = 0;
    EXPECT_EQ(MakeOperationTexts(unnamed).title, L"Copying 1 items");
    EXPECT_EQ(MakeOperationTexts(unnamed).subtitle, L"From Source copying to Destination");
    EXPECT_EQ(MakeOperationTexts(unnamed).itemsRemaining, L"Calculating");
    unnamed.itemsDone = 4;
    EXPECT_EQ(MakeOperationTexts(unnamed).title, L"Copying 4 items");
}

TEST_F(OperationTextsTest, ItemsRemainingNeverWrapsAndShowsBytesForAByteCount) {
    OpStatus s = Running(OpType::Copy);
    // More done than the total, as can happen when the count grows during the run. The difference
    // must stop at zero: 12 - 20 in unsigned arithmetic would be a huge number.
    s.itemsDone = 20;
    EXPECT_EQ(MakeOperationTexts(s).itemsRemaining, L"0 items");
    s.itemsDone = 3;
    s.progressUnit = ops::kUnitBytes;
    // The byte difference has the same problem: 2048 - 4096 wraps to 18446744073709549568 in 64
    // bits, whose leading digits the last check looks for. The item part is still 12 - 3 = 9.
    s.bytesTotal = 2048;
    s.bytesDone = 4096;
    const std::wstring bytes = MakeOperationTexts(s).itemsRemaining;
    EXPECT_TRUE(bytes.starts_with(L"9 items (")) << bytes;
    EXPECT_TRUE(bytes.ends_with(L")")) << bytes;
    EXPECT_EQ(bytes.find(L"18446744"), std::wstring::npos) << bytes;
}

TEST_F(OperationTextsTest, PercentIsHiddenForAPromptAndAnUnknownValueAndClampedOtherwise) {
    OpStatus s = Running(OpType::Copy);
    // Negative means unknown and gives an empty text. Other values are limited to 100 and rounded
    // to the nearest whole number, so 49.6 reads 50%.
    s.percent = -1;
    EXPECT_EQ(MakeOperationTexts(s).percent, L"");
    s.percent = 140;
    EXPECT_EQ(MakeOperationTexts(s).percent, L"100%");
    s.percent = 49.6f;
    EXPECT_EQ(MakeOperationTexts(s).percent, L"50%");
    // The percentage is still 49.6 and was shown a moment ago, so it is the prompt that hides it.
    // The status line names the current item meanwhile.
    s.authorizationState = 1;
    const OperationTexts asking = MakeOperationTexts(s);
    EXPECT_EQ(asking.percent, L"");
    EXPECT_EQ(asking.badge, L"Requesting permission");
    EXPECT_EQ(asking.prompt, L"Approve the Windows prompt to continue this operation.");
    EXPECT_EQ(asking.statusLine, L"Item: a.jpg");
    // State 1 is the question being asked and state 2 the permission not granted; badge and prompt
    // text change together.
    s.authorizationState = 2;
    EXPECT_EQ(MakeOperationTexts(s).badge, L"Permission required");
    EXPECT_EQ(MakeOperationTexts(s).prompt,
              L"Administrator permission was not granted. Retry, skip this item, or cancel.");
}

TEST_F(OperationTextsTest, SpeedAndTimeColumnsFollowThePhaseAndTheUnit) {
    // The baseline has no unit, so neither speed nor time can be given.
    OpStatus s = Running(OpType::Copy);
    EXPECT_EQ(MakeOperationTexts(s).currentSpeed, L"Not applicable");
    EXPECT_EQ(MakeOperationTexts(s).timeRemaining, L"Not applicable");
    // A unit with a rate of zero means no measurement yet, which reads as "Estimating" and not as
    // a speed of zero.
    s.progressUnit = ops::kUnitItems;
    EXPECT_EQ(MakeOperationTexts(s).currentSpeed, L"Estimating");
    s.itemRate = 12.6;
    EXPECT_EQ(MakeOperationTexts(s).currentSpeed, L"13 items/s");
    // itemRate still holds 12.6; the paused phase overrides it with zero.
    s.phase = ops::kPhasePaused;
    EXPECT_EQ(MakeOperationTexts(s).currentSpeed, L"0 items/s");
    EXPECT_EQ(MakeOperationTexts(s).timeRemaining, L"Paused");
    s.phase = ops::kPhaseConflict;
    EXPECT_EQ(MakeOperationTexts(s).timeRemaining, L"Waiting");
    s.peakItemRate = 1234.4;
    EXPECT_EQ(MakeOperationTexts(s).peak, L"Peak: 1,234 items/s");
    // The peak switches to the byte rate once the unit is no longer items, even though the item
    // peak is still set.
    s.progressUnit = ops::kUnitNone;
    s.peakByteRate = 0;
    EXPECT_EQ(MakeOperationTexts(s).peak, L"Peak: " + FormatTransferRate(ops::kUnitBytes, 0));
}

TEST_F(OperationTextsTest, TheFooterOffersWhatTheStatusAllows) {
    OpStatus s = Running(OpType::Copy);
    // The second argument tells whether the details are open; it only swaps the label between
    // "Details" and "Summary" here.
    OperationButtons b = MakeOperationButtons(s, false);
    EXPECT_EQ(b.details, L"Details");
    EXPECT_EQ(b.pause, L"Pause");
    EXPECT_EQ(b.cancel, L"Cancel");
    EXPECT_TRUE(b.detailsShown);
    EXPECT_TRUE(b.pauseShown);
    EXPECT_FALSE(b.retryShown);
    EXPECT_EQ(MakeOperationButtons(s, true).details, L"Summary");

    s.phase = ops::kPhasePaused;
    EXPECT_EQ(MakeOperationButtons(s, false).pause, L"Resume");
    // The phase is still paused, so losing `cancellable` is what removes the pause button.
    s.cancellable = false;
    EXPECT_FALSE(MakeOperationButtons(s, false).pauseShown);

    // The status is cancellable and running, yet emptying the bin can be neither paused nor
    // cancelled from here; the button only closes the window.
    OpStatus bin = Running(OpType::EmptyRecycleBin);
    EXPECT_EQ(MakeOperationButtons(bin, false).cancel, L"Close");
    EXPECT_FALSE(MakeOperationButtons(bin, false).pauseShown);
    OpStatus done = Running(OpType::Copy);
    // The phase still says running. An inactive status is enough to turn "Cancel" into "Close".
    done.active = false;
    EXPECT_EQ(MakeOperationButtons(done, false).cancel, L"Close");

    OpStatus asked = Running(OpType::Copy);
    // State 2 without permissionPromptShown offers the retry but not the skip, which needs both.
    asked.authorizationState = 2;
    b = MakeOperationButtons(asked, false);
    EXPECT_FALSE(b.detailsShown);
    EXPECT_FALSE(b.pauseShown);
    EXPECT_TRUE(b.retryShown);
    EXPECT_FALSE(b.skipShown) << "skip only while the question waits for an answer";
    asked.permissionPromptShown = true;
    b = MakeOperationButtons(asked, false);
    EXPECT_TRUE(b.skipShown);
    EXPECT_TRUE(b.retryEnabled);
    EXPECT_EQ(b.retry, L"Retry authorization");
    EXPECT_EQ(b.retrySizing, L"Retry authorization");
    // During a retry the button stays visible but disabled. Its label changes while retrySizing
    // keeps the idle text, so the button can be measured by that text and hold its width.
    asked.runningElevated = true;
    b = MakeOperationButtons(asked, false);
    EXPECT_FALSE(b.retryEnabled);
    EXPECT_EQ(b.retry, L"Retrying\u2026");
    EXPECT_EQ(b.retrySizing, L"Retry authorization");
    // Cancelling removes the retry button altogether, although the permission state has not
    // changed.
    asked.phase = ops::kPhaseCancelling;
    EXPECT_FALSE(MakeOperationButtons(asked, false).retryShown);
}

TEST_F(OperationTextsTest, TheSystemThemeFallsBackToTheRegistryAndTheDefaultAccent) {
    // What Wine offers: no export 132 and no DWM colour.
    const auto none = [] { return std::optional<bool>(); };
    // A source can be absent in two ways: it answers with an empty optional, as these do, or the
    // function itself is empty, as `{}` gives. Both must lead to the next choice.
    const auto noColour = [] { return std::optional<uint32_t>(); };
    EXPECT_TRUE(SystemDarkFrom({none, [] { return true; }, noColour}));
    EXPECT_FALSE(SystemDarkFrom({none, [] { return false; }, noColour}));
    // With no source at all the result is light, and no empty function may be called on the way.
    EXPECT_FALSE(SystemDarkFrom({}));
    // An answer of false differs from no answer: it settles the question, and the registry's true
    // is not used.
    EXPECT_FALSE(SystemDarkFrom({[] { return std::optional<bool>(false); }, [] { return true; }, noColour}))
        << "the export's answer wins";
    EXPECT_TRUE(SystemDarkFrom({[] { return std::optional<bool>(true); }, {}, noColour}));

    // With no DWM colour the accent is the default blue, 0, 120, 212, fully opaque.
    const D2D1_COLOR_F fallback = SystemAccentFrom({none, {}, noColour});
    EXPECT_FLOAT_EQ(fallback.r, 0.0f);
    EXPECT_FLOAT_EQ(fallback.g, 120.0f / 255.0f);
    EXPECT_FLOAT_EQ(fallback.b, 212.0f / 255.0f);
    EXPECT_FLOAT_EQ(fallback.a, 1.0f);
    // The value is laid out as alpha, red, green, blue: 80, FF, 40, 10 in hex. The three colour
    // bytes are divided by 255, and the alpha byte is replaced with 1.
    const D2D1_COLOR_F dwm = SystemAccentFrom({none, {}, [] { return std::optional<uint32_t>(0x80FF4010u); }});
    EXPECT_FLOAT_EQ(dwm.r, 1.0f);
    EXPECT_FLOAT_EQ(dwm.g, 0x40 / 255.0f);
    EXPECT_FLOAT_EQ(dwm.b, 0x10 / 255.0f);
    EXPECT_FLOAT_EQ(dwm.a, 1.0f) << "the colorization alpha is not the accent's";
}

}  // namespace
}  // namespace quorl::ui
