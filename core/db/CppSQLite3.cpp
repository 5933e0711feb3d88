/*
 * Wraps the SQLite C interface so that its failures surface as CppSQLite3Exception. A connection
 * turns SQL into a query already stepped to its first row, or into a cached statement that borrows
 * its handle from the connection's map and so must be gone before Close finalizes it. Running or
 * preparing SQL first checks that the connection is open and that its transaction is still alive.
 * Blobs keep one buffer holding either raw bytes or their text form, and convert it on demand.
 */
#include "core/db/CppSQLite3.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/db/BlobText.h"

namespace {

[[noreturn]] void Throw(int code, const char* detail) {
    throw CppSQLite3Exception(code, detail);
}

}  // namespace

// ---- CppSQLite3Exception ----

CppSQLite3Exception::CppSQLite3Exception(int errorCode, const char* detail) : m_errorCode(errorCode) {
    // Code 5 with the detail "database is locked" gives "SQLITE_BUSY[5]: database is locked". The
    // detail is copied here, so it may point into SQLite's own message buffer.
    char* text = sqlite3_mprintf("%s[%d]: %s", ErrorCodeAsString(errorCode), errorCode, detail ? detail : "");
    if (text) {
        m_message = text;
        sqlite3_free(text);
    }
}

const char* CppSQLite3Exception::ErrorCodeAsString(int errorCode) {
    // The position is the SQLite result code (5 gives SQLITE_BUSY), so the order must not change.
    static const char* const kNames[] = {
        "SQLITE_OK",       "SQLITE_ERROR",   "SQLITE_INTERNAL", "SQLITE_PERM",     "SQLITE_ABORT",
        "SQLITE_BUSY",     "SQLITE_LOCKED",  "SQLITE_NOMEM",    "SQLITE_READONLY", "SQLITE_INTERRUPT",
        "SQLITE_IOERR",    "SQLITE_CORRUPT", "SQLITE_NOTFOUND", "SQLITE_FULL",     "SQLITE_CANTOPEN",
        "SQLITE_PROTOCOL", "SQLITE_EMPTY",   "SQLITE_SCHEMA",   "SQLITE_TOOBIG",   "SQLITE_CONSTRAINT",
        "SQLITE_MISMATCH", "SQLITE_MISUSE",  "SQLITE_NOLFS",    "SQLITE_AUTH",     "SQLITE_FORMAT",
        "SQLITE_RANGE",
    };
    if (errorCode >= 0 && errorCode < static_cast<int>(std::size(kNames))) return kNames[errorCode];
    switch (errorCode) {
        case 100:
            return "SQLITE_ROW";
        case 101:
            return "SQLITE_DONE";
        case CPPSQLITE_ERROR:
            return "CPPSQLITE_ERROR";
        default:
            return "UNKNOWN_ERROR";
    }
}

// ---- CppSQLite3Query ----

CppSQLite3Query::CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool atEnd, bool ownsStatement)
    : m_db(db),
      m_stmt(stmt),
      m_atEnd(atEnd),
      m_columnCount(sqlite3_column_count(stmt)),
      m_ownsStatement(ownsStatement) {}

CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& other) noexcept {
    *this = std::move(other);
}

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& other) noexcept {
    if (this == &other) return *this;
    ReleaseQuietly();
    m_db = other.m_db;
    // Taking both the handle and its ownership leaves the source with nothing to finalize.
    m_stmt = std::exchange(other.m_stmt, nullptr);
    m_atEnd = other.m_atEnd;
    m_columnCount = other.m_columnCount;
    m_ownsStatement = std::exchange(other.m_ownsStatement, false);
    return *this;
}

CppSQLite3Query::~CppSQLite3Query() {
    ReleaseQuietly();
}

