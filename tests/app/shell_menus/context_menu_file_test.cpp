// "context_menu.json": the configuration written and read back, the fixed layout of the text, the
// hidden own commands and orders as the file stores them, a missing file, a file that is no JSON
// object (never overwritten afterwards), and the upgrade of files of version 1.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/shell_menus/context_menu_config.h"
#include "app/shell_menus/context_menu_file.h"
#include "common/menu_text.h"
#include "common/text_file.h"
#include "tests/support/temp_dir.h"
#include "ui/view_model/own_menu_commands.h"

namespace {

using quorl::app::ContextMenuConfig;
using quorl::app::ContextMenuSeenItem;
using quorl::app::HandlerTiming;

std::wstring ConfigPath(const quorl::test::TempDir& dir) { return dir.Child(L"context_menu.json"); }

// Reads the raw bytes, so a changed line end or encoding shows in a comparison. A missing file is
// recorded as a failure but does not stop the caller.
std::string FileBytes(const std::wstring& path) {
    std::string bytes;
    EXPECT_TRUE(quorl::test::ReadBytes(path, bytes)) << "the file is missing";
    return bytes;
}

// Builds the key from the text, as loading does: keys are rebuilt from texts there, so an entry
// whose key did not match its text could come back changed.
ContextMenuSeenItem Seen(const std::wstring& prefix, const std::wstring& text, uint32_t type, bool flyout, bool com) {
    ContextMenuSeenItem item;
    item.key = prefix + quorl::app::ShellItemKey(text);
    item.text = text;
    item.type = type;
    item.flyout = flyout;
    item.fromCom = com;
    return item;
}

// Compares only what the file stores; loadFailed, migrated and persist are left to each test. A
// failed ASSERT here leaves this helper, not the test that called it.
void ExpectSameContents(const ContextMenuConfig& read, const ContextMenuConfig& written) {
    EXPECT_EQ(read.openWithMru, written.openWithMru);
    const auto& a = read.categories;
    const auto& b = written.categories;
    EXPECT_EQ(a.software, b.software);
    EXPECT_EQ(a.share, b.share);
    EXPECT_EQ(a.wallpaper, b.wallpaper);
    EXPECT_EQ(a.rotate, b.rotate);
    EXPECT_EQ(a.shortcut, b.shortcut);
    EXPECT_EQ(a.openWith, b.openWith);
    EXPECT_EQ(a.openWithCom, b.openWithCom);
    EXPECT_EQ(a.systemExtra, b.systemExtra);
    EXPECT_EQ(a.print, b.print);
    EXPECT_EQ(read.items, written.items);
    ASSERT_EQ(read.seen.size(), written.seen.size());
    for (size_t i = 0; i < read.seen.size(); ++i) {
        EXPECT_EQ(read.seen[i].key, written.seen[i].key) << "seen " << i;
        EXPECT_EQ(read.seen[i].text, written.seen[i].text) << "seen " << i;
        EXPECT_EQ(read.seen[i].type, written.seen[i].type) << "seen " << i;
        EXPECT_EQ(read.seen[i].flyout, written.seen[i].flyout) << "seen " << i;
        EXPECT_EQ(read.seen[i].fromCom, written.seen[i].fromCom) << "seen " << i;
    }
    // Equal sizes together with every written key being found mean that the key sets are the same,
    // whatever order the map yields them in.
    ASSERT_EQ(read.handlers.size(), written.handlers.size());
    for (const auto& [key, timing] : written.handlers) {
        const auto found = read.handlers.find(key);
        // Must stop here, as the lines below dereference the iterator.
        ASSERT_NE(found, read.handlers.end()) << "slow_ext entry lost";
        EXPECT_EQ(found->second.lastMs, timing.lastMs);
        EXPECT_EQ(found->second.mediumAnswers, timing.mediumAnswers);
        EXPECT_EQ(found->second.slowAnswers, timing.slowAnswers);
        EXPECT_EQ(found->second.delayed, timing.delayed);
        EXPECT_EQ(found->second.skipped, timing.skipped);
    }
    EXPECT_EQ(read.hiddenOwnCommands, written.hiddenOwnCommands);
    for (uint32_t kind = 0; kind < 3; ++kind) {
        EXPECT_EQ(read.ownOrders[kind], written.ownOrders[kind]) << "kind " << kind;
    }
}

TEST(ContextMenuFileTest, EveryFieldIsReadBackAsWritten) {
    ContextMenuConfig written;
    written.openWithMru = 5;
    // The values stand in member order, and each of the nine is the reverse of its default, so a
    // switch that is not written or not read shows up.
    written.categories = {false, true, true, true, true, false, true, true, false};
    // The second key holds a quote and a backslash, which must be escaped in the JSON text and
    // restored from it.
    written.items = {{L"h:{0a1b}", false}, {L"v:open\"quoted\\", true}, {L"quorl:quick-access", true}};
    // One entry for each type from 0 to 7, with flyouts and COM entries mixed in. The texts reach
    // beyond ASCII, and the one for type 6 has a character that takes two UTF-16 units.
    written.seen = {Seen(L"v:", L"Scan with \u9632\u75C5\u6BD2", 0, false, true),
                    Seen(L"f:", L"Share to", 1, true, false),
                    Seen(L"v:", L"Set as wallpaper", 2, false, false),
                    Seen(L"v:", L"Rotate right", 3, false, true),
                    Seen(L"v:", L"Create shortcut", 4, false, false),
                    Seen(L"f:", L"Open with", 5, true, true),
                    Seen(L"v:", L"Cast to device \U0001F4FA", 6, false, true),
                    Seen(L"v:", L"Print", 7, false, false)};
    // The values are the last time in ms, the medium answers, the slow answers, delayed and
    // skipped. The file names these members ms, slow, timeout, deferred and disabled.
    written.handlers = {{L"h:{0a1b}", HandlerTiming{1234, 2, 3, true, true}},
                        {L"h:{ffee}", HandlerTiming{600, 1, 0, true, false}}};
    // Bit n hides command n. Command 21 needs a mask wider than 16 bits to survive the round.
    written.hiddenOwnCommands = (1u << 0) | (1u << 6) | (1u << 11) | (1u << 21);
    for (uint32_t kind = 0; kind < 3; ++kind) {
        // A reversed default still names every command, so nothing is filled in, and it differs
        // from the default, so it is really stored. The ASSERT below makes sure of that, since an
        // order stored empty would prove nothing.
        std::vector<uint8_t> order = quorl::app::ReorderableMenuSlots(kind);
        std::reverse(order.begin(), order.end());
        written.SetItemOrder(kind, order);
        ASSERT_FALSE(written.ownOrders[kind].empty()) << "kind " << kind << " kept a default order";
    }

    quorl::test::TempDir dir;
    ASSERT_TRUE(quorl::app::SaveContextMenuConfig(written, dir.Path()));
    ContextMenuConfig read;
    ASSERT_TRUE(quorl::app::LoadContextMenuConfig(read, dir.Path()));
    EXPECT_FALSE(read.loadFailed);
    EXPECT_FALSE(read.migrated);
    ExpectSameContents(read, written);
    // A second round loses nothing either (the maps' member order is free).
    ContextMenuConfig again;
    // This round goes through text alone. It is compared with the first configuration rather than
    // with the one just read, so a loss in either round shows.
    ASSERT_TRUE(quorl::app::ParseContextMenuConfig(again, quorl::app::SerializeContextMenuConfig(read)));
    ExpectSameContents(again, written);
}

TEST(ContextMenuFileTest, AFreshConfigurationIsWrittenInTheFixedLayout) {
    // The two own-command sections shrink to {} on one line when empty, while items, seen and
    // slow_ext keep their closing bracket on a line of its own. The text ends with a line break.
    const std::wstring expected =
        L"{\n"
        L"  \"version\":2,\n"
        L"  \"open_with_mru\":2,\n"
        L"  \"categories\":{\n"
        L"    \"software\":true,\n"
        L"    \"share\":false,\n"
        L"    \"wallpaper\":false,\n"
        L"    \"rotate\":false,\n"
        L"    \"shortcut\":false,\n"
        L"    \"open_with\":true,\n"
        L"    \"open_with_com\":false,\n"
        L"    \"system_extra\":false,\n"
        L"    \"print\":true\n"
        L"  },\n"
        L"  \"quorl_items\":{},\n"
        L"  \"quorl_order\":{},\n"
        L"  \"items\":{\n"
        L"  },\n"
        L"  \"seen\":[\n"
        L"  ],\n"
        L"  \"slow_ext\":{\n"
        L"  }\n"
        L"}\n";
    EXPECT_EQ(quorl::app::SerializeContextMenuConfig(ContextMenuConfig{}), expected);
}

TEST(ContextMenuFileTest, SectionsWithEntriesTakeOneLineEach) {
    ContextMenuConfig config;
    // Only hidden commands are written, each as false. A command that is shown has no line at all.
    config.hiddenOwnCommands = (1u << quorl::app::kOwnCopyPath) | (1u << quorl::app::kOwnTerminal);
    // More, new tab, star is 12, 10, 11, not the default 10, 11, 12, so the order is written, as
    // one string of keys joined by commas.
    config.SetItemOrder(quorl::app::kOwnMenuRowButtons,
                        {quorl::app::kOwnRowMore, quorl::app::kOwnRowNewTab, quorl::app::kOwnRowStar});
    config.items = {{L"v:compress-to", false}};
    // Type and flyout keep their defaults and come out as category software and kind verb, while
    // fromCom gives the source com.
    ContextMenuSeenItem compress;
    compress.key = L"v:compress-to";
    compress.text = L"\u538B\u7F29\u4E3A\u2026";
    compress.fromCom = true;
    config.seen = {compress};
    // A default timing is written too, with zeros and false for every member.
    config.handlers = {{L"quorl:quick-access", HandlerTiming{}}};
    const std::wstring text = quorl::app::SerializeContextMenuConfig(config);
    const std::wstring expected =
        L"  \"quorl_items\":{\n"
        L"    \"copy_path\":false,\n"
        L"    \"terminal\":false\n"
        L"  },\n"
        L"  \"quorl_order\":{\n"
        L"    \"row_buttons\":\"row_more,row_new_tab,row_star\"\n"
        L"  },\n"
        L"  \"items\":{\n"
        L"    \"v:compress-to\":{\"enabled\":false}\n"
        L"  },\n"
        L"  \"seen\":[\n"
        L"    {\"key\":\"v:compress-to\",\"text\":\"\u538B\u7F29\u4E3A\u2026\",\"kind\":\"verb\",\"category\":\"software\","
        L"\"source\":\"com\"}\n"
        L"  ],\n"
        L"  \"slow_ext\":{\n"
        L"    \"quorl:quick-access\":{\"ms\":0,\"slow\":0,\"timeout\":0,\"deferred\":false,\"disabled\":false}\n"
        L"  }\n"
        L"}\n";
    // The part before this section is covered by the test of a fresh configuration, so the
    // comparison starts here and runs to the end of the text.
    const size_t from = text.find(L"  \"quorl_items\"");
    ASSERT_NE(from, std::wstring::npos);
    EXPECT_EQ(text.substr(from), expected);
}

TEST(ContextMenuFileTest, HiddenOwnCommandsAreTheKeysWhoseValueIsTheLiteralFalse) {
    // The key copy_path is command 1 and terminal is command 2, so hiding both gives 2 + 4 = 6. A
    // number, a string or null hides nothing, even the string \"false\".
    const struct {
        const char* name;
        const wchar_t* items;
        uint32_t mask;
    } rows[] = {
        {"two hidden", L"{\"copy_path\":false,\"terminal\":false}", (1u << 1) | (1u << 2)},
        {"true and other values show", L"{\"copy_path\":true,\"tags\":0,\"undo\":\"false\",\"paste\":null}", 0},
        {"unknown keys are skipped", L"{\"copy\":false,\"folder_properties\":false}", 1u << 21},
        {"an empty object hides nothing", L"{}", 0},
        {"a section that is no object hides nothing", L"[\"copy_path\"]", 0},
    };
    for (const auto& row : rows) {
        ContextMenuConfig config;
        // Starts with bits set, so every row also proves that parsing replaces the old mask, even
        // where the section is empty or no object.
        config.hiddenOwnCommands = 0xFFFF;
        ASSERT_TRUE(quorl::app::ParseContextMenuConfig(config, std::wstring(L"{\"version\":2,\"quorl_items\":") +
                                                                   row.items + L"}"))
            << row.name;
        EXPECT_EQ(config.hiddenOwnCommands, row.mask) << row.name;
    }
}

TEST(ContextMenuFileTest, OrdersAreWrittenOnlyWhenTheyDifferFromTheDefault) {
    ContextMenuConfig config;
    config.SetItemOrder(quorl::app::kOwnMenuBackground, quorl::app::ReorderableMenuSlots(quorl::app::kOwnMenuBackground));
    EXPECT_NE(quorl::app::SerializeContextMenuConfig(config).find(L"\"quorl_order\":{},\n"), std::wstring::npos)
        << "a default order is not written";

    // An order naming two commands is the full effective order, and written so.
    const std::vector<uint8_t> defaults = quorl::app::ReorderableMenuSlots(quorl::app::kOwnMenuItem);
    // With at least three commands, naming the last and the first leaves some to be filled in.
    ASSERT_GE(defaults.size(), 3u);
    // The last command comes first, then the first one. The missing ones line up behind their
    // predecessors, so the result is the default with its last command moved to the front.
    config.SetItemOrder(quorl::app::kOwnMenuItem, {defaults.back(), defaults.front()});
    const std::vector<uint8_t> effective = config.ItemOrder(quorl::app::kOwnMenuItem);
    ASSERT_EQ(effective.size(), defaults.size());
    // Builds the expected value as the file holds it: command keys joined by commas, without
    // spaces.
    std::wstring keys;
    for (const uint8_t command : effective) {
        if (!keys.empty()) keys += L',';
        keys += quorl::app::OwnMenuItemKey(command);
    }
    const std::wstring text = quorl::app::SerializeContextMenuConfig(config);
    // The closing brace straight after the item line shows that it is the section's only line, so
    // the background order, which equals the default, was left out.
    EXPECT_NE(text.find(L"  \"quorl_order\":{\n    \"item\":\"" + keys + L"\"\n  },\n"), std::wstring::npos) << keys;
    EXPECT_EQ(text.find(L"\"background\""), std::wstring::npos);

    ContextMenuConfig read;
    ASSERT_TRUE(quorl::app::ParseContextMenuConfig(read, text));
    EXPECT_EQ(read.ItemOrder(quorl::app::kOwnMenuItem), effective);
    // A kind that the file does not name reads as an empty order, that is, the default.
    EXPECT_TRUE(read.ownOrders[quorl::app::kOwnMenuBackground].empty());

    // Names that are no command key are skipped; an order that then equals the default is stored empty.
    ContextMenuConfig odd;
    // The list starts with an unknown name and later gets an empty one between two commas and a
    // key in capitals. None of them may disturb the default keys in between.
    std::wstring defaultKeys = L"nothing";
    for (const uint8_t command : quorl::app::ReorderableMenuSlots(quorl::app::kOwnMenuRowButtons)) {
        defaultKeys += L",";
        defaultKeys += quorl::app::OwnMenuItemKey(command);
    }
    ASSERT_TRUE(quorl::app::ParseContextMenuConfig(
        odd, L"{\"version\":2,\"quorl_order\":{\"row_buttons\":\"" + defaultKeys + L",,ROW_STAR\"}}"));
    EXPECT_TRUE(odd.ownOrders[quorl::app::kOwnMenuRowButtons].empty());
}

TEST(ContextMenuFileTest, AMissingFileKeepsTheDefaultsAndWritesNothing) {
    quorl::test::TempDir dir;
    ContextMenuConfig config;
    // Set beforehand to show that a load without a file clears the mark. Left set, it would make
    // every later save refuse.
    config.loadFailed = true;
    EXPECT_TRUE(quorl::app::LoadContextMenuConfig(config, dir.Path()));
    EXPECT_FALSE(config.loadFailed);
    ExpectSameContents(config, ContextMenuConfig{});
    EXPECT_FALSE(quorl::test::FileExists(ConfigPath(dir)));
    // A missing folder is no error either.
    EXPECT_TRUE(quorl::app::LoadContextMenuConfig(config, dir.Child(L"absent")));
    EXPECT_FALSE(config.loadFailed);
}

TEST(ContextMenuFileTest, ATextThatIsNoJsonObjectIsRefusedAndNeverOverwrittenInTheRun) {
    // Each text must be refused as a whole. Two rows begin with a valid object but go on after it,
    // and in the broken seen list two good elements come before the bad one, yet nothing of them
    // may reach the configuration.
    const struct {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"empty file", ""},
        {"an array", "[{\"version\":2}]"},
        {"plain text", "open_with_mru=3"},
        {"an object followed by more", "{\"version\":2} {}"},
        {"an object followed by a comma", "{\"version\":2},"},
        {"a seen element without its closing brace",
         "{\"version\":2,\"seen\":[{\"key\":\"v:a\",\"text\":\"a\"},{\"key\":\"v:b\",\"text\":\"b\"},"
         "{\"key\":\"v:c\",\"text\":\"c\"]}"},
        {"a string", "\"{}\""},
    };
    for (const auto& row : rows) {
        // A new folder for each row keeps one row's file from reaching the next.
        quorl::test::TempDir dir;
        ASSERT_TRUE(quorl::test::WriteBytes(ConfigPath(dir), row.bytes));
        ContextMenuConfig config;
        // Values other than the defaults tell a load that touched nothing from one that reset the
        // configuration.
        config.openWithMru = 6;
        config.hiddenOwnCommands = 0x1A0;
        EXPECT_FALSE(quorl::app::LoadContextMenuConfig(config, dir.Path())) << row.name;
        EXPECT_TRUE(config.loadFailed) << row.name;
        EXPECT_EQ(config.openWithMru, 6) << row.name << ": the values from before the load stay";
        EXPECT_EQ(config.hiddenOwnCommands, 0x1A0u) << row.name;
        // Every later save of the run is refused, so the user's file stays as it is.
        config.hiddenOwnCommands = 0;
        // Saved twice because the first refusal must not clear the mark that causes it. Clearing
        // hiddenOwnCommands gives the save a change it could have written.
        EXPECT_FALSE(quorl::app::SaveContextMenuConfig(config, dir.Path())) << row.name;
        EXPECT_FALSE(quorl::app::SaveContextMenuConfig(config, dir.Path())) << row.name;
        EXPECT_EQ(FileBytes(ConfigPath(dir)), row.bytes) << row.name;
        // A refused save must not leave a temporary file beside the user's file either.
        EXPECT_FALSE(quorl::test::FileExists(ConfigPath(dir) + L".tmp")) << row.name;
    }
}

