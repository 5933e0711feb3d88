// A table object made, with its table, on first request.
#pragma once

#include <memory>

#include "core/db/CppSQLite3.h"

template <class T>
class CLazyTable {
  public:
    // The table object, made by make() once and created when missing; null while creating fails (the next
    // request tries again). A table made inside a transaction is gone again if that transaction rolls back,
    // so it is looked for again on later requests until one comes outside a transaction. The object itself
    // is never replaced: callers may hold it until the library closes (Reset).
    template <class Make>
    T* Get(CppSQLite3DB* db, Make make) {
        if (!m_table) m_table = make();
        if (m_durable) return m_table.get();
        if (!m_table->Create()) return nullptr;
        m_durable = db->Handle() && sqlite3_get_autocommit(db->Handle()) != 0;
        return m_table.get();
    }

    T* Current() const { return m_table.get(); }
    void Reset() {
        m_table.reset();
        m_durable = false;
    }

  private:
    std::unique_ptr<T> m_table;
    bool m_durable = false;
};
