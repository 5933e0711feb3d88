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
        const int length = static_cast<int>(folder.size());
        // Linux folders differ by letter case and may hold '%' or '_': compare the text exactly.
        CppSQLite3Statement find = m_db->Cached("select path_id from Tbl_Path where path_name=?1;");
        if (const auto id = find.BindText(1, folder.c_str(), length).FirstInt64())
            return static_cast<int>(*id);
        if (!insert) return 0;
        CppSQLite3Statement add = m_db->Cached("insert into Tbl_Path(path_name) values(?1);");
        if (add.BindText(1, folder.c_str(), length).Execute() <= 0) return 0;
        return static_cast<int>(m_db->LastInsertId());
    });
}
