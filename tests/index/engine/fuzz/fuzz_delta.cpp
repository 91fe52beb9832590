// The delta log's input: a log written with every kind of record, mutated, then replayed through
// a file with ReplayDeltaLog and opened for appending with DeltaLog::Open. A log is replayed up to
// its last complete record or refused; the opening agrees with the replay and cuts a torn last
// record away, exactly where the replay stopped.

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "index/engine/delta_log.h"
#include "tests/index/engine/fuzz/fuzz_harness.h"
#include "tests/index/engine/fuzz/fuzz_mutate.h"
#include "tests/index/engine/fuzz/fuzz_seed_file.h"
#include "tests/support/temp_dir.h"

namespace quorl::index::fuzz {

namespace {

constexpr uint64_t kDeltaFuzzBuilt = 1700000000;
// Allocations that do not depend on the file: the path, the handle, a refusal's event.
constexpr size_t kDeltaFixedAllocationBytes = 1 << 16;
// The smallest record: a remove, its kind and a node id.
constexpr uint64_t kSmallestDeltaRecordBytes = 5;

// What the replay handed over, folded into counts and a digest so that reading it allocates
// nothing.
struct DeltaReplaySummary {
    uint64_t records = 0;
    uint64_t name_units = 0;
    uint64_t longest_name = 0;
    uint64_t digest = 0xCBF29CE484222325ull;

    void Mix(uint64_t value) {
        for (int i = 0; i < 8; ++i) {
            digest ^= (value >> (8 * i)) & 0xFF;
            digest *= 0x100000001B3ull;
        }
    }
};

class DeltaTarget final : public FuzzTarget {
public:
    bool Prepare(const FuzzOptions& options, std::string& error) override {
        {
            DeltaLog log;
            if (!log.Open(path_, kDeltaFuzzBuilt)) {
                error = "the seed log could not be made";
                return false;
            }
            log.AppendAdd(8, 1, 1, 0, 0, L"new folder", 0x10);
            log.AppendAdd(9, 8, 0, 86400, 4096, L"inside.txt", 0x11);
            log.AppendChange(3, DeltaChange::ParentAndFlags | DeltaChange::Name | DeltaChange::Details, 8, 0, 3600, 55,
                             L"moved.txt");
            log.AppendChange(6, DeltaChange::Name, 0, 0, 0, 0, L"pictures");
            log.AppendChange(7, DeltaChange::Details, 0, 0, 7200, 1 << 20, L"");
            log.AppendChange(2, DeltaChange::ParentAndFlags, 5, 1, 0, 0, L"");
            log.AppendRemove(4);
            log.AppendJournal(0xABCDEF, 123456);
            log.AppendAdd(10, 6, 0, 172800, 7, std::wstring(300, L'q'), 0x20);
            if (!log.Flush()) {
                error = "the seed log could not be written";
                return false;
            }
            log.Close();
        }
        if (!quorl::test::ReadBytes(path_, good_bytes_)) {
            error = "the seed log could not be read";
            return false;
        }
        // Where each record starts, so that edits can aim at its kind, its ids and its lengths.
        const size_t lengths[] = {52, 52, 43, 24, 18, 11, 5, 17, 632};
        for (size_t at = kDeltaLogHeaderBytes, i = 0; i < std::size(lengths); at += lengths[i], ++i) {
            record_offsets_.push_back(at);
        }
        if (record_offsets_.back() + lengths[std::size(lengths) - 1] != good_bytes_.size()) {
            error = "the seed log's records are not where this program expects them";
            return false;
        }
        if (!options.seed_file.empty()) {
            std::string given;
            if (!ReadSeedFile(options.seed_file, given, error)) return false;
            if (given != good_bytes_) {
                error = "the seed file differs from the log this program writes";
                return false;
            }
        }
        uint64_t end = 0;
        if (!Replay(good_, end) || good_.records != std::size(lengths) || end != good_bytes_.size()) {
            error = "the log as written does not replay";
            return false;
        }
        return true;
    }

    std::string SeedBytes() const override { return good_bytes_; }

