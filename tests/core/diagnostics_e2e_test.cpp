// The diagnostics services working together under Wine: the runtime log of this process writes,
// rotates and coalesces from several threads, the export command turns its files into a package
// with a manifest, a support report and an archive, and a child process that crashes over the
// same data folder leaves a capture that a later export with dumps carries into the package.

#include <windows.h>

#include <gtest/gtest.h>

#include "common/unique_handle.h"
#include "core/diagnostics_export.h"
#include "core/event_filter.h"
#include "core/runtime_log.h"
#include "tests/core/diagnostics_fixtures.h"
#include "tests/core/zip_reader.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using quorl::diag::EventField;
using quorl::test::FolderNames;
using quorl::test::ReadText;
using quorl::test::TempDir;

// The stored files of an archive, name to bytes, read strictly with the archive's own layout;
// an empty map (and a failure) when the archive does not parse.
std::map<std::string, std::string> ArchiveFiles(const std::wstring& path) {
    std::vector<quorl::test::ParsedEntry> entries;
    EXPECT_TRUE(quorl::test::ReadArchive(path, entries));
    std::map<std::string, std::string> files;
    for (quorl::test::ParsedEntry& entry : entries) files[entry.name] = std::move(entry.data);
    return files;
}

std::set<std::string> NamesOf(const std::map<std::string, std::string>& files) {
    std::set<std::string> names;
    for (const auto& [name, bytes] : files) names.insert(name);
    return names;
}

std::string Narrow(const std::wstring& text) { return quorl::diag::NarrowAscii(text); }

constexpr DWORD kChildTimeoutMs = 120000;

struct ChildRun {
    DWORD exit_code = quorl::test::kChildKilled;
    DWORD pid = 0;
};

// Runs the crash capture tests' child program (built next to this one) in the given mode over the
// data folder to its end. A child that hangs is killed and fails the test.
ChildRun RunCrashChild(const std::wstring& mode, const std::wstring& data_folder) {
    ChildRun run;
    const std::wstring command =
        L"\"" + quorl::test::SiblingProgram(L"quorl_crash_child.exe") + L"\" " + mode + L" \"" + data_folder + L"\"";
    const quorl::test::ChildResult child = quorl::test::RunChildProcess(command, kChildTimeoutMs);
    run.pid = child.pid;
    if (!child.started) {
        ADD_FAILURE() << "cannot start " << Narrow(command) << ": error " << child.start_error;
    } else if (child.timed_out) {
        ADD_FAILURE() << Narrow(mode) << ": the crash child did not end and was killed";
    } else {
        run.exit_code = child.exit_code;
    }
    return run;
}

class DiagnosticsEndToEnd : public ::testing::Test {
protected:
    void TearDown() override { quorl::diag::RuntimeLog::Instance().Stop(); }
    TempDir data_;
    TempDir package_;
    TempDir dumps_package_;
};