TEST(ContextMenuFileTest, AConfigurationThatDoesNotPersistWritesNothing) {
    quorl::test::TempDir dir;
    ContextMenuConfig config;
    // With persist off a save does nothing and still returns true, unlike the refusal after a
    // failed load, which returns false.
    config.persist = false;
    config.hiddenOwnCommands = 0x1DFD;
    EXPECT_TRUE(quorl::app::SaveContextMenuConfig(config, dir.Path()));
    EXPECT_FALSE(quorl::test::FileExists(ConfigPath(dir)));
    // Nor does it write the upgrade of an old file back.
    ASSERT_TRUE(quorl::test::WriteBytes(ConfigPath(dir), "{}"));
    // An empty object counts as version 1 and would normally be rewritten at once. Here it is
    // upgraded in memory only, and the mark is still cleared.
    EXPECT_TRUE(quorl::app::LoadContextMenuConfig(config, dir.Path()));
    EXPECT_EQ(FileBytes(ConfigPath(dir)), "{}");
    EXPECT_FALSE(config.migrated);
}

TEST(ContextMenuFileTest, AFileOfVersionOneIsUpgradedAndWrittenBackAtOnce) {
    quorl::test::TempDir dir;
    // Without a \"version\" member the text is read as version 1. It mixes values the upgrade must
    // keep, reset or drop.
    const std::string old =
        "{\"open_with_mru\":9,\"share\":true,"
        "\"seen\":[{\"key\":\"f:openwith\",\"text\":\"Open with\",\"kind\":\"flyout\",\"category\":\"open_with\","
        "\"source\":\"com\"},{\"key\":\"v:print\",\"text\":\"Print\",\"kind\":\"verb\",\"category\":\"nonsense\","
        "\"source\":\"com\"}],"
        "\"slow_ext\":{\"h:{abc}\":{\"ms\":800,\"slow\":5,\"timeout\":2,\"deferred\":true,\"disabled\":true},"
        "\"v:other\":{\"ms\":900,\"slow\":1},"
        "\"h:{7ba4c740-9e81-11cf-99d3-00aa004ae837}\":{\"ms\":10}}}";
    ASSERT_TRUE(quorl::test::WriteBytes(ConfigPath(dir), old));
    ContextMenuConfig config;
    ASSERT_TRUE(quorl::app::LoadContextMenuConfig(config, dir.Path()));
    EXPECT_FALSE(config.migrated) << "the load clears the mark once it wrote the file";
    // The value falls back to the default 2 and is not cut to the nearest allowed one.
    EXPECT_EQ(config.openWithMru, 2) << "9 is out of range";
    EXPECT_TRUE(config.categories.share) << "a file without \"categories\" keeps its switches at the top";
    // Of three entries only h:{abc} outlives the upgrade. Dropping v:other belongs to the upgrade,
    // as the version 2 file at the end keeps it.
    ASSERT_EQ(config.handlers.size(), 1u);
    const HandlerTiming& timing = config.handlers.at(L"h:{abc}");
    // The last time of 800 ms stays, but the counts 5 and 2 and both flags are reset, so a handler
    // switched off under version 1 starts afresh.
    EXPECT_EQ(timing.lastMs, 800u);
    EXPECT_EQ(timing.mediumAnswers, 0u);
    EXPECT_EQ(timing.slowAnswers, 0u);
    EXPECT_FALSE(timing.delayed);
    EXPECT_FALSE(timing.skipped);
    ASSERT_EQ(config.seen.size(), 2u);
    EXPECT_FALSE(config.seen[0].fromCom) << "an Open-with flyout of an old file is not from COM";
    // The COM mark is cleared for the open-with flyout alone. The print entry keeps its own.
    EXPECT_TRUE(config.seen[1].fromCom);
    EXPECT_EQ(config.seen[1].type, quorl::app::kShellItemSoftware) << "an unknown category reads as software";

    std::wstring rewritten;
    ASSERT_TRUE(quorl::ReadTextFile(ConfigPath(dir), rewritten));
    // The file must hold exactly what the configuration in memory gives, so a later save without
    // changes writes the same text.
    EXPECT_EQ(rewritten, quorl::app::SerializeContextMenuConfig(config));
    EXPECT_TRUE(rewritten.starts_with(L"{\n  \"version\":2,\n"));

    // An empty object is a file of version 1 as well.
    ASSERT_TRUE(quorl::test::WriteBytes(ConfigPath(dir), " {}\r\n"));
    // Blanks and line breaks around the object are accepted, in contrast to the rows above with
    // further text after it. The result is the file of a fresh configuration.
    ContextMenuConfig empty;
    ASSERT_TRUE(quorl::app::LoadContextMenuConfig(empty, dir.Path()));
    ASSERT_TRUE(quorl::ReadTextFile(ConfigPath(dir), rewritten));
    EXPECT_EQ(rewritten, quorl::app::SerializeContextMenuConfig(ContextMenuConfig{}));

    // A file of version 2 is read as it is and not written.
    const std::string current = "{\"version\":2,\"slow_ext\":{\"v:other\":{\"ms\":-4,\"slow\":1,\"deferred\":1}}}";
    ASSERT_TRUE(quorl::test::WriteBytes(ConfigPath(dir), current));
    ContextMenuConfig kept;
    ASSERT_TRUE(quorl::app::LoadContextMenuConfig(kept, dir.Path()));
    // The text is not in the fixed layout, so any write would have changed its bytes.
    EXPECT_EQ(FileBytes(ConfigPath(dir)), current);
    ASSERT_EQ(kept.handlers.count(L"v:other"), 1u);
    EXPECT_EQ(kept.handlers.at(L"v:other").lastMs, 0u) << "negative counts read as 0";
    // The file's \"slow\" fills mediumAnswers, while \"timeout\" is the member for slowAnswers.
    EXPECT_EQ(kept.handlers.at(L"v:other").mediumAnswers, 1u);
    EXPECT_FALSE(kept.handlers.at(L"v:other").delayed) << "only the literal true sets a flag";
}

