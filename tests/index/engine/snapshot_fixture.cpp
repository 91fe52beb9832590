/*
 * Builds the node tables and volume states that the snapshot tests write, and copies the header
 * out of a written file. BuildSample adds nodes in a fixed order, so C: gets ids 0 to 12 and D:
 * gets 13 to 15. Tests use some of these ids as literals, so a node inserted in the middle would
 * break them.
 */
#include "tests/index/engine/snapshot_fixture.h"

#include <algorithm>

namespace quorl::index::test_snapshot {

void BuildSample(SampleIndex& sample) {
    Engine& engine = sample.engine;
    NodeTables& t = sample.tables;
    sample.volumes.resize(2);
    Engine::VolState& c = sample.volumes[0];
    Engine::VolState& d = sample.volumes[1];
    const uint8_t dir = NodeFlags::Directory;
    const auto add = [&](int32_t parent, const wchar_t* name, uint8_t flags, uint64_t size) {
        // The time grows with the size, so files of different sizes also differ in time.
        return engine.AddNode(t, parent, name, flags, 0, size, 116444736000000000ull + size * 10000000ull, false,
                              nullptr);
    };
    const int32_t c_root = add(kNoNode, L"C:", dir | NodeFlags::Excluded, 0);
    const int32_t work = add(c_root, L"Work", dir, 0);
    const int32_t docs = add(work, L"docs", dir, 0);
    add(docs, L"Ab", 0, 11);
    add(docs, L"aB", 0, 12);
    add(docs, L"report.txt", 0, 13);
    add(docs, L"aaaa", 0, 14);
    add(work, L"x", 0, 15);
    add(work, L"\x5F20\x4E09.doc", 0, 16);
    const int32_t gone = add(work, L"gone", dir | NodeFlags::Deleted, 0);
    add(gone, L"under gone", NodeFlags::Deleted, 17);
    add(c_root, L"", 0, 18);
    add(c_root, L"Readme.MD", 0, 19);
    const int32_t c_end = t.Count();
    const int32_t d_root = add(kNoNode, L"D:", dir | NodeFlags::Excluded, 0);
    add(d_root, L"photo.jpg", 0, 20);
    add(d_root, L"Photo.JPG", 0, 21);
    const int32_t d_end = t.Count();

    c.drive_letter = L'C';
    c.kind = 0;
    c.volume_key = L"\\\\?\\Volume{c0000000-0000-0000-0000-000000000001}\\";
    c.node_count = static_cast<uint64_t>(c_end - c_root);
    c.journal_id = 0x1122334455667788ull;
    c.next_usn = 4096;
    c.root_id = c_root;
    c.first_id = c_root;
    // Pairs go in from 0x100C down to 0x1000, so the writer has to sort them.
    for (int32_t id = c_end - 1; id >= c_root; --id) c.frn_unsorted.push_back({0x1000ull + id, id});
    d.drive_letter = L'D';
    d.kind = 1;
    d.volume_key.assign(70, L'k');  // longer than the record holds
    d.node_count = static_cast<uint64_t>(d_end - d_root);
    d.journal_id = 7;
    d.next_usn = -1;
    d.root_id = d_root;
    d.first_id = d_root;
    // References fall as ids rise, from 0x2003 for node 13 to 0x2001 for node 15, so order by
    // reference differs from order by id.
    for (int32_t id = d_root; id < d_end; ++id) d.frn_unsorted.push_back({0x2000ull + (d_end - id), id});
    // A pair the writer must not write: only frn_unsorted goes into the file.
    d.frn_appended.push_back({0x9999, d_root});
}

SnapshotHeader HeaderOf(const std::string& bytes) {
    SnapshotHeader header;
    // Bytes shorter than a header leave the remaining fields 0.
    std::memset(&header, 0, sizeof(header));
    std::memcpy(&header, bytes.data(), std::min(bytes.size(), sizeof(header)));
    return header;
}

}  // namespace quorl::index::test_snapshot
