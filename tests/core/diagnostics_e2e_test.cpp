// The diagnostics services working together under Wine: the runtime log of this process writes,
// rotates and coalesces from several threads, and the export command turns its files into a
// package with a manifest, a support report and an archive.

#include <windows.h>

#include <gtest/gtest.h>

#include "core/diagnostics_export.h"
#include "core/event_filter.h"
#include "core/runtime_log.h"
#include "tests/core/diagnostics_fixtures.h"
#include "tests/support/temp_dir.h"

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

// The names stored in an archive, read from its central directory records.
std::set<std::string> ArchiveNames(const std::wstring& path) {
    const std::string bytes = ReadText(path);
    std::set<std::string> names;
    for (size_t at = bytes.find("PK\x01\x02"); at != std::string::npos && at + 46 <= bytes.size();
         at = bytes.find("PK\x01\x02", at + 4)) {
        const size_t length =
            static_cast<unsigned char>(bytes[at + 28]) | (static_cast<unsigned char>(bytes[at + 29]) << 8);
        names.insert(bytes.substr(at + 46, length));
    }
    return names;
}

std::string Narrow(const std::wstring& text) { return quorl::diag::NarrowAscii(text); }

class DiagnosticsEndToEnd : public ::testing::Test {
protected:
    void TearDown() override { quorl::diag::RuntimeLog::Instance().Stop(); }
    TempDir data_;
    TempDir package_;
};

TEST_F(DiagnosticsEndToEnd, LogFromSeveralThreadsThenExportAPackage) {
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
    EXPECT_EQ(ArchiveNames(package_.Child(L"Quorl-diagnostics.zip")), archived);
}

}  // namespace
