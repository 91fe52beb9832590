/*
 * Checks the support report of the diagnostics export: the JSON in support-report.json and the
 * plain text in summary.txt that WriteSupportReport puts into a destination folder. The fixture
 * owns a temporary folder and the export options; a test lays runtime event files or program files
 * into place, runs Report() and compares the returned JSON or the summary with exact text. The
 * writer refuses to replace files, so a destination serves for one successful report, and a test
 * that needs several moves to a fresh folder. Tests outside the fixture call the helpers for
 * hashing, version text and file access directly.
 */
#include "core/support_report.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "common/json.h"
#include "common/unique_handle.h"
#include "core/event_filter.h"
#include "tests/core/diagnostics_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"

#include <regex>
#include <string>
#include <vector>

namespace {

using quorl::diag::ExportOptions;
using quorl::diag::RuntimeLogState;
using quorl::diag::WriteSupportReport;
using quorl::test::MakeFile;
using quorl::test::ReadText;
using quorl::test::TempDir;

constexpr char kLimitations[] =
    R"("limitations":["Missing events do not establish success.","Other processes are not synchronously flushed.",)"
    R"("Events are bounded by retention and may be incomplete."]})";

// One runtime event line as the log writes it, with the given members after "event".
std::string EventLine(const std::string& utc, const std::string& event, const std::string& rest,
                      const std::string& component = "app") {
    // The rest is pasted in raw after the component, so it has to be empty or begin with a comma.
    std::string line = "{\"event\":\"" + event + "\"";
    if (!utc.empty()) line += ",\"utc\":\"" + utc + "\"";
    line += ",\"component\":\"" + component + "\"" + rest + "}";
    return line;
}

// Each test gets an empty destination named User in its own temporary folder. Runtime files go
// below the destination, where the report reads them; configurations and programs go beside it.
class SupportReportTest : public ::testing::Test {
protected:
    SupportReportTest() {
        options_.destination = temp_.Child(L"User");
        CreateDirectoryW(options_.destination.c_str(), nullptr);
    }

    // The ASSERT returns from this helper only, so after a failed write the test is marked as
    // failed but goes on. A test that changes the destination has to do so before calling this.
    void AddRuntimeFile(const std::wstring& name, const std::string& bytes) {
        ASSERT_TRUE(MakeFile(options_.destination, L"Runtime\\" + name, bytes));
    }

    // Writes the report and returns its JSON text.
    std::string Report(bool copy_complete = true, bool flush_completed = true, RuntimeLogState state = {}) {
        std::wstring error = L"stale";
        // A fatal ASSERT does not compile in a function that returns a value, so a failure is
        // recorded and the read below still runs.
        EXPECT_TRUE(WriteSupportReport(options_, copy_complete, flush_completed, state, &error)) << error.size();
        return ReadText(options_.destination + L"\\support-report.json");
    }

    // Reads what the last Report() left in the current destination, so it has to be called after
    // it.
    std::string Summary() { return ReadText(options_.destination + L"\\summary.txt"); }

    // The value text of a top-level member of the report.
    static std::string Member(const std::string& json, const wchar_t* key, wchar_t bracket) {
        // The look-up works on wide text, so the JSON is widened first and the value narrowed
        // again. The bracket selects an object or an array, and the returned text includes its
        // brackets.
        const std::wstring wide = quorl::diag::Utf8ToWide(json);
        return quorl::diag::NarrowAscii(quorl::JsonFindBracketed(wide, key, bracket));
    }

