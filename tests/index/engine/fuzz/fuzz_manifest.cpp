// The shard manifest's input: a written manifest, its UTF-16 text mutated as text and as bytes,
// then read through a file with ReadShardManifest. Each mutation is read or refused with the
// damaged-manifest error; what is read keeps the manifest's ranges.

#include <windows.h>

#include <cstring>
#include <string>

#include "index/engine/shard_manifest.h"
#include "tests/index/engine/fuzz/fuzz_harness.h"
#include "tests/index/engine/fuzz/fuzz_mutate.h"
#include "tests/index/engine/fuzz/fuzz_seed_file.h"
#include "tests/support/temp_dir.h"

namespace quorl::index::fuzz {

namespace {

// Allocations that do not depend on the file: the path, the handle, the error text.
constexpr size_t kManifestFixedAllocationBytes = 1 << 16;
// Units that mean something to a JSON reader, and a few that should mean nothing.
constexpr wchar_t kManifestUnits[] = L"{}[]\":,\\ -+.0123456789eEtrufalsn\t\r\n\x0000\xD800\xDC00\xFFFF";

// Copies the units' memory as it stands, two bytes each on Windows, adding no terminator or byte
// order mark: 100 units give 200 bytes. The length is passed along, so zero units inside the text
// survive.
std::string ManifestBytes(const std::wstring& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

// A field added to ShardManifest must be added here too, or a wrong value in it goes unnoticed.
bool SameManifest(const ShardManifest& a, const ShardManifest& b) {
    return a.version == b.version && a.generation == b.generation && a.active_built == b.active_built &&
           a.active_wal_bytes == b.active_wal_bytes && a.active_slot == b.active_slot &&
           a.previous_slot == b.previous_slot && a.active_bytes == b.active_bytes &&
           a.active_crc64 == b.active_crc64 && a.source_id == b.source_id;
}

// One edit of the text as units: a unit replaced, put in, taken out, or a stretch doubled.
void MutateManifestText(std::wstring& text, std::mt19937_64& random) {
    // May equal the size, which lets an insertion land at the end. Replacing checks for that case;
    // erase and substr accept it and do nothing or give an empty text, so an empty manifest needs
    // no special care.
    const size_t at = Below(random, text.size() + 1);
    // One unit in four is any 16-bit value. For the rest, the subtraction leaves out the literal's
    // terminator but keeps the zero unit written inside the list.
    const wchar_t unit = Below(random, 4) == 0 ? static_cast<wchar_t>(random())
                                               : kManifestUnits[Below(random, std::size(kManifestUnits) - 1)];
    switch (Below(random, 4)) {
        case 0:
            if (at < text.size()) text[at] = unit;
            break;
        case 1: text.insert(at, 1, unit); break;
        case 2: text.erase(at, 1 + Below(random, 8)); break;
        // substr makes a copy first, so the text can be inserted into itself: "abcd" with two
        // units taken at 1 becomes "abcbcd".
        default: text.insert(at, text.substr(at, Below(random, 32) + 1)); break;
    }
}

class ManifestTarget final : public FuzzTarget {
public:
    bool Prepare(const FuzzOptions& options, std::string& error) override {
        written_.version = kShardLayoutVersion;
        written_.generation = 41;
        written_.active_built = 1700000123;
        written_.active_wal_bytes = 8192;
        written_.active_slot = 1;
        written_.previous_slot = 0;
        written_.active_bytes = 123456;
        // Needs all 64 bits: passing through a signed integer or a double would not keep it.
        written_.active_crc64 = 0xFEDCBA9876543210ull;
        // The backslashes and quotes have to be escaped in JSON, which gives the edits escape
        // sequences to damage.
        written_.source_id = L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\ \"quoted\"";
        good_text_ = WriteShardManifest(written_);
        good_bytes_ = ManifestBytes(good_text_);
        if (!options.seed_file.empty()) {
            std::string given;
            if (!ReadSeedFile(options.seed_file, given, error)) return false;
            // The given file is only compared and never becomes the starting text, so a replayed
            // round begins from the same manifest with or without it.
            if (given != good_bytes_) {
                error = "the seed file differs from the manifest this program writes";
                return false;
            }
        }
        return true;
    }

    std::string SeedBytes() const override { return good_bytes_; }

    std::string Round(std::mt19937_64& random, bool& accepted) override {
        std::wstring text = good_text_;
        for (uint64_t edits = 1 + Below(random, 4); edits > 0; --edits) MutateManifestText(text, random);
        std::string bytes = ManifestBytes(text);
        // Byte edits come after the text edits because they can change half a unit, and Reshape
        // can leave an odd number of bytes; edits of whole units reach neither case.
        if (Below(random, 4) == 0 && !bytes.empty()) MutateAt(bytes, Below(random, bytes.size()), random);
        if (Below(random, 8) == 0) Reshape(bytes, random);
        // Two bytes, one whole unit, past the size limit; shorter text is padded to get there.
        if (Below(random, 64) == 0) bytes.resize(static_cast<size_t>(kMaxShardManifestBytes) + 2, ' ');

        if (!quorl::test::WriteBytes(path_, bytes)) return "the mutated manifest could not be written";
        ShardManifest read;
        std::wstring error;
        size_t largest = 0;
        {
            // The scope holds the read alone, so the allocations made while mutating and writing
            // the file do not count.
            AllocationWatch watch;
            accepted = ReadShardManifest(path_, read, &error);
            largest = watch.Largest();
        }
        // One request may be as large as the file plus the fixed part: for 1000 bytes of file, up
        // to 66536.
        if (largest > bytes.size() + kManifestFixedAllocationBytes) {
            return "an allocation of " + std::to_string(largest) + " bytes";
        }
        if (!accepted) {
            // The exact text is compared, so a failure to open the file counts as a finding, and
            // rewording the reader's message means changing it here.
            if (error != L"分片清单损坏") return "refused with another error";
            return {};
        }
        if (!error.empty()) return "read, yet with an error";
        if (read.version < 1) return "a version below 1";
        if (read.active_slot > 1 || read.previous_slot > 1) return "a slot other than A or B";
        // Each decoded unit takes at least one unit of the file, and an escaped one takes more.
        if (read.source_id.size() * sizeof(wchar_t) > bytes.size()) return "a source longer than the file";
        // Edits can cancel out or put back the unit already there, so the good bytes do turn up
        // and must then read back whole.
        if (bytes == good_bytes_ && !SameManifest(read, written_)) return "the written manifest read back otherwise";
        return {};
    }

private:
    quorl::test::TempDir dir_;
    // Initialised from dir_, which must stay declared above it.
    std::wstring path_ = dir_.Child(L"manifest.json");
    ShardManifest written_;
    std::wstring good_text_;
    std::string good_bytes_;
};

const FuzzRegistration kManifest("manifest", "a shard manifest, read",
                                 [] { return std::unique_ptr<FuzzTarget>(std::make_unique<ManifestTarget>()); });

}  // namespace

}  // namespace quorl::index::fuzz
