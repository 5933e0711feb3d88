// Common base of the event and place tables (rows of id, name, position, status): reading, renaming,
// deleting, re-ordering and searching tag rows, and the whole-library media queries that fill the browse
// views' lists with media grouped under tree nodes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/db/MediaEntries.h"
#include "core/db/Table.h"

class CTagTable : public CTable {
  public:
    // Names written by this family are cut to this many bytes (on a UTF-8 boundary).
    static constexpr size_t kMaxName = 200;
    // Bit of the status word: the row's node is expanded in the tree view.
    static constexpr int kExpanded = 0x8;

    using IdList = std::vector<std::int64_t>;
    using NodeList = std::vector<std::unique_ptr<CTagTree>>;
    using TagList = std::vector<std::unique_ptr<CTag>>;

    using CTable::CTable;

    // ---- media queries (they read Tbl_Media of this table's connection, whatever the table) ----
    // One node of kind 3 per calendar month of picture time; the first node of the list gets the total.
    virtual BOOL LoadMediaByPictureTime(NodeList* list);
    // One node of kind 0 per calendar day of import time, until the list holds maxGroups entries. cloud
    // must match the connection: the cloud Tbl_Media holds its own import time.
    virtual BOOL LoadMediaByImportTime(NodeList* list, BOOL cloud, int maxGroups);
    virtual BOOL LoadTopMedia(NodeList* list, int count);
    virtual BOOL LoadUntaggedMedia(NodeList* list);
    virtual BOOL LoadTagMedia(std::int64_t tagId, NodeList* list);

    // ---- rows ----
    virtual std::int64_t GetIdByName(const char* name);
    // The stored name, cut to capacity - 1 bytes on a UTF-8 boundary (names from a cloud copy are not
    // limited). Empty and 0 when no row has the id.
    virtual BOOL GetNameById(std::int64_t id, std::string& name, size_t capacity = MAX_PATH);
    virtual BOOL LoadTagName(CTag* tag);
    virtual BOOL GetIdsByPosition(IdList* ids);
    virtual BOOL Delete(std::int64_t id);
    virtual BOOL DeleteEmptyTags();
    // Deletes the tag row and, through the cloud media table, the given media (or the tag's media).
    virtual BOOL DeleteWithMedia(std::int64_t id, const IdList* mediaIds);
    // Stores at most kMaxName bytes of name; the caller's text is left as it is.
    virtual BOOL Rename(std::int64_t id, const char* name);
    // Puts row moved directly in front of row target, renumbering only the rows above target as needed.
    virtual BOOL MoveToPosition(std::int64_t moved, std::int64_t target, BOOL cloud);
    virtual BOOL Reserved() { return FALSE; }
    virtual BOOL ShiftPosition(std::int64_t id, int delta);
    // Rows whose name contains text literally; empty when none matched (or on a database error).
    virtual TagList SearchByName(const char* text, int limit);
    // All rows as nodes with children vectors, in list order; nothing on a database error.
    virtual std::optional<NodeList> LoadAll();
    virtual BOOL SetStatusBits(std::int64_t id, BOOL expanded);

  protected:
    bool IsEventTable() const;
};

// Gives the tag a name no row of the table has: its own, else "<name> 2", "<name> 3", ...
BOOL MakeUniqueName(CTagTable* table, CTag* tag);
// Appends the media of an event (through Tbl_EventMedia) or of a place (through Tbl_Media.place_id).
BOOL GetMediaIds(CTagTable* table, std::int64_t id, CTagTable::IdList* ids);
