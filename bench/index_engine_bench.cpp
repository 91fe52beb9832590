// What the file-name index engine costs on a million names shaped like a real tree.
//
// The shape (folder depth, files and folders per folder, name lengths, extensions) is read from a
// folder of this machine, by default C:\windows, and a seeded generator grows names of that shape
// until there are a million: 5 % of them Chinese, a few of more than 200 units. They become the
// scan records of one volume, and the engine builds its tree, writes the snapshot, maps it and
// installs it as its base, which starts the pinyin builder. The names go to a list, one full path
// per line in UTF-8, and every query is printed with its count, so that another program can run
// on the same names.
//
// 1. About 40 queries, none of which narrows the one before it (the engine answers every one
//    from scratch), each with limit 0 and ranked with limit 100, the median of 15 runs, against a
//    bare linear scan of the same folded names in one contiguous buffer; counts compared.
//    Goal: within 3x of the scan, a tenth of it or less where the index can skip: where the
//    query's posting bucket lists at most a tenth of the names. The query that scans every node
//    is timed once more on one scan worker, as the bare scan runs.
// 2. Memory per name including the tree (node, details, name, name order, engine heap).
//    Goal: at most 60 bytes. Postings, file-reference table and the whole file beside it.
// 3. Building from records to the file against one sort of the same names. Goal: within 3x.
//    With the peak heap bytes per name and how long the pinyin build held index_lock shared.
//
// Run by hand under Wine; it never fails on speed. Heap sizes come from the program's own
// operator new, since Wine reports private bytes as 0.
//
//   index_engine_bench [--names N] [--source FOLDER] [--list FILE] [--seed S] [--runs R]

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <mutex>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bench/bench_clock.h"
#include "common/owned_window.h"
#include "common/unique_handle.h"
#include "index/engine/engine.h"
#include "index/engine/hierarchy_check.h"
#include "index/engine/pinyin_side_file.h"
#include "index/engine/snapshot_format.h"
#include "index/engine/snapshot_tables.h"
#include "index/engine/volume_scan.h"
#include "index/host/file_name_query.h"
#include "index/query/query.h"

// --- Heap accounting: every operator new of the program, the engine's included -------------------

namespace {

// Bytes asked for and not yet freed, without the headers; the peak is the highest value since the
// last ResetHeapPeak. Both are atomic because the engine's threads allocate through the same
// operators.
std::atomic<int64_t> g_heap_now{0};
std::atomic<int64_t> g_heap_peak{0};
constexpr size_t kHeapHeader = 16;  // keeps malloc's 16-byte alignment

// Puts a header in front of each block and keeps the requested size in it, so that CountedFree
// knows what to subtract. The caller gets the address just past the header.
void* CountedAllocate(size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeapHeader));
    if (block == nullptr) throw std::bad_alloc();
    *reinterpret_cast<size_t*>(block) = size;
    // fetch_add answers the value before the addition, so the size is added once more to get the
    // total that includes this block.
    const int64_t now = g_heap_now.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed) +
                        static_cast<int64_t>(size);
    int64_t peak = g_heap_peak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak with the current value, so the loop ends either when this
    // total is stored or when another thread has stored one at least as high.
    while (now > peak && !g_heap_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
    return block + kHeapHeader;
}

// Takes only pointers that CountedAllocate handed out, since it steps back over the header to find
// the size and the real start of the block. Null is accepted, as delete requires.
void CountedFree(void* memory) noexcept {
    if (memory == nullptr) return;
    auto* block = static_cast<unsigned char*>(memory) - kHeapHeader;
    g_heap_now.fetch_sub(static_cast<int64_t>(*reinterpret_cast<size_t*>(block)), std::memory_order_relaxed);
    std::free(block);
}

// The peak from here on starts at what is allocated now.
void ResetHeapPeak() { g_heap_peak.store(g_heap_now.load()); }

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// Replacing the global operators makes the containers of the engine and of the bench count without
// any change to them. Each form of new must go with forms of delete that expect the header, so
// they have to be replaced together.
void* operator new(size_t size) { return CountedAllocate(size); }
void* operator new[](size_t size) { return CountedAllocate(size); }
// The nothrow form has to answer null instead of throwing, so the exception of CountedAllocate
// ends here.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return CountedAllocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* memory) noexcept { CountedFree(memory); }
void operator delete[](void* memory) noexcept { CountedFree(memory); }
// The size the compiler passes is not needed; the one in the header is used for every form of
// delete.
void operator delete(void* memory, size_t) noexcept { CountedFree(memory); }
void operator delete[](void* memory, size_t) noexcept { CountedFree(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { CountedFree(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { CountedFree(memory); }
#pragma GCC diagnostic pop

namespace {

using quorl::bench::NowMs;
using quorl::bench::Summary;
using quorl::bench::Timing;
namespace qi = quorl::index;

// A file reference holds a sequence number in its top 16 bits and the record number in the low 48.
// On NTFS the root folder is record 5, here with sequence 5 too.
constexpr uint64_t kRootReference = (uint64_t{5} << 48) | 5;
// Generated records are numbered from here upwards, which keeps them clear of the root's number 5.
constexpr uint64_t kFirstRecordNumber = 64;
constexpr uint64_t kBuiltStamp = 1767225600;  // 2026-01-01
// Sampling stops at this many entries, so a huge source folder cannot hold up the run.
constexpr size_t kMaxSampleEntries = 400000;
constexpr uint32_t kLongNameEvery = 50000;  // one name of 200+ units in this many
constexpr double kCjkShare = 0.05;
constexpr DWORD kPinyinWaitMs = 120000;
constexpr UINT kProgressMessage = WM_APP + 1;

struct Options {
    uint32_t names = 1000000;
    std::wstring source = L"C:\\windows";
    std::wstring list_path;  // empty: beside the program
    uint64_t seed = 56;
    int runs = 15;
};

// Answers false after printing the reason when an argument is unknown, lacks its value or is out
// of range. An option given last without a value fails its has_value test and so ends in the usage
// text.
bool ParseOptions(int argc, wchar_t** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::wstring_view arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == L"--names" && has_value) {
            // Text that is not a number converts to 0, which the range check then rejects. The
            // same holds for --runs below.
            const long long value = std::wcstoll(argv[++i], nullptr, 10);
            if (value < 1000 || value > 20000000) {
                std::fprintf(stderr, "--names wants a count from 1000 to 20000000\n");
                return false;
            }
            options.names = static_cast<uint32_t>(value);
        } else if (arg == L"--source" && has_value) {
            options.source = argv[++i];
        } else if (arg == L"--list" && has_value) {
            options.list_path = argv[++i];
        } else if (arg == L"--seed" && has_value) {
            options.seed = static_cast<uint64_t>(std::wcstoll(argv[++i], nullptr, 10));
        } else if (arg == L"--runs" && has_value) {
            options.runs = _wtoi(argv[++i]);
            if (options.runs < 1 || options.runs > 101) {
                std::fprintf(stderr, "--runs wants a count from 1 to 101\n");
                return false;
            }
        } else {
            std::fprintf(stderr,
                         "usage: index_engine_bench [--names N] [--source FOLDER] [--list FILE] [--seed S] "
                         "[--runs R]\n");
            return false;
        }
    }
    return true;
}

// Converts in two calls, the first of which only measures. Empty text returns early because
// WideCharToMultiByte treats a length of 0 as an error; a failed measurement gives an empty
// string.
std::string Utf8(std::wstring_view text) {
    if (text.empty()) return {};
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                          nullptr, nullptr);
    std::string out(static_cast<size_t>(std::max(bytes, 0)), '\0');
    if (bytes > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), bytes, nullptr,
                            nullptr);
    }
    return out;
}

