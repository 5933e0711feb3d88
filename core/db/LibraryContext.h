// What a table needs of the library it belongs to: its sibling tables, the connections and transactions.
// MediaDb is the context of the tables on its own connections; a worker connection is the context of the
// tables made on it, so a worker thread never touches another thread's connection.
#pragma once

#include "core/db/CppSQLite3.h"
#include "platform/base/Types.h"

class CTable;
class CWebThumbTable;

class CLibraryContext {
  public:
    virtual ~CLibraryContext() = default;

    // The cloud library's connection when cloud is set, else the local one; null when not open.
    virtual CppSQLite3DB* GetConnection(BOOL cloud) = 0;
    // The table object of that name, made on first request; null when there is none.
    virtual CTable* GetTable(const char* name, BOOL cloud) = 0;
    // The cache of cloud thumbnails while it is open; null otherwise.
    virtual CWebThumbTable* GetWebThumbTable() { return nullptr; }

    // Transactions do not nest: beginning on a connection that is in one does nothing (and fails when that
    // one was lost, see TransactionLost). A null connection means GetConnection(cloud).
    BOOL BeginTransaction(CppSQLite3DB* db, BOOL cloud);
    BOOL EndTransaction(CppSQLite3DB* db, BOOL rollback, BOOL cloud);
};

// "begin" and "end" on a bare connection, keeping its transaction flag. Writers take the write lock at
// once so that two connections never wait on each other's read locks.
BOOL BeginTransactionOn(CppSQLite3DB* db);
// True when the connection's flag says a transaction is open but SQLite has already rolled it back by itself
// (a full disk, an I/O error): nothing more may run as part of it until its owner ends it.
bool TransactionLost(const CppSQLite3DB* db);
BOOL EndTransactionOn(CppSQLite3DB* db, BOOL rollback);

// A transaction for one operation: begun only when the connection has none open, and ended (commit or
// rollback) only when begun here. Rolls back when left without Finish.
class CTransactionScope {
  public:
    CTransactionScope(CLibraryContext* library, CppSQLite3DB* db, BOOL cloud = FALSE);
    CTransactionScope(const CTransactionScope&) = delete;
    CTransactionScope& operator=(const CTransactionScope&) = delete;
    ~CTransactionScope();

    // False when a needed transaction could not be begun.
    bool Ok() const { return m_ok; }
    // Commits on success, else rolls back; a failed commit rolls back. The result is success && committed.
    BOOL Finish(bool success);

  private:
    CppSQLite3DB* m_db = nullptr;
    bool m_ok = false;
    bool m_began = false;
};

// Makes a group of statements all-or-nothing without touching a transaction the caller holds: inside an
// open transaction it is a savepoint, otherwise a transaction of its own. That transaction takes the write
// lock of every database of the connection at once, or with kFirstWrite the lock of each database only as
// the group first writes to it.
class CAtomicScope {
  public:
    enum Lock { kAllDatabases, kFirstWrite };
    explicit CAtomicScope(CppSQLite3DB* db, Lock lock = kAllDatabases);
    CAtomicScope(const CAtomicScope&) = delete;
    CAtomicScope& operator=(const CAtomicScope&) = delete;
    ~CAtomicScope();

    bool Ok() const { return m_ok; }
    BOOL Finish(bool success);

  private:
    CppSQLite3DB* m_db;
    bool m_ok = false;
    bool m_savepoint = false;
    bool m_open = false;
};
