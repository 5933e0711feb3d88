// The in-memory entries the browse views keep in their lists and trees: a medium, a tag, and a tree node
// that holds children (a place, a group of media, a year, month or day).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/FileTime.h"
#include "platform/base/Types.h"

// What a node's children have in common: they are deleted through this base and found by their id.
class CLibraryEntry {
  public:
    virtual ~CLibraryEntry() = default;
    virtual std::int64_t EntryId() const = 0;
};

class CMedia : public CLibraryEntry {
  public:
    static constexpr int kHasPlace = 0x1000;  // status bit set in memory only

    CMedia() = default;
    CMedia(std::int64_t id, int type, int statusBits) : mediaId(id), mediaType(type), status(statusBits) {}

    static CMedia* Clone(const CMedia* source) { return source ? new CMedia(*source) : nullptr; }
    std::int64_t EntryId() const override { return mediaId; }

    std::int64_t mediaId = 0;
    int mediaType = 255;
    int status = 0;
};

class CTag : public CLibraryEntry {
  public:
    CTag() = default;
    CTag(const CTag& other);
    CTag& operator=(const CTag&) = delete;
    ~CTag() override;

    virtual CTag* Clone() const { return new CTag(*this); }
    std::int64_t EntryId() const override { return id; }

    // Replaces the name with a heap copy of text (null clears it).
    void SetName(const char* text);

    std::int64_t id = 0;
    char* name = nullptr;  // owned heap copy, or null
    int nameWidth = 0;
    int status = 0;
};

// Any picture a view attaches to a node; the node deletes it when it owns its members.
class CNodeImage {
  public:
    virtual ~CNodeImage() = default;
};

class CTagTree : public CTag {
  public:
    using EntryList = std::vector<CLibraryEntry*>;
    using NodeList = std::vector<CTagTree*>;

    // withChildren: the node gets an empty children vector.
    explicit CTagTree(BOOL withChildren);
    CTagTree& operator=(const CTagTree&) = delete;
    ~CTagTree() override;

    // A node that shares every member of this one and owns none of them (only its own copy of the name).
    CTagTree* Clone() const override;

    static BOOL RemoveChild(CTagTree* node, std::int64_t id);
    static void DeleteChildren(CTagTree* node);

    std::uint64_t spareValue = 0;
    int index = -1;
    std::int64_t position = 0;
    char* textBuffer = nullptr;  // owned heap buffer (new[]), or null
    SYSTEMTIME date{};
    double longitude = 360.0;
    double latitude = 360.0;
    int zoomLevel = -1;
    BOOL ownsMembers = TRUE;
    EntryList* children = nullptr;
    int childCount = 0;
    CTagTree* parent = nullptr;
    NodeList* subNodes = nullptr;  // the vector is owned, the nodes are not
    CTagTree* next = nullptr;
    CTagTree* previous = nullptr;
    int kind = 0;
    CNodeImage* image = nullptr;
    BOOL expanded = FALSE;
    BOOL shown = FALSE;
    int spareWords[3] = {0, 0, 0};

  private:
    CTagTree(const CTagTree& other);
};

// A stored file time as a calendar date, without any time-zone change (0 is 1601-01-01).
SYSTEMTIME CalendarOfFileTime(std::int64_t fileTime);

// "%" + text with '#' before every '%', '_' and '#' + "%", for "like %Q escape '#'". Null for null text.
// The caller frees the result with delete[].
char* MakeLikePattern(const char* text);
