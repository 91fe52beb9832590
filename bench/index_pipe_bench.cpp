// What answering through the index pipe adds to a query, measured against the same engine loaded
// in this process.
//
// A seeded tree of 500,000 folders and files (5 % Chinese names) is made in a fresh folder. A test
// host (`Quorl.Index --test-host`) indexes it, and so does an engine in this process, each with
// an index folder of its own. Once both are ready with the pinyin readings built, 200 ranked
// Contains queries of at most 100 hits are asked one at a time of both: over the pipe (request 2,
// reply 102) and through Engine::Query. Between queries the empty status request (1, reply 101)
// is timed for the pipe's round trip.
//
// Goal: a query through the pipe takes at most 1.5 times its in-process time plus the round
// trip, at the median and at the 95th percentile. Both sides must count the same matches; a
// difference is printed as a mismatch. The host is stopped with its shutdown request, the engine
// is stopped and the folder removed at the end.
//
// Run by hand under Wine; it never fails on speed.
//
//   index_pipe_bench [--entries N] [--seed S] [--root FOLDER] [--host PROGRAM]

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/pipe_bench_tree.h"
#include "bench/remove_folder.h"
#include "common/owned_window.h"
#include "common/utf8.h"
#include "index/engine/engine.h"
#include "index/engine/index_directory.h"
#include "index/host/file_name_query.h"
#include "tests/index/host/index_test_client.h"
#include "tests/index/host/index_test_frames.h"
#include "tests/index/host/index_test_replies.h"
#include "tests/index/host/test_host_process.h"

namespace {

using quorl::bench::NowMs;
namespace qi = quorl::index;
namespace qt = quorl::index::test;

// Both QueryRequest and EngineQuery take this limit. If the two sides had different ones, their
// hit counts would differ and PrintReport would call the query a mismatch.
constexpr uint32_t kMaxResults = 100;
constexpr int kRoundTripsPerQuery = 3;
// With 200 queries the report rests on 100 + 3 * 200 = 700 round trips: these before the first
// query, the others spread between the queries.
constexpr int kRoundTripsBefore = 100;
// The summary labels in PrintReport spell this factor out as 1.5, so they have to change together
// with it.
constexpr double kPipeFactor = 1.5;
constexpr uint64_t kConnectMs = 30000;
constexpr uint64_t kAnswerMs = 60000;
constexpr uint64_t kShutdownMs = 60000;
// The longest WaitForBoth sleeps between two looks at the sides. A ready time can therefore be
// late by about this much.
constexpr DWORD kPollMs = 250;
// Indexing 500,000 entries twice at once under Wine takes minutes; the wait grows with the tree.
constexpr double kReadyBaseMs = 120000;
// For 500,000 entries the deadline is 120,000 + 4 * 500,000 = 2,120,000 ms, a little over 35
// minutes.
constexpr double kReadyPerEntryMs = 4;
// Nothing reads this message. The engine needs a number to post, and DrainMessages takes the posts
// off the queue without dispatching them.
constexpr UINT kEngineMessage = WM_APP + 1;

struct Options {
    uint32_t entries = 500000;
    uint64_t seed = 60;
    std::wstring root;  // empty: C:\QuorlPipeBench-<process id>
    std::wstring host;  // empty: ..\app\Quorl.Index.exe beside this program
};

// Goes through UTF-8 bytes because the queries and paths may hold Chinese text. fwrite shares
// stdout's buffer with printf, so the pieces of a line stay in order. Text that cannot be
// converted prints nothing.
void PrintText(std::wstring_view text) {
    std::vector<char> bytes;
    if (!quorl::WideToUtf8(text, bytes)) return;
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

// An option that is unknown, or that comes last without its value, falls through to the usage
// text. When an option is given twice, the later value wins.
bool ParseOptions(int argc, wchar_t** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::wstring_view arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == L"--entries" && has_value) {
            const long long value = std::wcstoll(argv[++i], nullptr, 10);
            // wcstoll gives 0 for text that is no number, so the lower limit turns that away as
            // well. The upper limit keeps the cast to uint32_t lossless.
            if (value < 100 || value > 5000000) {
                std::fprintf(stderr, "--entries wants a count from 100 to 5000000\n");
                return false;
            }
            options.entries = static_cast<uint32_t>(value);
        } else if (arg == L"--seed" && has_value) {
            options.seed = static_cast<uint64_t>(std::wcstoll(argv[++i], nullptr, 10));
        } else if (arg == L"--root" && has_value) {
            options.root = argv[++i];
        } else if (arg == L"--host" && has_value) {
            options.host = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: index_pipe_bench [--entries N] [--seed S] [--root FOLDER] [--host PROGRAM]\n");
            return false;
        }
    }
    return true;
}

