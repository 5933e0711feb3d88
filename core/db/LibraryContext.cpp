#include "core/db/LibraryContext.h"

#include "core/db/Table.h"

bool TransactionLost(const CppSQLite3DB* db) {
    return db && db->m_bInTransaction && db->Handle() && sqlite3_get_autocommit(db->Handle()) != 0;
}

BOOL BeginTransactionOn(CppSQLite3DB* db) {
    if (!db) return FALSE;
    // Inside a transaction SQLite has already rolled back, a "nested" begin would let the caller's statements
    // commit one by one; only the owner's end clears the state.
    if (db->m_bInTransaction) return TransactionLost(db) ? FALSE : TRUE;
    return DbGuard<BOOL>(FALSE, [&] {
        db->Execute("begin immediate transaction;");
        db->m_bInTransaction = true;
        return TRUE;
    });
}

BOOL EndTransactionOn(CppSQLite3DB* db, BOOL rollback) {
    if (!db) return FALSE;
    if (!db->m_bInTransaction) return TRUE;
    if (db->Handle() && sqlite3_get_autocommit(db->Handle())) {
        // SQLite already ended it (an error that rolls back the whole transaction): nothing to commit.
        db->m_bInTransaction = false;
        return rollback;
    }
    return DbGuard<BOOL>(FALSE, [&] {
        db->Execute(rollback ? "ROLLBACK transaction;" : "commit transaction;");
        db->m_bInTransaction = false;
        return TRUE;
    });
}

BOOL CLibraryContext::BeginTransaction(CppSQLite3DB* db, BOOL cloud) {
    return BeginTransactionOn(db ? db : GetConnection(cloud));
}

BOOL CLibraryContext::EndTransaction(CppSQLite3DB* db, BOOL rollback, BOOL cloud) {
    return EndTransactionOn(db ? db : GetConnection(cloud), rollback);
}

CTransactionScope::CTransactionScope(CLibraryContext* library, CppSQLite3DB* db, BOOL cloud) {
    m_db = db ? db : (library ? library->GetConnection(cloud) : nullptr);
    if (!m_db) return;
    if (m_db->m_bInTransaction) {
        m_ok = !TransactionLost(m_db);
        return;
    }
    m_ok = BeginTransactionOn(m_db);
    m_began = m_ok;
}

CTransactionScope::~CTransactionScope() {
    if (m_began) Finish(false);
}

BOOL CTransactionScope::Finish(bool success) {
    if (!m_began) return success ? TRUE : FALSE;
    m_began = false;
    if (success && EndTransactionOn(m_db, FALSE)) return TRUE;
    // A commit that failed (a lock held past the busy timeout, a full disk) must not leave the connection
    // inside a transaction nobody owns.
    EndTransactionOn(m_db, TRUE);
    return FALSE;
}

CAtomicScope::CAtomicScope(CppSQLite3DB* db, Lock lock) : m_db(db) {
    if (!m_db || TransactionLost(m_db)) return;
    if (m_db->m_bInTransaction) {
        m_ok = DbGuard(false, [&] {
            m_db->Cached("savepoint atomic_scope;").Execute();  // once per imported medium: kept prepared
            return true;
        });
        m_savepoint = m_ok;
    } else if (lock == kFirstWrite) {
        m_ok = DbGuard(false, [&] {
            m_db->Execute("begin transaction;");
            m_db->m_bInTransaction = true;
            return true;
        });
    } else {
        m_ok = BeginTransactionOn(m_db) != FALSE;
    }
    m_open = m_ok;
}

CAtomicScope::~CAtomicScope() {
    if (m_open) Finish(false);
}

BOOL CAtomicScope::Finish(bool success) {
    if (!m_open) return FALSE;
    m_open = false;
    if (!m_savepoint) {
        if (success && EndTransactionOn(m_db, FALSE)) return TRUE;
        EndTransactionOn(m_db, TRUE);
        return FALSE;
    }
    if (success) {
        if (DbGuard(false, [&] {
                m_db->Cached("release atomic_scope;").Execute();
                return true;
            }))
            return TRUE;
    }
    DbGuard(false, [&] {
        m_db->Execute("rollback to atomic_scope;");
        m_db->Execute("release atomic_scope;");
        return true;
    });
    return FALSE;
}
