#include "core/db/WebMediaTable.h"

#include "core/db/Schema.h"

BOOL CWebMediaTable::Create() {
    const auto& index = schema::kWebMediaIndexes;
    return CreateUnlessExists({schema::kCreateWebMedia, schema::kWebMediaDeleteTrigger, index[0], index[1],
                               index[2], index[3], index[4], index[5], index[6], index[7]});
}
