/*
 * Turns raw FILE records into MftFile values. ParseFileRecord stores what an extension record
 * holds under its base reference, hands a complete file to the sink, or parks a file with an
 * attribute list as pending. CompletePendingFile later joins such a file with the stored names and
 * size, so it must wait until the whole table has been parsed. Both paths let ChooseFileName
 * settle the name and links. Candidates are only views into the record buffer or into owned
 * strings, and must not be used after those change.
 */
#include "index/engine/mft_record.h"

#include "index/engine/mft_record_layout.h"

#include <windows.h>

namespace quorl::index {

namespace {

// Win32 names first, then POSIX, then DOS short names and anything unknown.
int MftNameRank(uint8_t nameSpace) {
    if (nameSpace == 1 || nameSpace == 3) return 0;
    if (nameSpace == 0) return 1;
    return 2;
}

std::wstring MftCopyName(const MftNameCandidate& candidate) {
    std::wstring name(candidate.length, L'\0');
    if (candidate.length == 0) return name;
    if constexpr (sizeof(wchar_t) == 2) {
        std::memcpy(name.data(), candidate.name, candidate.length * sizeof(wchar_t));
    } else {
        // A host whose wide units are wider than the record's UTF-16 (the native fuzz build).
        for (size_t i = 0; i < candidate.length; ++i) name[i] = static_cast<wchar_t>(MftLoad16(candidate.name + 2 * i));
    }
    return name;
}

bool MftSameLink(uint64_t parentA, const std::wstring& nameA, uint64_t parentB, const std::wstring& nameB) {
    if (parentA != parentB || nameA.size() != nameB.size()) return false;
    // The comparison ignores case, so "Foo.txt" and "foo.TXT" in one directory count as the same
    // link.
    return CompareStringOrdinal(nameA.data(), static_cast<int>(nameA.size()), nameB.data(),
                                static_cast<int>(nameB.size()), TRUE) == CSTR_EQUAL;
}

// A resident $FILE_NAME whose name lies inside its value.
bool MftReadFileName(const unsigned char* attribute, uint32_t length, MftNameCandidate& candidate) {
    if (MftIsNonResident(attribute)) return false;
    const unsigned char* value = nullptr;
    uint32_t valueLength = 0;
    if (!MftResidentValue(attribute, length, value, valueLength)) return false;
    // This test keeps the subtraction in the next check from wrapping. There, a name of 5 units
    // needs at least 10 bytes after the fixed part.
    if (valueLength < kMftFileNameFixedBytes) return false;
    const uint8_t nameLength = value[0x40];
    if (nameLength == 0 || 2u * nameLength > valueLength - kMftFileNameFixedBytes) return false;
    candidate.parent = MftLoad64(value);
    candidate.realSize = MftLoad64(value + 0x30);
    candidate.nameSpace = value[0x41];
    candidate.name = value + 0x42;
    candidate.length = nameLength;
    return true;
}

MftOwnedName MftOwn(const MftNameCandidate& candidate) {
    return {candidate.parent, MftCopyName(candidate), candidate.realSize, candidate.nameSpace};
}

// The view points into owned.name, so the string must not be changed or moved while the view is in
// use. Even a move can invalidate it, because short strings may keep their text inside the object.
MftNameCandidate MftViewOf(const MftOwnedName& owned) {
    return {owned.parent, reinterpret_cast<const unsigned char*>(owned.name.data()), owned.name.size(), owned.realSize,
            owned.nameSpace};
}

void MftCollectExtension(const unsigned char* record, const MftRecordHeader& header, MftExtensionIndex& extensions) {
    const uint64_t base = header.baseReference;
    bool dataSeen = false;
    MftWalkAttributes(record, header, [&](const unsigned char* attribute, uint32_t type, uint32_t length) {
        // Only the first unnamed $DATA of the record counts; named ones are alternate streams and
        // do not give the file's size.
        if (type == kMftData && MftAttributeNameLength(attribute) == 0 && !dataSeen) {
            dataSeen = true;
            if (!MftIsNonResident(attribute)) {
                const unsigned char* value = nullptr;
                uint32_t valueLength = 0;
                if (MftResidentValue(attribute, length, value, valueLength)) extensions.sizes[base] = valueLength;
            } else if (length >= kMftNonResidentHeaderBytes && MftLoad64(attribute + 0x10) == 0) {
                // The field at 0x10 is the first cluster number this piece covers. When $DATA is
                // split over several records, only the piece that starts at 0 holds the size of
                // the whole.
                extensions.sizes[base] = MftLoad64(attribute + 0x30);
            }
        } else if (type == kMftFileName) {
            MftNameCandidate candidate;
            if (MftReadFileName(attribute, length, candidate)) extensions.names[base].push_back(MftOwn(candidate));
        }
        return true;
    });
}

}  // namespace

MftExtensionIndex::MftExtensionIndex() : sizes(8), names(8) {
    sizes.max_load_factor(1.0f);
    names.max_load_factor(1.0f);
}

bool ApplyFileRecordFixups(unsigned char* record, uint32_t recordSize, uint32_t sectorSize) {
    if (recordSize < kMftRecordHeaderBytes || sectorSize < 2) return false;
    const uint32_t arrayOffset = MftLoad16(record + 0x04);
    const uint32_t count = MftLoad16(record + 0x06);
    // The offset is compared with recordSize before the subtraction, which would otherwise wrap
    // around.
    if (arrayOffset < kMftRecordHeaderBytes || count < 1 || arrayOffset > recordSize ||
        count > (recordSize - arrayOffset) / 2)
        return false;
    // Entry 0 is the check value, so the saved words start at entry 1. With 512-byte sectors,
    // entry 1 goes back to offset 510 and entry 2 to 1022, the last word of a 1024-byte record.
    for (uint32_t i = 1; i < count; ++i) {
        const uint64_t tail = uint64_t{sectorSize} * i - 2;
        if (tail > recordSize - 2) return false;
        std::memcpy(record + tail, record + arrayOffset + 2 * i, 2);
    }
    return true;
}

void ChooseFileName(MftFile& file, std::span<const MftNameCandidate> candidates, bool sizeKnown) {
    file.links.clear();
    // The name is left as it was. For a file fresh from parsing that is empty, which makes both
    // callers drop it.
    if (candidates.empty()) return;
    size_t chosen = 0;
    for (size_t i = 1; i < candidates.size(); ++i) {
        // The strict comparison keeps the earliest of equally ranked names.
        if (MftNameRank(candidates[i].nameSpace) < MftNameRank(candidates[chosen].nameSpace)) chosen = i;
    }
    const MftNameCandidate& choice = candidates[chosen];
    file.parent = choice.parent;
    file.name = MftCopyName(choice);
    file.nameSpace = choice.nameSpace;
    if (!sizeKnown) file.size = choice.realSize;
    if (file.directory) return;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const MftNameCandidate& other = candidates[i];
        // A DOS name never becomes a link: beside the Win32 name "Program Files", "PROGRA~1" is
        // dropped. It can still be the primary name when no better one exists.
        if (i == chosen || other.nameSpace == 2) continue;
        std::wstring name = MftCopyName(other);
        if (MftSameLink(file.parent, file.name, other.parent, name)) continue;
        bool taken = false;
        for (const MftFile::Link& link : file.links) {
            // Compares with the links kept so far, so a name that occurs twice is listed once.
            if (MftSameLink(link.parent, link.name, other.parent, name)) {
                taken = true;
                break;
            }
        }
        if (!taken) file.links.push_back({other.parent, std::move(name)});
    }
}

