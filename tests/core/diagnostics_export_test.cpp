/*
 * Runs the diagnostics export, the folder pinning and the crash capture deletion against real
 * files in temporary folders and compares return values, error texts, manifests and remaining
 * files with exact expectations. ExportTest prepares a data folder and an empty destination; a
 * test adds sources, exports, and parses the written manifest back into Entry records. DeleteTest
 * replaces single file system calls with failing ones through a DiagnosticsFileApi. The copy and
 * pinning tests mostly call their functions directly, without a fixture. The interface language is
 * process-wide, so a test that changes it sets it back to English, which the other tests' texts
 * rely on.
 */
#include "core/diagnostics_export.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "common/unique_handle.h"
#include "core/event_filter.h"
#include "core/ui_language.h"
#include "tests/core/diagnostics_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"

#include <algorithm>
#include <cwchar>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using quorl::diag::ExportDiagnostics;
using quorl::diag::ExportManifest;
using quorl::diag::ExportOptions;
using quorl::diag::ManifestEntry;
using quorl::diag::PinnedHandles;
using quorl::test::FolderNames;
using quorl::test::MakeFile;
using quorl::test::ReadText;
using quorl::test::TempDir;

// One text answers for both sides: a missing source, a missing destination, a file where the
// destination folder should be, and a junction as the destination give the same message.
constexpr wchar_t kUnavailableText[] =
    L"The diagnostics source or destination folder is unavailable or contains a reparse point.";
constexpr wchar_t kNotEmptyText[] = L"The diagnostics export destination must be an empty folder.";
// Expected when the export ran to its end but at least one entry is an error. The manifest, the
// report and the summary are still written then, so the text can point the user to the manifest.
constexpr wchar_t kPartialText[] =
    L"Some diagnostics files could not be exported; see diagnostics-manifest.json in the destination.";

// One entry of a manifest as read back from its text.
struct Entry {
    std::string name;
    // Size of the exported copy, not of the source. A runtime log is filtered on the way, so the
    // two can differ; an entry that failed in these tests has 0.
    uint64_t bytes = 0;
    uint32_t error_code = 0;
    uint64_t rejected_lines = 0;
    // One of copied, missing or error. Only error makes the export incomplete; missing is an
    // accepted absence.
    std::string status;
    bool operator==(const Entry&) const = default;
};

// Lets a failed comparison of entries print their fields; without it the test library falls back
// to dumping the raw bytes of the object.
std::ostream& operator<<(std::ostream& out, const Entry& e) {
    return out << "{" << e.name << ", " << e.bytes << ", " << e.error_code << ", " << e.rejected_lines << ", "
               << e.status << "}";
}