// For the destructor and the noexcept move, where an escaping exception would end the program.
// Finish clears the pointer before it throws, so swallowing the error cannot lead to a second
// finalize.
void CppSQLite3Query::ReleaseQuietly() noexcept {
    try {
        Finish();
    } catch (const CppSQLite3Exception&) {
    }
    m_stmt = nullptr;
}

void CppSQLite3Query::CheckStatement() const {
    if (!m_stmt) Throw(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
}

bool CppSQLite3Query::AtEnd() const {
    CheckStatement();
    return m_atEnd;
}

int CppSQLite3Query::ColumnCount() const {
    CheckStatement();
    return m_columnCount;
}

void CppSQLite3Query::Advance() {
    CheckStatement();
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_DONE) {
        m_atEnd = true;
    } else if (rc == SQLITE_ROW) {
        m_atEnd = false;
    } else {
        // Finalizing returns the error of the failed step. The pointer is cleared so that Finish
        // does not finalize it again; later reads throw instead.
        const int code = sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        m_atEnd = true;
        Throw(code, sqlite3_errmsg(m_db));
    }
}

// Null for an SQL NULL, unlike TextByName. The text belongs to SQLite and ends with the next
// Advance or Finish.
const char* CppSQLite3Query::ColumnText(int column) const {
    CheckStatement();
    if (column < 0 || column > m_columnCount - 1) Throw(CPPSQLITE_ERROR, "Invalid field index requested");
    return reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
}

// Checks neither the statement nor the index; TextByName has both checked through ColumnType
// first.
const char* CppSQLite3Query::ColumnTextRaw(int column) const {
    return reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
}

const char* CppSQLite3Query::TextByName(const char* name) const {
    const int column = ColumnIndex(name);
    if (ColumnType(column) == SQLITE_NULL) return "";
    return ColumnTextRaw(column);
}

// nullValue covers SQL NULL only; text that is no number reads as 0.
int CppSQLite3Query::ColumnInt(int column, int nullValue) const {
    if (ColumnType(column) == SQLITE_NULL) return nullValue;
    return sqlite3_column_int(m_stmt, column);
}

int CppSQLite3Query::IntByName(const char* name, int nullValue) const {
    return ColumnInt(ColumnIndex(name), nullValue);
}

std::int64_t CppSQLite3Query::ColumnInt64(int column) const {
    if (ColumnType(column) == SQLITE_NULL) return 0;
    return sqlite3_column_int64(m_stmt, column);
}

std::int64_t CppSQLite3Query::Int64ByName(const char* name) const {
    return ColumnInt64(ColumnIndex(name));
}

double CppSQLite3Query::ColumnDouble(int column, double nullValue) const {
    if (ColumnType(column) == SQLITE_NULL) return nullValue;
    return sqlite3_column_double(m_stmt, column);
}

double CppSQLite3Query::DoubleByName(const char* name, double nullValue) const {
    return ColumnDouble(ColumnIndex(name), nullValue);
}

// Case counts, and the first match wins when a join yields two columns of one name. An unknown
// name throws, so callers need no check for a missing index.
int CppSQLite3Query::ColumnIndex(const char* name) const {
    CheckStatement();
    if (name) {
        for (int i = 0; i < m_columnCount; ++i) {
            const char* column = sqlite3_column_name(m_stmt, i);
            if (column && std::strcmp(name, column) == 0) return i;
        }
    }
    Throw(CPPSQLITE_ERROR, "Invalid field name requested");
}

// Also serves the typed readers as their statement and range check. They ask for the type before
// reading the value, because SQLite leaves the type undefined after a conversion.
int CppSQLite3Query::ColumnType(int column) const {
    CheckStatement();
    if (column < 0 || column > m_columnCount - 1) Throw(CPPSQLITE_ERROR, "Invalid field index requested");
    return sqlite3_column_type(m_stmt, column);
}

// Borrowed statements are left alone, and a second call does nothing.
void CppSQLite3Query::Finish() {
    if (m_stmt && m_ownsStatement) {
        const int rc = sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        if (rc != SQLITE_OK) Throw(rc, sqlite3_errmsg(m_db));
    }
}

