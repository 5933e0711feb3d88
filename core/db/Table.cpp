#include "core/db/Table.h"

#include <cstring>
#include <string>
#include <string_view>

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
        m_db->Execute(sql.Format("drop table %Q;", m_name));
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
        m_db->Execute(sql.Format("delete from %Q;", m_name));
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

namespace {

// The statement in the form that does nothing when what it makes exists already; SQLite stores the same
// text for both forms.
std::string IfNotExists(std::string_view statement) {
    for (const std::string_view create : {"create table ", "create trigger "}) {
        if (statement.starts_with(create) && !statement.substr(create.size()).starts_with("if not exists "))
            return std::string(create) + "if not exists " + std::string(statement.substr(create.size()));
    }
    return std::string(statement);
}

}  // namespace

BOOL CTable::CreateUnder(const std::function<bool()>& exists, std::initializer_list<const char*> statements) {
    // A table that exists needs no lock: a connection opening while another holds a long import
    // transaction must not wait for it.
    if (exists()) return TRUE;
    // Another connection (a worker, another process) may be making it at this moment. Each statement does
    // nothing when the other came first, and the first one waits for the other's write lock; the lock is
    // taken on the table's own database only, never on one merely attached (the cloud library's mmdb may be
    // held by the local connection through a long import on this very thread).
    CAtomicScope locked(m_db, CAtomicScope::kFirstWrite);
    if (!locked.Ok()) return FALSE;
    const bool made = DbGuard(false, [&] {
        for (const char* statement : statements) {
            CppSQLite3Format sql;
            m_db->Execute(sql.Format(IfNotExists(statement).c_str(), m_name));
        }
        return true;
    });
    return locked.Finish(made);
}