std::wstring ProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

// --- The shape of the source folder ----------------------------------------------------------

struct FolderShape {
    uint32_t depth = 0;
    uint32_t files = 0;
    uint32_t folders = 0;
};

// The stems and the extensions are collected side by side but drawn independently later, so a
// generated file may join the stem of one sampled file with the extension of another.
struct TreeShape {
    std::vector<std::vector<FolderShape>> by_depth;  // the folders seen at each depth
    std::vector<std::wstring> file_stems;             // names without the extension
    std::vector<std::wstring> extensions;             // with the dot, one per file seen, or empty
    std::vector<std::wstring> folder_names;
    size_t entries = 0;
};

// Counts the entries of one folder, then visits its subfolders, and adds everything to shape. A
// folder that cannot be opened adds nothing. The search handle stays open during the recursion, so
// one is held per level.
void SampleFolder(const std::wstring& folder, uint32_t depth, TreeShape& shape) {
    WIN32_FIND_DATAW data;
    const std::wstring pattern = folder + L"\\*";
    const quorl::common::UniqueFind find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                                          FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find) return;
    FolderShape here;
    here.depth = depth;
    std::vector<std::wstring> subfolders;
    do {
        const std::wstring_view name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        ++shape.entries;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            ++here.folders;
            shape.folder_names.emplace_back(name);
            // Junctions and symbolic links count as folders but are not entered, since they can
            // lead back up the tree or out of it.
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) subfolders.emplace_back(name);
        } else {
            ++here.files;
            const size_t dot = name.find_last_of(L'.');
            // A dot at the very start does not begin an extension: ".profile" is all stem, while
            // "a.tar.gz" splits into "a.tar" and ".gz".
            const bool has_extension = dot != std::wstring_view::npos && dot > 0;
            shape.file_stems.emplace_back(has_extension ? name.substr(0, dot) : name);
            // An empty entry is stored for a file without an extension, so that drawing from the
            // list keeps the share of such files.
            shape.extensions.emplace_back(has_extension ? name.substr(dot) : std::wstring_view());
        }
    } while (shape.entries < kMaxSampleEntries && FindNextFileW(find.Get(), &data));
    // The level is made before the recursion and looked up again by index after it, because deeper
    // calls resize by_depth and would leave a reference to one of its elements dangling.
    if (shape.by_depth.size() <= depth) shape.by_depth.resize(depth + 1);
    // A folder whose subfolders cannot be read counts as a leaf, so the generated tree ends.
    for (const std::wstring& sub : subfolders) {
        if (shape.entries >= kMaxSampleEntries) break;
        SampleFolder(folder + L"\\" + sub, depth + 1, shape);
    }
    if (shape.entries >= kMaxSampleEntries) here.folders = static_cast<uint32_t>(subfolders.size());
    shape.by_depth[depth].push_back(here);
}

// --- The generated names -----------------------------------------------------------------------

struct GeneratedName {
    // A parent stands before its children in the list, so one forward pass can build full paths
    // from those already known.
    uint32_t parent = 0;  // index of the parent folder's name; kVolume for the volume root
    bool folder = false;
    std::wstring name;
};
// Marks a missing parent; it cannot be a real index, as at most 20,000,000 names are made.
constexpr uint32_t kVolume = 0xFFFFFFFF;

// Common characters that all have Mandarin readings.
constexpr std::wstring_view kCjkUnits =
    L"\x6587\x4EF6\x62A5\x544A\x5F20\x4E09\x674E\x56DB\x6570\x636E\x9879\x76EE\x56FE\x7247\x97F3\x4E50"
    L"\x89C6\x9891\x4E0B\x8F7D\x6863\x8BBE\x7F6E\x7CFB\x7EDF\x5DE5\x4F5C\x5B66\x4E60\x4F1A\x8BAE\x8BA1"
    L"\x5212\x6D4B\x8BD5\x4E2D\x56FD\x5317\x4EAC\x4E0A\x6D77\x5E74\x6708\x65E5\x65B0\x65E7\x5907\x4EFD";

// Keeps references to the shape and the engine, so both must outlive it. The engine serves only to
// ask which names it would skip.
class NameGenerator {
public:
    NameGenerator(const TreeShape& shape, const qi::Engine& rules, uint64_t seed) : shape_(shape), rules_(rules),
                                                                                    random_(seed) {}