// ---- CppSQLite3DB ----

CppSQLite3DB::~CppSQLite3DB() {
    Close();
}

void CppSQLite3DB::Open(const char* path) {
    Close();
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(path ? path : "", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // Copied before the close, since the message lives in the handle.
        const std::string detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);  // SQLite hands out a handle even when opening fails
        Throw(rc, detail.c_str());
    }
    m_db = db;
    SetBusyTimeout(m_busyTimeoutMs);
}

// Cached statements are finalized first, while their connection still exists.
void CppSQLite3DB::Close() noexcept {
    for (const auto& [sql, stmt] : m_cached)
        sqlite3_finalize(stmt);
    m_cached.clear();
    if (m_db) {
        // The _v2 form releases the handle even while a statement is still unfinalized, so no connection
        // outlives its owner's Close.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_bInTransaction = false;
}

// The value is remembered, so it can be set before Open and survives reopening. With 0 or less a
// locked database fails at once with SQLITE_BUSY.
void CppSQLite3DB::SetBusyTimeout(int milliseconds) {
    m_busyTimeoutMs = milliseconds;
    if (m_db) sqlite3_busy_timeout(m_db, milliseconds > 0 ? milliseconds : 0);
}

void CppSQLite3DB::CheckOpen() const {
    if (!m_db) Throw(CPPSQLITE_ERROR, "Database not open");
}

// Autocommit is nonzero while no transaction is open. The flag must therefore be set only after
// BEGIN has run, or BEGIN itself would be refused here.
void CppSQLite3DB::CheckTransaction() const {
    // SQLite rolled the transaction back by itself (a full disk, an I/O error); a statement run now would be
    // committed on its own, outside the batch its caller still thinks it is in.
    if (m_bInTransaction && sqlite3_get_autocommit(m_db) != 0)
        Throw(SQLITE_ABORT, "the transaction was rolled back; it must be ended first");
}

// Runs every statement in the text. The count is that of the latest INSERT, UPDATE or DELETE, so
// it means nothing after, say, a CREATE TABLE.
int CppSQLite3DB::Execute(const char* sql) {
    CheckOpen();
    CheckTransaction();
    char* error = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // Copied so that SQLite's buffer can be freed before Throw leaves the function.
        const std::string detail = error ? error : sqlite3_errmsg(m_db);
        sqlite3_free(error);
        Throw(rc, detail.c_str());
    }
    return sqlite3_changes(m_db);
}

sqlite3_stmt* CppSQLite3DB::Prepare(const char* sql) {
    CheckOpen();
    CheckTransaction();
    sqlite3_stmt* stmt = nullptr;
    // The _v2 form re-prepares a statement when another connection changed the schema, instead of
    // failing with SQLITE_SCHEMA; its step also reports the real error code.
    const int rc = sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) Throw(rc, sqlite3_errmsg(m_db));
    // Blank or comment-only SQL prepares without an error but yields no statement.
    if (!stmt) Throw(CPPSQLITE_ERROR, "Empty statement");
    return stmt;
}

// The SQL text is the key, so values belong in bound parameters; literals would add an entry per
// value until Close. Two live statements with the same SQL would share one handle and disturb each
// other.
CppSQLite3Statement CppSQLite3DB::Cached(const char* sql) {
    CheckOpen();
    CheckTransaction();
    auto found = m_cached.find(sql);
    if (found == m_cached.end()) found = m_cached.emplace(sql, Prepare(sql)).first;
    return CppSQLite3Statement(m_db, found->second);
}

// ---- CppSQLite3Statement ----

CppSQLite3Statement::~CppSQLite3Statement() {
    sqlite3_reset(m_stmt);
    // BindText leaves pointers to the caller's text in the handle, which must not reach its next
    // user.
    sqlite3_clear_bindings(m_stmt);
}