TEST(ContextMenuFileTest, OldKeysAreRebuiltFromTheirTexts) {
    ContextMenuConfig config;
    // Keys are rebuilt in lower case without blanks, so \"Scan Now\" and \"scan  now\" both give
    // v:scannow, whatever key the file held.
    ASSERT_TRUE(quorl::app::ParseContextMenuConfig(
        config,
        L"{\"version\":2,"
        L"\"items\":{\"v:Scan Now\":{\"enabled\":false},\"v:scannow\":{\"enabled\":true},"
        L"\"v:pin to quick access\":{\"enabled\":false},\"h:{X}\":{}},"
        L"\"seen\":[{\"key\":\"v:Scan Now\",\"text\":\"Scan Now\",\"kind\":\"verb\",\"category\":\"share\"},"
        L"{\"key\":\"v:x\",\"text\":\"scan  now\",\"kind\":\"verb\"},"
        L"\"a string\",{\"key\":\"v:no-text\"},"
        L"{\"key\":\"v:Pin to Quick access\",\"text\":\"Pin to Quick access\",\"kind\":\"verb\"}]}"));
    // Five elements leave two: the first two meet in one key, and the plain string and the object
    // without a text are skipped.
    ASSERT_EQ(config.seen.size(), 2u);
    EXPECT_EQ(config.seen[0].key, L"v:scannow");
    EXPECT_EQ(config.seen[0].text, L"Scan Now") << "the first of two entries that meet is kept";
    EXPECT_EQ(config.seen[0].type, quorl::app::kShellItemShare);
    // The text for pinning to quick access leads to a fixed key of its own rather than one made
    // from its letters.
    EXPECT_EQ(config.seen[1].key, L"quorl:quick-access");
    // Four keys become three, since v:Scan Now and v:scannow meet. One was false and one true, so
    // the result is false.
    ASSERT_EQ(config.items.size(), 3u);
    EXPECT_FALSE(config.items.at(L"v:scannow")) << "two keys that meet are shown only when both were";
    EXPECT_FALSE(config.items.at(L"quorl:quick-access"));
    // A handler key is no text and keeps its braces and its capital letter.
    EXPECT_TRUE(config.items.at(L"h:{X}")) << "a value without \"enabled\" reads as enabled";
}

