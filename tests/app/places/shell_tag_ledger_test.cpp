// The UI thread's ledger of tag-verb jobs: one application per job, refusals of stale, odd and
// too many jobs within their minute.
#include "app/places/shell_tag_ledger.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/places/places_catalog.h"

namespace {

namespace st = quorl::app::shell_tags;

// The serial makes ids differ between jobs, and the last byte keeps the id from being all zero
// even for serial 0.
st::TagJob LedgerJob(uint32_t serial, uint64_t deadline, std::vector<std::wstring> paths = {L"C:\\T\\a.txt"}) {
    st::TagJob job;
    job.id.Data1 = serial;
    job.id.Data4[7] = 1;
    job.deadline = deadline;
    job.tag_id = L"red";
    job.paths = std::move(paths);
    return job;
}

TEST(ShellTagJobChecks, ValidJobsAndTheirCost) {
    const st::TagJob good = LedgerJob(1, 1000);
    // Text counts two bytes a character: 3 characters of tag id and 10 of path add 6 and 20 to the
    // fixed 80 and 32, 138 in all.
    EXPECT_EQ(st::JobCost(good), 80u + 2 * 3 + 32 + 2 * 10);
    struct Case {
        const char* what;
        st::TagJob job;
        bool valid;
    };
    std::vector<Case> cases;
    cases.push_back({"drive path", good, true});
    cases.push_back({"UNC path", LedgerJob(1, 1000, {L"\\\\server\\share\\a"}), true});
    cases.push_back({"relative path", LedgerJob(1, 1000, {L"a.txt"}), false});
    cases.push_back({"drive without backslash", LedgerJob(1, 1000, {L"C:a"}), false});
    cases.push_back({"quorl location", LedgerJob(1, 1000, {L"quorl:recent"}), false});
    // The explicit length of 6 carries the text past the NUL; without it the string would end at
    // C:\a, a valid path.
    cases.push_back({"NUL inside", LedgerJob(1, 1000, {std::wstring(L"C:\\a\0b", 6)}), false});
    cases.push_back({"no paths", LedgerJob(1, 1000, {}), false});
    // The paths are kept short, about 80 KB of text together, so that their number alone is what
    // gets the job refused.
    cases.push_back({"10001 paths", LedgerJob(1, 1000, std::vector<std::wstring>(10001, L"C:\\a")), false});
    st::TagJob zero = good;
    zero.id = GUID{};
    cases.push_back({"zero id", zero, false});
    st::TagJob bad_tag = good;
    bad_tag.tag_id = L"re d";
    cases.push_back({"invalid tag id", bad_tag, false});
    // 200 paths of 30003 characters make about 12 million bytes, over the limit, while their
    // number is far below the one refused above.
    cases.push_back({"over 8 MiB", LedgerJob(1, 1000, std::vector<std::wstring>(200, L"C:\\" + std::wstring(30000, L'a'))),
                     false});
    for (const Case& c : cases) EXPECT_EQ(st::IsValidJob(c.job), c.valid) << c.what;
}

// Admit answers 1 for a new job, 2 for one already applied, whose result it puts in stored, and 0
// for a refusal. The first deadline lies exactly 60000 ms ahead, the furthest still taken.
TEST(ShellTagJobLedger, AdmitsOnceRefusesStaleAndOddJobsAndForgetsAfterTheDeadline) {
    st::JobLedger ledger;
    int32_t stored = -1;
    const st::TagJob job = LedgerJob(7, 60000);
    EXPECT_EQ(ledger.Admit(job, 0, stored), 1);
    // Records the result that a repeat gets back; stored began at -1, so the 1 read below must
    // come from here.
    ledger.MarkApplied(job, 1);
    EXPECT_EQ(ledger.Admit(job, 10, stored), 2);
    EXPECT_EQ(stored, 1);
    st::TagJob other_paths = job;
    other_paths.paths = {L"C:\\T\\b.txt"};
    EXPECT_EQ(ledger.Admit(other_paths, 10, stored), 0) << "the same id with other content";
    EXPECT_EQ(ledger.Admit(LedgerJob(8, 100), 100, stored), 0) << "deadline reached";
    // 60002 seen from tick 1 is 60001 ms ahead, one too many.
    EXPECT_EQ(ledger.Admit(LedgerJob(9, 60002), 1, stored), 0) << "deadline further than a minute ahead";
    EXPECT_EQ(ledger.size(), 1u);
    // At tick 60000 the first job's deadline has come, so its entry and its cost are dropped
    // before the new one is counted.
    EXPECT_EQ(ledger.Admit(LedgerJob(10, 70000), 60000, stored), 1);
    EXPECT_EQ(ledger.size(), 1u) << "the first entry's deadline passed";
    EXPECT_EQ(ledger.total_cost(), st::JobCost(LedgerJob(10, 70000)));
}

TEST(ShellTagJobLedger, The257thJobWithinAMinuteIsRefusedUntilTheOldestExpires) {
    quorl::app::PlacesCatalog catalog;
    catalog.persist_enabled = false;
    quorl::app::TagEntry tag;
    tag.id = L"red";
    tag.name = L"Urgent";
    catalog.tags.push_back(tag);
    catalog.RebuildTagIndex();
    st::JobLedger ledger;
    bool adding = false;
    bool repeated = false;
    for (uint32_t i = 0; i < 256; ++i) {
        // Job i arrives at tick i with a deadline a full minute later, so all 256 are still held
        // at the end and the first expires first.
        const st::TagJob job = LedgerJob(100 + i, 60000 + i, {L"C:\\T\\" + std::to_wstring(i) + L".txt"});
        ASSERT_EQ(ledger.Apply(catalog, job, nullptr, i, adding, repeated), 1) << i;
        EXPECT_TRUE(adding);
    }
    const st::TagJob next = LedgerJob(999, 60300, {L"C:\\T\\late.txt"});
    EXPECT_EQ(ledger.Apply(catalog, next, nullptr, 300, adding, repeated), 0) << "ledger full";
    // Only the entry with deadline 60000 has run out by now, which frees exactly the one place
    // needed.
    EXPECT_EQ(ledger.Apply(catalog, next, nullptr, 60000, adding, repeated), 1) << "the oldest reached its deadline";

    // Rebuilt with the same id, deadline, tag and path as the last job of the loop, whose deadline
    // of 60255 has not come, so the ledger still knows it.
    const st::TagJob again = LedgerJob(100 + 255, 60000 + 255, {L"C:\\T\\255.txt"});
    EXPECT_EQ(ledger.Apply(catalog, again, nullptr, 60001, adding, repeated), 1);
    EXPECT_TRUE(repeated) << "handed over twice, applied once";
    EXPECT_TRUE(catalog.PathHasTag(L"C:\\T\\255.txt", 0)) << "not toggled back";
}

TEST(ShellTagJobLedger, RepeatedJobInOneTickGivesOneToastAndAFailedCatalogLoadRefuses) {
    quorl::app::PlacesCatalog catalog;
    catalog.persist_enabled = false;
    quorl::app::TagEntry tag;
    tag.id = L"red";
    tag.name = L"Urgent";
    catalog.tags.push_back(tag);
    catalog.RebuildTagIndex();
    st::JobLedger ledger;
    const st::TagJob job = LedgerJob(5, 60000, {L"C:\\T\\a.txt", L"C:\\T\\b.txt"});
    const st::AppliedShellTagJobs applied = st::ApplyShellTagJobs(catalog, ledger, {job, job}, 0, true, nullptr, 0);
    ASSERT_EQ(applied.toasts.size(), 1u);
    // The job's two files are counted once; adding the repeat would have made 4.
    EXPECT_EQ(applied.toasts[0].count, 2);
    EXPECT_EQ(applied.failures, 0);

    catalog.load_failed = true;
    bool adding = false;
    bool repeated = false;
    // A fresh serial, so the refusal cannot be the remembered answer of the earlier job.
    EXPECT_EQ(ledger.Apply(catalog, LedgerJob(6, 60000), nullptr, 0, adding, repeated), 0);
}

}  // namespace