    // Grows the tree breadth first. Each folder taken from the queue gets the file and folder
    // counts of a sampled folder at its depth, and its new subfolders join the queue. When the
    // queue runs dry before the count is reached, another top folder is added at the volume root,
    // so the result has exactly count names.
    std::vector<GeneratedName> Generate(uint32_t count) {
        std::vector<GeneratedName> names;
        names.reserve(count);
        struct Pending {
            uint32_t index;
            uint32_t depth;
        };
        std::vector<Pending> queue;
        size_t head = 0;
        std::unordered_set<std::wstring> taken;
        uint32_t copies = 0;
        while (names.size() < count) {
            if (head == queue.size()) {
                // Another copy of the source's top folder below the volume root.
                queue.clear();
                head = 0;
                GeneratedName top;
                top.parent = kVolume;
                top.folder = true;
                // The first copy is "Windows", the next ones "Windows 1", "Windows 2" and so on,
                // which keeps the names at the volume root distinct.
                top.name = copies == 0 ? L"Windows" : L"Windows " + std::to_wstring(copies);
                ++copies;
                // The index is read before the push, so it is the one that the new name is about
                // to get. The same order is used for subfolders below.
                queue.push_back({static_cast<uint32_t>(names.size()), 0});
                names.push_back(std::move(top));
                continue;
            }
            const Pending folder = queue[head++];
            const FolderShape& model = PickShape(folder.depth);
            // Names need to be unique only within one folder, so the set starts empty for each.
            taken.clear();
            for (uint32_t i = 0; i < model.files + model.folders && names.size() < count; ++i) {
                GeneratedName entry;
                entry.parent = folder.index;
                // Files come first, then folders: with 3 files and 2 folders, i from 0 to 2 makes
                // files and 3 to 4 makes folders. The last folder may be cut short by the count.
                entry.folder = i >= model.files;
                entry.name = UniqueName(entry.folder, taken);
                if (entry.folder) queue.push_back({static_cast<uint32_t>(names.size()), folder.depth + 1});
                names.push_back(std::move(entry));
            }
        }
        return names;
    }

private:
    const FolderShape& PickShape(uint32_t depth) {
        // Depths beyond the deepest sampled level use that level. With 9 levels sampled, a folder
        // at depth 12 takes its shape from level 8.
        const size_t level = std::min<size_t>(depth, shape_.by_depth.size() - 1);
        const std::vector<FolderShape>& folders = shape_.by_depth[level];
        if (folders.empty()) return kLeaf;
        return folders[Below(folders.size())];
    }

    // A number from 0 to bound - 1; bound must not be 0, which is why the callers test their lists
    // for being empty first.
    size_t Below(size_t bound) { return static_cast<size_t>(random_() % bound); }

    std::wstring CjkText(size_t units) {
        std::wstring text;
        for (size_t i = 0; i < units; ++i) text.push_back(kCjkUnits[Below(kCjkUnits.size())]);
        return text;
    }

    // Makes one raw name without checking it. The counter also advances for candidates that
    // UniqueName turns down, so long names come at every 50,000th candidate, about 20 in a million
    // names.
    std::wstring Candidate(bool folder) {
        ++made_;
        const bool cjk = std::uniform_real_distribution<double>(0.0, 1.0)(random_) < kCjkShare;
        std::wstring stem;
        if (cjk) {
            // Two to six characters, and in one case out of three a number from 2000 to 2029
            // behind them.
            stem = CjkText(2 + Below(5));
            if (Below(3) == 0) stem += std::to_wstring(2000 + Below(30));
        } else if (folder || shape_.file_stems.empty()) {
            stem = shape_.folder_names.empty() ? L"folder" : shape_.folder_names[Below(shape_.folder_names.size())];
        } else {
            stem = shape_.file_stems[Below(shape_.file_stems.size())];
        }
        if (made_ % kLongNameEvery == 0) {
            // The limit is drawn anew on each pass, somewhere from 200 to 239, so the stem always
            // ends up with at least 200 units.
            while (stem.size() < 200 + Below(40)) {
                stem += L'_';
                stem += shape_.file_stems.empty() ? L"long" : shape_.file_stems[Below(shape_.file_stems.size())];
            }
        }
        if (!folder && !shape_.extensions.empty()) stem += shape_.extensions[Below(shape_.extensions.size())];
        return stem;
    }

    // A name the engine indexes, not yet used in the folder under its fold.
    std::wstring UniqueName(bool folder, std::unordered_set<std::wstring>& taken) {
        for (;;) {
            std::wstring name = Candidate(folder);
            // Such candidates are drawn again, because a name the engine leaves out would be in
            // the bare scan but not in the index, and the counts could not agree. Both values of
            // the flag are asked, so the name is accepted for files and folders alike.
            if (name.empty() || name.size() > qi::kMaxStoredNameUnits || rules_.IsSkippedName(true, name) ||
                rules_.IsSkippedName(false, name) || qi::FoldCase(name).starts_with(L"quorl-index")) {
                continue;
            }
            std::wstring key = qi::FoldCase(name);
            // Tries the plain name, then numbers it from 2 upwards until its folded form is free.
            // If "report.pdf" is taken it becomes "report (2).pdf"; a folder name, or one whose
            // only dot comes first, gets the number at its end.
            for (uint32_t n = 2; !taken.insert(key).second; ++n) {
                const size_t dot = folder ? std::wstring::npos : name.find_last_of(L'.');
                std::wstring numbered = name;
                numbered.insert(dot == std::wstring::npos || dot == 0 ? numbered.size() : dot,
                                L" (" + std::to_wstring(n) + L")");
                key = qi::FoldCase(numbered);
                // The name changes only when the numbered form is free, and the next insert then
                // succeeds. Until then it stays plain, so a later try gives "report (3).pdf" and
                // not "report (2) (3).pdf".
                if (taken.count(key) == 0) name = std::move(numbered);
            }
            return name;
        }
    }

    static constexpr FolderShape kLeaf{};
    const TreeShape& shape_;
    const qi::Engine& rules_;
    std::mt19937_64 random_;
    uint64_t made_ = 0;
};

