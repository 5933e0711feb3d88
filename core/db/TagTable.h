// Common base of the event and place tables (rows of id, name, position, status). The shared tag
// operations come with the tag lists.
#pragma once

#include "core/db/Table.h"

class CTagTable : public CTable {
  public:
    using CTable::CTable;
};