    TempDir temp_;
    ExportOptions options_;
};

// Pins the member order as exact text. With default options no service, drive or program file is
// queried, and the absent Runtime folder counts as zero records instead of an error.
TEST_F(SupportReportTest, MembersStandInTheirOrderWithNothingCollected) {
    RuntimeLogState state;
    state.enabled = true;
    // Five different numbers, so that two counters written in each other's place change the text.
    // The summary repeats only 6 for dropped events and 4 for write errors.
    state.initialization_error = 3;
    state.write_errors = 4;
    state.last_write_error = 5;
    state.dropped_events = 6;
    state.pending_events = 7;
    EXPECT_EQ(Report(false, false, state),
              std::string(R"({"schema":2,"version":"1.0.56","copy_complete":false,)"
                          R"("live_logger_scope":"exporting_process_only","flush_completed":false,)"
                          R"("logger":{"enabled":true,"initialization_error":3,"write_errors":4,"last_write_error":5,)"
                          R"("dropped_events":6,"pending_events":7},)"
                          R"("configuration":{"read_error":0,"available":false},"service":{"not_collected":true},)"
                          R"("fixed_drives":[],"binaries":[],"recent_failures":[],"failure_patterns":0,)"
                          R"("runtime_records":0,"evidence_available":false,)") +
                  kLimitations + "\n");
    EXPECT_EQ(Summary(),
              "Quorl support report\r\n\r\n"
              "Files copied: partial\r\n"
              "Runtime records: 0\r\n"
              "Failure patterns: 0\r\n"
              "Exporter logger enabled: yes\r\n"
              "Exporter flush completed: no\r\n"
              "Dropped events: 6\r\n"
              "Write errors: 4\r\n"
              "\r\n"
              "See support-report.json and diagnostics-manifest.json for phases, error codes, binary hashes and "
              "missing files.\r\n"
              "A successful copy does not mean complete diagnostic coverage. Other processes may have pending "
              "events.\r\n"
              "WARNING: no readable runtime events were exported. Reproduce after checking logging availability.\r\n");
}

// Two kinds of failure are kept apart: read_error holds the Win32 code when the file cannot be
// read, while readable content that is not exactly one valid JSON object gives 0 with available
// false. Once available is true, the members are all present, with null or 0 where the
// configuration has no usable value.
TEST_F(SupportReportTest, IndexConfigurationBlock) {
    struct Case {
        const char* name;
        const char* content;  // null: no file
        const char* expected;
    };
    // The path d:\Index has 8 characters, and its lower-case drive comes back as 68, the code of a
    // capital D. The UNC path has 14 characters and no drive letter, hence null. The block gives
    // the length and drive of the path but not its text.
    const std::vector<Case> cases = {
        {"no file", nullptr, R"({"read_error":2,"available":false})"},
        {"array", "[1,2]", R"({"read_error":0,"available":false})"},
        {"second value after the object", "{\"version\":1} {}", R"({"read_error":0,"available":false})"},
        {"invalid UTF-8", "{\"index_path\":\"\xFF\"}", R"({"read_error":0,"available":false})"},
        {"empty object", "{}",
         R"({"read_error":0,"available":true,"version":null,"generation":null,"excluded_volume_count":0,)"
         R"("excluded_path_count":0,"index_path_chars":0,"index_drive":null})"},
        {"full configuration",
         "\xEF\xBB\xBF{\n \"version\": 3, \"generation\": -12, \"index_path\": \"d:\\\\Index\",\n"
         " \"excluded_volume_ids\": [\"a\", \"b\"], \"excluded_paths\": [\"C:\\\\x\"] }\n",
         R"({"read_error":0,"available":true,"version":3,"generation":-12,"excluded_volume_count":2,)"
         R"("excluded_path_count":1,"index_path_chars":8,"index_drive":68})"},
        {"UNC index path", R"({"index_path":"\\\\server\\share"})",
         R"({"read_error":0,"available":true,"version":null,"generation":null,"excluded_volume_count":0,)"
         R"("excluded_path_count":0,"index_path_chars":14,"index_drive":null})"},
        {"numbers that are not integers", R"({"version":"3","generation":1.5,"index_path":7})",
         R"({"read_error":0,"available":true,"version":null,"generation":null,"excluded_volume_count":0,)"
         R"("excluded_path_count":0,"index_path_chars":0,"index_drive":null})"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The number runs along with the case index, so config-5.json holds the content of
        // cases[5], on which the last check relies.
        const std::wstring path = temp_.Child(L"config-" + std::to_wstring(n++) + L".json");
        if (c.content) {
            ASSERT_TRUE(quorl::test::WriteBytes(path, c.content)) << c.name;
        }
        EXPECT_EQ(quorl::diag::IndexConfigurationJson(path), c.expected) << c.name;
    }
    // An empty path is not a failed read: the error stays 0, where a path without a file gives 2,
    // ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(quorl::diag::IndexConfigurationJson(L""), R"({"read_error":0,"available":false})");

    // The block sits in the report under "configuration".
    options_.index_config_path = temp_.Child(L"config-5.json");
    EXPECT_EQ(Member(Report(), L"configuration", L'{'), cases[5].expected);
}

TEST_F(SupportReportTest, ProgramFilesAreHashedAndMissingOnesNamed) {
    const std::wstring programs = temp_.Child(L"programs");
    ASSERT_TRUE(MakeFile(programs, L"quorl.exe", "abc"));
    // A folder under a program's name exists but does not open as a file, which gives 5,
    // ERROR_ACCESS_DENIED, instead of the 2 of an absent name.
    ASSERT_TRUE(quorl::test::MakeFolders(programs + L"\\Quorl.Preview.exe"));
    options_.program_folder = programs;
    // The names and their order are fixed, and a program that cannot be read still gets its
    // element. The digest is the SHA-256 of the three bytes abc; such a file has no version
    // resource, so file_version is empty although read_error is 0.
    EXPECT_EQ(Member(Report(), L"binaries", L'['),
              R"([{"name":"quorl.exe","read_error":0,)"
              R"("sha256":"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad","file_version":""},)"
              R"({"name":"Quorl.Index.exe","read_error":2,"sha256":"","file_version":""},)"
              R"({"name":"Quorl.Preview.exe","read_error":5,"sha256":"","file_version":""},)"
              R"({"name":"Quorl.Document.exe","read_error":2,"sha256":"","file_version":""},)"
              R"({"name":"quorl_shell.exe","read_error":2,"sha256":"","file_version":""}])");
}

TEST(SupportReportPieces, Sha256OfKnownInputs) {
    EXPECT_EQ(quorl::diag::Sha256Hex("", 0), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // These 56 bytes no longer fit one 64-byte block: with the 0x80 byte and the 8-byte length the
    // padded message needs 65 bytes, so the padding spills into a second block.
    const std::string two_blocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ(quorl::diag::Sha256Hex(two_blocks.data(), two_blocks.size()),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(SupportReportPieces, FileVersionOfASystemLibrary) {
    wchar_t system[MAX_PATH];
    ASSERT_NE(GetSystemDirectoryW(system, MAX_PATH), 0u);
    const std::string version = quorl::diag::FileVersionText(std::wstring(system) + L"\\kernel32.dll");
    // The numbers depend on the system, so only the shape of four dotted numbers is checked;
    // regex_match has to cover the whole text.
    EXPECT_TRUE(std::regex_match(version, std::regex(R"(\d+\.\d+\.\d+\.\d+)"))) << version;
    EXPECT_EQ(quorl::diag::FileVersionText(L"C:\\no\\such\\file.exe"), "");
}

TEST(SupportReportPieces, ReadFileBytesRefusesWhatItMustNotRead) {
    TempDir temp;
    // The variables are reused from call to call, so the checks also show that the function sets
    // both itself: bytes is emptied on failure, and error returns to 0 on success.
    std::string bytes = "stale";
    uint32_t error = 0;
    EXPECT_FALSE(quorl::diag::ReadFileBytes(temp.Child(L"missing"), bytes, error));
    EXPECT_EQ(error, 2u);
    EXPECT_EQ(bytes, "");
    // A folder does not even open as a file.
    EXPECT_FALSE(quorl::diag::ReadFileBytes(temp.Path(), bytes, error));
    EXPECT_EQ(error, 5u) << "a folder";
    // Size alone is the reason for this refusal, reported as 13, ERROR_INVALID_DATA.
    ASSERT_TRUE(quorl::test::MakeSizedFile(temp.Child(L"big"), quorl::diag::kMaxReportFileBytes + 1));
    EXPECT_FALSE(quorl::diag::ReadFileBytes(temp.Child(L"big"), bytes, error));
    EXPECT_EQ(error, 13u) << "a file over 64 MiB";
    ASSERT_TRUE(quorl::test::WriteBytes(temp.Child(L"small"), "xyz"));
    EXPECT_TRUE(quorl::diag::ReadFileBytes(temp.Child(L"small"), bytes, error));
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(bytes, "xyz");
}

TEST(SupportReportPieces, WriteNewFileNeverReplaces) {
    TempDir temp;
    const std::wstring path = temp.Child(L"f.txt");
    EXPECT_TRUE(quorl::diag::WriteNewFile(path, "first"));
    EXPECT_FALSE(quorl::diag::WriteNewFile(path, "second"));
    EXPECT_EQ(ReadText(path), "first");
}

using quorl::common::UniqueServiceHandle;

// Wine has no "QuorlIndex" service, and neither has a machine without the program installed: the
// report then carries the query error and null state fields.
TEST_F(SupportReportTest, MissingIndexServiceGivesQueryErrorAndNulls) {
    UniqueServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    ASSERT_TRUE(manager) << GetLastError();
    UniqueServiceHandle service(OpenServiceW(manager.Get(), L"QuorlIndex", SERVICE_QUERY_STATUS));
    // With the service installed the block would hold the live state of that machine, which no
    // fixed text can match.
    if (service) GTEST_SKIP() << "a QuorlIndex service is installed on this machine";
    // The error code is only good right after the failed OpenServiceW, so no other system call may
    // come in between. The check rules out other causes, such as lack of access, that would not
    // lead to the 1060 expected below.
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));

    options_.collect_system_info = true;
    EXPECT_EQ(Member(Report(), L"service", L'{'), R"({"query_error":1060,"state":null,"pid":null,"exit_code":null})");
}

// Drives differ between machines, so the shape of the array is matched instead of its text, and an
// empty array passes too.
TEST_F(SupportReportTest, FixedDrivesWhenCollected) {
    options_.collect_system_info = true;
    const std::string drives = Member(Report(), L"fixed_drives", L'[');
    // The drive is the character code of its letter, 65 for A to 90 for Z. The two branches tie
    // the sizes to the error: code 0 comes with two numbers, another code with two nulls.
    const std::string element =
        R"(\{"drive":(6[5-9]|[78][0-9]|90),"space_error":(0,"total_bytes":\d+,"free_bytes":\d+|[1-9]\d*,)"
        R"("total_bytes":null,"free_bytes":null),"ntfs":(true|false|null)\})";
    EXPECT_TRUE(std::regex_match(drives, std::regex("\\[(" + element + "(," + element + ")*)?\\]"))) << drives;
    if (GetDriveTypeW(L"C:\\") == DRIVE_FIXED) {
        EXPECT_NE(drives.find(R"({"drive":67,"space_error":0,"total_bytes":)"), std::string::npos) << drives;
    }
}

// 1223 is ERROR_CANCELLED and 995 is ERROR_OPERATION_ABORTED; neither makes a failure, and nor do
// the zero codes of the third record. The three still count as runtime records, while the line
// that is not JSON and the empty line do not.
TEST_F(SupportReportTest, CancelledCodesAreNoFailures) {
    AddRuntimeFile(L"app-1.jsonl",
                   EventLine("2026-01-01T00:00:01.000Z", "copy", R"(,"severity":0,"data":{"error":1223})") + "\n" +
                       EventLine("2026-01-01T00:00:02.000Z", "copy", R"(,"severity":0,"data":{"error":995})") +
                       "\n" + EventLine("2026-01-01T00:00:03.000Z", "copy", R"(,"data":{"error":0,"hresult":0})") +
                       "\nnot json\n\n");
    std::string json = Report();
    EXPECT_NE(json.find(R"("recent_failures":[],"failure_patterns":0,"runtime_records":3,"evidence_available":true)"),
              std::string::npos)
        << json;
}

// Level error or a numeric severity of 2 is enough by itself, even beside a cancelled code.
// Without them it takes an error, last_error or hresult inside data.
TEST_F(SupportReportTest, WhatMakesARecordAFailure) {
    struct Case {
        const char* name;
        std::string rest;
        bool failure;
    };
    const std::vector<Case> cases = {
        {"level error with a cancelled code", R"(,"level":"error","data":{"error":1223})", true},
        {"severity 2", R"(,"severity":2)", true},
        {"severity 1", R"(,"severity":1)", false},
        {"severity as a string", R"(,"severity":"2")", false},
        {"data error", R"(,"data":{"error":5})", true},
        {"data last_error", R"(,"data":{"last_error":87})", true},
        {"data hresult", R"(,"data":{"hresult":2147500037})", true},
        {"data code alone", R"(,"data":{"code":5})", false},
        {"top-level error is not data", R"(,"error":5)", false},
        {"level warning", R"(,"level":"warning")", false},
    };
    for (const Case& c : cases) {
        TempDir temp;
        ExportOptions options;
        options.destination = temp.Path();
        ASSERT_TRUE(MakeFile(temp.Path(), L"Runtime\\app-1.jsonl", EventLine("2026-01-01T00:00:00.000Z", "e", c.rest)));
        ASSERT_TRUE(WriteSupportReport(options, true, true, {}, nullptr)) << c.name;
        const std::string json = ReadText(temp.Child(L"support-report.json"));
        EXPECT_NE(json.find(c.failure ? "\"failure_patterns\":1," : "\"failure_patterns\":0,"), std::string::npos)
            << c.name << ": " << json;
        // A record that is no failure must still be counted; otherwise a line that was never
        // parsed would pass for the expected zero patterns.
        EXPECT_NE(json.find("\"runtime_records\":1,"), std::string::npos) << c.name;
    }
}

TEST_F(SupportReportTest, PatternsAreKeyedByComponentEventAndErrorFields) {
    // Severity 2 makes each record a failure, so the count depends on the key alone. The six
    // records give five patterns, the same code from index-service a sixth and under event f a
    // seventh, out of 8 records. B to E carry the same value 2, so the field name has to be part
    // of the key.
    std::string lines;
    const char* records[] = {
        R"(,"severity":2,"data":{"code":1,"other":1})",  // pattern A
        R"(,"severity":2,"data":{"code":1,"other":2})",  // A: "other" is not part of the key
        R"(,"severity":2,"data":{"code":2})",            // B
        R"(,"severity":2,"data":{"reason":2})",          // C
        R"(,"severity":2,"data":{"win32_error":2})",     // D
        R"(,"severity":2,"data":{"hr":2})",              // E
    };
    for (const char* rest : records) lines += EventLine("2026-01-01T00:00:00.000Z", "e", rest) + "\n";
    lines += EventLine("2026-01-01T00:00:00.000Z", "e", R"(,"severity":2,"data":{"code":1})", "index-service") + "\n";
    lines += EventLine("2026-01-01T00:00:00.000Z", "f", R"(,"severity":2,"data":{"code":1})") + "\n";
    AddRuntimeFile(L"app-1.jsonl", lines);
    const std::string json = Report();
    EXPECT_NE(json.find("\"failure_patterns\":7,\"runtime_records\":8,"), std::string::npos) << json;
}

// The result is the larger of two numbers: the count of plain records, and the sum over the files
// of the highest occurrences in each. The three blocks give max(3, 7) = 7, max(3, 5 + 7) = 12 and
// max(3, 2) = 3.
TEST_F(SupportReportTest, EvidenceCountsTheLargestOccurrencesPerFile) {
    const std::string plain = EventLine("2026-01-01T00:00:01.000Z", "preview_handler_failure",
                                        R"(,"severity":2,"data":{"hresult":2147500037})");
    // The count doubles as the second of the time stamp, so it has to be a single digit, and a
    // higher count is also a newer record.
    const auto evidence = [](const char* kind, int occurrences) {
        return EventLine("2026-01-01T00:00:0" + std::to_string(occurrences) + ".000Z", "preview_handler_failure",
                         std::string(",\"evidence\":\"") + kind + "\",\"occurrences\":" + std::to_string(occurrences) +
                             R"(,"severity":2,"data":{"hresult":2147500037})");
    };
    {
        SCOPED_TRACE("evidence in one file");
        AddRuntimeFile(L"app-1.jsonl", plain + "\n" + plain + "\n" + plain + "\n");
        AddRuntimeFile(L"app-1.critical.jsonl", evidence("first", 5) + "\n" + evidence("last", 7) + "\n");
        const std::string json = Report();
        EXPECT_NE(json.find(R"("recent_failures":[{"occurrences":7,"last":)"), std::string::npos) << json;
        // The time is that of the newest record, the evidence at second 7. Evidence and plain
        // records share one pattern, as the two extra members are not part of the key.
        EXPECT_NE(Summary().find("  2026-01-01T00:00:07.000Z  app/preview_handler_failure  error=2147500037  x7\r\n"),
                  std::string::npos)
            << Summary();
    }
    {
        SCOPED_TRACE("evidence over two files");
        TempDir temp;
        options_.destination = temp.Path();
        AddRuntimeFile(L"app-1.jsonl", plain + "\n" + plain + "\n" + plain + "\n");
        AddRuntimeFile(L"app-1.critical.jsonl", evidence("first", 5) + "\n");
        AddRuntimeFile(L"app-2.critical.jsonl", evidence("first", 7) + "\n");
        EXPECT_NE(Report().find(R"("recent_failures":[{"occurrences":12,"last":)"), std::string::npos);
    }
    {
        SCOPED_TRACE("plain records outnumber the evidence");
        TempDir temp;
        options_.destination = temp.Path();
        AddRuntimeFile(L"app-1.jsonl", plain + "\n" + plain + "\n" + plain + "\n");
        AddRuntimeFile(L"app-1.critical.jsonl", evidence("first", 2) + "\n");
        EXPECT_NE(Report().find(R"("recent_failures":[{"occurrences":3,"last":)"), std::string::npos);
    }
}

// The newest record stands in the middle of the file, so keeping simply the first or the last line
// read would not pass.
TEST_F(SupportReportTest, NewestRecordOfAPatternIsKeptWithoutItsLineBreak) {
    const std::string older = EventLine("2026-01-01T00:00:01.000Z", "e", R"(,"severity":2,"seq":1)");
    const std::string newest = EventLine("2026-01-01T00:00:09.000Z", "e", R"(,"severity":2,"seq":2)");
    const std::string oldest = EventLine("2026-01-01T00:00:00.000Z", "e", R"(,"severity":2,"seq":3)");
    // Two lines end in CRLF and the last one has no line break; the brackets expected straight
    // after the record show that no break is carried into the JSON.
    AddRuntimeFile(L"app-1.jsonl", older + "\r\n" + newest + "\r\n" + oldest);
    EXPECT_NE(Report().find("\"recent_failures\":[{\"occurrences\":3,\"last\":" + newest + "}]"), std::string::npos);
}

// The JSON lists the newest 128 patterns and the summary the newest 10, while both still count the
// full 200.
TEST_F(SupportReportTest, ManyPatternsAreCutNewestFirst) {
    std::string lines;
    // Record i lies i seconds after midnight and has code i, so the code tells the age: 199 falls
    // on 00:03:19, and the newest 128 run from 199 down to 72.
    for (int i = 0; i < 200; ++i) {
        char utc[32];
        std::snprintf(utc, sizeof(utc), "2026-01-01T00:%02d:%02d.000Z", i / 60, i % 60);
        lines += EventLine(utc, "e", ",\"severity\":2,\"data\":{\"code\":" + std::to_string(i) + "}") + "\n";
    }
    AddRuntimeFile(L"app-1.jsonl", lines);
    const std::string json = Report();
    EXPECT_EQ(quorl::test::CountOf(json, "{\"occurrences\":1,\"last\":"), 128u);
    EXPECT_NE(json.find("\"failure_patterns\":200,\"runtime_records\":200,"), std::string::npos);
    // Newest first: code 199 leads, code 72 is the last one listed.
    const size_t first = json.find("\"code\":199}");
    const size_t last = json.find("\"code\":72}");
    // Both have to be found before they are compared, since npos is the largest size_t and would
    // satisfy the less-than for a code that is not listed.
    EXPECT_NE(first, std::string::npos);
    EXPECT_NE(last, std::string::npos);
    EXPECT_LT(first, last);
    EXPECT_EQ(json.find("\"code\":71}"), std::string::npos);

    const std::string summary = Summary();
    EXPECT_NE(summary.find("Failure patterns: 200\r\n"), std::string::npos);
    EXPECT_EQ(quorl::test::CountOf(summary, "  app/e  error=-  x1\r\n"), 10u);
    EXPECT_NE(summary.find("\r\nNewest failure patterns (UTC, component/event, error, occurrences):\r\n"
                           "  2026-01-01T00:03:19.000Z  app/e  error=-  x1\r\n"
                           "  2026-01-01T00:03:18.000Z  app/e  error=-  x1\r\n"),
              std::string::npos)
        << summary;
    EXPECT_EQ(summary.find("WARNING"), std::string::npos);
}

TEST_F(SupportReportTest, PatternWithoutTimeSortsLastAndShowsQuestionMark) {
    AddRuntimeFile(L"app-1.jsonl", EventLine("", "untimed", R"(,"level":"error","data":{"error":5})") + "\n" +
                                       EventLine("2026-01-01T00:00:00.000Z", "timed",
                                                 R"(,"level":"error","data":{"hresult":-2147467259})") +
                                       "\n");
    const std::string json = Report();
    // The untimed record comes first in the file, so the order here is the work of the sort. The
    // opening quote keeps the first search from matching inside the other name.
    EXPECT_LT(json.find("\"timed\""), json.find("\"untimed\""));
    EXPECT_NE(Summary().find("  2026-01-01T00:00:00.000Z  app/timed  error=-2147467259  x1\r\n"
                             "  ?  app/untimed  error=5  x1\r\n"),
              std::string::npos)
        << Summary();
}

TEST_F(SupportReportTest, ExistingFilesAreNeverReplaced) {
    {
        SCOPED_TRACE("support-report.json exists");
        ASSERT_TRUE(quorl::test::WriteBytes(options_.destination + L"\\support-report.json", "mine"));
        std::wstring error;
        // The report is written before the summary, so when it is refused no summary appears.
        EXPECT_FALSE(WriteSupportReport(options_, true, true, {}, &error));
        EXPECT_EQ(error, L"Could not write support report.");
        EXPECT_EQ(ReadText(options_.destination + L"\\support-report.json"), "mine");
        EXPECT_FALSE(quorl::test::FileExists(options_.destination + L"\\summary.txt"));
    }
    {
        SCOPED_TRACE("summary.txt exists");
        TempDir temp;
        options_.destination = temp.Path();
        ASSERT_TRUE(quorl::test::WriteBytes(temp.Child(L"summary.txt"), "mine"));
        std::wstring error;
        // Here the report is already written when the summary is refused, and it stays: a false
        // result can leave one of the two files behind.
        EXPECT_FALSE(WriteSupportReport(options_, true, true, {}, &error));
        EXPECT_EQ(error, L"Could not write support report.");
        EXPECT_EQ(ReadText(temp.Child(L"summary.txt")), "mine");
        EXPECT_NE(ReadText(temp.Child(L"support-report.json")).find("\"schema\":2"), std::string::npos);
    }
}

TEST_F(SupportReportTest, UnreadableRuntimeFolderAbandonsTheReport) {
    // A name the file system refuses makes the test of the runtime folder itself fail.
    options_.destination = temp_.Child(L"bad<name");
    std::wstring error;
    // A destination without a Runtime folder still gives a report with zero records. Here the
    // look-up fails in another way, and the call gives up while collecting, hence a message other
    // than the one for a refused write.
    EXPECT_FALSE(WriteSupportReport(options_, true, true, {}, &error));
    EXPECT_EQ(error, L"Could not collect support report.");
}

}  // namespace