// Full paths, one per line, UTF-8.
bool WriteNameList(const std::wstring& path, const std::vector<GeneratedName>& names) {
    const quorl::common::UniqueFile file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    std::vector<std::wstring> folder_paths(names.size());
    std::string chunk;
    bool ok = true;
    const auto flush = [&] {
        DWORD written = 0;
        // Once a write has failed, ok stays false and later chunks are dropped without another
        // attempt.
        ok = ok && WriteFile(file.Get(), chunk.data(), static_cast<DWORD>(chunk.size()), &written, nullptr) &&
             written == chunk.size();
        chunk.clear();
    };
    std::wstring line;
    for (size_t i = 0; i < names.size(); ++i) {
        const GeneratedName& entry = names[i];
        line = entry.parent == kVolume ? std::wstring(L"C:") : folder_paths[entry.parent];
        line += L'\\';
        line += entry.name;
        // Only folders can be parents, so the paths of files are not kept.
        if (entry.folder) folder_paths[i] = line;
        chunk += Utf8(line);
        chunk += '\n';
        // Collects about 1 MiB before each write, which avoids one system call per name; the flush
        // after the loop writes the rest.
        if (chunk.size() >= (1u << 20)) flush();
    }
    flush();
    return ok;
}

// Turns the names into scan records for one volume: a root that is its own parent, then one record
// per name whose parent reference is worked out from the parent's index. The same names and seed
// give the same records.
std::vector<qi::ScanRecord> MakeRecords(const std::vector<GeneratedName>& names, uint64_t seed) {
    // Record numbers in no relation to the tree's order, as a volume's master file table has them.
    std::vector<uint64_t> numbers(names.size());
    for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = kFirstRecordNumber + i;
    // Altering the seed keeps this sequence apart from the one that the names were drawn from.
    std::mt19937_64 random(seed ^ 0x5eedull);
    std::shuffle(numbers.begin(), numbers.end(), random);
    const auto reference = [&](uint32_t index) {
        // Index i stands for sequence 1 and the i-th shuffled number. Child and parent go through
        // the same function, so the links stay right whatever the shuffle does.
        return index == kVolume ? kRootReference : ((uint64_t{1} << 48) | numbers[index]);
    };
    std::vector<qi::ScanRecord> records(names.size() + 1);
    qi::ScanRecord& root = records[0];
    root.reference = kRootReference;
    root.parent = kRootReference;
    root.name = L".";
    root.directory = 1;
    root.nameSpace = 3;
    for (size_t i = 0; i < names.size(); ++i) {
        qi::ScanRecord& record = records[i + 1];
        record.reference = reference(static_cast<uint32_t>(i));
        record.parent = reference(names[i].parent);
        record.name = names[i].name;
        record.directory = names[i].folder ? 1 : 0;
        // Files get a size below 4 MiB. Folders get 0 and draw nothing here.
        record.size = names[i].folder ? 0 : (random() % (1u << 22));
        // File times count steps of 100 ns, so 10,000,000 of them are one second; the times spread
        // over 1,000,000,000 seconds from a fixed start.
        record.lastWriteTime = 133000000000000000ull + (random() % 1000000000ull) * 10000000ull;
        record.nameSpace = 1;
    }
    // The master file table yields them by record number.
    std::sort(records.begin(), records.end(), [](const qi::ScanRecord& a, const qi::ScanRecord& b) {
        // Compares the low 48 bits alone, the record number. With the whole reference the root
        // would go last, as its sequence 5 is above the 1 of the others; this way its number 5
        // puts it first.
        return (a.reference & 0xFFFFFFFFFFFFull) < (b.reference & 0xFFFFFFFFFFFFull);
    });
    return records;
}

// Estimates the heap that the records hold, by capacity and not by length, because the capacity is
// what was allocated.
uint64_t RecordBytes(const std::vector<qi::ScanRecord>& records) {
    uint64_t bytes = records.capacity() * sizeof(qi::ScanRecord);
    for (const qi::ScanRecord& record : records) {
        // Up to 7 two-byte units fit inside the string object itself and cost no heap. A capacity
        // of 20 adds 21 units with the terminator, which is 42 bytes.
        if (record.name.capacity() > 7) bytes += (record.name.capacity() + 1) * sizeof(wchar_t);
    }
    return bytes;
}

// --- The bare scan -------------------------------------------------------------------------------

struct FoldedNames {
    std::vector<wchar_t> units;
    // Holds one more entry than there are names, so that the end of the last name is found like
    // the others.
    std::vector<uint32_t> starts;  // name i is units[starts[i] .. starts[i + 1])
};

// Sizes the buffer from the unfolded names and writes each fold straight into its place, which
// relies on folding keeping the number of units.
FoldedNames FoldNames(const std::vector<GeneratedName>& names) {
    FoldedNames folded;
    size_t total = 0;
    for (const GeneratedName& entry : names) total += entry.name.size();
    folded.units.resize(total);
    folded.starts.reserve(names.size() + 1);
    size_t at = 0;
    for (const GeneratedName& entry : names) {
        folded.starts.push_back(static_cast<uint32_t>(at));
        qi::FoldCaseInto(entry.name, folded.units.data() + at);
        at += entry.name.size();
    }
    folded.starts.push_back(static_cast<uint32_t>(at));
    return folded;
}

// What a text's match means in the scan: the folded text anywhere in the name, or for "*.x" the
// name's end.
struct ScanQuery {
    std::wstring text;
    bool suffix = false;
};

// Counts names, not occurrences: a name that holds the text twice adds 1. It runs on the calling
// thread and reads the buffer from front to back, which makes it the yardstick for the queries.
uint64_t ScanCount(const FoldedNames& names, const ScanQuery& query) {
    const std::wstring_view text = query.text;
    const wchar_t* units = names.units.data();
    uint64_t count = 0;
    const size_t n = names.starts.size() - 1;
    for (size_t i = 0; i < n; ++i) {
        const std::wstring_view name(units + names.starts[i], names.starts[i + 1] - names.starts[i]);
        if (query.suffix ? name.ends_with(text) : name.find(text) != std::wstring_view::npos) ++count;
    }
    return count;
}

