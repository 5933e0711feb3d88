#include "core/db/EventTable.h"

#include "core/db/Schema.h"

BOOL CEventTable::Create() {
    const bool links = DbGuard(false, [&] {
        if (!m_db->HasTable("Tbl_EventMedia")) m_db->Execute(schema::kCreateEventMedia);
        return true;
    });
    if (!links) return FALSE;
    return CreateUnlessExists({schema::kCreateEvent, schema::kEventDeleteTrigger, schema::kEventIndex});
}