    std::string Round(std::mt19937_64& random, bool& accepted) override {
        std::string bytes = good_bytes_;
        for (uint64_t edits = 1 + Below(random, 3); edits > 0 && !bytes.empty(); --edits) {
            switch (Below(random, 5)) {
                case 0:
                    MutateAt(bytes, Below(random, std::min<size_t>(kDeltaLogHeaderBytes, bytes.size())), random);
                    break;
                case 1:
                case 2: {
                    // A record's kind, its node, an add's parent or a change's bits, a change's
                    // parent, an add's size, an add's or a full change's name length.
                    const size_t record = record_offsets_[Below(random, record_offsets_.size())];
                    const size_t fields[] = {0, 1, 5, 6, 14, 22, 23};
                    const size_t at = record + fields[Below(random, std::size(fields))];
                    if (at < bytes.size()) MutateAt(bytes, at, random);
                    break;
                }
                case 3: MutateAt(bytes, Below(random, bytes.size()), random); break;
                default: Reshape(bytes, random); break;
            }
        }
        if (!quorl::test::WriteBytes(path_, bytes)) return "the mutated log could not be written";

        DeltaReplaySummary replayed;
        uint64_t end = 0;
        size_t largest = 0;
        {
            AllocationWatch watch;
            accepted = Replay(replayed, end);
            largest = watch.Largest();
        }
        if (largest > bytes.size() + kDeltaFixedAllocationBytes) {
            return "an allocation of " + std::to_string(largest) + " bytes";
        }
        if (accepted) {
            if (end < kDeltaLogHeaderBytes || end > bytes.size()) return "a replay that ended outside the file";
            if (replayed.records > (end - kDeltaLogHeaderBytes) / kSmallestDeltaRecordBytes) {
                return "more records than the bytes hold";
            }
            if (replayed.longest_name > kDeltaMaxNameUnits) return "a name longer than a record holds";
            if (replayed.name_units * sizeof(wchar_t) > end) return "more name text than the bytes hold";
            if (bytes == good_bytes_ && (replayed.digest != good_.digest || replayed.records != good_.records)) {
                return "the written records replayed otherwise";
            }
        } else if (bytes == good_bytes_) {
            return "the log as written was refused";
        }

        // A log to continue: opened when it replays, and then ending after its last complete record.
        if (bytes.empty()) return {};
        DeltaLog log;
        const bool opened = log.Open(path_, kDeltaFuzzBuilt);
        const uint64_t position = log.EndPosition();
        log.Close();
        if (opened != accepted) return opened ? "a refused log was opened" : "a replayed log could not be opened";
        if (!opened) return {};
        if (position != end) return "the opened log continues elsewhere than the replay ended";
        std::string after;
        if (!quorl::test::ReadBytes(path_, after)) return "the opened log could not be read back";
        if (after != bytes.substr(0, static_cast<size_t>(end))) return "the opening changed more than a torn end";
        return {};
    }

private:
    bool Replay(DeltaReplaySummary& summary, uint64_t& end) const {
        const DeltaRecordCallback callback = [&summary](DeltaOp op, int32_t node, int32_t parent, uint8_t flags,
                                                        uint8_t change_bits, uint32_t modified, uint64_t size,
                                                        std::wstring_view name, uint64_t file_reference,
                                                        uint64_t journal_id, int64_t next_usn) {
            ++summary.records;
            summary.name_units += name.size();
            summary.longest_name = std::max<uint64_t>(summary.longest_name, name.size());
            summary.Mix(static_cast<uint64_t>(op) | uint64_t{flags} << 8 | uint64_t{change_bits} << 16);
            summary.Mix(static_cast<uint32_t>(node) | uint64_t{static_cast<uint32_t>(parent)} << 32);
            summary.Mix(modified);
            summary.Mix(size);
            summary.Mix(file_reference);
            summary.Mix(journal_id);
            summary.Mix(static_cast<uint64_t>(next_usn));
            for (const wchar_t unit : name) summary.Mix(static_cast<uint16_t>(unit));
        };
        return ReplayDeltaLog(path_, kDeltaFuzzBuilt, callback, &end);
    }

    quorl::test::TempDir dir_;
    std::wstring path_ = dir_.Child(L"quorl-index-C.dlt");
    std::string good_bytes_;
    std::vector<size_t> record_offsets_;
    DeltaReplaySummary good_;
};

const FuzzRegistration kDelta("delta", "a delta log, replayed and opened to continue",
                              [] { return std::unique_ptr<FuzzTarget>(std::make_unique<DeltaTarget>()); });

}  // namespace

}  // namespace quorl::index::fuzz
