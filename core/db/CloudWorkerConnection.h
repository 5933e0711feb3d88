// Connections of its own for a thread that records changes in the cloud library (the upload job): webdb
// with mmdb attached and the cloud tables made on it, and the local library with its tables, so that the
// thread's statements, transactions and LastInsertId never mix with the user-interface thread's.
#pragma once

#include <memory>

#include "core/db/CloudTables.h"
#include "core/db/LibraryConnection.h"

class CCloudWorkerConnection : public CLibraryContext {
  public:
    CCloudWorkerConnection();
    CCloudWorkerConnection(const CCloudWorkerConnection&) = delete;
    CCloudWorkerConnection& operator=(const CCloudWorkerConnection&) = delete;
    ~CCloudWorkerConnection() override;

    // Opens both libraries of the folder's paths; 0 when either cannot be opened.
    BOOL Open(const LibraryPaths& paths);

    CppSQLite3DB* GetConnection(BOOL cloud) override;
    // The cloud library's media, event and place tables when cloud is set (the tables both libraries share
    // come from the local connection, as MediaDb hands them out); the local tables otherwise.
    CTable* GetTable(const char* name, BOOL cloud) override;

  private:
    CLibraryConnection m_local{this};
    std::unique_ptr<CppSQLite3DB> m_web;
    CCloudTables m_webTables;
};
