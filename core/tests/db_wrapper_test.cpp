/*
 * Checks the SQLite wrapper from the bottom up. The first tests cover the text encoding that lets
 * binary data stand inside an SQL literal, then the blob holder built on it and the exception's
 * message format. The fixture tests run queries on a small table in a real file and pin down how
 * NULL, missing rows, bad columns and failed statements are reported. Most failures arrive as
 * exceptions, which a helper turns into strings to compare.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "core/db/BlobText.h"
#include "core/db/CppSQLite3.h"
#include "core/tests/db_test_util.h"

namespace {

// The buffer is sized by BlobTextCapacity, which must leave room for the closing NUL: the returned
// length does not count it, so it has to be smaller than the capacity.
std::vector<unsigned char> Encode(const std::vector<unsigned char>& bytes) {
    std::vector<unsigned char> text(
        static_cast<size_t>(BlobTextCapacity(static_cast<long long>(bytes.size()))));
    const int length = EncodeBlobText(bytes.data(), static_cast<int>(bytes.size()), text.data());
    EXPECT_LT(static_cast<size_t>(length), text.size());
    EXPECT_EQ(text[length], 0);
    text.resize(static_cast<size_t>(length));
    return text;
}

// The decoder finds the end of its input by a NUL, so one is appended to this private copy. A
// buffer as long as the text is enough, since the leading offset byte yields no output. On failure
// two marker bytes come back, so the caller's comparison fails.
std::vector<unsigned char> Decode(std::vector<unsigned char> text) {
    text.push_back(0);
    std::vector<unsigned char> bytes(text.size());
    const int n = DecodeBlobText(text.data(), bytes.data());
    if (n < 0) return {0xde, 0xad};
    bytes.resize(static_cast<size_t>(n));
    return bytes;
}

// A NUL would end the text early and a quote would end the SQL literal around it.
void ExpectQuoteFreeText(const std::vector<unsigned char>& text) {
    for (unsigned char c : text) {
        EXPECT_NE(c, 0);
        EXPECT_NE(c, '\'');
    }
}

TEST(BlobText, EmptyInputIsXAndDecodesToNothing) {
    EXPECT_EQ(Encode({}), (std::vector<unsigned char>{'x'}));
    EXPECT_TRUE(Decode({'x'}).empty());
}

// The first byte is the offset, and each byte follows with the offset subtracted: with 1, 'a'
// (0x61) becomes 0x60. Decoding adds it back.
TEST(BlobText, ThreeLettersUseTheFirstFreeOffset) {
    EXPECT_EQ(Encode({'a', 'b', 'c'}), (std::vector<unsigned char>{0x01, 0x60, 0x61, 0x62}));
}

// The inputs aim at the hard cases: all values at once, long runs of the two forbidden bytes, and
// random data from 998 to 19941 bytes.
TEST(BlobText, RoundTripsEveryByteValueAndRandomData) {
    std::vector<std::vector<unsigned char>> inputs;
    std::vector<unsigned char> all(256);
    std::iota(all.begin(), all.end(), 0);
    inputs.push_back(all);
    // Every byte value several times, so no offset is free and escapes are needed.
    std::vector<unsigned char> repeated;
    for (int i = 0; i < 5; ++i)
        repeated.insert(repeated.end(), all.begin(), all.end());
    inputs.push_back(repeated);
    inputs.push_back(std::vector<unsigned char>(1000, 0));
    inputs.push_back(std::vector<unsigned char>(1000, '\''));
    for (unsigned seed = 1; seed <= 20; ++seed)
        inputs.push_back(dbtest::RandomBytes(1 + seed * 997, seed));
    for (const auto& input : inputs) {
        const auto text = Encode(input);
        ExpectQuoteFreeText(text);
        EXPECT_EQ(Decode(text), input);
    }
}

// After the offset 0x05, byte 0x01 opens an escape. In the first text 0x04 is no valid escape
// code; in the second the text ends before the code. Both must give -1.
TEST(BlobText, MalformedEscapeFails) {
    const unsigned char text[] = {0x05, 0x01, 0x04, 0x00};
    unsigned char out[8];
    EXPECT_EQ(DecodeBlobText(text, out), -1);
    const unsigned char cut[] = {0x05, 0x01, 0x00};
    EXPECT_EQ(DecodeBlobText(cut, out), -1);
}

// The holder takes either form and converts when the other is asked for. Bytes() comes before
// ByteCount() here, and the count is then that of the decoded bytes, 5000.
TEST(CppSQLite3Blob, EncodesAndDecodesThroughTheHolder) {
    const auto bytes = dbtest::RandomBytes(5000, 7);
    CppSQLite3Blob blob;
    blob.SetBytes(bytes.data(), static_cast<int>(bytes.size()));
    const std::string text = blob.EncodedText();
    CppSQLite3Blob back;
    back.SetEncodedText(text.c_str());
    const unsigned char* decoded = back.Bytes();
    ASSERT_EQ(back.ByteCount(), static_cast<int>(bytes.size()));
    EXPECT_EQ(0, std::memcmp(decoded, bytes.data(), bytes.size()));
}

// A holder with nothing in it becomes the bare word NULL, without quotes, so it can go straight
// into a statement.
TEST(CppSQLite3Blob, QuotedTextIsWhatPercentQMakes) {
    CppSQLite3Format sql;
    CppSQLite3Blob empty;
    EXPECT_EQ(empty.QuotedText(), "NULL");
    CppSQLite3Blob blob;
    const auto bytes = dbtest::RandomBytes(3000, 9);
    blob.SetBytes(bytes.data(), static_cast<int>(bytes.size()));
    const std::string text = blob.EncodedText();
    EXPECT_EQ(blob.QuotedText(), sql.Format("%Q", text.c_str()));
    // Text from elsewhere may hold quotes; they are doubled as %Q does.
    CppSQLite3Blob foreign;
    foreign.SetEncodedText("a'b");
    EXPECT_EQ(foreign.QuotedText(), "'a''b'");
}

TEST(CppSQLite3Blob, BadTextThrowsCannotDecode) {
    CppSQLite3Blob blob;
    // The malformed text is accepted here, outside the try block; the error comes only when
    // Bytes() decodes it.
    blob.SetEncodedText("\x05\x01\x04");
    try {
        blob.Bytes();
        FAIL() << "no exception";
    } catch (const CppSQLite3Exception& e) {
        EXPECT_EQ(e.ErrorCode(), CPPSQLITE_ERROR);
        EXPECT_STREQ(e.ErrorMessage(), "CPPSQLITE_ERROR[1000]: Cannot decode binary");
    }
}

// The form is name, code in brackets, then the detail. A code the wrapper has no name for becomes
// UNKNOWN_ERROR but keeps its number, and a null detail counts as empty.
TEST(CppSQLite3Exception, MessageNamesTheCode) {
    struct Case {
        int code;
        const char* detail;
        const char* message;
    };
    const Case cases[] = {
        {1000, "Database not open", "CPPSQLITE_ERROR[1000]: Database not open"},
        {26, "x", "UNKNOWN_ERROR[26]: x"},
        {5, nullptr, "SQLITE_BUSY[5]: "},
        {101, "", "SQLITE_DONE[101]: "},
        {-3, "y", "UNKNOWN_ERROR[-3]: y"},
    };
    for (const Case& c : cases) {
        CppSQLite3Exception e(c.code, c.detail);
        EXPECT_STREQ(e.ErrorMessage(), c.message);
        const CppSQLite3Exception copy = e;
        EXPECT_STREQ(copy.ErrorMessage(), c.message);
    }
}

// Gives each test its own table with one full row and one row of NULLs. The folder is declared
// before db and therefore outlives it.
class WrapperTest : public ::testing::Test {
  protected:
    void SetUp() override {
        db.Open(folder.File("test.db").c_str());
        db.Execute("create table t(a integer, b text);");
        db.Execute("insert into t values(1,'one');");
        db.Execute("insert into t values(NULL,NULL);");
    }
    dbtest::TempFolder folder;
    CppSQLite3DB db;
};

// Runs the body and returns the text of the wrapper's exception. The marker for "nothing thrown"
// matches no real message, so a missing exception fails the comparison. Other exception types pass
// through.
template <typename Body>
std::string ThrownMessage(Body body) {
    try {
        body();
    } catch (const CppSQLite3Exception& e) {
        return e.ErrorMessage();
    }
    return "<no exception>";
}

TEST_F(WrapperTest, ScalarQueries) {
    EXPECT_EQ(db.QueryInt("select count(*) from t;"), 2);
    // A NULL value reads as 0, while a query without a row throws, as the last check shows.
    EXPECT_EQ(db.QueryInt("select a from t where a is null;"), 0);
    EXPECT_EQ(db.QueryInt64("select 9000000000;"), 9000000000LL);
    EXPECT_EQ(ThrownMessage([&] { db.QueryInt("select a from t where a=42;"); }),
              "CPPSQLITE_ERROR[1000]: Invalid scalar query");
}

TEST_F(WrapperTest, ColumnAccess) {
    // SQLite sorts NULL as the smallest value, so descending order puts the row with 1 first and
    // the NULL row second.
    CppSQLite3Query q = db.Query("select a,b from t order by a desc;");
    ASSERT_FALSE(q.AtEnd());
    EXPECT_EQ(q.ColumnCount(), 2);
    EXPECT_EQ(q.ColumnInt(0, -1), 1);
    EXPECT_STREQ(q.TextByName("b"), "one");
    // Two columns have the indexes 0 and 1, so 2 is the first one out of range.
    EXPECT_EQ(ThrownMessage([&] { q.ColumnText(2); }),
              "CPPSQLITE_ERROR[1000]: Invalid field index requested");
    // Column names are matched with their case: "B" does not find "b".
    EXPECT_EQ(ThrownMessage([&] { q.ColumnIndex("B"); }),
              "CPPSQLITE_ERROR[1000]: Invalid field name requested");
    q.Advance();
    ASSERT_FALSE(q.AtEnd());
    // The two text getters differ on NULL: by index the caller gets a null pointer, by name an
    // empty string.
    EXPECT_EQ(q.ColumnText(1), nullptr);
    EXPECT_STREQ(q.TextByName("b"), "");
    // The second argument is what a NULL column returns instead.
    EXPECT_EQ(q.IntByName("a", 77), 77);
    EXPECT_EQ(q.ColumnType(0), SQLITE_NULL);
    q.Advance();
    EXPECT_TRUE(q.AtEnd());
}

// A query without a statement throws on use. Moving hands the statement over and leaves the source
// in that same empty state, so only one object is left to finalize it; q is used after the move to
// prove this.
TEST_F(WrapperTest, MovedQueryOwnsTheStatementOnce) {
    CppSQLite3Query q;
    EXPECT_EQ(ThrownMessage([&] { q.AtEnd(); }), "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
    q = db.Query("select a from t;");
    CppSQLite3Query other = std::move(q);
    EXPECT_FALSE(other.AtEnd());
    EXPECT_EQ(ThrownMessage([&] { q.AtEnd(); }), "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
}

TEST_F(WrapperTest, FailuresKeepTheConnectionUsable) {
    EXPECT_EQ(ThrownMessage([&] { db.Execute("insert into missing values(1);"); }),
              "SQLITE_ERROR[1]: no such table: missing");
    // rfind with position 0 tests for a prefix, which leaves the wording of SQLite's own syntax
    // message open.
    EXPECT_EQ(ThrownMessage([&] { db.Query("selec 1;"); }).rfind("SQLITE_ERROR[1]: ", 0), 0u);
    EXPECT_EQ(db.Execute("insert into t values(3,'three');"), 1);
    // Column a is no primary key, so this is the rowid: the third row of the table, which happens
    // to equal the value inserted.
    EXPECT_EQ(db.LastInsertId(), 3);
    CppSQLite3DB closed;
    EXPECT_EQ(ThrownMessage([&] { closed.Execute("select 1;"); }),
              "CPPSQLITE_ERROR[1000]: Database not open");
}

// Table names are compared with their case, although SQLite itself would accept "T" for "t" in a
// statement.
TEST_F(WrapperTest, HasTableQuotesTheName) {
    EXPECT_TRUE(db.HasTable("t"));
    EXPECT_FALSE(db.HasTable("T"));
    // A name that would close the literal of a plainly formatted statement.
    EXPECT_FALSE(db.HasTable("x' or '1'='1"));
    db.Execute("create table \"it's\"(a);");
    EXPECT_TRUE(db.HasTable("it's"));
}

// %Q adds the quotes and doubles those inside, and writes a null pointer as NULL without quotes.
// 0x123456789 needs more than 32 bits, hence %lld.
TEST(CppSQLite3Format, QuotesTextAndWritesNull) {
    CppSQLite3Format sql;
    const std::int64_t big = 0x123456789LL;
    EXPECT_STREQ(sql.Format("v(%Q,%Q,%lld,%d)", "it's", static_cast<const char*>(nullptr), big, 7),
                 "v('it''s',NULL,4886718345,7)");
}

TEST(CppSQLite3DB, OpenFailureThrowsAndLeavesItClosed) {
    CppSQLite3DB db;
    EXPECT_EQ(ThrownMessage([&] { db.Open("/nonexistent-folder/x/y.db"); }).rfind("SQLITE_CANTOPEN[14]: ", 0),
              0u);
    // A failed open must not leave a half-open handle that later calls would take for a
    // connection.
    EXPECT_FALSE(db.IsOpen());
}

}  // namespace

namespace {

// A kept statement starts every use with no values bound, reports errors as exceptions and works again after
// one; its text may hold quotes and NUL-free binary text, bound as it is.
TEST_F(WrapperTest, CachedStatementsAreKeptAndStartClean) {
    // The index makes the second insert of 5 fail, which is how the test gets an error out of a
    // kept statement.
    db.Execute("create unique index t_a on t(a);");
    const char* insert = "insert into t values(?1,?2);";
    const std::string text = "it's \"quoted\"";
    db.Cached(insert).Bind(1, 5).BindText(2, text.c_str(), static_cast<int>(text.size())).Execute();
    db.Cached(insert).Bind(1, 6).Execute();  // ?2 is not bound this time: NULL, not the last text
    EXPECT_EQ(ThrownMessage([&] { db.Cached(insert).Bind(1, 5).Execute(); }).rfind("SQLITE_CONSTRAINT", 0),
              0u);
    // The same statement runs again right after its failure and reports one changed row.
    EXPECT_EQ(db.Cached(insert).Bind(1, 7).BindText(2, "x", 1).Execute(), 1);
    EXPECT_EQ(dbtest::Sqlite(folder.File("test.db"), "select a, quote(b) from t where a>=5 order by a;"),
              "5|'it''s \"quoted\"'\n6|NULL\n7|'x'");
    EXPECT_EQ(db.Cached("select a from t where b=?1;").BindText(1, "x", 1).FirstInt64(), 7);
    // No matching row gives a false result here, not an exception as QueryInt does.
    EXPECT_FALSE(db.Cached("select a from t where b=?1;").BindText(1, "none", 4).FirstInt64());
    db.Close();  // the kept statements go with the connection
    EXPECT_FALSE(db.IsOpen());
}

}  // namespace
