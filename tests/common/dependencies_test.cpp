// Build-configuration checks: the content index needs FTS5 in SQLite and the preview host needs
// md4c to parse headings and tables. A wrong flag here would otherwise surface much later.

#include <md4c.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

Db OpenMemory() {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open(":memory:", &raw);
    // sqlite3_open usually hands back a handle even when it fails, so the handle gets its owner
    // before the result is checked and is closed either way.
    Db db(raw);
    EXPECT_EQ(rc, SQLITE_OK);
    return db;
}

// Runs one statement and returns its first column as strings. When the statement cannot be
// prepared, stmt stays null, the loop is skipped and finalizing null does nothing, so the test
// fails with the message and goes on.
std::vector<std::string> Column(sqlite3* db, const char* sql) {
    std::vector<std::string> rows;
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        // The pointer from sqlite3_column_text is valid only until the next step, so the text is
        // copied; SQL NULL becomes an empty string.
        rows.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
    sqlite3_finalize(stmt);
    return rows;
}

TEST(Sqlite, IsThe350SeriesAndThreadSafe) {
    EXPECT_EQ(std::string(sqlite3_libversion()).rfind("3.50.", 0), 0u) << sqlite3_libversion();
    EXPECT_NE(sqlite3_threadsafe(), 0);
}

TEST(Sqlite, Fts5IsCompiledInAndAnswersAMatchQuery) {
    Db db = OpenMemory();
    ASSERT_TRUE(db);
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db.get(),
                           "CREATE VIRTUAL TABLE docs USING fts5(body);"
                           "INSERT INTO docs(body) VALUES ('quarterly report draft'), ('holiday photos'),"
                           " ('final report');",
                           nullptr, nullptr, &error),
              SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    // MATCH compares whole words, so report finds rows 1 and 3 and not row 2, and the order by
    // rowid fixes their sequence.
    auto hits = Column(db.get(), "SELECT body FROM docs WHERE docs MATCH 'report' ORDER BY rowid");
    EXPECT_EQ(hits, (std::vector<std::string>{"quarterly report draft", "final report"}));
    EXPECT_EQ(Column(db.get(), "SELECT sqlite_compileoption_used('ENABLE_FTS5')"), std::vector<std::string>{"1"});
}

struct MdEvents {
    std::vector<std::string> log;
    std::string text;
};

// Logs the block types under test with their heading level or column count and passes over the
// rest. Returning 0 tells md4c to go on; another value would stop the parse.
int EnterBlock(MD_BLOCKTYPE type, void* detail, void* user) {
    auto* events = static_cast<MdEvents*>(user);
    switch (type) {
    case MD_BLOCK_H:
        events->log.push_back("h" + std::to_string(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level));
        break;
    case MD_BLOCK_TABLE:
        events->log.push_back("table cols=" + std::to_string(static_cast<MD_BLOCK_TABLE_DETAIL*>(detail)->col_count));
        break;
    case MD_BLOCK_TH: events->log.push_back("th"); break;
    case MD_BLOCK_TD: events->log.push_back("td"); break;
    default: break;
    }
    return 0;
}
int LeaveBlock(MD_BLOCKTYPE, void*, void*) { return 0; }
int EnterSpan(MD_SPANTYPE, void*, void*) { return 0; }
int LeaveSpan(MD_SPANTYPE, void*, void*) { return 0; }
int Text(MD_TEXTTYPE, const MD_CHAR* text, MD_SIZE size, void* user) {
    // The text is not null-terminated, so its size is passed along. The bar marks where one call
    // ends.
    static_cast<MdEvents*>(user)->text.append(text, size).push_back('|');
    return 0;
}

TEST(Md4c, ParsesAHeadingAndATable) {
    const std::string doc = "# Title\n\n| a | b |\n|---|---|\n| 1 | 2 |\n";
    MD_PARSER parser{};
    parser.abi_version = 0;
    // Without this flag the table lines would be parsed as paragraph text.
    parser.flags = MD_FLAG_TABLES;
    parser.enter_block = EnterBlock;
    parser.leave_block = LeaveBlock;
    parser.enter_span = EnterSpan;
    parser.leave_span = LeaveSpan;
    parser.text = Text;
    MdEvents events;
    ASSERT_EQ(md_parse(doc.data(), static_cast<MD_SIZE>(doc.size()), &parser, &events), 0);
    EXPECT_EQ(events.log, (std::vector<std::string>{"h1", "table cols=2", "th", "th", "td", "td"}));
    EXPECT_EQ(events.text, "Title|a|b|1|2|");
}

}  // namespace