// Finds entries by their exact layout: a line break, four spaces and the five members in fixed
// order. An entry written in another form is skipped without an error, so tests compare the whole
// list or its size to notice a lost one.
std::vector<Entry> ManifestEntries(const std::string& manifest) {
    // The name part steps over a backslash together with the character after it, so an escaped
    // character cannot end the name early. The comma after an entry is left out of the pattern,
    // which lets the last entry match as well.
    static const std::regex entry(
        R"re(\n    \{"name":"((?:[^"\\]|\\.)*)","bytes":(\d+),"error_code":(\d+),"rejected_lines":(\d+),"status":"(\w+)"\})re");
    std::vector<Entry> entries;
    for (auto it = std::sregex_iterator(manifest.begin(), manifest.end(), entry); it != std::sregex_iterator(); ++it) {
        entries.push_back({(*it)[1], std::stoull((*it)[2]), static_cast<uint32_t>(std::stoul((*it)[3])),
                           std::stoull((*it)[4]), (*it)[5]});
    }
    return entries;
}

// The value of a top-level member of the manifest as written.
std::string ManifestValue(const std::string& manifest, const std::string& key) {
    // The line break and the two spaces tie the match to the top level. Entries are indented by
    // four spaces and hold their members on one line, so a key inside an entry is not found by
    // mistake.
    const std::string marker = "\n  \"" + key + "\":";
    const size_t at = manifest.find(marker);
    // A value that no manifest member has in these tests, so a lost key shows up in the failure
    // message instead of looking like an empty value.
    if (at == std::string::npos) return "<missing>";
    const size_t start = at + marker.size();
    // The value ends at the first comma or line break, which suits numbers and booleans; a string
    // comes back with its quotes, and one that contains a comma would be cut there. For a line
    // with "copied_files":0, the result is 0.
    return manifest.substr(start, manifest.find_first_of(",\n", start) - start);
}

// Gives each test its own source root and destination as siblings in one temporary folder. Dumps
// are excluded unless a test sets include_dumps.
class ExportTest : public ::testing::Test {
protected:
    // Creates both folders but no Diagnostics folder below the source. An export without further
    // setup therefore sees an existing source in which Runtime is missing.
    ExportTest() {
        options_.source_root = temp_.Child(L"data");
        options_.destination = temp_.Child(L"out");
        CreateDirectoryW(options_.source_root.c_str(), nullptr);
        CreateDirectoryW(options_.destination.c_str(), nullptr);
    }

    // Takes a path relative to the Diagnostics folder, such as Runtime\\app-1.jsonl. The assertion
    // sits in a helper, so a failure is recorded and leaves only this function; the test itself
    // runs on.
    void AddSource(const std::wstring& relative, const std::string& bytes) {
        ASSERT_TRUE(MakeFile(options_.source_root + L"\\Diagnostics", relative, bytes));
    }

    bool Export() {
        // The old text has to be replaced in either case. A successful export that left the string
        // untouched would fail the tests that expect it to be empty.
        error_ = L"stale";
        return ExportDiagnostics(options_, &error_);
    }

    // Reads the file anew on each call and from the current destination, so a test that points
    // options_ to another folder gets the manifest of that folder.
    std::string Manifest() const { return ReadText(options_.destination + L"\\diagnostics-manifest.json"); }
    std::wstring Out(const std::wstring& relative) const { return options_.destination + L"\\" + relative; }

    // Declared first and so destroyed last, after the other members of the fixture are gone.
    TempDir temp_;
    ExportOptions options_;
    std::wstring error_;
};

// ---- Name rules and text forms --------------------------------------------------------------

TEST(DiagnosticsNames, RuntimeFileNames) {
    struct Case {
        const wchar_t* name;
        bool exported;
    };
    // A name passes when it has a known prefix, a dash, digits only, an optional .critical, then
    // .jsonl and an optional .1. Letter case counts. The name index-service-.jsonl must not slip
    // through as index with the rest taken for its number, and one rotation is the limit, so .2
    // and .1.1 are refused.
    const std::vector<Case> cases = {
        {L"app-42.jsonl", true},
        {L"app-42.jsonl.1", true},
        {L"app-42.critical.jsonl", true},
        {L"app-42.critical.jsonl.1", true},
        {L"index-service-7.jsonl", true},
        {L"index-helper-7.jsonl", true},
        {L"index-7.jsonl", true},
        {L"network-agent-1.jsonl", true},
        {L"content-agent-1.jsonl", true},
        {L"preview-1.jsonl", true},
        {L"shell-1.jsonl", true},
        {L"test-1.jsonl", true},
        {L"unknown-1.jsonl", true},
        {L"app-x42.jsonl", false},
        {L"app-42.log", false},
        {L"app-42.jsonl.2", false},
        {L"app-42.jsonl.1.1", false},
        {L"app-42.critical.jsonl.tmp", false},
        {L"app-.jsonl", false},
        {L"app-4x2.jsonl", false},
        {L"index-service-.jsonl", false},
        {L"index-5x.jsonl", false},
        {L"App-42.jsonl", false},
        {L"app-42.JSONL", false},
        {L"other-42.jsonl", false},
        {L"app-42.critical.critical.jsonl", false},
        {L".", false},
        {L"..", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quorl::diag::IsRuntimeFileName(c.name), c.exported) << quorl::diag::NarrowAscii(c.name);
    }
}

TEST(DiagnosticsNames, CrashFileNames) {
    struct Case {
        const wchar_t* name;
        // Expected result with the second argument true; without_dumps holds the one for false.
        bool with_dumps;
        bool without_dumps;
    };
    // Only the .dmp row depends on the flag. The last extension decides: x.dmp.json counts as a
    // record even without dumps, while x.json.tmp is refused although .json occurs in it. Files
    // still being written and the lock file are refused either way.
    const std::vector<Case> cases = {
        {L"x.json", true, true},     {L"x.log", true, true},       {L"x.dmp", true, false},
        {L"x.JSON", false, false},   {L"x.writing", false, false}, {L"retention.lock", false, false},
        {L"x.json.tmp", false, false}, {L"x.dmp.json", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quorl::diag::IsCrashFileName(c.name, true), c.with_dumps) << quorl::diag::NarrowAscii(c.name);
        EXPECT_EQ(quorl::diag::IsCrashFileName(c.name, false), c.without_dumps) << quorl::diag::NarrowAscii(c.name);
    }
}

TEST(DiagnosticsNames, JsonQuoteAsciiEscapesEverythingOutsidePrintableAscii) {
    struct Case {
        const wchar_t* text;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {L"", R"("")"},
        {L"Runtime/app-1.jsonl", R"("Runtime/app-1.jsonl")"},
        {L"a\"b\\c", R"("a\u0022b\u005cc")"},
        {L"tab\there", R"("tab\u0009here")"},
        {L"\u00e9t\u00e9.json", R"("\u00e9t\u00e9.json")"},
        {L"\U0001F600", R"("\ud83d\ude00")"},
        {L"~\x7f", R"("~\u007f")"},
    };
    for (const Case& c : cases) EXPECT_EQ(quorl::diag::JsonQuoteAscii(c.text), c.expected) << c.expected;
}

TEST(DiagnosticsManifest, LayoutOfSchemaTwo) {
    ExportOptions options;
    options.include_dumps = true;
    ExportManifest manifest;
    // The initializers run name, bytes, error code, missing, rejected lines, while the text puts
    // rejected lines before the status. The status is derived: missing when the flag is set, error
    // for another nonzero code such as 223, copied for 0.
    manifest.entries = {
        ManifestEntry{L"Runtime/app-1.jsonl", 120, 0, false, 3},
        ManifestEntry{L"Crashes/", 0, 2, true, 0},
        ManifestEntry{L"Crashes/\u00e9.json", 7, 223, false, 0},
    };
    // The entries are filled in by hand, so the totals are too; in an export they are kept by the
    // copying code as each file is recorded. Here 120 + 7 gives the 127 bytes.
    manifest.copied_files = 1;
    manifest.copied_bytes = 127;
    manifest.complete = false;
    // The text is compared whole, so key order, indentation and the final line break are all
    // fixed. ManifestValue and ManifestEntries rely on this same indentation. The version and
    // build id are part of the expectation and have to be updated here when they change.
    EXPECT_EQ(quorl::diag::FormatDiagnosticsManifest(options, manifest, "2026-01-02T03:04:05Z"),
              "{\n"
              "  \"schema\":2,\n"
              "  \"version\":\"1.0.56\",\n"
              "  \"build_id\":\"20261016T005022Z-C715C169\",\n"
              "  \"utc\":\"2026-01-02T03:04:05Z\",\n"
              "  \"includes_dumps\":true,\n"
              "  \"complete\":false,\n"
              "  \"copied_files\":1,\n"
              "  \"copied_bytes\":127,\n"
              "  \"max_files\":256,\n"
              "  \"max_file_bytes\":67108864,\n"
              "  \"max_total_bytes\":268435456,\n"
              "  \"files\":[\n"
              "    {\"name\":\"Runtime/app-1.jsonl\",\"bytes\":120,\"error_code\":0,\"rejected_lines\":3,"
              "\"status\":\"copied\"},\n"
              "    {\"name\":\"Crashes/\",\"bytes\":0,\"error_code\":2,\"rejected_lines\":0,\"status\":\"missing\"},\n"
              "    {\"name\":\"Crashes/\\u00e9.json\",\"bytes\":7,\"error_code\":223,\"rejected_lines\":0,"
              "\"status\":\"error\"}\n"
              "  ]\n"
              "}\n");

    // A manifest without entries counts as complete, since only a recorded failure clears that
    // flag. The brackets of the list must then close without a stray comma or an empty line
    // between them.
    ExportManifest empty;
    const std::string text = quorl::diag::FormatDiagnosticsManifest({}, empty, "2026-01-02T03:04:05Z");
    EXPECT_NE(text.find("\"includes_dumps\":false,\n  \"complete\":true,"), std::string::npos);
    EXPECT_TRUE(text.ends_with("  \"files\":[\n  ]\n}\n")) << text;
}

TEST(DiagnosticsManifest, RecordCopyFailureMarksOnlyOptionalAbsenceAsMissing) {
    struct Case {
        const char* name;
        uint32_t error;
        bool optional;
        bool missing;
    };
    // Two conditions are needed for missing: the item is optional, and the code is 2 or 3, file or
    // path not found. Access denied on an optional item is still an error, because something is
    // there that could not be read.
    const std::vector<Case> cases = {
        {"optional, file not found", 2, true, true},
        {"optional, path not found", 3, true, true},
        {"optional, access denied", 5, true, false},
        {"required, file not found", 2, false, false},
        {"required, too many files", 4, false, false},
    };
    for (const Case& c : cases) {
        ExportManifest manifest;
        quorl::diag::RecordCopyFailure(manifest, L"Runtime/", c.error, c.optional);
        ASSERT_EQ(manifest.entries.size(), 1u) << c.name;
        EXPECT_EQ(manifest.entries[0].missing, c.missing) << c.name;
        EXPECT_EQ(manifest.entries[0].error_code, c.error) << c.name;
        EXPECT_EQ(manifest.entries[0].bytes, 0u) << c.name;
        // A manifest starts out complete. An accepted absence leaves it so and a real failure
        // clears it, which is why the flag equals c.missing in each row.
        EXPECT_EQ(manifest.complete, c.missing) << c.name;
        EXPECT_EQ(manifest.copied_files, 0u) << c.name;
    }
}

// ---- Whole exports ------------------------------------------------------------------------

TEST_F(ExportTest, WithoutRuntimeFolderTheManifestNamesItMissing) {
    EXPECT_TRUE(Export());
    EXPECT_EQ(error_, L"");
    const std::string manifest = Manifest();
    // The absence is recorded under the folder's name with code 2 but does not count as a failure.
    // The export succeeds, and no empty Runtime folder appears in the destination.
    EXPECT_EQ(ManifestEntries(manifest), (std::vector<Entry>{{"Runtime/", 0, 2, 0, "missing"}}));
    EXPECT_EQ(ManifestValue(manifest, "complete"), "true");
    EXPECT_EQ(ManifestValue(manifest, "includes_dumps"), "false");
    EXPECT_EQ(ManifestValue(manifest, "copied_files"), "0");
    EXPECT_EQ(FolderNames(options_.destination),
              (std::set<std::wstring>{L"diagnostics-manifest.json", L"support-report.json", L"summary.txt"}));
    EXPECT_NE(ReadText(Out(L"support-report.json")).find("\"copy_complete\":true,"), std::string::npos);
}

TEST_F(ExportTest, EmptyDestinationGetsRuntimeManifestAndReport) {
    AddSource(L"Runtime\\app-42.jsonl", "{\"event\":\"a\"}\n");
    // A crash record lies ready in the source to show that it is neither copied nor listed while
    // dumps are excluded.
    AddSource(L"Crashes\\x.json", "{}");
    EXPECT_TRUE(Export()) << error_.size();
    EXPECT_EQ(FolderNames(options_.destination), (std::set<std::wstring>{L"Runtime\\", L"diagnostics-manifest.json",
                                                                         L"support-report.json", L"summary.txt"}));
    // The source line has 14 bytes, but the filter adds an empty data object:
    // {"event":"a","data":{}} is 23 characters, and the line break makes 24. Other tests use the
    // same number.
    EXPECT_EQ(ManifestEntries(Manifest()), (std::vector<Entry>{{"Runtime/app-42.jsonl", 24, 0, 0, "copied"}}));
}

TEST_F(ExportTest, DestinationHoldingAFileFailsBeforeWriting) {
    ASSERT_TRUE(quorl::test::WriteBytes(Out(L"mine.txt"), "x"));
    AddSource(L"Runtime\\app-42.jsonl", "{\"event\":\"a\"}\n");
    EXPECT_FALSE(Export());
    EXPECT_EQ(error_, kNotEmptyText);
    // The check comes before the first write, so a refused export leaves the user's folder as it
    // was, without even a manifest.
    EXPECT_EQ(FolderNames(options_.destination), (std::set<std::wstring>{L"mine.txt"}));
}

TEST_F(ExportTest, UnavailableSourceOrDestination) {
    struct Case {
        const char* name;
        std::wstring source;
        std::wstring destination;
    };
    ASSERT_TRUE(quorl::test::WriteBytes(temp_.Child(L"a-file"), "x"));
    // The first three rows spoil the destination and the last two the source. In the latter the
    // destination is a good empty folder, so the final check can show that a bad source stops the
    // export before it writes.
    const std::vector<Case> cases = {
        {"missing destination", options_.source_root, temp_.Child(L"nowhere")},
        {"destination is a file", options_.source_root, temp_.Child(L"a-file")},
        {"destination below a file", options_.source_root, temp_.Child(L"a-file\\out")},
        {"missing source", temp_.Child(L"nowhere"), options_.destination},
        {"empty source", L"", options_.destination},
    };
    for (const Case& c : cases) {
        options_.source_root = c.source;
        options_.destination = c.destination;
        EXPECT_FALSE(Export()) << c.name;
        EXPECT_EQ(error_, kUnavailableText) << c.name;
    }
    // An empty set here means that neither a manifest nor a report was left behind by the rows
    // that named this folder as the destination.
    EXPECT_EQ(FolderNames(temp_.Child(L"out")), std::set<std::wstring>{});
}

TEST_F(ExportTest, OnlyRuntimeFilesOfTheLogAreExported) {
    for (const wchar_t* name :
         {L"app-42.jsonl", L"app-42.jsonl.1", L"app-42.critical.jsonl", L"app-x42.jsonl", L"app-42.log"}) {
        AddSource(std::wstring(L"Runtime\\") + name, "{\"event\":\"a\"}\n");
    }
    EXPECT_TRUE(Export());
    // Files with other names are passed over silently. They get no manifest entry and do not make
    // the export partial, unlike a file with a fitting name that cannot be copied.
    EXPECT_EQ(FolderNames(Out(L"Runtime")),
              (std::set<std::wstring>{L"app-42.jsonl", L"app-42.jsonl.1", L"app-42.critical.jsonl"}));
    std::set<std::string> names;
    for (const Entry& entry : ManifestEntries(Manifest())) names.insert(entry.name);
    EXPECT_EQ(names, (std::set<std::string>{"Runtime/app-42.jsonl", "Runtime/app-42.jsonl.1",
                                            "Runtime/app-42.critical.jsonl"}));
}

TEST_F(ExportTest, CrashFilesOnlyWithIncludeDumps) {
    AddSource(L"Runtime\\app-1.jsonl", "{\"event\":\"a\"}\n");
    for (const wchar_t* name : {L"c.json", L"c.dmp", L"c.log", L"c.writing", L"retention.lock"}) {
        AddSource(std::wstring(L"Crashes\\") + name, "crash bytes");
    }
    // A folder whose name fits the rule for records. It has no effect on the first export, but
    // once Crashes is listed it yields an entry with code 5 and makes that export partial.
    ASSERT_TRUE(quorl::test::MakeFolders(options_.source_root + L"\\Diagnostics\\Crashes\\sub.json"));
    {
        SCOPED_TRACE("without dumps");
        EXPECT_TRUE(Export());
        EXPECT_FALSE(quorl::test::FileExists(Out(L"Crashes")));
        EXPECT_EQ(ManifestEntries(Manifest()).size(), 1u);
    }
    {
        SCOPED_TRACE("with dumps");
        // A second destination is needed because the first export has filled the other one, and a
        // folder that is not empty is refused.
        TempDir other;
        options_.destination = other.Path();
        options_.include_dumps = true;
        EXPECT_FALSE(Export()) << "the folder named like a record is no file";
        EXPECT_EQ(error_, kPartialText);
        EXPECT_EQ(FolderNames(Out(L"Crashes")), (std::set<std::wstring>{L"c.json", L"c.dmp", L"c.log"}));
        // The content is not an event line, so the filter used for runtime logs would have
        // rejected it. Its arrival shows that the crash folder takes the plain copy.
        EXPECT_EQ(ReadText(Out(L"Crashes\\c.dmp")), "crash bytes") << "crash files are copied unfiltered";
        const std::string manifest = Manifest();
        EXPECT_EQ(ManifestValue(manifest, "includes_dumps"), "true");
        std::set<std::string> names;
        // Collected into a set so that the result does not depend on the order in which the folder
        // lists its files.
        for (const Entry& entry : ManifestEntries(manifest)) {
            names.insert(entry.name + ":" + entry.status + ":" + std::to_string(entry.error_code));
        }
        EXPECT_EQ(names, (std::set<std::string>{"Runtime/app-1.jsonl:copied:0", "Crashes/c.json:copied:0",
                                                "Crashes/c.dmp:copied:0", "Crashes/c.log:copied:0",
                                                "Crashes/sub.json:error:5"}));
    }
}

TEST_F(ExportTest, RuntimeFilesPassTheEventFilter) {
    // Covers four cases: a valid line with a path in its data, free text, an empty line, and a
    // last line without a line break. The filter drops the path but keeps the number, counts only
    // the free text as rejected, and ends the last line with a line break.
    const std::string content = "{\"event\":\"open\",\"component\":\"app\",\"data\":{\"path\":\"C:\\\\me\",\"n\":2}}\n"
                                "free text with a path C:\\Users\\me\n"
                                "\n"
                                "{\"event\":\"close\"}";
    AddSource(L"Runtime\\app-9.jsonl", content);
    EXPECT_TRUE(Export());
    uint64_t rejected = 0;
    const std::string expected = quorl::diag::ParseEventLine(content.data(), content.size(), rejected);
    // Checked against a literal text first and then against the filter's own output. The second
    // check alone would also pass if the filter let the path through.
    EXPECT_EQ(ReadText(Out(L"Runtime\\app-9.jsonl")),
              "{\"event\":\"open\",\"component\":\"app\",\"data\":{\"n\":2}}\n{\"event\":\"close\",\"data\":{}}\n");
    EXPECT_EQ(ReadText(Out(L"Runtime\\app-9.jsonl")), expected);
    EXPECT_EQ(ManifestEntries(Manifest()),
              (std::vector<Entry>{{"Runtime/app-9.jsonl", expected.size(), 0, 1, "copied"}}));
    EXPECT_EQ(ManifestValue(Manifest(), "copied_bytes"), std::to_string(expected.size()));
    EXPECT_NE(ReadText(Out(L"support-report.json")).find("\"runtime_records\":2,"), std::string::npos);
}

// The name fits the rules, so the entry is not skipped but fails with code 5. The three documents
// written beside it must all agree: the manifest, the report and the summary each say that the
// copy is partial.
TEST_F(ExportTest, DirectoryInPlaceOfAFileIsAnErrorEntry) {
    ASSERT_TRUE(quorl::test::MakeFolders(options_.source_root + L"\\Diagnostics\\Runtime\\app-7.jsonl"));
    EXPECT_FALSE(Export());
    EXPECT_EQ(error_, kPartialText);
    EXPECT_EQ(ManifestEntries(Manifest()), (std::vector<Entry>{{"Runtime/app-7.jsonl", 0, 5, 0, "error"}}));
    EXPECT_EQ(ManifestValue(Manifest(), "complete"), "false");
    EXPECT_NE(ReadText(Out(L"support-report.json")).find("\"copy_complete\":false,"), std::string::npos);
    EXPECT_NE(ReadText(Out(L"summary.txt")).find("Files copied: partial\r\n"), std::string::npos);
}

TEST_F(ExportTest, FilesWithASecondHardLinkAreRefused) {
    // The index host exports the machine-wide folder elevated; a user who can write there could
    // give a file that only an administrator may read a second name inside it.
    ASSERT_TRUE(quorl::test::WriteBytes(temp_.Child(L"private.txt"), "{\"event\":\"secret\"}\n"));
    AddSource(L"Runtime\\app-1.jsonl", "{\"event\":\"a\"}\n");
    AddSource(L"Crashes\\c.json", "{}");
    AddSource(L"Crashes\\a.log", "line");
    const std::wstring diagnostics = options_.source_root + L"\\Diagnostics\\";
    struct Link {
        const wchar_t* name;
        std::wstring target;
    };
    // Two links lead to a file outside the data folder and one to a file inside it. The last shows
    // that the link count decides, not where the other name lies. Hard links need both names on
    // one volume, which the shared temporary folder provides.
    const Link links[] = {
        {L"Runtime\\app-2.jsonl", temp_.Child(L"private.txt")},
        {L"Crashes\\linked.json", temp_.Child(L"private.txt")},
        {L"Crashes\\b.log", diagnostics + L"Crashes\\a.log"},  // two names inside the folder
    };
    for (const Link& link : links) {
        ASSERT_TRUE(CreateHardLinkW((diagnostics + link.name).c_str(), link.target.c_str(), nullptr))
            << quorl::diag::NarrowAscii(link.name) << " error " << GetLastError();
    }
    options_.include_dumps = true;
    EXPECT_FALSE(Export());
    EXPECT_EQ(error_, kPartialText);
    std::set<std::string> entries;
    for (const Entry& entry : ManifestEntries(Manifest())) {
        entries.insert(entry.name + ":" + entry.status + ":" + std::to_string(entry.error_code) + ":" +
                       std::to_string(entry.bytes));
    }
    // Crashes/a.log is refused although it is the first name of the file: both names share one
    // count of 2. The files with a single name are still copied, so a refusal does not end the
    // export.
    EXPECT_EQ(entries, (std::set<std::string>{"Runtime/app-1.jsonl:copied:0:24", "Runtime/app-2.jsonl:error:5:0",
                                              "Crashes/c.json:copied:0:2", "Crashes/a.log:error:5:0",
                                              "Crashes/b.log:error:5:0", "Crashes/linked.json:error:5:0"}));
    EXPECT_EQ(FolderNames(Out(L"Runtime")), std::set<std::wstring>{L"app-1.jsonl"});
    EXPECT_EQ(FolderNames(Out(L"Crashes")), std::set<std::wstring>{L"c.json"});
}

TEST_F(ExportTest, EntryLimitEndsTheListingWithAFolderEntry) {
    // The numbers 1000 to 1299 give 300 valid names of equal length, 44 more than the limit of
    // 256.
    for (int i = 0; i < 300; ++i) AddSource(L"Runtime\\app-" + std::to_wstring(1000 + i) + L".jsonl", "{\"event\":\"a\"}\n");
    AddSource(L"Crashes\\late.json", "{}");
    options_.include_dumps = true;
    EXPECT_FALSE(Export());
    EXPECT_EQ(error_, kPartialText);
    const std::vector<Entry> entries = ManifestEntries(Manifest());
    // 256 copied files and one closing entry for each of the two folders make 258. The files
    // beyond the limit have no entries of their own.
    ASSERT_EQ(entries.size(), 258u);
    for (size_t i = 0; i < 256; ++i) {
        EXPECT_EQ(entries[i].status, "copied") << i;
        EXPECT_TRUE(entries[i].name.starts_with("Runtime/app-")) << i;
    }
    // The limit is shared by the whole package. Runtime has used it up, so Crashes gets the same
    // code 4 although it holds a single file, and that file is not copied.
    EXPECT_EQ(entries[256], (Entry{"Runtime/", 0, 4, 0, "error"}));
    EXPECT_EQ(entries[257], (Entry{"Crashes/", 0, 4, 0, "error"}));
    EXPECT_EQ(FolderNames(Out(L"Runtime")).size(), 256u);
    EXPECT_EQ(FolderNames(Out(L"Crashes")).size(), 0u);
    EXPECT_EQ(ManifestValue(Manifest(), "copied_files"), "256");
    EXPECT_EQ(ManifestValue(Manifest(), "complete"), "false");
}

TEST_F(ExportTest, NonAsciiNamesAreEscapedInTheManifest) {
    AddSource(L"Crashes\\\u00e9v\u00e9nement-\u4e2d.json", "{}");
    options_.include_dumps = true;
    EXPECT_TRUE(Export());
    // The raw string keeps the backslashes, so the search looks for the escaped spelling. Only the
    // manifest text is escaped; the exported file keeps its real name.
    EXPECT_NE(Manifest().find(R"({"name":"Crashes/\u00e9v\u00e9nement-\u4e2d.json","bytes":2,)"), std::string::npos)
        << Manifest();
    EXPECT_TRUE(quorl::test::FileExists(Out(L"Crashes\\\u00e9v\u00e9nement-\u4e2d.json")));
}

TEST_F(ExportTest, ErrorTextsFollowTheUiLanguage) {
    ASSERT_TRUE(quorl::test::WriteBytes(Out(L"mine.txt"), "x"));
    // Each of the three exports fails for the same reason, a destination that is not empty, so
    // only the language of the text changes between them.
    quorl::ui::InitUiLanguage(nullptr, L"zh-CN");
    EXPECT_FALSE(Export());
    EXPECT_EQ(error_, L"诊断导出目标必须为空目录。");
    quorl::ui::InitUiLanguage(nullptr, L"zh-TW");
    EXPECT_FALSE(Export());
    EXPECT_EQ(error_, L"診斷匯出目標必須為空目錄。");
    // Doubles as the return to English. The checks above do not stop the test when they fail, so
    // this line is still reached and later tests find the texts they compare with.
    quorl::ui::InitUiLanguage(nullptr, L"en-US");
    EXPECT_FALSE(Export());
    EXPECT_EQ(error_, kNotEmptyText);
}

// ---- Copying one file ---------------------------------------------------------------------

TEST(CopyDiagnosticsFile, NeverOverwritesAnExistingFile) {
    TempDir temp;
    ASSERT_TRUE(quorl::test::WriteBytes(temp.Child(L"source.json"), "new"));
    ASSERT_TRUE(quorl::test::WriteBytes(temp.Child(L"target.json"), "existing"));
    // The raw and the filtered copy are both tried, since each has to refuse an existing target.
    for (const bool filtered : {false, true}) {
        ExportManifest manifest;
        // The last two arguments are optional and filtered. The third is the name for the manifest
        // and need not resemble the paths on disk.
        quorl::diag::CopyDiagnosticsFile(temp.Child(L"source.json"), temp.Child(L"target.json"), L"Crashes/t.json",
                                         manifest, false, filtered);
        ASSERT_EQ(manifest.entries.size(), 1u);
        EXPECT_EQ(manifest.entries[0].error_code, static_cast<uint32_t>(ERROR_FILE_EXISTS)) << filtered;
        EXPECT_EQ(manifest.entries[0].bytes, 0u);
        EXPECT_FALSE(manifest.complete);
        EXPECT_EQ(ReadText(temp.Child(L"target.json")), "existing");
    }
}

TEST(CopyDiagnosticsFile, MissingSourceIsMissingOnlyWhenOptional) {
    TempDir temp;
    // Only the flag differs between the two rounds. The code is 2 both times, but an optional
    // source leaves the manifest complete and a required one does not.
    for (const bool optional : {true, false}) {
        ExportManifest manifest;
        quorl::diag::CopyDiagnosticsFile(temp.Child(L"nothing"), temp.Child(L"target"), L"Crashes/x.json", manifest,
                                         optional, false);
        ASSERT_EQ(manifest.entries.size(), 1u);
        EXPECT_EQ(manifest.entries[0].error_code, 2u);
        EXPECT_EQ(manifest.entries[0].missing, optional);
        EXPECT_EQ(manifest.complete, optional);
        EXPECT_FALSE(quorl::test::FileExists(temp.Child(L"target")));
    }
}

TEST(CopyDiagnosticsFile, PerFileLimitIsSixtyFourMebibytes) {
    TempDir temp;
    const uint64_t limit = quorl::diag::kMaxExportFileBytes;
    // The limit is inclusive: a file of exactly 64 MiB is copied, and one more byte is too much.
    ASSERT_TRUE(quorl::test::MakeSizedFile(temp.Child(L"at-limit.dmp"), limit));
    ASSERT_TRUE(quorl::test::MakeSizedFile(temp.Child(L"over-limit.dmp"), limit + 1));
    ExportManifest manifest;
    quorl::diag::CopyDiagnosticsFile(temp.Child(L"over-limit.dmp"), temp.Child(L"over-copy.dmp"), L"Crashes/o.dmp",
                                     manifest, false, false);
    // The limit holds for the size of the source on the filtered way as well, even if filtering
    // might have made the copy small enough.
    quorl::diag::CopyDiagnosticsFile(temp.Child(L"over-limit.dmp"), temp.Child(L"over-filtered"), L"Runtime/o",
                                     manifest, false, true);
    quorl::diag::CopyDiagnosticsFile(temp.Child(L"at-limit.dmp"), temp.Child(L"at-copy.dmp"), L"Crashes/a.dmp",
                                     manifest, false, false);
    ASSERT_EQ(manifest.entries.size(), 3u);
    EXPECT_EQ(manifest.entries[0].error_code, static_cast<uint32_t>(ERROR_FILE_TOO_LARGE));
    EXPECT_EQ(manifest.entries[1].error_code, static_cast<uint32_t>(ERROR_FILE_TOO_LARGE));
    EXPECT_FALSE(quorl::test::FileExists(temp.Child(L"over-copy.dmp"))) << "refused before anything is created";
    EXPECT_EQ(manifest.entries[2].error_code, 0u);
    EXPECT_EQ(manifest.entries[2].bytes, limit);
    // The two refused files came first and used up nothing of the total, so the sum is exactly the
    // one file that was copied.
    EXPECT_EQ(manifest.copied_bytes, limit);
    EXPECT_EQ(manifest.copied_files, 1u);

    WIN32_FILE_ATTRIBUTE_DATA copy{};
    ASSERT_TRUE(GetFileAttributesExW(temp.Child(L"at-copy.dmp").c_str(), GetFileExInfoStandard, &copy));
    // The size comes in two 32-bit halves. The upper one is widened before the shift, as shifting
    // a 32-bit value by 32 would be undefined.
    EXPECT_EQ((uint64_t{copy.nFileSizeHigh} << 32) | copy.nFileSizeLow, limit);
}

TEST(CopyDiagnosticsFile, TotalLimitCountsWhatWasCopiedBefore) {
    TempDir temp;
    ASSERT_TRUE(quorl::test::WriteBytes(temp.Child(L"1001"), std::string(1001, 'x')));
    ASSERT_TRUE(quorl::test::WriteBytes(temp.Child(L"1000"), std::string(1000, 'x')));
    // As if 256 MiB minus 1,000 bytes had been copied already: the room left is 1,000 bytes.
    ExportManifest manifest;
    // Setting the count directly avoids copying hundreds of mebibytes. The room left is the total
    // limit less copied_bytes, so 1,001 bytes are refused, 1,000 bytes fit exactly, and the next
    // 1,000 find no room at all.
    manifest.copied_bytes = quorl::diag::kMaxExportTotalBytes - 1000;
    quorl::diag::CopyDiagnosticsFile(temp.Child(L"1001"), temp.Child(L"a"), L"Crashes/a.dmp", manifest, false, false);
    quorl::diag::CopyDiagnosticsFile(temp.Child(L"1000"), temp.Child(L"b"), L"Crashes/b.dmp", manifest, false, false);
    quorl::diag::CopyDiagnosticsFile(temp.Child(L"1000"), temp.Child(L"c"), L"Crashes/c.dmp", manifest, false, false);
    ASSERT_EQ(manifest.entries.size(), 3u);
    EXPECT_EQ(manifest.entries[0].error_code, static_cast<uint32_t>(ERROR_FILE_TOO_LARGE));
    EXPECT_EQ(manifest.entries[1].error_code, 0u) << "a later, smaller file still fits";
    EXPECT_EQ(manifest.entries[2].error_code, static_cast<uint32_t>(ERROR_FILE_TOO_LARGE)) << "the package is full";
    // Ends exactly at the limit: the first refusal and the last one added nothing.
    EXPECT_EQ(manifest.copied_bytes, quorl::diag::kMaxExportTotalBytes);
    EXPECT_EQ(ReadText(temp.Child(L"b")), std::string(1000, 'x'));
}

TEST(CopyDiagnosticsFile, ASecondHardLinkRefusesTheFileUntilItIsGone) {
    TempDir temp;
    ASSERT_TRUE(quorl::test::WriteBytes(temp.Child(L"a.dmp"), "dump"));
    ASSERT_TRUE(CreateHardLinkW(temp.Child(L"b.dmp").c_str(), temp.Child(L"a.dmp").c_str(), nullptr))
        << GetLastError();
    // The link check has to come before either way of copying, so both are tried with a fresh
    // manifest.
    for (const bool filtered : {false, true}) {
        ExportManifest manifest;
        quorl::diag::CopyDiagnosticsFile(temp.Child(L"a.dmp"), temp.Child(L"linked-copy"), L"Crashes/a.dmp", manifest,
                                         false, filtered);
        ASSERT_EQ(manifest.entries.size(), 1u);
        EXPECT_EQ(manifest.entries[0].error_code, static_cast<uint32_t>(ERROR_ACCESS_DENIED)) << filtered;
        EXPECT_EQ(manifest.entries[0].bytes, 0u);
        EXPECT_FALSE(manifest.complete);
        EXPECT_FALSE(quorl::test::FileExists(temp.Child(L"linked-copy"))) << "refused before anything is created";
    }
    // With its second name gone the same file is copied.
    ASSERT_TRUE(DeleteFileW(temp.Child(L"b.dmp").c_str()));
    ExportManifest manifest;
    quorl::diag::CopyDiagnosticsFile(temp.Child(L"a.dmp"), temp.Child(L"copy"), L"Crashes/a.dmp", manifest, false,
                                     false);
    ASSERT_EQ(manifest.entries.size(), 1u);
    EXPECT_EQ(manifest.entries[0].error_code, 0u);
    EXPECT_EQ(manifest.copied_files, 1u);
    EXPECT_EQ(ReadText(temp.Child(L"copy")), "dump");
}

// ---- Pinning ------------------------------------------------------------------------------

TEST(PinDirectoryChain, OpensEveryFolderBelowTheRoot) {
    TempDir temp;
    const std::wstring deep = temp.Child(L"a\\b");
    ASSERT_TRUE(quorl::test::MakeFolders(deep));
    ASSERT_TRUE(quorl::test::WriteBytes(temp.Child(L"file"), "x"));

    // Folders below the drive root: one handle for each backslash after "C:".
    const auto depth = [](const std::wstring& path) {
        // Counting backslashes counts folders only because the path is made absolute first:
        // C:\\t\\a\\b has three, for t, a and b, while the drive root adds none of its own.
        wchar_t full[MAX_PATH];
        GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
        return static_cast<size_t>(std::count(full, full + wcslen(full), L'\\'));
    };
    PinnedHandles handles;
    // Two extra backslashes at the end must not add handles or fail, so the expected number is
    // that of the path without them.
    EXPECT_EQ(quorl::diag::PinDirectoryChain(handles, deep + L"\\\\"), 0u);
    EXPECT_EQ(handles.size(), depth(deep));
    quorl::diag::CloseHandles(handles);
    EXPECT_TRUE(handles.empty());

    // A file in the place of a folder gives code 5, access denied, whether it is the last part of
    // the path or has a further part below it.
    EXPECT_EQ(quorl::diag::PinDirectoryChain(handles, temp.Child(L"file")), 5u);
    EXPECT_EQ(quorl::diag::PinDirectoryChain(handles, temp.Child(L"file\\below")), 5u);
    // Either not-found code is accepted, 2 for a file or 3 for a path.
    const uint32_t missing = quorl::diag::PinDirectoryChain(handles, temp.Child(L"missing\\x"));
    EXPECT_TRUE(missing == 2 || missing == 3) << missing;
    // Drops whatever the failed calls above may have left in the list, so that the last check
    // speaks only of the drive root.
    handles.clear();
    EXPECT_EQ(quorl::diag::PinDirectoryChain(handles, L"C:\\"), 0u) << "the root itself is never opened";
    EXPECT_TRUE(handles.empty());
}

TEST(PinDirectoryChain, PinnedFoldersCannotBeMovedOrDeleted) {
    TempDir temp;
    const std::wstring folder = temp.Child(L"pinned");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    {
        // The block bounds the life of the pin. The move after it can succeed only once the
        // handles have been closed on leaving it.
        PinnedHandles handles;
        ASSERT_EQ(quorl::diag::PinDirectoryChain(handles, folder), 0u);
        const bool moved = MoveFileW(folder.c_str(), temp.Child(L"moved").c_str()) != FALSE;
        // Removal is tried only if the move failed, as otherwise there would be no folder left
        // under this name and the second result would mean nothing.
        const bool removed = !moved && RemoveDirectoryW(folder.c_str()) != FALSE;
        // Skips only when the folder really gave way and the program runs under Wine. On Windows
        // the same outcome goes on to the checks below and fails.
        if ((moved || removed) && quorl::test::IsRunningUnderWine()) {
            GTEST_SKIP() << "Wine 8 lets a folder open without delete sharing be renamed or removed; on Windows "
                            "both fail with ERROR_SHARING_VIOLATION while the pin is held";
        }
        EXPECT_FALSE(moved);
        EXPECT_FALSE(removed);
    }
    EXPECT_TRUE(MoveFileW(folder.c_str(), temp.Child(L"moved").c_str())) << "free again once the pin is dropped";
}

TEST(PinVerifiedDirectory, AcceptsAPlainFolderAndHoldsIt) {
    TempDir temp;
    const std::wstring folder = temp.Child(L"dest");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    // Pins the same folder for the count to compare with. It stays held during the second pin, so
    // the two must be able to coexist.
    PinnedHandles chain;
    ASSERT_EQ(quorl::diag::PinDirectoryChain(chain, folder), 0u);
    PinnedHandles handles;
    EXPECT_EQ(quorl::diag::PinVerifiedDirectory(handles, folder + L"\\"), 0u);
    // The verified pin holds the whole chain plus one more handle. The path was given with a final
    // backslash, which must not change the count.
    EXPECT_EQ(handles.size(), chain.size() + 1);
    ASSERT_TRUE(quorl::test::WriteBytes(temp.Child(L"file"), "x"));
    EXPECT_EQ(quorl::diag::PinVerifiedDirectory(handles, temp.Child(L"file")), 5u);
}

TEST(PinVerifiedDirectory, FinalPathComparison) {
    struct Case {
        const wchar_t* final_path;
        const wchar_t* expected;
        bool same;
    };
    const std::vector<Case> cases = {
        {L"\\\\?\\C:\\Users\\Me\\Out", L"C:\\Users\\Me\\Out", true},
        {L"\\\\?\\C:\\Users\\Me\\Out", L"c:\\users\\me\\out\\", true},
        {L"\\\\?\\UNC\\server\\share\\Out", L"\\\\server\\share\\Out", true},
        {L"\\\\?\\C:\\Other\\Out", L"C:\\Users\\Me\\Out", false},
        {L"\\\\?\\D:\\Users\\Me\\Out", L"C:\\Users\\Me\\Out", false},
        {L"\\\\?\\UNC\\server\\share\\Out", L"Z:\\Out", false},
        {L"\\\\?\\C:\\Users\\Me\\Out2", L"C:\\Users\\Me\\Out", false},
        {L"\\\\?\\C:\\", L"C:\\", true},
        {L"", L"C:\\x", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quorl::diag::FinalPathMatches(c.final_path, c.expected), c.same)
            << quorl::diag::NarrowAscii(c.final_path) << " vs " << quorl::diag::NarrowAscii(c.expected);
    }
}

TEST_F(ExportTest, ReparsePointsOnEitherSideAreRefused) {
    TempDir elsewhere;
    // The skip is limited to Wine. On Windows a junction that cannot be made is a failure, so the
    // test cannot drop out there unnoticed.
    if (!quorl::test::MakeJunction(temp_.Child(L"linked-out"), elsewhere.Path())) {
        if (quorl::test::IsRunningUnderWine()) {
            GTEST_SKIP() << "Wine 8 cannot create junctions (FSCTL_SET_REPARSE_POINT fails); on Windows a junction "
                            "as the destination fails the export as unavailable, and a junction in place of "
                            "Diagnostics\\Runtime becomes a Runtime/ entry with error 5";
        }
        FAIL() << "junction could not be made: " << GetLastError();
    }
    options_.destination = temp_.Child(L"linked-out");
    EXPECT_FALSE(Export());
    EXPECT_EQ(error_, kUnavailableText);
    // Looks at the folder behind the junction, because that is where files would have landed had
    // the export followed it.
    EXPECT_EQ(FolderNames(elsewhere.Path()), std::set<std::wstring>{});

    options_.destination = temp_.Child(L"out");
    ASSERT_TRUE(quorl::test::MakeFolders(options_.source_root + L"\\Diagnostics"));
    // Now the junction is on the source side. The export goes on, but Runtime becomes a single
    // error entry with code 5 and nothing behind the junction is listed.
    ASSERT_TRUE(quorl::test::MakeJunction(options_.source_root + L"\\Diagnostics\\Runtime", elsewhere.Path()));
    EXPECT_FALSE(Export());
    EXPECT_EQ(ManifestEntries(Manifest()), (std::vector<Entry>{{"Runtime/", 0, 5, 0, "error"}}));
}

// ---- Deleting crash captures ---------------------------------------------------------------

class DeleteTest : public ::testing::Test {
protected:
    // Uses the temporary folder itself as the data folder and creates an empty
    // Diagnostics\\Crashes in it.
    DeleteTest() : crashes_(temp_.Child(L"Diagnostics\\Crashes")) { quorl::test::MakeFolders(crashes_); }

    // Stands in for the attribute query. It reports failure as the system does, by its return
    // value together with the last error, so the deletion code finds the chosen code where it
    // looks for it.
    static DWORD WINAPI FailingAttributes(LPCWSTR) {
        SetLastError(fake_error_);
        return INVALID_FILE_ATTRIBUTES;
    }
    // Succeeds for whatever path is asked about and describes it as a junction, which tests the
    // refusal without needing a real one. The real folder on disk stays a plain folder.
    static DWORD WINAPI JunctionAttributes(LPCWSTR) { return FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT; }
    static HANDLE WINAPI FailingFindFirst(LPCWSTR, LPWIN32_FIND_DATAW) {
        SetLastError(fake_error_);
        return INVALID_HANDLE_VALUE;
    }
    // Lists the first entry for real, then fails.
    static BOOL WINAPI FailingFindNext(HANDLE, LPWIN32_FIND_DATAW) {
        SetLastError(fake_error_);
        return FALSE;
    }

    // Works like Export of the other fixture: the stale text must be cleared on success and
    // replaced on failure.
    bool Delete(const quorl::diag::DiagnosticsFileApi& api) {
        error_ = L"stale";
        return quorl::diag::DeleteDiagnosticsWith(temp_.Path(), &error_, api);
    }

    // Static because the replacement functions are plain function pointers and cannot reach the
    // fixture object. It outlives a single test, so each test that uses a failing function sets it
    // first.
    static inline DWORD fake_error_ = 0;
    // Must stand before crashes_, which the constructor initializes from it; members are built in
    // the order of their declaration.
    TempDir temp_;
    std::wstring crashes_;
    std::wstring error_;
};

TEST_F(DeleteTest, DeletesOnlyCaptureFiles) {
    for (const wchar_t* name : {L"a.json", L"a.dmp", L"a.log", L"b.writing", L"retention.lock", L"notes.txt"}) {
        ASSERT_TRUE(quorl::test::WriteBytes(crashes_ + L"\\" + name, "x"));
    }
    // A folder with a record's name is left alone and does not count as a failure here, whereas
    // the export reports such a folder as an error.
    ASSERT_TRUE(quorl::test::MakeFolders(crashes_ + L"\\folder.json"));
    ASSERT_TRUE(MakeFile(temp_.Path(), L"Diagnostics\\Runtime\\app-1.jsonl", "x"));
    EXPECT_TRUE(quorl::diag::DeleteDiagnostics(temp_.Path(), &error_));
    EXPECT_EQ(error_, L"");
    EXPECT_EQ(FolderNames(crashes_),
              (std::set<std::wstring>{L"b.writing", L"retention.lock", L"notes.txt", L"folder.json\\"}));
    EXPECT_TRUE(quorl::test::FileExists(temp_.Child(L"Diagnostics\\Runtime\\app-1.jsonl")));
}

TEST_F(DeleteTest, NothingToDeleteIsSuccess) {
    TempDir empty;
    std::wstring error = L"stale";
    EXPECT_TRUE(quorl::diag::DeleteDiagnostics(empty.Path(), &error)) << "no Crashes folder";
    EXPECT_EQ(error, L"");
    // The pointer to the error text is optional, and a null pointer is accepted.
    EXPECT_TRUE(quorl::diag::DeleteDiagnostics(temp_.Path(), nullptr)) << "an empty Crashes folder";
}

TEST_F(DeleteTest, FailuresOfEveryQueryAreReportedWithTheirCode) {
    const quorl::diag::DiagnosticsFileApi system = quorl::diag::SystemDiagnosticsFileApi();
    struct Case {
        const char* name;
        quorl::diag::DiagnosticsFileApi api;
        DWORD error;
        bool result;
        const wchar_t* text;
    };
    // Each row replaces one call and keeps the two real ones. Code 3 from the attributes and 18,
    // no more files, from the listing mean that there is nothing to delete and count as success.
    // The junction row sets no error at all, so its 5 is chosen by the deletion code itself.
    const std::vector<Case> cases = {
        {"attributes: access denied", {&FailingAttributes, system.find_first_file, system.find_next_file}, 5, false,
         L"Some diagnostics files could not be deleted. (5)"},
        {"attributes: path not found", {&FailingAttributes, system.find_first_file, system.find_next_file}, 3, true,
         L""},
        {"Crashes is a junction", {&JunctionAttributes, system.find_first_file, system.find_next_file}, 0, false,
         L"Some diagnostics files could not be deleted. (5)"},
        {"listing: no more files", {system.get_file_attributes, &FailingFindFirst, system.find_next_file}, 18, true,
         L""},
        {"listing: device not ready", {system.get_file_attributes, &FailingFindFirst, system.find_next_file}, 21,
         false, L"Some diagnostics files could not be deleted. (21)"},
        {"next entry: network error", {system.get_file_attributes, system.find_first_file, &FailingFindNext}, 59,
         false, L"Some diagnostics files could not be deleted. (59)"},
    };
    for (const Case& c : cases) {
        // Set before the call, because the replacement functions read it at the moment they are
        // called.
        fake_error_ = c.error;
        EXPECT_EQ(Delete(c.api), c.result) << c.name;
        EXPECT_EQ(error_, c.text) << c.name;
    }
}

TEST_F(DeleteTest, AFileThatCannotBeDeletedFailsButTheRestGo) {
    for (const wchar_t* name : {L"a.json", L"b.json", L"c.dmp"}) {
        ASSERT_TRUE(quorl::test::WriteBytes(crashes_ + L"\\" + name, "x"));
    }
    // Held open without delete sharing, as a capture being written would be.
    quorl::common::UniqueFile held(CreateFileW((crashes_ + L"\\b.json").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // Without this handle all three deletions would succeed and the test would check nothing.
    ASSERT_TRUE(held);
    EXPECT_FALSE(Delete(quorl::diag::SystemDiagnosticsFileApi()));
    // 32 is the sharing violation caused by the open handle.
    EXPECT_EQ(error_, L"Some diagnostics files could not be deleted. (32)");
    // Read while the file is still held. That c.dmp is gone as well as a.json shows that a failure
    // does not end the run.
    EXPECT_EQ(FolderNames(crashes_), (std::set<std::wstring>{L"b.json"}));
}

TEST_F(DeleteTest, ReasonIsLocalized) {
    fake_error_ = 5;
    const quorl::diag::DiagnosticsFileApi system = quorl::diag::SystemDiagnosticsFileApi();
    quorl::ui::InitUiLanguage(nullptr, L"zh-CN");
    EXPECT_FALSE(Delete({&FailingAttributes, system.find_first_file, system.find_next_file}));
    // English is restored before the text is compared. The comparison is not affected, as error_
    // was filled in during the call.
    quorl::ui::InitUiLanguage(nullptr, L"en-US");
    // Only the sentence is translated; the code in parentheses follows it in the same form as in
    // English.
    EXPECT_EQ(error_, L"部分诊断文件无法删除。 (5)");
}

// ---- The index host's switch ----------------------------------------------------------------

TEST_F(ExportTest, ExportSwitchChecksItsArgumentsBeforeTheElevation) {
    struct Case {
        const char* name;
        std::vector<std::wstring> arguments;
        bool elevated;
        int exit_code;
    };
    const std::wstring out = options_.destination;
    // 87 stands for invalid arguments, 740 for a missing elevation and 29 for a failed export. A
    // malformed line gives 87 in both states, so the arguments are judged first. The near miss
    // --include-dump is an error and not an export without dumps.
    const std::vector<Case> cases = {
        {"no arguments, not elevated", {}, false, 87},
        {"switch alone, not elevated", {L"--export-diagnostics"}, false, 87},
        {"other switch, not elevated", {L"--export", out}, false, 87},
        {"unknown third argument, not elevated", {L"--export-diagnostics", out, L"--include-dump"}, false, 87},
        {"four arguments, not elevated", {L"--export-diagnostics", out, L"--include-dumps", L"x"}, false, 87},
        {"well-formed, not elevated", {L"--export-diagnostics", out}, false, 740},
        {"well-formed with dumps, not elevated", {L"--export-diagnostics", out, L"--include-dumps"}, false, 740},
        {"no arguments, elevated", {}, true, 87},
        {"switch alone, elevated", {L"--export-diagnostics"}, true, 87},
        {"other switch, elevated", {L"--export", out}, true, 87},
        {"unknown third argument, elevated", {L"--export-diagnostics", out, L"--include-dump"}, true, 87},
        {"four arguments, elevated", {L"--export-diagnostics", out, L"--include-dumps", L"x"}, true, 87},
        {"destination missing, elevated", {L"--export-diagnostics", temp_.Child(L"nowhere")}, true, 29},
    };
    // Gives the source a log worth exporting, so that an export started by mistake would leave
    // files in the destination.
    AddSource(L"Runtime\\index-service-4.jsonl", "{\"event\":\"a\"}\n");
    for (const Case& c : cases) {
        EXPECT_EQ(quorl::diag::RunExportDiagnosticsSwitchAs(options_.source_root, c.arguments, c.elevated), c.exit_code)
            << c.name;
    }
    // No elevated row names a usable destination, so the folder has to stay empty through the
    // whole table.
    EXPECT_EQ(FolderNames(out), std::set<std::wstring>{});
    // The switch of the program answers a malformed command line the same way, elevated or not.
    EXPECT_EQ(quorl::diag::RunExportDiagnosticsSwitchFrom(options_.source_root, {L"--export", out}), 87);
    EXPECT_EQ(quorl::diag::RunExportDiagnosticsSwitchFrom(options_.source_root, {}), 87);
    EXPECT_EQ(FolderNames(out), std::set<std::wstring>{});
}

TEST_F(ExportTest, ExportSwitchExportsDumpsOnlyWhenAsked) {
    // This entry point asks for the real elevation of the process instead of taking it as an
    // argument, so in a plain process each call would end with 740.
    if (!quorl::diag::IsProcessElevated()) GTEST_SKIP() << "the switch needs an elevated process";
    AddSource(L"Runtime\\index-service-4.jsonl", "{\"event\":\"a\"}\n");
    AddSource(L"Crashes\\c.dmp", "dump");
    // Lies in the source root beside Diagnostics, not in it. Its version 4 is looked for in the
    // report below.
    ASSERT_TRUE(quorl::test::WriteBytes(options_.source_root + L"\\index-config.json", "{\"version\":4}"));

    EXPECT_EQ(quorl::diag::RunExportDiagnosticsSwitchFrom(options_.source_root,
                                                          {L"--export-diagnostics", options_.destination}),
              0);
    EXPECT_FALSE(quorl::test::FileExists(Out(L"Crashes")));
    EXPECT_EQ(ManifestValue(Manifest(), "includes_dumps"), "false");
    const std::string report = ReadText(Out(L"support-report.json"));
    // The switch exports without asking about the service, the drives or the binaries, and the
    // report says so with a marker and empty lists instead of leaving the members out.
    EXPECT_NE(report.find("\"service\":{\"not_collected\":true},\"fixed_drives\":[],\"binaries\":[],"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\"configuration\":{\"read_error\":0,\"available\":true,\"version\":4,"), std::string::npos);

    TempDir with_dumps;
    // The destination carries a final backslash here, which the switch has to accept.
    EXPECT_EQ(quorl::diag::RunExportDiagnosticsSwitchFrom(
                  options_.source_root, {L"--export-diagnostics", with_dumps.Path() + L"\\", L"--include-dumps"}),
              0);
    EXPECT_EQ(ReadText(with_dumps.Child(L"Crashes\\c.dmp")), "dump");
    EXPECT_EQ(ManifestValue(ReadText(with_dumps.Child(L"diagnostics-manifest.json")), "includes_dumps"), "true");

    // A destination that is not empty fails the export, and the host says so by its exit code.
    EXPECT_EQ(quorl::diag::RunExportDiagnosticsSwitchFrom(options_.source_root,
                                                          {L"--export-diagnostics", with_dumps.Path()}),
              29);
}

}  // namespace

namespace {

// The same folder reached under a second name: under Wine through drive Z:, which maps the whole
// Unix file system; on Windows through a substituted drive letter.
class AliasedFolder {
public:
    // Leaves path_ empty when no alias can be made, and the test skips itself on that. A
    // constructor cannot return a result, and a missing alias says nothing about the code under
    // test.
    explicit AliasedFolder(const std::wstring& folder) {
        if (quorl::test::IsRunningUnderWine()) {
            using UnixName = char*(CDECL*)(LPCWSTR);
            // Looked up at run time because only Wine's kernel32 exports this function; linking to
            // it would keep the program from starting on Windows.
            const auto unix_name = reinterpret_cast<UnixName>(
                reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
            if (!unix_name) return;
            char* name = unix_name(folder.c_str());
            if (!name) return;
            // Turns each slash into a backslash behind the drive: /tmp/x/dest becomes
            // Z:\\tmp\\x\\dest.
            path_ = L"Z:";
            for (const char* c = name; *c; ++c) path_ += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
            // The name was allocated for the caller on the process heap and has to be given back
            // there.
            HeapFree(GetProcessHeap(), 0, name);
            return;
        }
        // Tries the letters from Q down to H and takes the first without a root, meaning that
        // nothing is mapped to it. The loop ends with that letter even if the definition fails.
        for (wchar_t letter = L'Q'; letter >= L'H'; --letter) {
            const wchar_t drive[] = {letter, L':', L'\0'};
            if (GetDriveTypeW((std::wstring(drive) + L"\\").c_str()) != DRIVE_NO_ROOT_DIR) continue;
            if (DefineDosDeviceW(0, drive, folder.c_str())) {
                // Set only after the definition succeeded, so the destructor does not remove a
                // mapping that belongs to something else.
                drive_ = drive;
                path_ = drive_ + L"\\";
            }
            return;
        }
    }
    ~AliasedFolder() {
        // A drive mapping is not tied to the process and would otherwise stay behind, pointing to
        // a deleted folder. Under Wine drive_ is empty and nothing has to be undone.
        if (!drive_.empty()) DefineDosDeviceW(DDD_REMOVE_DEFINITION, drive_.c_str(), nullptr);
    }
    // A copy would remove the same drive letter a second time.
    AliasedFolder(const AliasedFolder&) = delete;
    AliasedFolder& operator=(const AliasedFolder&) = delete;

    // Empty when no second name could be made.
    const std::wstring& Path() const { return path_; }

private:
    // The letter with its colon, such as Q:, without the backslash that path_ has after it,
    // because defining and removing a mapping takes this form.
    std::wstring drive_;
    std::wstring path_;
};

TEST(PinVerifiedDirectory, FolderReachedUnderAnotherNameIsRefused) {
    TempDir temp;
    const std::wstring folder = temp.Child(L"dest");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    // Declared after the temporary folder and so destroyed before it: the drive letter goes while
    // its target still exists.
    const AliasedFolder alias(folder);
    if (alias.Path().empty()) GTEST_SKIP() << "no second name for the folder could be made";
    // Makes sure that the alias really leads to a folder, so that the refusal below comes from the
    // comparison of names and not from a broken path.
    ASSERT_EQ(GetFileAttributesW(alias.Path().c_str()) & FILE_ATTRIBUTE_DIRECTORY,
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));

    // The plain chain pin sees only folders; the final path shows where the writes would land.
    PinnedHandles handles;
    EXPECT_EQ(quorl::diag::PinDirectoryChain(handles, alias.Path()), 0u);
    EXPECT_EQ(quorl::diag::PinVerifiedDirectory(handles, alias.Path()), 5u);
    // The same folder under its own name is accepted, with the handles of the earlier calls still
    // held. The refusal was due to the name alone.
    EXPECT_EQ(quorl::diag::PinVerifiedDirectory(handles, folder), 0u);
    handles.clear();

    // The rest goes through the switch, which refuses a process without elevation; the checks
    // above have already run in either case.
    if (!quorl::diag::IsProcessElevated()) return;
    TempDir source;
    ASSERT_TRUE(MakeFile(source.Path(), L"Diagnostics\\Crashes\\c.dmp", "dump"));
    // A crash file exists and dumps are asked for, so there is something that would be written.
    // The refused destination turns this into exit code 29.
    EXPECT_EQ(quorl::diag::RunExportDiagnosticsSwitchFrom(source.Path(),
                                                          {L"--export-diagnostics", alias.Path(), L"--include-dumps"}),
              29);
    EXPECT_EQ(FolderNames(folder), std::set<std::wstring>{}) << "nothing is written through the second name";
}

}  // namespace
