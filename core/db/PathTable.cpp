#include "core/db/PathTable.h"

#include <string>

#include "core/db/DbPath.h"
#include "core/db/Schema.h"

BOOL CPathTable::Create() {
    if (!CreateUnlessExists({schema::kCreatePath})) return FALSE;
    // Every import looks up its folder by name. Files made before the index get it here; when it cannot be
    // made now (another connection holds the write lock) the library works, only slower, and the next
    // opening tries again.
    CreateIndexUnlessExists("idx_path_name", schema::kPathNameIndex);
    return TRUE;
}

int CPathTable::GetFolderId(const char* path, BOOL removeFileName, BOOL insert) {
    if (!path) return 0;
    std::string folder = path;
    if (removeFileName) {
        auto parent = dbpath::FolderOf(folder);
        if (!parent) return 0;
        folder = std::move(*parent);
    }
    return DbGuard(0, [&] {
        CppSQLite3Format sql;
        // Linux folders differ by letter case and may hold '%' or '_': compare the text exactly.
        CppSQLite3Query q =
            m_db->Query(sql.Format("select path_id from Tbl_Path where path_name=%Q;", folder.c_str()));
        if (!q.AtEnd()) return q.ColumnInt(0, 0);
        q.Finish();
        if (!insert) return 0;
        if (m_db->Execute(sql.Format("insert into Tbl_Path(path_name) values(%Q);", folder.c_str())) <= 0)
            return 0;
        return static_cast<int>(m_db->LastInsertId());
    });
}
