#include "core/db/WebThumbTable.h"

#include "core/db/Schema.h"

BOOL CWebThumbTable::Create() {
    return CreateUnlessExists({schema::kCreateWebThumb, schema::kWebThumbIndex});
}
