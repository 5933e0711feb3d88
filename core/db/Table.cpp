#include "core/db/Table.h"

#include <cstring>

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
    if (Exists()) return TRUE;
    return DbGuard<BOOL>(FALSE, [&] {
        for (const char* statement : statements) {
            CppSQLite3Format sql;
            m_db->Execute(sql.Format(statement, m_name));
        }
        return TRUE;
    });
}