void CppSQLite3Statement::Check(int rc) const {
    if (rc != SQLITE_OK) Throw(rc, sqlite3_errmsg(m_db));
}

CppSQLite3Statement& CppSQLite3Statement::Bind(int parameter, std::int64_t value) {
    Check(sqlite3_bind_int64(m_stmt, parameter, value));
    return *this;
}

// The text is not copied: it must stay valid and unchanged until the statement has run. A negative
// length means up to the terminator; null binds SQL NULL.
CppSQLite3Statement& CppSQLite3Statement::BindText(int parameter, const char* text, int length) {
    Check(text ? sqlite3_bind_text(m_stmt, parameter, text, length, SQLITE_STATIC)
               : sqlite3_bind_null(m_stmt, parameter));
    return *this;
}

// Steps once and discards any row. Bindings survive the reset, so a loop need only rebind what
// changes.
int CppSQLite3Statement::Execute() {
    const int rc = sqlite3_step(m_stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        // The reset gives the statement's real error (and readies it for the next use).
        const int code = sqlite3_reset(m_stmt);
        Throw(code != SQLITE_OK ? code : rc, sqlite3_errmsg(m_db));
    }
    sqlite3_reset(m_stmt);
    return sqlite3_changes(m_db);
}

// Empty means no row; an SQL NULL in the first column comes back as 0. The value is read before
// the reset, which discards the row.
std::optional<std::int64_t> CppSQLite3Statement::FirstInt64() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        const std::int64_t value = sqlite3_column_int64(m_stmt, 0);
        sqlite3_reset(m_stmt);
        return value;
    }
    if (rc != SQLITE_DONE) {
        const int code = sqlite3_reset(m_stmt);
        Throw(code != SQLITE_OK ? code : rc, sqlite3_errmsg(m_db));
    }
    sqlite3_reset(m_stmt);
    return std::nullopt;
}

// The first step happens here, so callers test AtEnd before reading and call Advance only after
// each row.
CppSQLite3Query CppSQLite3DB::Query(const char* sql) {
    sqlite3_stmt* stmt = Prepare(sql);
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) return CppSQLite3Query(m_db, stmt, true);
    if (rc == SQLITE_ROW) return CppSQLite3Query(m_db, stmt, false);
    const int code = sqlite3_finalize(stmt);
    Throw(code, sqlite3_errmsg(m_db));
}

CppSQLite3Query CppSQLite3DB::ScalarQuery(const char* sql) {
    CppSQLite3Query q = Query(sql);
    if (q.AtEnd() || q.ColumnCount() < 1) Throw(CPPSQLITE_ERROR, "Invalid scalar query");
    return q;
}

// Reads through text, so NULL gives 0. Values beyond int need QueryInt64.
int CppSQLite3DB::QueryInt(const char* sql) {
    CppSQLite3Query q = ScalarQuery(sql);
    const char* text = q.ColumnText(0);
    return text ? std::atoi(text) : 0;
}

std::int64_t CppSQLite3DB::QueryInt64(const char* sql) {
    CppSQLite3Query q = ScalarQuery(sql);
    const char* text = q.ColumnText(0);
    return text ? std::atoll(text) : 0;
}

// Looks in the main database only, not in attached ones, and compares the name with its case.
bool CppSQLite3DB::HasTable(const char* table) {
    CppSQLite3Format sql;
    return QueryInt(sql.Format("select count(*) from sqlite_master where type='table' and name=%Q", table)) >
           0;
}

