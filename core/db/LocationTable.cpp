#include "core/db/LocationTable.h"

#include "core/db/Schema.h"

BOOL CLocationTable::Create() {
    return CreateUnlessExists(
        {schema::kCreateLocation, schema::kLocationIndexes[0], schema::kLocationIndexes[1]});
}