TEST_F(DiagnosticsEndToEnd, LogFromSeveralThreadsExportThenCrashAChildAndExportItsCapture) {
    // A small size limit makes the event file rotate many times while the threads write.
    ASSERT_TRUE(quorl::diag::StartRuntimeLog(data_.Path(), "test", {4096, 60000}));
    constexpr int kThreads = 4;
    constexpr int kSteps = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kSteps; ++i) {
                quorl::diag::RecordEvent("e2e_step", {{"thread", static_cast<uint64_t>(t)}, {"step", uint64_t(i)}}, 0);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    threads.clear();
    // The same failure from every thread coalesces into one critical entry.
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            quorl::diag::RecordEvent("e2e_failure", {{"error", 5}, {"thread", static_cast<uint64_t>(t)}}, 2);
        });
    }
    for (std::thread& thread : threads) thread.join();
    ASSERT_TRUE(quorl::diag::FlushRuntimeLog(10000));

    const std::wstring runtime = data_.Child(L"Diagnostics\\Runtime");
    const std::wstring base = L"test-" + std::to_wstring(GetCurrentProcessId());
    const std::set<std::wstring> files = {base + L".jsonl", base + L".jsonl.1", base + L".critical.jsonl"};
    ASSERT_EQ(FolderNames(runtime), files) << "rotated at 4,096 bytes";

    quorl::PackageEnvironment environment;
    environment.source_root = data_.Path();
    environment.run_index_host = [](const std::wstring&, bool) { return false; };
    std::wstring error = L"stale";
    ASSERT_TRUE(quorl::ExportDiagnosticsPackageWith(package_.Path(), false, false, error, environment));
    EXPECT_EQ(error, L"");

    // Every copy is the filtered form of its source, and the filter rejected nothing the log wrote.
    const std::string manifest = ReadText(package_.Child(L"User\\diagnostics-manifest.json"));
    uint64_t total = 0;
    for (const std::wstring& name : files) {
        const std::string source = ReadText(runtime + L"\\" + name);
        uint64_t rejected = 0;
        const std::string filtered = quorl::diag::ParseEventLine(source.data(), source.size(), rejected);
        EXPECT_EQ(rejected, 0u) << Narrow(name);
        EXPECT_EQ(ReadText(package_.Child(L"User\\Runtime\\" + name)), filtered) << Narrow(name);
        EXPECT_NE(manifest.find("{\"name\":\"Runtime/" + Narrow(name) + "\",\"bytes\":" +
                                std::to_string(filtered.size()) +
                                ",\"error_code\":0,\"rejected_lines\":0,\"status\":\"copied\"}"),
                  std::string::npos)
            << Narrow(name) << "\n"
            << manifest;
        total += filtered.size();
    }
    EXPECT_NE(manifest.find("\n  \"complete\":true,\n  \"copied_files\":3,\n  \"copied_bytes\":" +
                            std::to_string(total) + ",\n"),
              std::string::npos)
        << manifest;
    EXPECT_EQ(quorl::test::CountOf(manifest, "{\"name\":"), 3u);

    const std::string report = ReadText(package_.Child(L"User\\support-report.json"));
    EXPECT_NE(report.find("\"flush_completed\":true,\"logger\":{\"enabled\":true,\"initialization_error\":0,"
                          "\"write_errors\":0,\"last_write_error\":0,\"dropped_events\":0,"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\"recent_failures\":[{\"occurrences\":4,\"last\":{\"event\":\"e2e_failure\""),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\"failure_patterns\":1,"), std::string::npos);
    EXPECT_NE(report.find("\"evidence_available\":true,"), std::string::npos);

    const std::string summary = ReadText(package_.Child(L"User\\summary.txt"));
    EXPECT_NE(summary.find("Exporter logger enabled: yes\r\nExporter flush completed: yes\r\n"), std::string::npos);
    EXPECT_TRUE(std::regex_search(summary, std::regex(R"(\r\n  \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z  )"
                                                      R"(test/e2e_failure  error=5  x4\r\n)")))
        << summary;
    EXPECT_NE(ReadText(package_.Child(L"feedback-summary.txt")).find("User logs: exported\r\n"), std::string::npos);

    std::set<std::string> archived = {"User/diagnostics-manifest.json", "User/support-report.json",
                                      "User/summary.txt", "feedback-summary.txt"};
    for (const std::wstring& name : files) archived.insert("User/Runtime/" + Narrow(name));
    EXPECT_EQ(NamesOf(ArchiveFiles(package_.Child(L"Quorl-diagnostics.zip"))), archived);

    // A process over the same data folder crashes on purpose with an access violation. Its
    // capture is a record and a minidump, or a record and a text line when no dump could be
    // written, all under one base name that holds the child's process id. The dump is the
    // system's whole minidump, module list included, the only one of the core tests.
    const ChildRun child = RunCrashChild(L"--full-dump av", data_.Path());
    ASSERT_EQ(child.exit_code, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
    const std::wstring crashes = data_.Child(L"Diagnostics\\Crashes");
    const std::set<std::wstring> capture = FolderNames(crashes);
    ASSERT_EQ(capture.size(), 2u) << "one record and one dump or text line";
    std::wstring record;
    for (const std::wstring& name : capture) {
        if (name.ends_with(L".json")) record = name;
    }
    ASSERT_FALSE(record.empty()) << "no record among " << Narrow(*capture.begin()) << ", " << Narrow(*capture.rbegin());
    const std::wstring capture_base = record.substr(0, record.size() - 5);
    const std::set<std::wstring> with_dump = {capture_base + L".dmp", capture_base + L".json"};
    const std::set<std::wstring> with_line = {capture_base + L".json", capture_base + L".log"};
    ASSERT_TRUE(capture == with_dump || capture == with_line)
        << Narrow(*capture.begin()) << ", " << Narrow(*capture.rbegin());
    EXPECT_TRUE(std::regex_match(Narrow(capture_base), std::regex(R"(\d{8}T\d{6}\.\d{3}Z-test-.+-)" +
                                                          std::to_string(child.pid) + R"(-\d+-1)")))
        << Narrow(capture_base);
    EXPECT_NE(ReadText(crashes + L"\\" + record).find("\"exception_code\":\"0xC0000005\""), std::string::npos);
    if (capture == with_dump) {
        EXPECT_EQ(ReadText(crashes + L"\\" + capture_base + L".dmp").substr(0, 4), "MDMP");
    }

    // An export with dumps carries every file of the capture, byte for byte, into the package
    // folder, the manifest and the archive.
    ASSERT_TRUE(quorl::ExportDiagnosticsPackageWith(dumps_package_.Path(), false, true, error, environment));
    EXPECT_EQ(error, L"");
    const std::string dumps_manifest = ReadText(dumps_package_.Child(L"User\\diagnostics-manifest.json"));
    EXPECT_NE(dumps_manifest.find("\n  \"includes_dumps\":true,\n  \"complete\":true,\n"), std::string::npos)
        << dumps_manifest;
    EXPECT_EQ(FolderNames(dumps_package_.Child(L"User\\Crashes")), capture);
    const std::map<std::string, std::string> stored = ArchiveFiles(dumps_package_.Child(L"Quorl-diagnostics.zip"));
    for (const std::wstring& name : capture) {
        SCOPED_TRACE(Narrow(name));
        const std::string source = ReadText(crashes + L"\\" + name);
        ASSERT_FALSE(source.empty());
        // Compared whole but not printed: a minidump is a megabyte of binary.
        EXPECT_TRUE(ReadText(dumps_package_.Child(L"User\\Crashes\\" + name)) == source)
            << "copied bytes differ from the capture's";
        EXPECT_NE(dumps_manifest.find("{\"name\":\"Crashes/" + Narrow(name) + "\",\"bytes\":" +
                                      std::to_string(source.size()) +
                                      ",\"error_code\":0,\"rejected_lines\":0,\"status\":\"copied\"}"),
                  std::string::npos)
            << dumps_manifest;
        const auto entry = stored.find("User/Crashes/" + Narrow(name));
        ASSERT_NE(entry, stored.end()) << "not in the archive";
        EXPECT_TRUE(entry->second == source) << "archived bytes differ from the capture's";
    }
}

}  // namespace