// GetFullPathNameW returns 0 when it fails and the size it needs when the buffer is too small. In
// both cases the path comes back unchanged. The path does not have to exist.
std::wstring FullPath(const std::wstring& path) {
    std::wstring full(32768, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size()) return path;
    full.resize(length);
    return full;
}

std::wstring DefaultHostProgram() {
    std::wstring path(MAX_PATH, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    // For a program at C:\b\bench\x.exe the folder is C:\b\bench, and FullPath folds the ".." so
    // that the result is C:\b\app\Quorl.Index.exe.
    const size_t slash = path.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
    return FullPath(folder + L"\\..\\app\\Quorl.Index.exe");
}

// The nodes a walk of `folder` adds above the entries: one for each component of its path.
uint64_t PathComponents(const std::wstring& folder) {
    uint64_t count = 0;
    bool in_component = false;
    for (const wchar_t unit : folder) {
        const bool separator = unit == L'\\' || unit == L'/';
        // Counts only the step from a separator into a component, so doubled or trailing
        // separators add nothing. C:\a\tree gives 3: "C:", "a" and "tree".
        if (!separator && !in_component) ++count;
        in_component = !separator;
    }
    return count;
}

// Nearest-rank percentile over a sorted copy, so the caller's order is kept and the result is a
// value that was measured, never an average of two. An empty list gives 0.
double Percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t rank = static_cast<size_t>(std::ceil(share * static_cast<double>(values.size())));
    // Ranks count from 1. For 200 values the median is rank 100, index 99, the lower of the two
    // middle ones. The clamp keeps a share of 0 at the first value and one above 1 at the last.
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

// Has to run on the thread that made the window, since PeekMessageW sees only the calling thread's
// queue. The messages are dropped unread; left alone, the engine's posts would fill the queue.
void DrainMessages(HWND window) {
    MSG message;
    while (PeekMessageW(&message, window, 0, 0, PM_REMOVE)) {
    }
}

// Status frames the host pushes on its own are set aside by the client's waits; they are of no
// use here and would only pile up.
void DropPushedFrames(qt::IndexTestClient& client) {
    qt::ReplyFrame frame;
    // The zero timeout keeps this from waiting for new frames, and a read that yields no frame
    // ends the loop even if something is still set aside.
    while (!client.SetAside().empty() && client.Read(frame, 0) == qt::ReadResult::Frame) {
    }
}

std::optional<qt::StatusReply> AskStatus(qt::IndexTestClient& client) {
    qt::ReplyFrame reply;
    // A timeout, a closed pipe and a payload that does not decode all look the same to the caller:
    // no status.
    if (client.Exchange(qt::kOpStatus, {}, reply, kAnswerMs) != qt::ReadResult::Frame) return std::nullopt;
    DropPushedFrames(client);
    return qt::DecodeStatusReply(reply.payload);
}

// Once ready is set, WaitForBoth stops updating that side, so entries and ready_ms keep the values
// of the moment it became ready.
struct SideState {
    bool ready = false;
    uint64_t entries = 0;
    double ready_ms = 0;
};

// Waits until the host and the engine both hold the whole tree with their pinyin readings built.
bool WaitForBoth(qt::TestHostProcess& host, qt::IndexTestClient& client, qi::Engine& engine, HWND window,
                 uint64_t expected, double start, double deadline, SideState& host_side, SideState& engine_side) {
    double last_report = NowMs();
    while (!host_side.ready || !engine_side.ready) {
        // Checked at the top of each pass, so the wait also ends when one side is ready and the
        // other never gets there.
        if (NowMs() > deadline) {
            std::printf("not ready in time: host %s with %llu entries, engine %s with %llu of %llu\n",
                        host_side.ready ? "ready" : "not ready", static_cast<unsigned long long>(host_side.entries),
                        engine_side.ready ? "ready" : "not ready",
                        static_cast<unsigned long long>(engine_side.entries),
                        static_cast<unsigned long long>(expected));
            return false;
        }
        const HANDLE process = host.Process();
        // Wakes for the end of the host, for a posted message or after kPollMs. With a single
        // handle, WAIT_OBJECT_0 can only mean the host process; a message gives the next value up
        // and a timeout its own code.
        const DWORD waited = MsgWaitForMultipleObjects(1, &process, FALSE, kPollMs, QS_ALLPOSTMESSAGE);
        if (waited == WAIT_OBJECT_0) {
            std::printf("the host ended before it was ready\n");
            return false;
        }
        DrainMessages(window);
        if (!host_side.ready) {
            const auto status = AskStatus(client);
            if (!status) {
                std::printf("the host gave no status\n");
                return false;
            }
            host_side.entries = status->entryCount;
            // The ready flags alone are not enough: the count must also reach the expected size,
            // or the queries could run over a partial tree. More entries than expected are
            // accepted here, and RunBench compares the two counts afterwards.
            if (status->ready != 0 && status->pinyinReady != 0 && status->entryCount >= expected) {
                host_side.ready = true;
                host_side.ready_ms = NowMs() - start;
            }
        }
        if (!engine_side.ready) {
            // The engine runs in this process, so its progress is read straight from its atomics,
            // under the same three conditions the host has to meet.
            engine_side.entries = engine.indexed_count.load();
            if (engine.ready.load() && engine.pinyin_available.load() && engine_side.entries >= expected) {
                engine_side.ready = true;
                engine_side.ready_ms = NowMs() - start;
            }
        }
        if (NowMs() - last_report > 30000) {
            last_report = NowMs();
            std::printf("  waiting: host %llu entries, engine %llu of %llu\n",
                        static_cast<unsigned long long>(host_side.entries),
                        static_cast<unsigned long long>(engine_side.entries),
                        static_cast<unsigned long long>(expected));
            // Without the flush, progress would sit in the buffer during a long wait when the
            // output goes to a file or a pipe.
            std::fflush(stdout);
        }
    }
    return true;
}

// One query asked of both sides. The caller sets text and TimeQuery fills in the rest. The totals
// count the matches, while the hits are the listed ones, which kMaxResults caps, so a total may be
// far larger than its hits.
struct QueryTiming {
    std::wstring text;
    double pipe_ms = 0;
    double engine_ms = 0;
    uint64_t pipe_total = 0;
    uint64_t engine_total = 0;
    size_t pipe_hits = 0;
    size_t engine_hits = 0;
    bool same_paths = true;
};

// Must ask for the same thing as EngineQuery: same text, ranked, same limit. A change to one alone
// makes the comparison meaningless.
std::vector<uint8_t> QueryRequest(const std::wstring& text) {
    qt::QueryFields fields;
    fields.flags = 1;  // ranked
    fields.maxResults = kMaxResults;
    fields.text = text;
    return qt::QueryPayload(fields);
}

qi::FileNameQuery EngineQuery(const std::wstring& text) {
    qi::FileNameQuery query;
    query.text = text;
    query.ranked = true;
    query.limit = kMaxResults;
    return query;
}

// One empty request's round trip in milliseconds, or a negative time when it failed.
double TimeRoundTrip(qt::IndexTestClient& client) {
    qt::ReplyFrame reply;
    const double start = NowMs();
    const qt::ReadResult result = client.Exchange(qt::kOpStatus, {}, reply, kAnswerMs);
    const double elapsed = NowMs() - start;
    DropPushedFrames(client);
    return result == qt::ReadResult::Frame ? elapsed : -1;
}

// Asks the pipe first and the engine second, one after the other, so the two never compete for the
// processor over the same query. False means the host gave no usable reply; the engine is then not
// asked at all.
bool TimeQuery(qt::IndexTestClient& client, qi::Engine& engine, HWND window, QueryTiming& timing) {
    const std::vector<uint8_t> request = QueryRequest(timing.text);
    qt::ReplyFrame reply;
    double start = NowMs();
    const qt::ReadResult result = client.Exchange(qt::kOpQuery, request, reply, kAnswerMs);
    timing.pipe_ms = NowMs() - start;
    DropPushedFrames(client);
    if (result != qt::ReadResult::Frame) return false;
    // Decoding happens after the clock has stopped. The pipe's time covers the request, the host's
    // work and the arrival of the reply, but not the unpacking of the hits.
    const auto results = qt::DecodeResultsReply(reply.payload);
    if (!results) return false;

    const qi::FileNameQuery query = EngineQuery(timing.text);
    start = NowMs();
    const qi::QueryResult answer = engine.Query(query, nullptr, 0, nullptr);
    timing.engine_ms = NowMs() - start;
    DrainMessages(window);

    timing.pipe_total = results->total;
    timing.pipe_hits = results->hits.size();
    timing.engine_total = answer.total;
    timing.engine_hits = answer.hits.size();
    // Starts as the comparison of the hit counts, which also keeps the loop below from reading
    // past the end of the engine's hits. The loop then stops at the first path that differs, so
    // order matters too.
    timing.same_paths = timing.pipe_hits == timing.engine_hits;
    for (size_t i = 0; timing.same_paths && i < timing.pipe_hits; ++i) {
        timing.same_paths = results->hits[i].path == answer.hits[i].path;
    }
    return true;
}

const char* Verdict(bool met) { return met ? "met" : "missed"; }

struct Figures {
    std::vector<double> pipe;
    std::vector<double> engine;
    std::vector<double> round_trips;
};

void PrintReport(const std::vector<QueryTiming>& timings, const Figures& figures) {
    const double rtt_median = Percentile(figures.round_trips, 0.5);
    std::printf("\n  #  pipe ms  engine ms  bound ms  verdict   total      hits  query\n");
    size_t met_count = 0;
    size_t mismatches = 0;
    size_t path_differences = 0;
    std::vector<double> shares;
    for (size_t i = 0; i < timings.size(); ++i) {
        const QueryTiming& t = timings[i];
        // With 4 ms in process and a median round trip of 0.2 ms the bound is 1.5 * 4 + 0.2 = 6.2
        // ms. A pipe time of 5 ms meets it with a share of 5 / 6.2, about 0.81.
        const double bound = kPipeFactor * t.engine_ms + rtt_median;
        const bool met = t.pipe_ms <= bound;
        met_count += met ? 1 : 0;
        shares.push_back(t.pipe_ms / bound);
        std::printf("%3zu %8.3f %10.3f %9.3f  %-7s %7llu %9zu  ", i + 1, t.pipe_ms, t.engine_ms, bound, Verdict(met),
                    static_cast<unsigned long long>(t.pipe_total), t.pipe_hits);
        PrintText(t.text);
        std::printf("\n");
        // A query falls into one group at most. Differing counts make a mismatch; only when both
        // counts agree are differing paths or another order noted separately.
        if (t.pipe_total != t.engine_total || t.pipe_hits != t.engine_hits) {
            ++mismatches;
            std::printf("    *** MISMATCH: the pipe counts %llu matches (%zu hits), the engine %llu (%zu hits) ***\n",
                        static_cast<unsigned long long>(t.pipe_total), t.pipe_hits,
                        static_cast<unsigned long long>(t.engine_total), t.engine_hits);
        } else if (!t.same_paths) {
            ++path_differences;
        }
    }

    const double pipe_median = Percentile(figures.pipe, 0.5);
    const double pipe_p95 = Percentile(figures.pipe, 0.95);
    const double engine_median = Percentile(figures.engine, 0.5);
    const double engine_p95 = Percentile(figures.engine, 0.95);
    const double rtt_p95 = Percentile(figures.round_trips, 0.95);
    const double bound_median = kPipeFactor * engine_median + rtt_median;
    // Each goal sets a percentile against the same percentile of the other figures, not against
    // the bounds of single queries. The summary can therefore be met while some queries in the
    // table miss theirs, and the reverse.
    const double bound_p95 = kPipeFactor * engine_p95 + rtt_p95;

    std::printf("\nsummary over %zu queries and %zu round trips (ms)\n", timings.size(), figures.round_trips.size());
    std::printf("                    median      p95\n");
    std::printf("  pipe query     %9.3f %9.3f\n", pipe_median, pipe_p95);
    std::printf("  in-process     %9.3f %9.3f\n", engine_median, engine_p95);
    std::printf("  op-1 round trip%9.3f %9.3f\n", rtt_median, rtt_p95);
    std::printf("  goal 1.5x + rtt%9.3f %9.3f\n", bound_median, bound_p95);
    std::printf("goal at the median: pipe %.3f ms <= %.3f ms: %s\n", pipe_median, bound_median,
                Verdict(pipe_median <= bound_median));
    std::printf("goal at the 95th percentile: pipe %.3f ms <= %.3f ms: %s\n", pipe_p95, bound_p95,
                Verdict(pipe_p95 <= bound_p95));
    std::printf("per query (bound = 1.5 x its in-process time + the median round trip): %zu of %zu met; "
                "pipe / bound median %.3f, p95 %.3f\n",
                met_count, timings.size(), Percentile(shares, 0.5), Percentile(shares, 0.95));
    if (mismatches != 0) {
        std::printf("*** %zu QUERIES COUNT DIFFERENTLY THROUGH THE PIPE AND IN PROCESS ***\n", mismatches);
    } else {
        std::printf("totals agree for every query\n");
    }
    // When there are mismatches but no path differences, neither line is printed, because
    // agreement path for path would not be true of the mismatched queries.
    if (path_differences != 0) {
        std::printf("%zu queries list their hits in another order or with other paths\n", path_differences);
    } else if (mismatches == 0) {
        std::printf("hits agree path for path, in order, for every query\n");
    }
}

// Returns 1 as soon as a step fails and 0 once the report is out, whatever the verdicts say. On an
// early return the locals are destroyed in reverse order: client, engine, window, then host.
int RunBench(const Options& options, const std::wstring& root) {
    const std::wstring tree = root + L"\\tree";
    const std::wstring host_index = root + L"\\host-index";
    const std::wstring engine_index = root + L"\\engine-index";
    for (const std::wstring* folder : {&tree, &host_index, &engine_index}) {
        // CreateDirectoryW makes a single level and fails on a folder that exists. The root must
        // be there already, and it must be fresh.
        if (!CreateDirectoryW(folder->c_str(), nullptr)) {
            std::fprintf(stderr, "cannot make a folder (error %lu)\n", GetLastError());
            return 1;
        }
    }

    double start = NowMs();
    const std::vector<quorl::bench::TreeEntry> entries = quorl::bench::GenerateTree(options.entries, options.seed);
    const double generate_ms = NowMs() - start;
    size_t folders = 0;
    size_t chinese = 0;
    for (const quorl::bench::TreeEntry& entry : entries) {
        folders += entry.folder ? 1 : 0;
        chinese += quorl::bench::IsChineseName(entry.name) ? 1 : 0;
    }
    std::printf("tree: %zu entries (%zu folders, %zu files, %zu Chinese names, %.1f %%), seed %llu\n",
                entries.size(), folders, entries.size() - folders, chinese,
                100.0 * static_cast<double>(chinese) / static_cast<double>(entries.size()),
                static_cast<unsigned long long>(options.seed));
    std::printf("  names generated in %.0f ms\n", generate_ms);
    std::fflush(stdout);
    start = NowMs();
    if (!quorl::bench::CreateTree(tree, entries)) return 1;
    std::printf("  made on disk in %.1f s\n", (NowMs() - start) / 1000.0);
    std::fflush(stdout);

    const std::wstring program = options.host.empty() ? DefaultHostProgram() : options.host;
    // Looked up beforehand so that a wrong or unbuilt program is reported with its path and not
    // just as a failed start.
    if (GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::printf("no host program at ");
        PrintText(program);
        std::printf("\n");
        return 1;
    }

    // Both index the tree at once; their waits overlap and neither's query times depend on it.
    start = NowMs();
    // Both ready times count from just before this point, so the engine's figure also includes the
    // time spent starting the host.
    qt::TestHostProcess host;
    if (!host.Start(program, qt::UniqueTestHostId(L"pipe-bench"), {tree, host_index})) {
        std::printf("cannot start the host (error %lu)\n", GetLastError());
        return 1;
    }
    // Set before the engine is made, so that its index files land in a folder of their own and
    // never mix with the host's.
    qi::SetIndexDirectoryOverride(engine_index);
    // The window outlives the engine, whose worker posts to it until it has stopped.
    quorl::ui::OwnedWindow window;
    // A message-only window of the system's STATIC class needs no class registration and never
    // shows. It exists only to receive the engine's posts.
    window.Adopt(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr));
    const auto engine = std::make_unique<qi::Engine>();
    // Has to be in place before Start, so that the engine indexes the same tree that the host was
    // given.
    engine->index_root_override = tree;
    try {
        engine->Start(window.Get(), kEngineMessage);
    } catch (const std::system_error& error) {
        std::printf("cannot start the engine: %s\n", error.what());
        return 1;
    }

    qt::IndexTestClient client;
    if (client.Connect(host.PipeName(), kConnectMs) != qt::ConnectResult::Connected) {
        std::printf("cannot connect to the host's pipe\n");
        return 1;
    }
    // With the root C:\QuorlPipeBench-1234 the tree's path has three components, so 500,000
    // entries make 500,003 nodes.
    const uint64_t expected = options.entries + PathComponents(FullPath(tree));
    SideState host_side;
    SideState engine_side;
    const double deadline = start + kReadyBaseMs + kReadyPerEntryMs * options.entries;
    if (!WaitForBoth(host, client, *engine, window.Get(), expected, start, deadline, host_side, engine_side)) {
        return 1;
    }
    std::printf("ready with pinyin: host %llu entries in %.1f s, engine %llu entries in %.1f s (expected %llu)\n",
                static_cast<unsigned long long>(host_side.entries), host_side.ready_ms / 1000.0,
                static_cast<unsigned long long>(engine_side.entries), engine_side.ready_ms / 1000.0,
                static_cast<unsigned long long>(expected));
    if (host_side.entries != engine_side.entries) {
        std::printf("*** MISMATCH: the host holds %llu entries, the engine %llu ***\n",
                    static_cast<unsigned long long>(host_side.entries),
                    static_cast<unsigned long long>(engine_side.entries));
    }

    // A first query on each side pays for what the first of anything pays; its text is none of
    // the measured ones.
    QueryTiming warm;
    // Its timing goes into no figure; only a missing answer matters here.
    warm.text = L"warm-up";
    if (!TimeQuery(client, *engine, window.Get(), warm)) {
        std::printf("the host did not answer the first query\n");
        return 1;
    }

    Figures figures;
    for (int i = 0; i < kRoundTripsBefore; ++i) {
        const double rtt = TimeRoundTrip(client);
        if (rtt < 0) {
            std::printf("the host did not answer a status request\n");
            return 1;
        }
        figures.round_trips.push_back(rtt);
    }
    std::vector<QueryTiming> timings;
    for (const std::wstring& text : quorl::bench::BenchQueries()) {
        // The reference holds only until the next emplace_back, which may move the elements; each
        // pass takes a new one. The query is already in the list, so timings.size() below is its
        // number counted from 1.
        QueryTiming& timing = timings.emplace_back();
        timing.text = text;
        if (!TimeQuery(client, *engine, window.Get(), timing)) {
            std::printf("the host did not answer query %zu\n", timings.size());
            return 1;
        }
        figures.pipe.push_back(timing.pipe_ms);
        figures.engine.push_back(timing.engine_ms);
        // Taken right after each query, so that the round trips see the same load on the machine
        // as the queries they are set against.
        for (int r = 0; r < kRoundTripsPerQuery; ++r) {
            const double rtt = TimeRoundTrip(client);
            if (rtt < 0) {
                std::printf("the host did not answer a status request\n");
                return 1;
            }
            figures.round_trips.push_back(rtt);
        }
    }
    PrintReport(timings, figures);

    // The connection is closed before the host is asked to stop, so this client holds no open pipe
    // during the timed shutdown.
    client.Close();
    start = NowMs();
    const std::optional<DWORD> exit_code = host.Shutdown(kShutdownMs);
    if (exit_code) {
        std::printf("host stopped in %.0f ms with exit code %lu\n", NowMs() - start, *exit_code);
    } else {
        std::printf("the host did not stop on its shutdown request; it is ended by force\n");
    }
    start = NowMs();
    // Stopped by hand instead of leaving it to the destructor, so that the time can be printed,
    // and while the window it posts to still exists.
    engine->Stop();
    std::printf("engine stopped in %.0f ms\n", NowMs() - start);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    Options options;
    // Exit codes: 2 for bad arguments, 1 when a step failed, 0 for a finished run even if the goal
    // was missed.
    if (!ParseOptions(argc, argv, options)) return 2;
    // Made absolute because the paths below it are handed to another process and its components
    // are counted for the expected size.
    const std::wstring root = FullPath(
        options.root.empty() ? L"C:\\QuorlPipeBench-" + std::to_wstring(GetCurrentProcessId()) : options.root);
    // A folder that is there already may hold someone's files; only a fresh one is removed after.
    if (!CreateDirectoryW(root.c_str(), nullptr)) {
        std::printf("cannot make a fresh folder ");
        PrintText(root);
        std::printf(" (error %lu)\n", GetLastError());
        return 1;
    }
    // The host, the engine and the client have all let go of the tree once RunBench returns.
    const int result = RunBench(options, root);
    const double start = NowMs();
    quorl::bench::RemoveFolder(root);
    // Looks at the disk itself to tell whether the folder is gone. A leftover is reported but does
    // not change the exit code.
    const bool removed = GetFileAttributesW(root.c_str()) == INVALID_FILE_ATTRIBUTES;
    std::printf("folder %s in %.1f s\n", removed ? "removed" : "NOT fully removed", (NowMs() - start) / 1000.0);
    return result;
}
