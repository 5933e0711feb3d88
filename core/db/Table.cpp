#include "core/db/Table.h"

#include <cstring>

#include "core/db/LibraryContext.h"

CTable::CTable(CppSQLite3DB* db, const char* name, CLibraryContext* library) : m_db(db), m_library(library) {
    std::memset(m_name, 0, sizeof(m_name));
    if (name) std::strncpy(m_name, name, sizeof(m_name) - 1);
}

BOOL CTable::Exists() {
    return DbGuard<BOOL>(FALSE, [&] { return m_db->HasTable(m_name) ? TRUE : FALSE; });
}

BOOL CTable::Drop() {
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        m_db->Execute(sql.Format("drop table %s;", m_name));
        return TRUE;
    });
}

int CTable::Count() {
    return DbGuard(0, [&] {
        CppSQLite3Format sql;
        return m_db->QueryInt(sql.Format("select count(*) from %Q;", m_name));
    });
}

BOOL CTable::IsEmpty() {
    return TRUE;
}

BOOL CTable::Clear() {
    return DbGuard<BOOL>(FALSE, [&] {
        CppSQLite3Format sql;
        m_db->Execute(sql.Format("delete from %s;", m_name));
        return TRUE;
    });
}

BOOL CTable::CreateUnlessExists(std::initializer_list<const char*> statements) {
    return CreateUnder([&] { return Exists() != FALSE; }, statements);
}

BOOL CTable::CreateUnlessExists(const char* table, std::initializer_list<const char*> statements) {
    return CreateUnder([&] { return DbGuard(false, [&] { return m_db->HasTable(table); }); }, statements);
}

BOOL CTable::CreateIndexUnlessExists(const char* index, const char* statement) {
    const auto exists = [&] {
        return DbGuard(false, [&] {
            CppSQLite3Format sql;
            return m_db->QueryInt(sql.Format(
                       "select count(*) from sqlite_master where type='index' and name=%Q;", index)) > 0;
        });
    };
    return CreateUnder(exists, {statement});
}

BOOL CTable::CreateUnder(const std::function<bool()>& exists, std::initializer_list<const char*> statements) {
    // A table that exists needs no lock: a connection opening while another holds a long import
    // transaction must not wait for it.
    if (exists()) return TRUE;
    CAtomicScope locked(m_db);
    if (!locked.Ok()) return FALSE;
    const bool made = exists() || DbGuard(false, [&] {
                          for (const char* statement : statements) {
                              CppSQLite3Format sql;
                              m_db->Execute(sql.Format(statement, m_name));
                          }
                          return true;
                      });
    return locked.Finish(made);
}
