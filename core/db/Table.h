// Base of the library's table classes: a connection, a table name and the operations every table shares.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>

#include "core/db/CppSQLite3.h"
#include "core/db/DbStatus.h"
#include "platform/base/Types.h"

class CLibraryContext;

class CTable {
  public:
    // library: the owner that hands out sibling tables and transactions (may be null for tables that
    // need neither).
    CTable(CppSQLite3DB* db, const char* name, CLibraryContext* library = nullptr);
    CTable(const CTable&) = delete;
    CTable& operator=(const CTable&) = delete;
    virtual ~CTable() = default;

    virtual BOOL Create() = 0;
    virtual BOOL Exists();
    virtual BOOL Drop();
    virtual int Count();
    virtual BOOL IsEmpty();
    virtual BOOL Clear();

    const char* GetName() const { return m_name; }
    CppSQLite3DB* GetConnection() const { return m_db; }
    CLibraryContext* GetLibrary() const { return m_library; }

  protected:
    // Unless the table exists (Exists), runs the statements in order, each formatted with the table name
    // for %s, all or none. Another connection (a worker, another process) may be making the same table at
    // the same moment: a piece it made first is left as it is.
    BOOL CreateUnlessExists(std::initializer_list<const char*> statements);
    // The same for another table of this class, looked for by its name.
    BOOL CreateUnlessExists(const char* table, std::initializer_list<const char*> statements);
    // The same for an index of the table, looked for by its name.
    BOOL CreateIndexUnlessExists(const char* index, const char* statement);

    CppSQLite3DB* m_db;
    char m_name[50];
    CLibraryContext* m_library;

  private:
    BOOL CreateUnder(const std::function<bool()>& exists, std::initializer_list<const char*> statements);
};

// Runs body and turns a database exception into the failure value; the failure's kind is noted for the
// thread (LastDbFailure, DbFailureWatch).
template <typename Result, typename Body>
Result DbGuard(Result failure, Body&& body) {
    try {
        return std::forward<Body>(body)();
    } catch (const CppSQLite3Exception& e) {
        NoteDbFailure(e.ErrorCode());
        return failure;
    }
}

// The checked form: body's value with status Ok, or the failure's kind (noted as DbGuard does). A body that
// returns an optional gives None when it is empty.
template <typename T, typename Body>
DbResult<T> DbTry(Body&& body) {
    try {
        if constexpr (requires { body().has_value(); }) {
            auto found = std::forward<Body>(body)();
            if (!found) return {DbStatus::None, T{}};
            return {DbStatus::Ok, std::move(*found)};
        } else {
            return {DbStatus::Ok, std::forward<Body>(body)()};
        }
    } catch (const CppSQLite3Exception& e) {
        NoteDbFailure(e.ErrorCode());
        return {DbStatusOf(e.ErrorCode()), T{}};
    }
}