bool ParseFileRecord(unsigned char* record, uint32_t recordSize, uint32_t sectorSize, uint64_t recordNumber,
                     MftExtensionIndex& extensions, const MftRecordSink& sink) {
    MftRecordHeader header;
    // A broken or unused record is skipped with true, because false would tell the caller that the
    // sink wants to stop.
    if (!MftCheckRecord(record, recordSize, sectorSize, header) || (header.flags & kMftRecordInUse) == 0) return true;
    if (header.baseReference != 0) {
        MftCollectExtension(record, header, extensions);
        return true;
    }
    std::vector<MftNameCandidate>& candidates = extensions.candidates;
    // Drops the views of the previous record, whose bytes may be gone, but keeps the vector's
    // capacity for this one.
    candidates.clear();
    MftFile file;
    // Sequence 5 and record 42 give 0x000500000000002A, the form in which extension records refer
    // to their base.
    file.reference = (uint64_t{header.sequence} << 48) | (recordNumber & 0xFFFFFFFFFFFFull);
    file.directory = (header.flags & kMftRecordDirectory) != 0;
    bool hasList = false;
    bool sizeKnown = false;
    MftWalkAttributes(record, header, [&](const unsigned char* attribute, uint32_t type, uint32_t length) {
        if (type == kMftAttributeList) {
            hasList = true;
        } else if (type == kMftStandardInformation) {
            const unsigned char* value = nullptr;
            uint32_t valueLength = 0;
            if (!MftIsNonResident(attribute) && MftResidentValue(attribute, length, value, valueLength)) {
                if (valueLength >= 24) file.lastWriteTime = MftLoad64(value + 0x08);
                // The flags end at 0x20 + 4 = 36 bytes, hence the length test. They can only add
                // directory status to what the header says, not remove it.
                if (valueLength >= 36 && (MftLoad32(value + 0x20) & FILE_ATTRIBUTE_DIRECTORY) != 0) file.directory = true;
            }
        } else if (type == kMftFileName) {
            MftNameCandidate candidate;
            if (MftReadFileName(attribute, length, candidate)) candidates.push_back(candidate);
        } else if (type == kMftData && MftAttributeNameLength(attribute) == 0) {
            if (MftIsNonResident(attribute)) {
                if (length < kMftNonResidentHeaderBytes) return false;
                file.size = MftLoad64(attribute + 0x30);
            } else {
                const unsigned char* value = nullptr;
                uint32_t valueLength = 0;
                file.size = MftResidentValue(attribute, length, value, valueLength) ? valueLength : 0;
            }
            // Set even when the resident value was unreadable and the size became 0, so
            // ChooseFileName does not replace it with the size stored beside the name.
            sizeKnown = true;
        }
        return true;
    });
    if (hasList) {
        MftPendingFile pending;
        pending.file = std::move(file);
        pending.sizeKnown = sizeKnown;
        pending.names.reserve(candidates.size());
        // The candidates point into the record buffer, so the names are copied before the file is
        // set aside. The choice among them waits, because an extension record may bring a better
        // ranked name.
        for (const MftNameCandidate& candidate : candidates) pending.names.push_back(MftOwn(candidate));
        extensions.pending.push_back(std::move(pending));
        return true;
    }
    ChooseFileName(file, candidates, sizeKnown);
    // A file without a usable name is passed over and the scan goes on.
    if (file.name.empty()) return true;
    return sink(std::move(file));
}

bool CompletePendingFile(MftPendingFile& pending, MftExtensionIndex& extensions) {
    const uint64_t reference = pending.file.reference;
    // A size found in the base record takes precedence over one from an extension record.
    if (!pending.sizeKnown) {
        const auto size = extensions.sizes.find(reference);
        if (size != extensions.sizes.end()) {
            pending.file.size = size->second;
            pending.sizeKnown = true;
        }
    }
    const auto names = extensions.names.find(reference);
    if (names != extensions.names.end()) {
        for (MftOwnedName& name : names->second) pending.names.push_back(std::move(name));
        // The strings were moved out, so the entry is of no more use and its memory can go before
        // the next file.
        extensions.names.erase(names);
    }
    std::vector<MftNameCandidate> candidates;
    candidates.reserve(pending.names.size());
    // The views are made only after the last name was appended, since growing pending.names moves
    // the strings they point into.
    for (const MftOwnedName& name : pending.names) candidates.push_back(MftViewOf(name));
    ChooseFileName(pending.file, candidates, pending.sizeKnown);
    return !pending.file.name.empty();
}

}  // namespace quorl::index
