// Base of the library's table classes: a connection, a table name and the operations every table shares.
#pragma once

#include <cstdint>
#include <utility>

#include "core/db/CppSQLite3.h"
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
    // Runs the statements in order, each formatted with the table name for %s. Creation is not wrapped in
    // a transaction: statements already run stay.
    BOOL CreateUnlessExists(std::initializer_list<const char*> statements);

    CppSQLite3DB* m_db;
    char m_name[50];
    CLibraryContext* m_library;
};

// Runs body and turns a database exception into the failure value.
template <typename Result, typename Body>
Result DbGuard(Result failure, Body&& body) {
    try {
        return std::forward<Body>(body)();
    } catch (const CppSQLite3Exception&) {
        return failure;
    }
}
