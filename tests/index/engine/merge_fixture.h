#pragma once

// An index folder for merge, publish and load tests, a small one-volume base published into it,
// the changes a journal would make on top, and the runtime events those operations record.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "index/engine/engine.h"
#include "tests/core/runtime_log_lines.h"
#include "tests/support/temp_dir.h"

namespace quorl::index::test_merge {

inline constexpr uint64_t kBaseBuilt = 1700000000;
inline const std::wstring kKeyC = L"\\\\?\\Volume{c0000000-0000-0000-0000-00000000000c}\\";

// Base ids: 0 "C:", 1 "docs", 2 "a.txt" (in docs), 3 "b.txt" (in docs), 4 "old" (folder), 5
// "keep.txt" (in old), 6 "pics", 7 "p.jpg" (in pics). Node i has the file reference 0x1000 + i.
namespace Base {
inline constexpr int32_t Root = 0, Docs = 1, ATxt = 2, BTxt = 3, Old = 4, KeepTxt = 5, Pics = 6, PJpg = 7;
inline constexpr int32_t Count = 8;
}  // namespace Base

// Makes a fresh folder the process's index folder while it lives, in user scope unless asked.
class IndexFolder {
public:
    explicit IndexFolder(bool machine_scope = false);
    ~IndexFolder();
    IndexFolder(const IndexFolder&) = delete;
    IndexFolder& operator=(const IndexFolder&) = delete;

    const std::wstring& Path() const { return dir_.Path(); }
    std::wstring Child(const std::wstring& name) const { return dir_.Child(name); }
    // The names in the folder (not below it), sorted; the pinyin side files left out.
    std::vector<std::wstring> Names() const;

private:
    quorl::test::TempDir dir_;
};

// The base tables and their one volume.
void BuildBase(NodeTables& tables, std::vector<Engine::VolState>& volumes);
// Writes the base for the current snapshot path and publishes it into the engine.
bool PublishBase(Engine& engine, uint64_t built = kBaseBuilt);

// What a journal pass would leave on top of the base, index_lock taken: "new" (folder, in docs) and
// "n.txt" (in new) added with file references 0x2000 and 0x2001; b.txt renamed to "B2.txt"; p.jpg
// moved into docs with a new size; keep.txt and then old deleted. Counts 6 structural changes.
void ApplyChanges(Engine& engine);

// Adds an overlay node as the journal does; index_lock held by the caller.
int32_t AddLiveNode(Engine& engine, int32_t parent, const std::wstring& name, bool folder,
                    uint64_t file_reference = 0);
// Deletes a node as the journal does; index_lock held by the caller.
void DeleteNode(Engine& engine, int32_t id);

// Every live node by full path, with flags and details: what an index holds whatever its ids.
struct LiveNode {
    std::wstring path;
    uint8_t flags = 0;
    uint32_t modified = 0;
    uint64_t size = 0;
    bool operator==(const LiveNode&) const = default;
};
std::vector<LiveNode> LiveNodes(const Engine& engine);
// How a failing comparison shows one.
void PrintTo(const LiveNode& node, std::ostream* out);

// Every node by id, deleted ones too, as the engine's reads give it.
struct NodeView {
    int32_t parent = kNoNode;
    uint8_t flags = 0;
    std::wstring name;
    NodeDetails details{};
    bool deleted = false;
    bool operator==(const NodeView& other) const {
        return parent == other.parent && flags == other.flags && name == other.name &&
               details.modified == other.details.modified && details.size == other.details.size &&
               deleted == other.deleted;
    }
};
std::vector<NodeView> AllNodes(const Engine& engine);
void PrintTo(const NodeView& node, std::ostream* out);

// The runtime log of this process, started in a folder of its own while the object lives.
class EventCapture {
public:
    EventCapture();
    ~EventCapture();
    EventCapture(const EventCapture&) = delete;
    EventCapture& operator=(const EventCapture&) = delete;

    bool Started() const { return started_; }
    // The events of that name recorded so far, oldest first.
    std::vector<quorl::test::EventLine> Named(const std::string& name) const;
    // Failures (severity 2) of that name as the critical file keeps them: one per distinct error,
    // its latest occurrence with the count of occurrences. Repeats of a failure reach only that file.
    std::vector<quorl::test::EventLine> LatestFailures(const std::string& name) const;

private:
    quorl::test::TempDir dir_;
    bool started_ = false;
};

}  // namespace quorl::index::test_merge
