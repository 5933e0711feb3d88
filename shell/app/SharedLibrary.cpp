/*
 * Looks up the local tables by name and casts them; a table of another class gives null.
 */
#include "shell/app/SharedLibrary.h"

#include "core/db/MediaTable.h"
#include "core/db/ThumbTable.h"

CMediaTable* SharedLibrary::LocalMedia() {
    return dynamic_cast<CMediaTable*>(m_library->GetTable("Tbl_Media", FALSE));
}

CThumbTable* SharedLibrary::LocalThumbs() {
    return dynamic_cast<CThumbTable*>(m_library->GetTable("thumbdb.Tbl_Thumb", FALSE));
}
