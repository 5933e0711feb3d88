// Tbl_Event with its links Tbl_EventMedia: the user's tags, named groups of media.
#pragma once

#include <cstdint>
#include <string>

#include "core/db/TagTable.h"

// An event as the import path hands it over (named after the imported folder).
struct EventInfo {
    std::int64_t id = 0;         // out: the new row's id
    std::string name;            // at most CTagTable::kMaxName bytes are stored
    std::int64_t position = -1;  // -1: after the current maximum (written back)
    int status = 0;
};

class CEventTable : public CTagTable {
  public:
    CEventTable(CppSQLite3DB* db, CLibraryContext* library = nullptr) : CTagTable(db, "Tbl_Event", library) {}

    // Makes Tbl_EventMedia and Tbl_Event, each when missing.
    BOOL Create() override;
};

class CWebEventTable : public CEventTable {
  public:
    using CEventTable::CEventTable;

    // Brings local events into the cloud library: ids goes in as local event ids and comes out as the
    // cloud ids of the events of the same names (inserted when missing); ids without a local row drop out.
    virtual BOOL Insert(IdList* ids);
};

// Inserts the tag as an event at position (-1: after the current maximum); the tag gets the new id.
BOOL InsertEvent(CTag* tag, CEventTable* table, std::int64_t position);
BOOL InsertEventByName(EventInfo* event, CEventTable* table);
// Links the medium to the event; a link that exists already counts as made.
BOOL AddMediaToEvent(CEventTable* table, std::int64_t eventId, std::int64_t mediaId);