// --- The engine side -----------------------------------------------------------------------------

// The pinyin builder publishes with a progress post to the engine's window.
bool WaitForPinyin(qi::Engine& engine, HWND window) {
    const double deadline = NowMs() + kPinyinWaitMs;
    while (!engine.pinyin_available.load()) {
        const double left = deadline - NowMs();
        if (left <= 0) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left), QS_ALLPOSTMESSAGE);
        MSG message;
        // The messages are removed unread, so that old ones do not pile up in the queue while
        // waiting.
        while (PeekMessageW(&message, window, 0, 0, PM_REMOVE)) {
        }
    }
    return true;
}

// The bucket a plain term's postings give the query, or -1 where the query scans every node.
int64_t PostingCandidates(const qi::MappedIndex& base, std::wstring_view folded) {
    if (folded.empty() || folded.find_first_of(L"*?") != std::wstring_view::npos) return -1;
    const uint32_t first = static_cast<uint16_t>(folded[0]);
    if (folded.size() == 1) {
        if (!base.char_table_usable || base.char_starts == nullptr) return -1;
        // The starts are running totals, so a bucket's length is the next start minus its own:
        // starts of 120 and 150 mean 30 entries.
        return base.char_starts[first + 1] - base.char_starts[first];
    }
    if (base.pair_starts == nullptr) return -1;
    // Longer texts are judged by their first two units alone, "system32" by the bucket of "sy".
    // The result is thus a number of candidates, not of matches.
    const uint32_t key = qi::PairPostingKey(first, static_cast<uint16_t>(folded[1]));
    return base.pair_starts[key + 1] - base.pair_starts[key];
}

uint64_t PostingTableBytes(const uint32_t* starts) {
    // The table is an array of kPostingBuckets + 1 starts followed by the entries, whose number is
    // the last start; each item takes 4 bytes.
    return starts == nullptr ? 0 : (qi::kPostingBuckets + 1 + uint64_t{starts[qi::kPostingBuckets]}) * 4;
}

// The order matters: no text may narrow the one before it, and the first follows the last because
// the list is run in rounds. wmain checks this and stops otherwise. "*.pdf" must stay in the list,
// since the single-worker figure looks it up.
const wchar_t* const kQueryTexts[] = {
    // one unit
    L"a", L"e", L"x", L"q", L"7", L"z",
    // two units
    L"er", L"dl", L"ms", L"32", L"sy", L"ex", L"qu", L"zq",
    // three to eight units
    L"sys", L"win", L"dll", L"con", L"exe", L"font", L"data", L"setup", L"micro", L"config", L"system32",
    L"driver", L"shell", L"cache", L"manifest", L"update", L"temp", L"log", L"res",
    // Chinese, one and more units
    L"\x6587\x4EF6", L"\x62A5\x544A", L"\x5F20", L"\x6570\x636E\x9879\x76EE",
    // an extension pattern, and texts no name holds
    L"*.pdf", L"qxzv", L"zzzzzz",
};

// Collects one text's times over all the runs, one value per run in each list. The counts are
// overwritten by every run, so those of the last run are reported.
struct QueryFigures {
    std::wstring text;
    uint64_t scan_count = 0;
    uint64_t engine_count = 0;
    uint64_t ranked_hits = 0;
    int64_t candidates = -1;
    std::vector<double> scan_ms, engine_ms, ranked_ms;
};

double PerName(uint64_t bytes, uint64_t names) { return static_cast<double>(bytes) / static_cast<double>(names); }

}  // namespace

