// A small class layer over the SQLite C interface. Every failure is thrown as a CppSQLite3Exception;
// the table classes catch it and turn it into their failure value, noting its kind (DbStatus.h).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

// The wrapper's own error code, for failures it finds itself.
constexpr int CPPSQLITE_ERROR = 1000;

class CppSQLite3Exception : public std::exception {
  public:
    // detail may be null (an empty detail).
    CppSQLite3Exception(int errorCode, const char* detail);

    int ErrorCode() const { return m_errorCode; }
    // "%s[%d]: %s" with the code's name, the code and the detail.
    const char* ErrorMessage() const { return m_message.c_str(); }
    const char* what() const noexcept override { return m_message.c_str(); }

    static const char* ErrorCodeAsString(int errorCode);

  private:
    int m_errorCode;
    std::string m_message;
};

// One prepared statement being stepped. Exactly one query owns a statement; moving hands it over.
class CppSQLite3Query {
  public:
    CppSQLite3Query() = default;
    CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool atEnd, bool ownsStatement = true);
    CppSQLite3Query(CppSQLite3Query&& other) noexcept;
    CppSQLite3Query& operator=(CppSQLite3Query&& other) noexcept;
    CppSQLite3Query(const CppSQLite3Query&) = delete;
    CppSQLite3Query& operator=(const CppSQLite3Query&) = delete;
    virtual ~CppSQLite3Query();

    bool AtEnd() const;
    int ColumnCount() const;
    void Advance();

    // Null for SQL NULL.
    const char* ColumnText(int column) const;
    const char* ColumnTextRaw(int column) const;
    // "" for SQL NULL.
    const char* TextByName(const char* name) const;
    int ColumnInt(int column, int nullValue = 0) const;
    int IntByName(const char* name, int nullValue = 0) const;
    std::int64_t ColumnInt64(int column) const;
    std::int64_t Int64ByName(const char* name) const;
    double ColumnDouble(int column, double nullValue = 0.0) const;
    double DoubleByName(const char* name, double nullValue = 0.0) const;
    int ColumnIndex(const char* name) const;
    int ColumnType(int column) const;
    bool ColumnIsNull(int column) const { return ColumnType(column) == SQLITE_NULL; }

    void Finish();

  private:
    void CheckStatement() const;
    void ReleaseQuietly() noexcept;

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    bool m_atEnd = true;
    int m_columnCount = 0;
    bool m_ownsStatement = false;
};

// A write statement of the connection's cache with its values bound (text is not copied: it must outlive
// Execute). Leaving it resets the statement and clears its values for the next user.
class CppSQLite3Statement {
  public:
    CppSQLite3Statement(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}
    CppSQLite3Statement(const CppSQLite3Statement&) = delete;
    CppSQLite3Statement& operator=(const CppSQLite3Statement&) = delete;
    ~CppSQLite3Statement();

    // Parameters count from 1, as in the SQL text (?1, ?2, ...).
    CppSQLite3Statement& Bind(int parameter, std::int64_t value);
    // Null text binds SQL NULL.
    CppSQLite3Statement& BindText(int parameter, const char* text, int length);
    // Runs it to the end; the number of rows changed.
    int Execute();
    // The first column of its first row as an integer; empty when it gives no row.
    std::optional<std::int64_t> FirstInt64();

  private:
    void Check(int rc) const;

    sqlite3* m_db;
    sqlite3_stmt* m_stmt;
};

// One database connection. Used by one thread at a time.
class CppSQLite3DB {
  public:
    CppSQLite3DB() = default;
    CppSQLite3DB(const CppSQLite3DB&) = delete;
    CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;
    virtual ~CppSQLite3DB();

    void Open(const char* path);
    void Close() noexcept;
    bool IsOpen() const { return m_db != nullptr; }

    int Execute(const char* sql);
    // The statement of that text, prepared on first use and kept until Close: for writes run many times
    // (an import's inserts), whose values are then bound instead of formatted into new SQL text.
    CppSQLite3Statement Cached(const char* sql);
    CppSQLite3Query Query(const char* sql);
    int QueryInt(const char* sql);
    std::int64_t QueryInt64(const char* sql);
    bool HasTable(const char* table);
    std::int64_t LastInsertId() const;

    // A value <= 0 removes any busy handler. Takes effect at Open (and at once when open).
    void SetBusyTimeout(int milliseconds);
    int BusyTimeout() const { return m_busyTimeoutMs; }

    // Kept by the transaction operations of the library manager. While it is set and SQLite has ended the
    // transaction by itself, every statement fails: only the owner's end (which runs no statement) clears it.
    bool m_bInTransaction = false;

    sqlite3* Handle() const { return m_db; }

  private:
    void CheckOpen() const;
    void CheckTransaction() const;
    sqlite3_stmt* Prepare(const char* sql);
    CppSQLite3Query ScalarQuery(const char* sql);

    sqlite3* m_db = nullptr;
    int m_busyTimeoutMs = 60000;
    std::unordered_map<std::string, sqlite3_stmt*> m_cached;
};

// SQL text built with SQLite's own formatter (%Q quotes text or writes NULL, %lld 64-bit integers).
class CppSQLite3Format {
  public:
    CppSQLite3Format() = default;
    CppSQLite3Format(const CppSQLite3Format&) = delete;
    CppSQLite3Format& operator=(const CppSQLite3Format&) = delete;
    ~CppSQLite3Format() { Clear(); }

    template <typename... Args>
    const char* Format(const char* format, Args... args) {
        Clear();
        m_text = sqlite3_mprintf(format, Promote(args)...);
        if (!m_text) ThrowOutOfMemory();
        return m_text;
    }
    void Clear();
    const char* Text() const { return m_text; }
    operator const char*() const { return m_text; }

  private:
    // SQLite reads %lld as long long and %d as int; hand over exactly those types.
    template <typename T>
    static auto Promote(T value) {
        if constexpr (std::is_integral_v<T> && sizeof(T) == 8)
            return static_cast<long long>(value);
        else if constexpr (std::is_integral_v<T> && sizeof(T) < sizeof(int))
            return static_cast<int>(value);
        else
            return value;
    }
    [[noreturn]] static void ThrowOutOfMemory();

    char* m_text = nullptr;
};

// A blob held as raw bytes or as its quote-free text form (see BlobText.h).
class CppSQLite3Blob {
  public:
    void SetBytes(const unsigned char* bytes, int n);
    unsigned char* Allocate(int n);
    const char* EncodedText();
    int EncodedLength() const { return m_encodedLength; }
    // The encoded text as the SQL literal %Q makes of it, or NULL for an empty holder. Text made by the
    // encoder holds no quote, so the literal is built with one copy instead of a scan for quotes.
    std::string QuotedText();
    void SetEncodedText(const char* text);
    const unsigned char* Bytes();
    int ByteCount() const { return m_binaryLength; }
    bool IsEmpty() const { return m_bufferLength == 0; }
    void Clear();

  private:
    // Left uninitialised on allocation: every byte read was written first.
    static std::unique_ptr<unsigned char[]> NewBlock(size_t n);

    std::unique_ptr<unsigned char[]> m_buffer;
    size_t m_bufferLength = 0;
    int m_binaryLength = 0;
    int m_encodedLength = 0;
    bool m_encoded = false;
};