std::int64_t CppSQLite3DB::LastInsertId() const {
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

// ---- CppSQLite3Format ----

void CppSQLite3Format::Clear() {
    sqlite3_free(m_text);
    m_text = nullptr;
}

void CppSQLite3Format::ThrowOutOfMemory() {
    Throw(CPPSQLITE_ERROR, "Cannot allocate memory");
}

// ---- CppSQLite3Blob ----

std::unique_ptr<unsigned char[]> CppSQLite3Blob::NewBlock(size_t n) {
    // The nothrow form lets a failed allocation surface as this wrapper's exception, not
    // std::bad_alloc.
    unsigned char* block = new (std::nothrow) unsigned char[n];
    if (!block) Throw(CPPSQLITE_ERROR, "Cannot allocate memory");
    return std::unique_ptr<unsigned char[]>(block);
}

// Reserves room for the text form too, as EncodedText sizes its block from this length: 1000 bytes
// get 1000 * 257 / 254 + 3 = 1014. The contents are uninitialized.
unsigned char* CppSQLite3Blob::Allocate(int n) {
    Clear();
    if (n < 0) Throw(CPPSQLITE_ERROR, "Cannot allocate memory");
    const long long capacity = BlobTextCapacity(n);
    if (capacity > 0x7fffffff) Throw(CPPSQLITE_ERROR, "Cannot allocate memory");
    m_buffer = NewBlock(static_cast<size_t>(capacity));
    m_bufferLength = static_cast<size_t>(capacity);
    m_binaryLength = n;
    m_encoded = false;
    return m_buffer.get();
}

// The source must not lie in this blob's own buffer, which Allocate frees first.
void CppSQLite3Blob::SetBytes(const unsigned char* bytes, int n) {
    unsigned char* block = Allocate(n);
    if (n > 0) std::memcpy(block, bytes, static_cast<size_t>(n));
}

const char* CppSQLite3Blob::EncodedText() {
    if (!m_encoded) {
        if (IsEmpty()) Allocate(0);
        // Encoding can lengthen the data, so it needs a second block and cannot work in place.
        auto text = NewBlock(m_bufferLength);
        m_encodedLength = EncodeBlobText(m_buffer.get(), m_binaryLength, text.get());
        m_buffer = std::move(text);
        m_encoded = true;
    }
    return reinterpret_cast<const char*>(m_buffer.get());
}

std::string CppSQLite3Blob::QuotedText() {
    if (IsEmpty()) return "NULL";
    const char* text = EncodedText();
    const size_t length = static_cast<size_t>(m_encodedLength);
    // The encoder never emits a quote, but text given to SetEncodedText may hold one, and %Q
    // doubles it.
    if (std::memchr(text, '\'', length)) {
        CppSQLite3Format literal;
        return literal.Format("%Q", text);
    }
    std::string literal;
    literal.reserve(length + 2);
    literal += '\'';
    literal.append(text, length);
    literal += '\'';
    return literal;
}

// The text is not checked here; malformed text shows only when Bytes decodes it.
void CppSQLite3Blob::SetEncodedText(const char* text) {
    Clear();
    const size_t length = text ? std::strlen(text) : 0;
    m_buffer = NewBlock(length + 1);
    m_bufferLength = length + 1;
    if (length) std::memcpy(m_buffer.get(), text, length);
    m_buffer[length] = 0;
    m_encodedLength = static_cast<int>(length);
    m_encoded = true;
}

const unsigned char* CppSQLite3Blob::Bytes() {
    if (m_encoded) {
        // Decoding in place works because the offset byte comes first and each output byte uses up
        // one or two input bytes, so writing never overtakes reading. The bytes 5, 1, 3 decode to
        // the single byte 39 + 5 = 44. Pointers from EncodedText no longer see text afterwards.
        const int n = DecodeBlobText(m_buffer.get(), m_buffer.get());
        if (n < 0) Throw(CPPSQLITE_ERROR, "Cannot decode binary");
        m_binaryLength = n;
        m_encoded = false;
    }
    return m_buffer.get();
}

void CppSQLite3Blob::Clear() {
    m_buffer.reset();
    m_bufferLength = 0;
    m_binaryLength = 0;
    m_encodedLength = 0;
    // Cleared along with the buffer, or Bytes would try to decode a null pointer.
    m_encoded = false;
}