// Exits 2 when the arguments, the source folder, the output places or the query list do not allow
// a run, 1 when building or mapping fails or the answers are wrong, and 0 otherwise. Missed speed
// goals do not change the result.
int wmain(int argc, wchar_t** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) return 2;
    if (options.list_path.empty()) options.list_path = ProgramFolder() + L"\\index_engine_bench_names.txt";

    SYSTEM_INFO system;
    GetSystemInfo(&system);
    std::printf("index_engine_bench: %u names, seed %llu, %d runs, %lu processors\n", options.names,
                static_cast<unsigned long long>(options.seed), options.runs, system.dwNumberOfProcessors);

    // The shape of the source folder.
    TreeShape shape;
    double start = NowMs();
    SampleFolder(options.source, 0, shape);
    // The generator needs something to copy from; this also makes sure that at least one level was
    // sampled.
    if (shape.entries < 50 || shape.file_stems.empty()) {
        std::fprintf(stderr, "cannot read a tree of at least 50 names from %s (read %zu)\n",
                     Utf8(options.source).c_str(), shape.entries);
        return 2;
    }
    std::printf("shape of %s: %zu names, %zu levels, read in %.0f ms\n", Utf8(options.source).c_str(), shape.entries,
                shape.by_depth.size(), NowMs() - start);

    auto engine = std::make_unique<qi::Engine>();
    engine->running = true;
    std::vector<GeneratedName> names = NameGenerator(shape, *engine, options.seed).Generate(options.names);
    {
        uint64_t cjk = 0, long_names = 0, folders = 0, units = 0;
        for (const GeneratedName& entry : names) {
            // Counts a name as Chinese if it holds any of the generator's characters, so sampled
            // names that contain one count too.
            cjk += entry.name.find_first_of(kCjkUnits) != std::wstring::npos ? 1 : 0;
            long_names += entry.name.size() >= 200 ? 1 : 0;
            folders += entry.folder ? 1 : 0;
            units += entry.name.size();
        }
        std::printf("names: %zu (%llu folders, %llu Chinese, %llu of 200+ units, %.1f units on average)\n",
                    names.size(), static_cast<unsigned long long>(folders), static_cast<unsigned long long>(cjk),
                    static_cast<unsigned long long>(long_names),
                    static_cast<double>(units) / static_cast<double>(names.size()));
    }
    if (!WriteNameList(options.list_path, names)) {
        std::fprintf(stderr, "cannot write the name list %s (error %lu)\n", Utf8(options.list_path).c_str(),
                     GetLastError());
        return 2;
    }
    std::printf("name list: %s\n", Utf8(options.list_path).c_str());

    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps two runs at the same time apart. A folder of that name that already
    // exists ends the run instead of being reused.
    const std::wstring folder = std::wstring(temp) + L"quorl_engine_bench_" + std::to_wstring(GetCurrentProcessId());
    if (!CreateDirectoryW(folder.c_str(), nullptr)) {
        std::fprintf(stderr, "cannot create %s (error %lu)\n", Utf8(folder).c_str(), GetLastError());
        return 2;
    }
    const std::wstring base_path = folder + L"\\index.bin";
    const uint64_t n = names.size();

    // --- 3. Building from records to the file, against one sort of the same names ---------------
    FoldedNames folded = FoldNames(names);
    double sort_ms = 0;
    {
        // Sorts views into the one buffer, so that the yardstick moves small fixed-size items and
        // no text. Making the views is left out of the time.
        std::vector<std::wstring_view> views;
        views.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            views.emplace_back(folded.units.data() + folded.starts[i], folded.starts[i + 1] - folded.starts[i]);
        }
        start = NowMs();
        std::sort(views.begin(), views.end());
        sort_ms = NowMs() - start;
    }
    std::vector<qi::ScanRecord> records = MakeRecords(names, options.seed);
    // Has to be measured here, because BuildTree takes the records over by move.
    const uint64_t record_bytes = RecordBytes(records);
    // Done after the records exist, so that the temporary memory used in making them does not
    // count towards the build's peak.
    ResetHeapPeak();
    const int64_t heap_before_build = g_heap_now.load();
    start = NowMs();
    qi::Engine::VolState volume;
    volume.drive_letter = L'C';
    volume.volume_key = L"C:\\";
    volume.journal_id = 1;
    const bool built = engine->BuildTree(std::move(volume), kRootReference, std::move(records));
    const double tree_ms = NowMs() - start;
    const double write_start = NowMs();
    // A failed tree skips the write. The error code is fetched straight after it, before other
    // calls can replace it.
    const bool written = built && qi::Engine::WriteSnapshot(base_path, engine->build_tables, engine->build_volumes,
                                                            kBuiltStamp);
    const DWORD write_error = GetLastError();
    const double write_ms = NowMs() - write_start;
    const double build_ms = NowMs() - start;
    // The records were already allocated when the baseline was taken, so they are added back as
    // part of the cost. With a baseline of 500 MB that includes 100 MB of records and a peak of
    // 700 MB, the build counts as 300 MB.
    const int64_t build_peak = g_heap_peak.load() - heap_before_build + static_cast<int64_t>(record_bytes);
    if (!built || !written) {
        std::fprintf(stderr, "the build failed: tree %d, write %d (error %lu)\n", built, written, write_error);
        return 1;
    }
    const uint64_t tree_nodes = static_cast<uint64_t>(engine->build_tables.Count());
    // Where the write spends its time: the steps it runs before its file writes, timed again alone.
    double check_ms = 0, chars_ms = 0, pairs_ms = 0, order_ms = 0;
    {
        // Must run while the tables are still filled, as they are emptied right after. Neither the
        // build time nor the peak is affected, since both were read before.
        const qi::NodeTables& tables = engine->build_tables;
        double begin = NowMs();
        qi::HierarchyFault fault;
        qi::ValidateHierarchy(tables, &fault);
        check_ms = NowMs() - begin;
        qi::PostingTableData chars, pairs;
        begin = NowMs();
        qi::BuildCharPostings(tables, chars);
        chars_ms = NowMs() - begin;
        begin = NowMs();
        qi::BuildPairPostings(tables, pairs);
        pairs_ms = NowMs() - begin;
        begin = NowMs();
        const std::vector<uint32_t> order = qi::BuildNameOrder(tables);
        order_ms = NowMs() - begin;
    }
    {
        // The tree goes into a local that is destroyed at the end of the block. If it still held
        // memory when the next baseline is taken, freeing it later would make the installed engine
        // look smaller.
        qi::NodeTables empty;
        std::swap(engine->build_tables, empty);
        engine->build_volumes.clear();
        engine->build_volumes.shrink_to_fit();
    }
    // The snapshot was written beside its final name with ".tmp" added, and gets that name only
    // now that the write has succeeded.
    if (!MoveFileExW((base_path + L".tmp").c_str(), base_path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        std::fprintf(stderr, "cannot move the snapshot in place (error %lu)\n", GetLastError());
        return 1;
    }

    // Mapping and installing, which starts the pinyin builder.
    quorl::ui::OwnedWindow window;
    // A message-only window: it is never shown and exists so that the engine has somewhere to post
    // its progress.
    window.Adopt(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr));
    // The window and message have to be set before InstallBase, because that call starts the
    // builder that posts to them.
    engine->notify_window = window.Get();
    engine->notify_message = kProgressMessage;
    const int64_t heap_before_install = g_heap_now.load();
    start = NowMs();
    std::unique_ptr<qi::MappedIndex> mapped;
    if (!qi::Engine::MapSnapshot(base_path, mapped)) {
        std::fprintf(stderr, "cannot map the snapshot (error %lu)\n", GetLastError());
        return 1;
    }
    const double map_ms = NowMs() - start;
    start = NowMs();
    {
        // The lock is held exclusively while the base is replaced, and the install time includes
        // taking it.
        std::lock_guard exclusive(engine->index_lock);
        engine->InstallBase(std::move(mapped));
    }
    const double install_ms = NowMs() - start;
    // Waiting here keeps the builder from competing with the measured queries, and lets the heap
    // figure below include the finished lists. After a timeout the run goes on and says so.
    const bool pinyin_ready = WaitForPinyin(*engine, window.Get());
    const double pinyin_ms = NowMs() - start;
    const uint64_t lock_us = engine->pinyin_shared_lock_us.load();
    {
        // One query leaves the engine's last match set, as in use; its text is none of the measured.
        qi::FileNameQuery warm;
        warm.text = L"bench";
        warm.limit = 0;
        warm.ranked = false;
        engine->Query(warm, nullptr, 0, nullptr);
    }
    // Covers what the engine allocated since the baseline. The mapped file does not pass through
    // operator new, so section 2 works out its parts from the table sizes.
    const int64_t engine_heap = g_heap_now.load() - heap_before_install;

    std::printf("\n3. build from records to file (goal: within 3x of one sort of the same names)\n");
    std::printf("   tree %.0f ms + write %.0f ms = %.0f ms for %llu nodes; sort of the names %.0f ms; ratio %.2f: %s\n",
                tree_ms, write_ms, build_ms, static_cast<unsigned long long>(tree_nodes), sort_ms, build_ms / sort_ms,
                build_ms <= 3 * sort_ms ? "met" : "MISSED");
    // The steps were timed a second time, so their sum can exceed the write itself; the rest is
    // then shown as 0.
    std::printf("   the write: hierarchy check %.0f ms, single-unit postings %.0f ms, pair postings %.0f ms, "
                "name order %.0f ms, the rest (file writes) %.0f ms\n",
                check_ms, chars_ms, pairs_ms, order_ms,
                std::max(0.0, write_ms - check_ms - chars_ms - pairs_ms - order_ms));
    std::printf("   peak heap during the build %.1f bytes per name (the records alone %.1f)\n", PerName(build_peak, n),
                PerName(record_bytes, n));
    std::printf("   map %.1f ms, install %.1f ms; pinyin lists %s %.0f ms after the install, index_lock held "
                "shared %.1f ms\n",
                map_ms, install_ms, pinyin_ready ? "published" : "NOT PUBLISHED", pinyin_ms,
                static_cast<double>(lock_us) / 1000.0);

    // --- 1. Queries --------------------------------------------------------------------------------
    std::vector<QueryFigures> queries;
    for (const wchar_t* text : kQueryTexts) {
        QueryFigures figures;
        figures.text = text;
        queries.push_back(std::move(figures));
    }
    for (size_t i = 0; i < queries.size(); ++i) {
        // The first text is checked against the last: with 40 texts, i = 0 gives (0 + 39) % 40 =
        // 39.
        const std::wstring& previous = queries[(i + queries.size() - 1) % queries.size()].text;
        if (previous == queries[i].text || qi::IsQueryNarrowing(previous, queries[i].text)) {
            std::fprintf(stderr, "query %zu narrows the one before it\n", i);
            return 2;
        }
    }
    bool counts_agree = true;
    bool routes_fresh = true;
    // Each run does a plain pass, a ranked pass and a scan pass, so that a slow spell of the
    // machine falls on all three and not on one side of the ratio.
    for (int run = 0; run < options.runs; ++run) {
        for (int ranked = 0; ranked < 2; ++ranked) {
            for (QueryFigures& figures : queries) {
                qi::FileNameQuery request;
                request.text = figures.text;
                // With limit 0 only the total is wanted; the ranked pass asks for a page of up to
                // 100 hits.
                request.limit = ranked != 0 ? 100 : 0;
                request.ranked = ranked != 0;
                const double begin = NowMs();
                const qi::QueryResult result = engine->Query(request, nullptr, 0, nullptr);
                const double elapsed = NowMs() - begin;
                // Read after every query, since the next one replaces it. One query answered by
                // another route is enough to make the program exit with 1.
                if (engine->last_match_route != qi::Engine::MatchRoute::Collect) routes_fresh = false;
                (ranked != 0 ? figures.ranked_ms : figures.engine_ms).push_back(elapsed);
                if (ranked != 0) {
                    figures.ranked_hits = result.hits.size();
                } else {
                    figures.engine_count = result.total;
                }
            }
        }
        for (QueryFigures& figures : queries) {
            ScanQuery scan;
            scan.suffix = figures.text.starts_with(L"*.");
            // For "*.pdf" the star is dropped and ".pdf" must end the name; other texts are folded
            // whole and searched anywhere.
            scan.text = qi::FoldCase(scan.suffix ? std::wstring_view(figures.text).substr(1) : figures.text);
            const double begin = NowMs();
            figures.scan_count = ScanCount(folded, scan);
            figures.scan_ms.push_back(NowMs() - begin);
        }
    }

    std::printf("\n1. queries, median of %d (goal: within 3x of the scan; a tenth of it where the posting bucket "
                "holds at most a tenth of the names)\n",
                options.runs);
    std::printf("   %-14s %9s %9s %9s %9s %7s %7s %9s  %s\n", "query", "count", "postings", "scan ms", "engine ms",
                "ratio", "goal", "top100 ms", "verdict");
    int met = 0, missed = 0, ranked_met = 0;
    for (QueryFigures& figures : queries) {
        figures.candidates = PostingCandidates(engine->base, qi::FoldCase(figures.text));
        const Timing scan = Summary(figures.scan_ms);
        const Timing plain = Summary(figures.engine_ms);
        const Timing ranked = Summary(figures.ranked_ms);
        // With 1,000,000 names a bucket of 100,000 still sets the goal at 0.1, while 100,001 sets
        // it at 3. A value of -1, a query that scans every node, gets 3 as well.
        const bool skips = figures.candidates >= 0 && static_cast<uint64_t>(figures.candidates) * 10 <= n;
        const double goal = skips ? 0.1 : 3.0;
        // The lower bound keeps a scan too short for the clock from causing a division by zero.
        const double ratio = plain.median_ms / std::max(scan.median_ms, 1e-6);
        const double ranked_ratio = ranked.median_ms / std::max(scan.median_ms, 1e-6);
        const bool ok = ratio <= goal;
        (ok ? met : missed) += 1;
        // The ranked time is held to the same goal but counted on its own, so it does not change
        // the verdict column.
        ranked_met += ranked_ratio <= goal ? 1 : 0;
        std::printf("   %-14s %9llu %9lld %9.2f %9.2f %7.3f %7.1f %9.2f  %s%s\n", Utf8(figures.text).c_str(),
                    static_cast<unsigned long long>(figures.engine_count),
                    static_cast<long long>(figures.candidates), scan.median_ms, plain.median_ms, ratio, goal,
                    ranked.median_ms, ok ? "met" : "MISSED", ranked_ratio <= goal ? "" : " (top100 missed)");
        if (figures.engine_count != figures.scan_count) {
            counts_agree = false;
            std::printf("   !!! COUNT MISMATCH for %s: engine %llu, scan %llu\n", Utf8(figures.text).c_str(),
                        static_cast<unsigned long long>(figures.engine_count),
                        static_cast<unsigned long long>(figures.scan_count));
        }
        // A full page is expected when there are enough matches: 5,000 matches must give 100 hits,
        // and 37 must give 37.
        if (figures.ranked_hits != std::min<uint64_t>(100, figures.engine_count)) {
            counts_agree = false;
            std::printf("   !!! RANKED PAGE for %s holds %llu hits of %llu matches\n", Utf8(figures.text).c_str(),
                        static_cast<unsigned long long>(figures.ranked_hits),
                        static_cast<unsigned long long>(figures.engine_count));
        }
    }
    std::printf("   limit 0: %d met, %d missed; ranked limit 100: %d of %zu met\n", met, missed, ranked_met,
                queries.size());
    std::printf("   counts %s; every query answered %s\n", counts_agree ? "all agree with the scan" : "!!! DISAGREE",
                routes_fresh ? "from scratch" : "!!! NOT ALWAYS FROM SCRATCH (reused or narrowed)");
    {
        // The query that scans every node, on one thread like the bare scan: the parallel scan's
        // gain depends on how busy the machine is.
        engine->scan_workers = 1;
        std::vector<double> times;
        for (int run = 0; run < options.runs; ++run) {
            // The second text stands between two runs of "*.pdf", so that the engine does not get
            // the same query twice in a row and reuse its last matches. Only "*.pdf" is timed.
            for (const wchar_t* text : {L"*.pdf", L"qxzv"}) {
                qi::FileNameQuery request;
                request.text = text;
                request.limit = 0;
                request.ranked = false;
                const double begin = NowMs();
                engine->Query(request, nullptr, 0, nullptr);
                if (text[0] == L'*') times.push_back(NowMs() - begin);
            }
        }
        engine->scan_workers = 0;
        const QueryFigures& pdf = *std::find_if(queries.begin(), queries.end(),
                                                [](const QueryFigures& q) { return q.text == L"*.pdf"; });
        const double scan = Summary(pdf.scan_ms).median_ms;
        const double one = Summary(times).median_ms;
        std::printf("   *.pdf on one scan worker: %.2f ms, ratio %.3f to the scan\n", one, one / std::max(scan, 1e-6));
    }
    std::printf("   query counts (for another program on the same names):\n");
    for (const QueryFigures& figures : queries) {
        // These are the bare scan's counts, separated by a tab, so they do not depend on the
        // engine being right.
        std::printf("     %s\t%llu\n", Utf8(figures.text).c_str(), static_cast<unsigned long long>(figures.scan_count));
    }

    // --- 2. Memory per name ------------------------------------------------------------------------
    const qi::MappedIndex& base = engine->base;
    const uint64_t nodes = static_cast<uint64_t>(base.node_count);
    const uint64_t node_bytes = nodes * sizeof(qi::NodeRecord);
    const uint64_t detail_bytes = nodes * sizeof(qi::NodeDetails);
    const uint64_t name_bytes = base.name_units * sizeof(wchar_t);
    const uint64_t order_bytes = base.name_order != nullptr ? nodes * 4 : 0;
    // These lists are already part of the engine's heap, so they are printed in brackets and not
    // added to the sum again.
    uint64_t pinyin_bytes = engine->pinyin_candidates.capacity() * 4;
    for (const auto& bucket : engine->pinyin_buckets) pinyin_bytes += bucket.capacity() * 4;
    uint64_t other_orders = 0;
    for (const uint32_t* table : base.order_tables) other_orders += table != nullptr ? nodes * 4 : 0;
    // The heap figure is a difference and could be negative, hence the lower bound of 0 before it
    // becomes unsigned. The postings, file references and other orders stay out of this sum and
    // are printed separately.
    const double per_name = PerName(node_bytes + detail_bytes + name_bytes + order_bytes +
                                        static_cast<uint64_t>(std::max<int64_t>(engine_heap, 0)),
                                    nodes);
    std::printf("\n2. memory per name, %llu nodes (goal: at most 60 bytes)\n", static_cast<unsigned long long>(nodes));
    std::printf("   node %.1f + details %.1f + name %.1f + name order %.1f + engine heap %.1f (pinyin lists %.1f)"
                " = %.1f bytes: %s\n",
                PerName(node_bytes, nodes), PerName(detail_bytes, nodes), PerName(name_bytes, nodes),
                PerName(order_bytes, nodes), PerName(std::max<int64_t>(engine_heap, 0), nodes),
                PerName(pinyin_bytes, nodes), per_name, per_name <= 60 ? "met" : "MISSED");
    std::printf("   beside it: postings %.1f (single units %.1f, pairs %.1f), file references %.1f, "
                "other orders %.1f, whole file %.1f bytes per name\n",
                PerName(PostingTableBytes(base.char_starts) + PostingTableBytes(base.pair_starts), nodes),
                PerName(PostingTableBytes(base.char_starts), nodes),
                PerName(PostingTableBytes(base.pair_starts), nodes),
                PerName(base.frn_count * sizeof(qi::FrnEntry), nodes), PerName(other_orders, nodes),
                PerName(base.mapped_size, nodes));

    // Leave nothing behind: the engine, its base and side file, the folder.
    const std::wstring side_path = qi::PinyinSidePath(engine->base.file.Get());
    // The builder is stopped before the engine is destroyed, and the files are deleted after that,
    // because Windows does not delete a file that is still mapped. The folder comes last, as it
    // can only be removed when empty.
    engine->StopPinyinBuild();
    engine.reset();
    if (!side_path.empty()) DeleteFileW(side_path.c_str());
    DeleteFileW(base_path.c_str());
    RemoveDirectoryW(folder.c_str());
    return counts_agree && routes_fresh ? 0 : 1;
}
