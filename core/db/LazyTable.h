// A table object made, with its table, on first request.
#pragma once

#include <memory>

#include "core/db/CppSQLite3.h"

template <class T>
class CLazyTable {
  public:
    // The table object, made by make() and created when missing; null when creating fails (the next
    // request tries again). A table made inside a transaction is gone again if that transaction rolls
    // back, so it is looked for again on later requests until one comes outside a transaction.
    template <class Make>
    T* Get(CppSQLite3DB* db, Make make) {
        if (m_table && m_durable) return m_table.get();
        std::unique_ptr<T> table = m_table ? std::move(m_table) : make();
        if (!table->Create()) return nullptr;
        m_table = std::move(table);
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