TEST(ContextMenuFileTest, CompressRowsOfEveryArchiverMeetInOneEntry) {
    ContextMenuConfig config;
    ASSERT_TRUE(quorl::app::ParseContextMenuConfig(
        config,
        L"{\"version\":2,"
        L"\"items\":{\"v:addto\\\"a.zip\\\"\":{\"enabled\":true},\"v:compresstoarchive\":{\"enabled\":false}},"
        L"\"seen\":[{\"key\":\"v:addto\\\"a.zip\\\"\",\"text\":\"Add to \\\"a.zip\\\"\",\"kind\":\"verb\"},"
        L"{\"key\":\"v:open\",\"text\":\"Open\",\"kind\":\"verb\"},"
        L"{\"key\":\"v:compresstoarchive\",\"text\":\"Compress to archive\",\"kind\":\"verb\"},"
        L"{\"key\":\"f:compressto\",\"text\":\"Compress to\",\"kind\":\"flyout\"}]}"));
    ASSERT_EQ(config.seen.size(), 3u);
    // The two compress verbs leave their places and return as one entry at the end, so v:open
    // moves up from second to first.
    EXPECT_EQ(config.seen[0].key, L"v:open");
    EXPECT_EQ(config.seen[1].key, L"f:compressto") << "a flyout stays";
    EXPECT_EQ(config.seen[2].key, L"v:compress-to");
    // The merged entry has a fixed text, the same one for each archiver, in place of either row's
    // own words.
    EXPECT_EQ(config.seen[2].text, L"\u538B\u7F29\u4E3A\u2026");
    EXPECT_TRUE(config.seen[2].fromCom);
    // Unlike two ordinary keys that meet, where false wins, a true and a false here leave no value
    // at all, so the entry follows its section's switch.
    EXPECT_TRUE(config.items.empty()) << "one enabled and one disabled archiver leave the entry undecided";

    ContextMenuConfig hidden;
    ASSERT_TRUE(quorl::app::ParseContextMenuConfig(
        hidden, L"{\"version\":2,\"items\":{\"v:compresstoarchive\":{\"enabled\":false}},"
                L"\"seen\":[{\"key\":\"v:compresstoarchive\",\"text\":\"Compress to archive\"}]}"));
    // With a single archiver, and that one disabled, nothing contradicts the choice and it moves
    // to the shared key.
    ASSERT_EQ(hidden.items.count(L"v:compress-to"), 1u);
    EXPECT_FALSE(hidden.items.at(L"v:compress-to"));
}

}  // namespace
